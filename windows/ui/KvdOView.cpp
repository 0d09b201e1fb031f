#include "KvdOView.h"

#include "KMessg.h"
#include "KProgress.h"
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdProgram.h"
#include "KvdVersionTexts.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StyleRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {
const QString kDefaultProject = QStringLiteral("! ") + QStringLiteral("Default");

QColor bgr(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The hint display: the application's switch, each window's own ("ShowHint" property) and
// how long a hint stays up.
bool gAppShowHint = true;
int gHintHidePause = -1;

class THintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::ToolTip) return false;
        auto* w = qobject_cast<QWidget*>(Watched);
        if (!w) return false;
        if (!gAppShowHint) return true;
        const QVariant v = w->window()->property("ShowHint");
        if (v.isValid() && !v.toBool()) return true;
        if (w->toolTip().isEmpty()) return false;   // item views answer for their items
        QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), w->toolTip(), w, QRect(), gHintHidePause);
        return true;
    }
};

void installHintFilter()
{
    static QPointer<THintFilter> filter;
    if (!filter && qApp) {
        filter = new THintFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

void setAppShowHint(bool Value)
{
    installHintFilter();
    gAppShowHint = Value;
}

void setAppHintHidePause(int Ms)
{
    installHintFilter();
    gHintHidePause = Ms;
}

void setWindowShowHint(QWidget* Window, bool Value)
{
    if (Window) Window->setProperty("ShowHint", Value);
}

// Ctrl+C on a list copies every line of it.
class TListCopyFilter : public QObject {
public:
    TListCopyFilter(QListWidget* List) : QObject(List), fList(List) {}
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy))
            return false;
        TStringList l;
        for (int i = 0; i < fList->count(); ++i) l.Add(fList->item(i)->text());
        SetClipboardText(l.Text());
        return true;
    }

private:
    QListWidget* fList;
};

void sortNamesCI(QStringList& Names)
{
    std::stable_sort(Names.begin(), Names.end(),
                     [](const QString& a, const QString& b) { return CompareTextASCII(a, b) < 0; });
}

// Names compare trimmed: stored settings values come back trimmed.
int indexOfCI(const QComboBox* Box, const QString& Name)
{
    for (int i = 0; i < Box->count(); ++i)
        if (SameTextASCII(Box->itemText(i).trimmed(), Name.trimmed())) return i;
    return -1;
}

QStringList itemsOf(const QComboBox* Box)
{
    QStringList l;
    for (int i = 0; i < Box->count(); ++i) l << Box->itemText(i);
    return l;
}

QComboBox* historyBox(QWidget* Parent)
{
    auto* b = new QComboBox(Parent);
    b->setEditable(true);
    b->setInsertPolicy(QComboBox::NoInsert);
    return b;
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
            const int w = p->fontMetrics().horizontalAdvance(part.Text);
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
    CommandLine = QCoreApplication::arguments().mid(1);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    splMain = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(splMain);

    // the file pane
    pnlDBFiles = new QWidget(splMain);
    auto* pl = new QVBoxLayout(pnlDBFiles);
    pl->setContentsMargins(2, 2, 2, 2);
    pl->setSpacing(2);
    cbProjectName = new QComboBox(pnlDBFiles);
    cbProjectName->setMaxVisibleItems(36);
    pnlDBFilesHeader = new QWidget(pnlDBFiles);
    auto* hl = new QHBoxLayout(pnlDBFilesHeader);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(HeaderLeftMargin);
    const auto headerButton = [&](QToolButton*& b, int Tag, QStyle::StandardPixmap Icon, auto Handler) {
        b = new QToolButton(pnlDBFilesHeader);
        b->setProperty("Tag", Tag);
        b->setIcon(style()->standardIcon(Icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (Tag > 0) b->setToolTip(PaneButtonText(Tag));
        hl->addWidget(b);
        connect(b, &QToolButton::clicked, this, Handler);
    };
    headerButton(btnDBExpand, 0, QStyle::SP_ArrowRight, [this] { expandPane(-1); });
    headerButton(btnProjectAdd, 1, QStyle::SP_FileDialogNewFolder, [this] { btnProjectAddClick(); });
    headerButton(btnProjectDelete, 2, QStyle::SP_TrashIcon, [this] { btnProjectDeleteClick(); });
    headerButton(btnDBAdd, 3, QStyle::SP_DialogOpenButton, [this] { openDBDialog(); });
    headerButton(btnDBPurge, 4, QStyle::SP_DialogResetButton, [this] { btnDBPurgeClick(); });
    headerButton(btnDBMenu, 5, QStyle::SP_FileDialogListView, [this] { btnDBMenuClick(); });
    hl->addStretch(1);
    lbDBFiles = new QListWidget(pnlDBFiles);
    lbDBFiles->setItemDelegate(new TKvdEntryDelegate(this));
    lbDBFiles->setMouseTracking(true);
    lbDBFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbDBFiles->installEventFilter(new TListCopyFilter(lbDBFiles));
    pl->addWidget(cbProjectName);
    pl->addWidget(pnlDBFilesHeader);
    pl->addWidget(lbDBFiles, 1);

    // the pages
    pgcMain = new QTabWidget(splMain);
    tsSearch = new QWidget(pgcMain);
    tsDBInfo = new QWidget(pgcMain);
    tsDocs = new QWidget(pgcMain);
    tsSettings = new QWidget(pgcMain);
    tsLog = new QWidget(pgcMain);
    pgcMain->addTab(tsSearch, QStringLiteral("  Search  "));
    pgcMain->addTab(tsDBInfo, QStringLiteral("  Database Info  "));
    pgcMain->addTab(tsDocs, QStringLiteral("  SQL Documentation  "));
    pgcMain->addTab(tsSettings, QStringLiteral("  Settings  "));
    pgcMain->addTab(tsLog, QStringLiteral("  SQLite Log  "));

    // Search: the search tabs with their help panel, then the results
    auto* sl = new QVBoxLayout(tsSearch);
    pnlSearch = new QWidget(tsSearch);
    auto* psl = new QVBoxLayout(pnlSearch);
    psl->setContentsMargins(0, 0, 0, 0);
    pgcSearch = new QTabWidget(pnlSearch);
    tsSearchDB = new QWidget(pgcSearch);
    tsSearchTable = new QWidget(pgcSearch);
    tsSearchField = new QWidget(pgcSearch);
    pgcSearch->addTab(tsSearchDB, QStringLiteral("Find a Database"));
    pgcSearch->addTab(tsSearchTable, QStringLiteral("Find a Table"));
    pgcSearch->addTab(tsSearchField, QStringLiteral("Find a Field or Object"));
    {
        auto* g = new QGridLayout(tsSearchDB);
        chkSearchDBInSpecified = new QCheckBox(QStringLiteral("I want to specify a folder to search in"), tsSearchDB);
        chkSearchDBSubFolders = new QCheckBox(QStringLiteral("Include sub folders when searching"), tsSearchDB);
        chkSearchDBSubFolders->setChecked(true);
        lblSearchLocation = new QLabel(tsSearchDB);
        lblSearchProjectFolders = new QLabel(QStringLiteral("Project Database Folders  (Left side-list)"), tsSearchDB);
        edtSearchDBFolder = new QLineEdit(tsSearchDB);
        btnSearchDBBrowse = new QToolButton(tsSearchDB);
        btnSearchDBBrowse->setText(QStringLiteral("..."));
        edtSearchDBText = historyBox(tsSearchDB);
        btnSearchDBGo = new QToolButton(tsSearchDB);
        btnSearchDBGo->setText(QStringLiteral("  Find"));
        g->addWidget(chkSearchDBInSpecified, 0, 0, 1, 2);
        g->addWidget(chkSearchDBSubFolders, 0, 2, 1, 2);
        g->addWidget(lblSearchLocation, 1, 0);
        g->addWidget(lblSearchProjectFolders, 1, 1, 1, 3);
        g->addWidget(edtSearchDBFolder, 1, 1, 1, 2);
        g->addWidget(btnSearchDBBrowse, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("DB / File to find:"), tsSearchDB), 2, 0);
        g->addWidget(edtSearchDBText, 2, 1, 1, 2);
        g->addWidget(btnSearchDBGo, 2, 3);
        g->setColumnStretch(1, 1);
        connect(chkSearchDBInSpecified, &QCheckBox::toggled, this, [this] { rgSearchInClick(); });
        connect(chkSearchDBSubFolders, &QCheckBox::toggled, this, [this] { rgSearchInClick(); });
    }
    {
        auto* f = new QFormLayout(tsSearchTable);
        edtSearchTableSearch = historyBox(tsSearchTable);
        f->addRow(QStringLiteral("Table to find:"), edtSearchTableSearch);
        auto* f2 = new QFormLayout(tsSearchField);
        edtSearchFieldSearch = historyBox(tsSearchField);
        f2->addRow(QStringLiteral("Table-object or Field to find:"), edtSearchFieldSearch);
    }
    pnlSearchHelp = new QWidget(pnlSearch);
    auto* hpl = new QVBoxLayout(pnlSearchHelp);
    hpl->setContentsMargins(0, 0, 0, 0);
    lblSearchH1 = new QLabel(pnlSearchHelp);
    lblSearchH1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSearchH1->setContentsMargins(4, 4, 4, 4);
    hpl->addWidget(lblSearchH1);
    pnlSearchHelp->setFixedHeight(180);
    psl->addWidget(pgcSearch);
    psl->addWidget(pnlSearchHelp);
    auto* results = new QWidget(tsSearch);
    auto* rl = new QVBoxLayout(results);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* rh = new QHBoxLayout();
    btnSearchExpand = new QToolButton(results);
    rh->addStretch(1);
    rh->addWidget(btnSearchExpand);
    lbSearchResult = new QListWidget(results);
    lbSearchResult->setItemDelegate(new TKvdEntryDelegate(this));
    rl->addLayout(rh);
    rl->addWidget(lbSearchResult, 1);
    sl->addWidget(pnlSearch);
    sl->addWidget(results, 1);

    // Settings
    {
        auto* v = new QVBoxLayout(tsSettings);
        auto* f = new QFormLayout();
        edtCfgQryLimit = new QLineEdit(tsSettings);
        edtCfgEdtLimit = new QLineEdit(tsSettings);
        cbCfgHints = new QCheckBox(tsSettings);
        cbCfgLastDBatTop = new QCheckBox(tsSettings);
        cbTheme = new QComboBox(tsSettings);
        f->addRow(QStringLiteral("Automatic Query length limit: "), edtCfgQryLimit);
        f->addRow(QStringLiteral("Maximum Table-editor lines: "), edtCfgEdtLimit);
        f->addRow(QStringLiteral("Show Tool-tips: "), cbCfgHints);
        f->addRow(QStringLiteral("Keep last opened DB at top of list: "), cbCfgLastDBatTop);
        f->addRow(QStringLiteral("System Theme: "), cbTheme);
        v->addLayout(f);
        auto* note = new QLabel(QStringLiteral("Please Note:  Some settings may only take effect next time a Database "
                                               "is opened or refreshed, or after restarting Lodestaff."),
                                tsSettings);
        note->setWordWrap(true);
        lblCloseWarn = new QLabel(tsSettings);
        lblCloseWarn->hide();
        v->addWidget(note);
        v->addWidget(lblCloseWarn);
        v->addStretch(1);
        connect(cbCfgHints, &QCheckBox::toggled, this, [](bool On) {
            setAppShowHint(On);
            for (QWidget* w : QApplication::topLevelWidgets()) setWindowShowHint(w, On);
        });
    }

    // SQLite Log
    {
        auto* v = new QVBoxLayout(tsLog);
        rgLogKind = new QGroupBox(QStringLiteral("Set Log mode"), tsLog);
        rgLogKindItems = new QButtonGroup(rgLogKind);
        auto* rv = new QHBoxLayout(rgLogKind);
        const char* const kinds[] = {"Service Only", "All Errors", "Verbose"};
        for (int k = 0; k < 3; ++k) {
            auto* r = new QRadioButton(QString::fromLatin1(kinds[k]), rgLogKind);
            rgLogKindItems->addButton(r, k);
            rv->addWidget(r);
        }
        memLog = new QPlainTextEdit(tsLog);
        memLog->setReadOnly(true);
        v->addWidget(rgLogKind);
        v->addWidget(memLog, 1);
        connect(rgLogKindItems, &QButtonGroup::idClicked, this, [](int Level) { SQLiteLogLevel = Level; });
    }

    splMain->addWidget(pnlDBFiles);
    splMain->addWidget(pgcMain);
    pgcMain->setMinimumWidth(200);   // the pane's width decides, not the pages' contents
    splMain->setStretchFactor(0, 0);
    splMain->setStretchFactor(1, 1);
    splMain->setCollapsible(0, false);
    splMain->setCollapsible(1, false);
    resize(900, 600);
    setPaneWidth(PaneDesignWidth);

    connect(lbDBFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { if (it) openDB(it->text()); });
    connect(lbDBFiles, &QListWidget::itemEntered, this, [this](QListWidgetItem* it) {
        if (!it) return;
        lbDBFiles->setCurrentItem(it);
        if (pgcMain->currentWidget() == tsDBInfo) showDBInfo(it->text());
    });
    connect(cbProjectName, qOverload<int>(&QComboBox::activated), this, [this] { cbProjectNameClick(); });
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
    setAppHintHidePause(5000);
    SQLiteLogLevel = 2;
    fListDragItem = -1;
    ProgressMinUpdateMs = 200;
    memLog->clear();
    edtSearchDBFolder->clear();
    edtSearchDBText->setCurrentText(QString());
    edtSearchTableSearch->setCurrentText(QString());
    edtSearchFieldSearch->setCurrentText(QString());
    edtCfgQryLimit->setText(QStringLiteral("1000"));
    edtCfgEdtLimit->setText(QStringLiteral("200"));
    rgSearchInClick();
    pgcMain->hide();
    pgcMain->setCurrentWidget(tsDocs);
    pgcSearch->setCurrentWidget(tsSearchDB);
    pnlSearchHelp->setProperty("Tag", pnlSearchHelp->height());
    pnlSearchHelp->setFixedHeight(24);
    lblCloseWarn->setText(QStringLiteral("This setting will only take effect next time you open Lodestaff.\r\r"
                                         "Click here to re-open now..."));
    PulseCall(100, 1, TObjProcedure(this, &TfrmKvdOview::init));
    getThemes();
}

void TfrmKvdOview::getThemes()
{
    QStringList names = StyleRegistry::Instance().StyleNames();
    sortNamesCI(names);
    const QSignalBlocker block(cbTheme);
    cbTheme->clear();
    cbTheme->addItems(names);
    if (names.isEmpty()) return;
    int i = indexOfCI(cbTheme, StyleRegistry::Instance().ActiveStyleName());
    if (i < 0) i = indexOfCI(cbTheme, QStringLiteral("Windows"));
    cbTheme->setCurrentIndex(std::max(i, 0));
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

bool TfrmKvdOview::ShowTooltips() const
{
    return cbCfgHints->isChecked();
}

bool TfrmKvdOview::LastDBatTop() const
{
    return cbCfgLastDBatTop->isChecked();
}

int TfrmKvdOview::PaneWidth() const
{
    const QList<int> sizes = splMain->sizes();
    return sizes.isEmpty() || sizes[0] <= 0 ? pnlDBFiles->width() : sizes[0];
}

void TfrmKvdOview::setPaneWidth(int Width)
{
    const int total = std::max(splMain->width(), width());
    splMain->setSizes({Width, std::max(1, total - Width - splMain->handleWidth())});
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

void TfrmKvdOview::saveProjectNames()
{
    TStringList l = TStringList::FromQStringList(itemsOf(cbProjectName));
    SaveDataSet(l, QStringLiteral("DBProjects"));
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
    setUpdatesEnabled(false);
    fExpanded = ExpandedAfterMode(fExpanded, Mode);
    TPaneLayoutInput in;
    in.Expanded = fExpanded;
    in.Window = QRect(pos(), size());
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    in.Monitor = scr ? scr->availableGeometry() : in.Window;
    in.DesignWidth = PaneDesignWidth;
    in.LeftMargin = HeaderLeftMargin;
    in.HeaderControls = int(pnlDBFilesHeader->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size());
    const TPaneLayout r = PaneLayout(in);
    if (r.Window.size() != size()) resize(r.Window.size());
    if (r.Window.topLeft() != pos()) move(r.Window.topLeft());
    btnDBExpand->setToolTip(PaneExpandHint(fExpanded));
    btnDBExpand->setIcon(style()->standardIcon(fExpanded ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
    btnSearchExpand->setText(SearchExpandCaption(fExpanded));
    btnSearchExpand->setToolTip(SearchExpandHint(fExpanded));
    for (QToolButton* b : {btnDBExpand, btnProjectAdd, btnProjectDelete, btnDBAdd, btnDBPurge, btnDBMenu}) {
        b->setFixedWidth(std::max(0, r.ButtonWidth));
        b->setText(PaneButtonCaption(b->property("Tag").toInt(), fExpanded));
        b->setToolButtonStyle(fExpanded ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
    pnlDBFiles->show();
    pgcMain->show();
    setPaneWidth(r.PaneWidth);
    setUpdatesEnabled(true);
    lbDBFiles->viewport()->update();
}

void TfrmKvdOview::rgSearchInClick()
{
    const bool specified = chkSearchDBInSpecified->isChecked();
    edtSearchDBFolder->setVisible(specified);
    btnSearchDBBrowse->setVisible(specified);
    lblSearchProjectFolders->setVisible(!specified);
    lblSearchLocation->setText(
        QStringLiteral("Search in ")
        + (specified ? QStringLiteral("Folder")
                           + (chkSearchDBSubFolders->isChecked() ? QStringLiteral("s:") : QStringLiteral(":"))
                     : QStringLiteral("the")));
}

void TfrmKvdOview::showDBInfo(const QString&)
{
    // the page's labels arrive with its contents
}

void TfrmKvdOview::initVersions()
{
    QCoreApplication::processEvents();
    try {
        TSQLite3Database db;
        SQLiteLibVersion = db.SQLiteVersion();
        SQLiteReleaseID = db.SQLiteSoftwVersion();
        AppVersionStr = GetAppVersionStr();
        AboutLibLabelText = SQLiteInfoLabelText(SQLiteLibVersion, SQLiteReleaseID);
        AboutLibLabelHint = SQLiteReleaseID;
        LogApplicationMsg(AboutLibLabelText);
        SetCaption(QStringLiteral("Lodestaff v") + GetAppVersionStr());
    } catch (const std::exception& e) {
        LogApplicationMsg(QStringLiteral("Exception initializing versioning information (")
                          + TSQLite3Database::ExceptionClassName(e) + QStringLiteral("): ") + QString::fromUtf8(e.what()));
    }
}

void TfrmKvdOview::init()
{
    if (fInitStarted) return;
    fInitStarted = true;
    // 1: placement
    ConfigRestoreForm(QStringLiteral("frmKvdOview"), this, false);
    fExpanded = ConfigGetBool(QStringLiteral("ExpandedPane"), false);
    // 2-4: the projects and the selected project's lists
    TStringList projects;
    LoadDataSet(projects, QStringLiteral("DBProjects"));
    QStringList names = projects.ToQStringList();
    names.removeAll(QString());
    bool hasDefault = false;
    for (const QString& n : names) hasDefault = hasDefault || SameTextASCII(n, kDefaultProject);
    if (!hasDefault) names << kDefaultProject;
    sortNamesCI(names);
    cbProjectName->clear();
    cbProjectName->addItems(names);
    cbProjectName->setCurrentIndex(indexOfCI(cbProjectName, ConfigGetStr(QStringLiteral("LastOpenedProject"), kDefaultProject)));
    btnProjectDelete->setVisible(!ProjectKey(selectedProject()).isEmpty());
    loadProject();
    // 5: the pane's width
    setPaneWidth(FileListWidthAtStart(ConfigGetInt(QStringLiteral("FileListWidth"), -1, 0, 0), PaneWidth(), width()));
    // 6: the settings and the search boxes
    ResultNullText = ConfigGetStr(QStringLiteral("ResNULLs"), QStringLiteral("NULL")).toUtf8();
    edtCfgQryLimit->setText(QString::number(ConfigGetInt(QStringLiteral("QryLimit"), 1000, 10, 100000)));
    edtCfgEdtLimit->setText(QString::number(ConfigGetInt(QStringLiteral("EdtLimit"), 200, 10, 10000)));
    cbCfgHints->setChecked(ConfigGetBool(QStringLiteral("ShowTooltips"), true));
    cbCfgLastDBatTop->setChecked(ConfigGetBool(QStringLiteral("LastDBatTop"), false));
    edtSearchDBFolder->setText(ConfigGetStr(QStringLiteral("edtSearchDBFolder"), GetAppDataFolder()));
    edtSearchDBText->setCurrentText(ConfigGetStr(QStringLiteral("edtSearchDBText"), QStringLiteral("*.*db")));
    edtSearchTableSearch->setCurrentText(ConfigGetStr(QStringLiteral("edtSearchTableSearch"), QString()));
    edtSearchFieldSearch->setCurrentText(ConfigGetStr(QStringLiteral("edtSearchFieldSearch"), QString()));
    // 7: every window's hint display
    for (QWidget* w : QApplication::topLevelWidgets()) setWindowShowHint(w, ShowTooltips());
    // 8-9: the start line of the log, the log level
    LogApplicationMsg(QStringLiteral("Lodestaff Started"));
    SQLiteLogLevel = ConfigGetInt(QStringLiteral("SysLogKind"), SQLiteLogLevel, 0, 2);
    if (QAbstractButton* b = rgLogKindItems->button(SQLiteLogLevel)) b->setChecked(true);
    // 10: no file on the info page; the application's hint display
    showDBInfo(QString());
    setAppShowHint(ShowTooltips());
    setWindowShowHint(this, ShowTooltips());
    // 11: the code-export templates (an empty text stands for the built-in ones)
    TStringList codify;
    LoadDataSet(codify, QStringLiteral("CodifySettings"));
    if (OnLoadCodifySettings) OnLoadCodifySettings(codify.Count() <= 1 ? QString() : codify.Text());
    // 12: versions
    initVersions();
    // 13: the example database
    const QString example = GetDocumentsFolder() + QStringLiteral("ExampleData.Lodcdb");
    if (lbDBFiles->count() == 0 && QFileInfo(example).isFile()) lbDBFiles->addItem(example);
    // 14: the command line is listed and its first file opened; the list is saved with the next change
    TStringList l = TStringList::FromQStringList(FileEntries());
    const QString first =
        TakeCommandLineFiles(l, CommandLine, [](const QString& f) { return QFileInfo(f).isFile(); });
    setFileEntries(l.ToQStringList());
    if (!first.isEmpty()) {
        try {
            openDBAndList(first, false);
        } catch (...) {
            // a file that fails to open is skipped like any other argument
        }
    }
    // 15: the search panel holds the search sheets and the folded help
    const QMargins m = lblSearchH1->contentsMargins();
    pnlSearch->setFixedHeight(pgcSearch->sizeHint().height() + 3 * (m.top() + m.bottom() + 24));
    // 16-18
    if (frmKvdApp) frmKvdApp->SetCaption(Caption());
    if (lbDBFiles->count() > 0) {
        updateDBStatus();
        openDBMenu();
        autoOpenDBs();
        expandPane(0);
    } else {
        chkSearchDBInSpecified->setChecked(true);
        pgcMain->setCurrentWidget(tsSearch);
        pgcSearch->setCurrentWidget(tsSearchDB);
        expandPane(-2);
        QPointer<TfrmKvdOview> self(this);
        QTimer::singleShot(200, this, [self] { if (self && self->OnFindDatabases) self->OnFindDatabases(); });
    }
    Show();
    if (frmKvdApp) frmKvdApp->hide();
    fInitDone = true;
}

void TfrmKvdOview::autoOpenDBs()
{
    RemoveEmptyLines(fAutoOpen);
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
}

void TfrmKvdOview::cbProjectNameClick()
{
    btnProjectDelete->setVisible(!ProjectKey(selectedProject()).isEmpty());
    loadProject();
    updateDBStatus();
    openDBMenu();
    autoOpenDBs();
}

void TfrmKvdOview::btnProjectAddClick()
{
    const QString name = InputText(QStringLiteral("Add New Project"), QStringLiteral("Project Name:"),
                                   QStringLiteral("Project ") + QString::number(cbProjectName->count()), QString(), 60,
                                   false, nullptr)
                             .trimmed();
    if (ProjectKey(name).isEmpty()) return;
    const bool isNew = indexOfCI(cbProjectName, name) < 0;
    QStringList names = itemsOf(cbProjectName);
    if (isNew) names << name;
    sortNamesCI(names);
    cbProjectName->clear();
    cbProjectName->addItems(names);
    saveProjectNames();
    cbProjectName->setCurrentIndex(indexOfCI(cbProjectName, name));
    fAutoOpen.Clear();
    if (isNew && lbDBFiles->count() > 0
        && AskYesNo(QStringLiteral("Add New Project"), QStringLiteral("Use the current listed files in this new project too?"),
                    30, QString(), QString()))
        saveProject();
    cbProjectNameClick();
}

void TfrmKvdOview::btnProjectDeleteClick()
{
    const int i = cbProjectName->currentIndex();
    if (i < 0 || ProjectKey(selectedProject()).isEmpty()) return;
    const QString name = cbProjectName->itemText(i).trimmed();
    if (!AskYesNo(QStringLiteral("Remove Project"), QStringLiteral("Remove Project \"") + name + QStringLiteral("\" now?"), 30,
                  QString(), QString()))
        return;
    QStringList names = itemsOf(cbProjectName);
    names.removeAt(i);
    sortNamesCI(names);
    cbProjectName->clear();
    cbProjectName->addItems(names);
    saveProjectNames();
    cbProjectName->setCurrentIndex(i < cbProjectName->count() ? i : 0);
    cbProjectNameClick();
}

void TfrmKvdOview::saveSettings()
{
    ConfigSetStr(QStringLiteral("FileListWidth"), QString::number(PaneWidth()));
    ConfigSaveForm(QStringLiteral("frmKvdOview"), this);
    ConfigSetBool(QStringLiteral("ShowTooltips"), ShowTooltips());
    ConfigSetBool(QStringLiteral("LastDBatTop"), LastDBatTop());
    ConfigSetBool(QStringLiteral("ExpandedPane"), fExpanded);
    ConfigSetStr(QStringLiteral("edtSearchDBFolder"), edtSearchDBFolder->text());
    ConfigSetStr(QStringLiteral("edtSearchDBText"), edtSearchDBText->currentText());
    ConfigSetStr(QStringLiteral("edtSearchTableSearch"), edtSearchTableSearch->currentText());
    ConfigSetStr(QStringLiteral("edtSearchFieldSearch"), edtSearchFieldSearch->currentText());
    ConfigSetStr(QStringLiteral("QryLimit"), QString::number(StrToIntSafe(edtCfgQryLimit->text())));
    ConfigSetStr(QStringLiteral("EdtLimit"), QString::number(StrToIntSafe(edtCfgEdtLimit->text())));
    const int kind = rgLogKindItems->checkedId();
    ConfigSetStr(QStringLiteral("SysLogKind"), QString::number(kind < 0 ? SQLiteLogLevel : kind));
}

void TfrmKvdOview::FormCloseQuery(bool& CanClose)
{
    if (!fSettingsSaved) {
        fSettingsSaved = true;
        saveSettings();
    }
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
    const QStringList chosen =
        PlatformFileDialog(QStringLiteral("Find Database..."), ConfigGetStr(QStringLiteral("LastDBFile"), QString()),
                           FilterToQtFilter(QStringLiteral("Databases|*.*db|All files|*.*")), false, false, false);
    if (chosen.isEmpty()) return;
    const QString name = chosen.first();
    if (!QFileInfo(name).isFile()) return;   // the file must exist
    ConfigSetStr(QStringLiteral("LastDBFile"), name);
    openDB(name);
}

void TfrmKvdOview::openDBAndList(const QString& Entry, bool SaveList)
{
    QString file, table;
    listEntrySplit(Entry, file, table);
    if (file.isEmpty()) {
        openDBDialog();
        return;
    }
    TSQLite3FileHeader h;
    ReadDBFileHeader(file, h);
    const bool wasListed = fDBFileStatus.Replace(file, h);
    if (h.Status != 0) {
        updateDBStatus();
        return;
    }
    TStringList l = TStringList::FromQStringList(FileEntries());
    bool changed = false;
    const int at = PlaceOpenedEntry(l, Entry.trimmed(), LastDBatTop(), changed);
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
        setWindowShowHint(nw, ShowTooltips());
        nw->fSysCallback = [this](TForm* Sender, int k, const QString& a, const QString& b, int i1, int i2) {
            return sysNotify(Sender, k, a, b, i1, i2);
        };
        nw->Init(file, table);
        nw->Show();
    }
    if (!wasListed) updateDBStatus();
    openDBMenu();
    lbDBFiles->viewport()->update();
}
