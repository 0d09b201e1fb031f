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
// Every widget asks to be polished from the message loop once it is made, before any timer runs;
// the hidden windows of the start would hold the project window's deferred start-up up. They are
// polished one at a time from a timer instead, which gives way to that start-up once it is due;
// from the project window's showing to its first paint they wait (a window shown meanwhile is
// polished as it is shown).
class TPolishWhileWaiting : public QObject {
public:
    TPolishWhileWaiting(QWidget* Project, const QList<QWidget*>& Windows) : QObject(Project), fProject(Project)
    {
        for (QWidget* w : Windows) fWindows.append(w);
        Project->installEventFilter(this);
        fTimer.setInterval(0);
        connect(&fTimer, &QTimer::timeout, this, [this] { polishNext(); });
        fTimer.start();
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            o->removeEventFilter(this);
            fPainted = true;
            if (!fTimer.isActive()) fTimer.start();
        }
        return false;
    }

private:
    void polishNext()
    {
        if (!fPainted && fProject->isVisible()) {
            fTimer.stop();
            return;
        }
        while (!fWindows.isEmpty()) {
            const QPointer<QWidget> w = fWindows.takeFirst();
            if (!w) continue;
            w->ensurePolished();
            return;
        }
        fTimer.stop();
        fProject->removeEventFilter(this);
        deleteLater();
    }

    QWidget* fProject;
    QList<QPointer<QWidget>> fWindows;
    QTimer fTimer;
    bool fPainted = false;
};

void polishHiddenWhileWaiting(const QList<QWidget*>& Before)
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
    new TPolishWhileWaiting(frmKvdOview, later);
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
    polishHiddenWhileWaiting(before);
}
