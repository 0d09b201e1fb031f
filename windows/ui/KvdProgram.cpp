#include "KvdProgram.h"

#include "KvdAbout.h"

#include "CodeExport.h"
#include "KMessg.h"
#include "KvdApp.h"
#include "KvdChk.h"
#include "KvdFKey.h"
#include "KvdIdx.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdPKey.h"
#include "KvdQryData.h"
#include "KvdSQLHiliter.h"
#include "KvdTblDesign.h"
#include "KvdToolHooks.h"
#include "KvdTrig.h"
#include "KvdView.h"
#include "KvdWindowServices.h"
#include "StdTools.h"
#include "StyleRegistry.h"
#include "SynCompletion.h"
#include "SynEdit.h"
#include "SynSQLLexer.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

QPointer<TfrmKvdApp> frmKvdApp;
QPointer<TfrmKvdOview> frmKvdOview;
QPointer<TfrmKvdSQLHilite> frmKvdSQLHilite;
const char* const DefaultStyleName = "Cyan Dusk";

void InstallWindowServices()
{
    TKvdWindowServices& s = KvdWindowServices();
    s = TKvdWindowServices();
    s.QueryPopOut = [](int Left, int Top, TSQLite3Database* DB, const QString& SQL, const TStringList* Rows,
                       bool ShowHints) { OpenQueryPopOut(Left, Top, DB, SQL, Rows, ShowHints); };
    s.UseSQLCompletion = [](QWidget* Editor) {
        auto* ed = qobject_cast<TSynEdit*>(Editor);
        if (!ed || !frmKvdSQLHilite) return;
        frmKvdSQLHilite->SynCompletion->AddEditor(ed);
        frmKvdSQLHilite->SynCompletion->SetEditor(ed);
    };
    // a lexer over the highlighter of the oldest database window; plain text without one
    s.UseSQLHighlighter = [](QWidget* Editor) {
        auto* ed = qobject_cast<TSynEdit*>(Editor);
        if (!ed) return;
        TSynSQLSyn* syn = nullptr;
        for (TfrmKvdMain* w : TfrmKvdMain::Windows())
            if (!w->FreePending()) {
                syn = w->SQLSyn1;
                break;
            }
        TSynSQLLexer::Attach(ed, syn);
    };
    s.BookMarkImages = [] {
        return frmKvdSQLHilite ? frmKvdSQLHilite->imgListBookMarks.Images : QList<QPixmap>();
    };
}

namespace {
// Every widget asks to be polished from the message loop once it is made; the hidden windows of
// the start would spend that time before the project window's deferred start-up. They are
// polished once the project window has painted for the first time (a shown window is polished
// in any case).
class TPolishAfterFirstPaint : public QObject {
public:
    TPolishAfterFirstPaint(QWidget* Painted, const QList<QWidget*>& Windows) : QObject(Painted)
    {
        for (QWidget* w : Windows) fWindows.append(w);
        Painted->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || fQueued) return false;
        fQueued = true;
        o->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            for (const QPointer<QWidget>& w : fWindows)
                if (w) w->ensurePolished();
            deleteLater();
        });
        return false;
    }

private:
    QList<QPointer<QWidget>> fWindows;
    bool fQueued = false;
};

void polishHiddenAfterFirstPaint(const QList<QWidget*>& Before)
{
    if (!frmKvdOview) return;
    QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
    QList<QWidget*> later;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (Before.contains(w) || w == frmKvdApp || w == frmKvdOview || w == frmKvdSQLHilite || w->isVisible())
            w->ensurePolished();
        else
            later.append(w);
    }
    new TPolishAfterFirstPaint(frmKvdOview, later);
}
}  // namespace

void CreateProgramWindows()
{
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    InstallWindowServices();
    // 2: the stored style
    const QString style = ConfigGetStr(QStringLiteral("DXStyle"), QString::fromLatin1(DefaultStyleName));
    StyleRegistry::Instance().RegisterStyleSet(ssKorveldesk);
    if (!StyleRegistry::Instance().TrySetStyle(style))
        ShowWarning(QStringLiteral("Unable to apply the style \"") + style + QStringLiteral("\"."),
                    QStringLiteral("Lodestaff"));
    // 3: the title (window titles get nothing appended)
    Application->SetTitle(QStringLiteral("Lodestaff"));
    // 5: the windows, host first; pop-ups with no active window stay in front of the project window
    frmKvdApp = new TfrmKvdApp();
    Application->SetMainForm(frmKvdApp);
    frmKvdOview = new TfrmKvdOview();
    Application->SetPopupFallback(frmKvdOview);
    frmKvdOview->OnLoadCodifySettings = [](const QString& Text) { LoadCodifySettings(Text); };
    // the tool windows come through their creators (tools/ installs them)
    const TKvdToolHooks& tools = KvdToolHooks();
    const auto create = [](const std::function<void()>& Creator) {
        if (Creator) Creator();
    };
    create(tools.CreateCSVImp);
    create(tools.CreateFileImp);
    // the language support window goes with the host window
    delete frmKvdSQLHilite.data();
    frmKvdSQLHilite = new TfrmKvdSQLHilite(frmKvdApp);
    // the small designers each exist once; a second call keeps them
    if (!frmKvdIdx) frmKvdIdx = new TfrmKvdIdx();
    if (!frmKvdTrig) frmKvdTrig = new TfrmKvdTrig();
    if (!frmKvdFKey) frmKvdFKey = new TfrmKvdFKey();
    if (!frmKvdPKey) frmKvdPKey = new TfrmKvdPKey();
    if (!frmKvdChk) frmKvdChk = new TfrmKvdChk();
    if (!frmKvdView) frmKvdView = new TfrmKvdView();
    if (!frmKvdTblDesign) frmKvdTblDesign = new TfrmKvdTblDesign();
    if (!frmKvdAbout) frmKvdAbout = new TfrmKvdAbout();
    create(tools.CreateComp);
    create(tools.CreateDBDoc);
    create(tools.CreateCalc);
    polishHiddenAfterFirstPaint(before);
}
