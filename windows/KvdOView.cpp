#include "KvdOView.h"

#include "KProgress.h"
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdProgram.h"
#include "StdSQLite3.h"
#include "StdTools.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <sqlite3.h>
#include <QHBoxLayout>

namespace {
const QString kDefaultProject = QStringLiteral("! ") + QStringLiteral("Default");

QColor bgr(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
}  // namespace

// Draws the file list's lines from their parts.
class TKvdEntryDelegate : public QStyledItemDelegate {
public:
    explicit TKvdEntryDelegate(TfrmKvdOview* Owner) : QStyledItemDelegate(Owner), fOwner(Owner) {}
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(o, i).width(), 22);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const QString line = i.data().toString();
        const QString file = listEntryFile(line);
        const TSQLite3FileHeader* h = fOwner->fDBFileStatus.HeaderOf(file);
        const TDrawnEntry d = DBEntryDrawParts(line, fOwner->fExpanded, fOwner->hasWindow(file), h != nullptr,
                                               h ? h->Status : 0, h ? h->StatusText : QString());
        const int base = d.Background < 0 ? 0xFFFFFF : d.Background;
        p->save();
        p->fillRect(o.rect, bgr(DBEntryRowColor(base, o.state & QStyle::State_HasFocus, o.state & QStyle::State_Selected)));
        int x = o.rect.left() + 8;
        for (const TDrawPart& part : d.Parts) {
            QFont f(QStringLiteral("Arial"));
            f.setBold(part.Bold);
            f.setItalic(part.Italic);
            p->setFont(f);
            p->setPen(bgr(part.Color));
            const int w = QFontMetrics(f).horizontalAdvance(part.Text);
            p->drawText(QRect(x, o.rect.top(), w + 1, o.rect.height()), Qt::AlignVCenter | Qt::AlignLeft, part.Text);
            x += w + 2;
        }
        p->restore();
    }

private:
    TfrmKvdOview* fOwner;
};

TfrmKvdOview::TfrmKvdOview(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdOview"));
    auto* lay = new QHBoxLayout(this);
    auto* pane = new QWidget(this);
    auto* pl = new QVBoxLayout(pane);
    cbProjectName = new QComboBox(pane);
    cbProjectName->setMaxVisibleItems(36);
    lbDBFiles = new QListWidget(pane);
    lbDBFiles->setItemDelegate(new TKvdEntryDelegate(this));
    pl->addWidget(cbProjectName);
    pl->addWidget(lbDBFiles, 1);
    pgcMain = new QTabWidget(this);
    tsSearch = new QWidget(pgcMain);
    pgcMain->addTab(tsSearch, QStringLiteral("Search"));
    lay->addWidget(pane);
    lay->addWidget(pgcMain, 1);
    pane->setFixedWidth(280);
    resize(900, 600);
    connect(lbDBFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { if (it) openDB(it->text()); });
    OnCloseQuery = [this](TForm*, bool& CanClose) { FormCloseQuery(CanClose); };
    setAttribute(Qt::WA_DeleteOnClose, true);
    setupListCommands();
    FormCreate();
}

TfrmKvdOview::~TfrmKvdOview()
{
    for (int i = 0; i < fDBs.Count(); ++i)
        reinterpret_cast<TfrmKvdMain*>(fDBs.Objects(i))->fSysCallback = nullptr;
}

void TfrmKvdOview::FormCreate()
{
    SetNoMinimizeApp(false);
    SQLiteLogLevel = 2;
    fListDragItem = -1;
    ProgressMinUpdateMs = 200;
    QPointer<TfrmKvdOview> self(this);
    QTimer::singleShot(100, this, [self] { if (self) self->init(); });
}

QStringList TfrmKvdOview::FileEntries() const
{
    QStringList l;
    for (int i = 0; i < lbDBFiles->count(); ++i) l << lbDBFiles->item(i)->text();
    return l;
}

void TfrmKvdOview::setFileEntries(const QStringList& Entries)
{
    lbDBFiles->clear();
    lbDBFiles->addItems(Entries);
}

QString TfrmKvdOview::selectedProject() const
{
    return cbProjectName->currentIndex() < 0 ? QString() : cbProjectName->currentText();
}

bool TfrmKvdOview::hasWindow(const QString& File) const
{
    for (int i = 0; i < fDBs.Count(); ++i)
        if (fDBs[i] == File) return true;
    return false;
}

void TfrmKvdOview::loadProject()
{
    TStringList l;
    LoadDataSet(l, ProjectDBListName(selectedProject()));
    setFileEntries(l.ToQStringList());
    fAutoOpen.Clear();
    LoadDataSet(fAutoOpen, ProjectAutoOpenListName(selectedProject()));
    ConfigSetStr(QStringLiteral("LastOpenedProject"), cbProjectName->currentText());
}

void TfrmKvdOview::saveProject()
{
    TStringList l = TStringList::FromQStringList(FileEntries());
    SaveDataSet(l, ProjectDBListName(selectedProject()));
    SaveDataSet(fAutoOpen, ProjectAutoOpenListName(selectedProject()));
}

void TfrmKvdOview::updateDBStatus()
{
    const QStringList entries = FileEntries();
    TKProgress* prg = nullptr;
    if (!DBStatusNames(entries).isEmpty()) prg = ShowProgress(QStringLiteral("Loading Project..."), false, true, true, false, -1, -1);
    QPointer<TKProgress> guard(prg);
    fDBFileStatus.Rebuild(entries, [&](int i, int n, const QString& f) {
        if (guard) guard->advance(double(i) / n, -1, QStringLiteral("Checking DB: ") + EntryNameOnly(f));
    });
    lbDBFiles->viewport()->update();
    if (guard) delete guard.data();
}

void TfrmKvdOview::expandPane(int Mode)
{
    if (Mode == -1)
        fExpanded = !fExpanded;
    else if (Mode > 0)
        fExpanded = true;
    else if (Mode != 0)
        fExpanded = false;
    lbDBFiles->viewport()->update();
}

void TfrmKvdOview::init()
{
    if (fInitDone) return;
    fInitDone = true;
    // 1-4: placement, projects, the selected project's lists
    ConfigRestoreForm(QStringLiteral("frmKvdOview"), this, false);
    fExpanded = ConfigGetBool(QStringLiteral("ExpandedPane"), false);
    TStringList projects;
    LoadDataSet(projects, QStringLiteral("DBProjects"));
    QStringList names = projects.ToQStringList();
    names.removeAll(QString());
    bool hasDefault = false;
    for (const QString& n : names) hasDefault = hasDefault || SameTextASCII(n, kDefaultProject);
    if (!hasDefault) names << kDefaultProject;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return CompareTextASCII(a, b) < 0; });
    cbProjectName->addItems(names);
    const QString last = ConfigGetStr(QStringLiteral("LastOpenedProject"), kDefaultProject);
    int sel = -1;
    for (int i = 0; i < names.size() && sel < 0; ++i)
        if (SameTextASCII(names[i], last)) sel = i;
    cbProjectName->setCurrentIndex(sel);
    loadProject();
    // 6-9: settings, the start line of the log, the log level
    fQryLimit = ConfigGetInt(QStringLiteral("QryLimit"), 1000, 0, 0);
    fEdtLimit = ConfigGetInt(QStringLiteral("EdtLimit"), 200, 0, 0);
    fShowTooltips = ConfigGetBool(QStringLiteral("ShowTooltips"), true);
    fLastDBatTop = ConfigGetBool(QStringLiteral("LastDBatTop"), false);
    LogApplicationMsg(QStringLiteral("Lodestaff Started"));
    SQLiteLogLevel = ConfigGetInt(QStringLiteral("SysLogKind"), SQLiteLogLevel, 0, 2);
    // 12: versions
    SetCaption(QStringLiteral("Lodestaff v") + GetAppVersionStr());
    // 13: the example database
    const QString example = GetDocumentsFolder() + QStringLiteral("ExampleData.Lodcdb");
    if (lbDBFiles->count() == 0 && QFileInfo(example).isFile()) lbDBFiles->addItem(example);
    // 14: the command line is listed; opening waits for the database windows
    TStringList l = TStringList::FromQStringList(FileEntries());
    const QString first =
        TakeCommandLineFiles(l, QCoreApplication::arguments().mid(1), [](const QString& f) { return QFileInfo(f).isFile(); });
    setFileEntries(l.ToQStringList());
    if (!first.isEmpty()) {
        // opened without saving the list: it is saved with the next change
        const bool top = fLastDBatTop;
        fLastDBatTop = false;
        openDBUnsaved(first);
        fLastDBatTop = top;
    }
    // 16-18
    if (frmKvdApp) frmKvdApp->SetCaption(Caption());
    if (lbDBFiles->count() > 0) {
        updateDBStatus();
        RunAutoOpen(
            fAutoOpen.ToQStringList(), [](const QString& f) { return QFileInfo(f).isFile(); },
            [](const QString& q) {
                bool cancelled = false;
                return ConfirmYesNoCancel(q, cancelled) && !cancelled;
            },
            [this](const QString& f) { openDB(f); },
            [this](const QString& f) {
                if (!FileEntries().contains(f)) lbDBFiles->addItem(f);
            });
        expandPane(0);
    } else {
        pgcMain->setCurrentWidget(tsSearch);
        expandPane(-2);
        QPointer<TfrmKvdOview> self(this);
        QTimer::singleShot(200, this, [self] { if (self && self->OnFindDatabases) self->OnFindDatabases(); });
    }
    Show();
    if (frmKvdApp) frmKvdApp->hide();
}

void TfrmKvdOview::FormCloseQuery(bool& CanClose)
{
    killDBWindows();
    if (fDBs.Count() > 0) {
        // a window still runs its statement: close again once it is gone
        CanClose = false;
        hide();
        QPointer<TfrmKvdOview> self(this);
        QTimer::singleShot(10, this, [self] { if (self) self->Close(); });
        return;
    }
    if (fClosing) return;
    fClosing = true;
    CanClose = true;
    ConfigSetStr(QStringLiteral("FileListWidth"), QString::number(lbDBFiles->parentWidget()->width()));
    ConfigSaveForm(QStringLiteral("frmKvdOview"), this);
    ConfigSetBool(QStringLiteral("ShowTooltips"), fShowTooltips);
    ConfigSetBool(QStringLiteral("LastDBatTop"), fLastDBatTop);
    ConfigSetBool(QStringLiteral("ExpandedPane"), fExpanded);
    ConfigSetStr(QStringLiteral("QryLimit"), QString::number(fQryLimit));
    ConfigSetStr(QStringLiteral("EdtLimit"), QString::number(fEdtLimit));
    ConfigSetStr(QStringLiteral("SysLogKind"), QString::number(SQLiteLogLevel));
    QPointer<TfrmKvdApp> host(frmKvdApp);
    QTimer::singleShot(10, qApp, [host] { if (host) host->Close(); });
}

TfrmKvdMain* TfrmKvdOview::DBWindowOf(const QString& File) const
{
    for (int i = 0; i < fDBs.Count(); ++i)
        if (fDBs[i] == File) return reinterpret_cast<TfrmKvdMain*>(fDBs.Objects(i));
    return nullptr;
}

int TfrmKvdOview::dbsIndexOfWindow(const TForm* Window) const
{
    if (!Window) return -1;
    return fDBs.IndexOfObject(reinterpret_cast<qintptr>(Window));
}

void TfrmKvdOview::openDB(const QString& Entry)
{
    openDBAndList(Entry, true);
}

void TfrmKvdOview::openDBDialog()
{
}

void TfrmKvdOview::openDBUnsaved(const QString& Entry)
{
    openDBAndList(Entry, false);
}

void TfrmKvdOview::openDBAndList(const QString& Entry, bool SaveList)
{
    QString file, table;
    listEntrySplit(Entry, file, table);
    if (file.isEmpty()) return;   // the open dialog comes with the file searches
    TSQLite3FileHeader h;
    ReadDBFileHeader(file, h);
    const bool wasListed = fDBFileStatus.Replace(file, h);
    if (h.Status != 0) {
        updateDBStatus();
        return;
    }
    TStringList l = TStringList::FromQStringList(FileEntries());
    bool changed = false;
    const int at = PlaceOpenedEntry(l, Entry.trimmed(), fLastDBatTop, changed);
    if (changed) {
        setFileEntries(l.ToQStringList());
        if (SaveList) saveProject();
    }
    lbDBFiles->scrollToItem(lbDBFiles->item(at), QAbstractItemView::PositionAtTop);
    if (TfrmKvdMain* w = DBWindowOf(file)) {
        w->Show();
        w->raise();
        w->activateWindow();
    } else {
        auto* nw = new TfrmKvdMain();
        fDBs.AddObject(file, reinterpret_cast<qintptr>(nw));
        fDBs.Sort();
        nw->fSysCallback = [this](TForm* Sender, int k, const QString& a, const QString& b, int i1, int i2) {
            return sysNotify(Sender, k, a, b, i1, i2);
        };
        nw->Init(file, table);
        nw->Show();
    }
    if (!wasListed) updateDBStatus();
    lbDBFiles->viewport()->update();
}
