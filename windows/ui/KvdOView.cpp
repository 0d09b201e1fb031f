/*
 * Builds and runs the main window: a project's list of database files on the left, tabbed pages on
 * the right, and a window for each database opened from it. The constructor creates the widgets
 * and calls FormCreate, which schedules init; init loads settings and project, then opens files or
 * starts a search. The listed files live in fDBFiles, their headers in fDBFileStatus and the open
 * windows in fDBs, and the list's rows are drawn from all three. Code that changes fDBFiles
 * directly must call showFileList afterwards. Closing goes through FormCloseQuery, which may
 * refuse and retry several times until searches, transfers and database windows have ended.
 */
#include "KvdOView.h"

#include "KMessg.h"
#include "KvdAbout.h"
#include "KvdDBInfo.h"
#include "KProgress.h"
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdQryData.h"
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
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {
// The leading "!" has a lower character code than letters and digits, so the default project sorts
// ahead of names that begin with those.
const QString kDefaultProject = QStringLiteral("! ") + QStringLiteral("Default");

// Red sits in the lowest byte and blue in the third, the reverse of the usual RGB order: 0x0000FF
// gives pure red, 0xFF0000 pure blue.
QColor bgr(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Ctrl+C on a list copies every line of it.
class TListCopyFilter : public QObject {
public:
    // The list is also the filter's parent, so the filter is destroyed along with it and needs no
    // separate delete.
    TListCopyFilter(QListWidget* List) : QObject(List), fList(List) {}
    bool eventFilter(QObject*, QEvent* Event) override
    {
        // The type test has to come first, because the cast is valid only for key events.
        // Returning false hands other events on to the list.
        if (Event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy))
            return false;
        TStringList l;
        for (int i = 0; i < fList->count(); ++i) l.Add(fList->item(i)->text());
        SetClipboardText(l.Text());
        // Returning true ends the event here. Otherwise the list's own copy handling would run
        // next and replace the clipboard with the current item alone.
        return true;
    }

private:
    QListWidget* fList;
};

// The sort is stable, so names that compare equal keep the order they came in.
void sortNamesCI(QStringList& Names)
{
    std::stable_sort(Names.begin(), Names.end(),
                     [](const QString& a, const QString& b) { return CompareTextASCII(a, b) < 0; });
}

// Names compare trimmed: stored settings values come back trimmed.
int indexOfCI(const QComboBox* Box, const QString& Name)
{
    // The first match wins. A result of -1 can be passed straight to setCurrentIndex, which then
    // leaves the box without a selection.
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
    // With NoInsert, pressing Enter does not add the typed text to the drop-down; entries get
    // there only through code.
    b->setInsertPolicy(QComboBox::NoInsert);
    return b;
}
}  // namespace

TKvdPaneButton::TKvdPaneButton(QWidget* Parent) : QToolButton(Parent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

namespace {
constexpr int kPaneButtonPad = 4;   // inside the frame, and between icon and caption
}

// A caption of blanks counts as none, and so does one hidden by the icon-only style of the narrow
// pane. The layout and paint methods below all branch on this.
bool TKvdPaneButton::hasCaption() const
{
    return toolButtonStyle() != Qt::ToolButtonIconOnly && !text().trimmed().isEmpty();
}

// Decides between the two layouts, icon left of the caption or icon above it. Sizing and painting
// both ask here with the same width, so they agree on the layout.
bool TKvdPaneButton::iconBeside(int Width) const
{
    if (icon().isNull() || !hasCaption()) return false;
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& word : text().split(u' ', Qt::SkipEmptyParts)) widest = std::max(widest, fm.horizontalAdvance(word));
    // Three pads are the left edge, the gap and the right edge. With a width of 100 and a 16 pixel
    // icon, 72 pixels remain: a longest word of 72 keeps the icon beside the caption, one of 73
    // moves it above.
    return widest <= Width - 3 * kPaneButtonPad - iconSize().width();
}

int TKvdPaneButton::captionWidth(int Width) const
{
    // For a width of 100 and a 16 pixel icon the caption gets 100 - 8 - 20 = 72 pixels beside the
    // icon, the same room iconBeside tested, or 92 when the icon is above or absent.
    const int iconPart = iconBeside(Width) ? iconSize().width() + kPaneButtonPad : 0;
    return std::max(0, Width - 2 * kPaneButtonPad - iconPart);
}

QRect TKvdPaneButton::CaptionRect() const
{
    const int w = captionWidth(width());
    if (iconBeside(width())) return QRect(width() - kPaneButtonPad - w, kPaneButtonPad, w, height() - 2 * kPaneButtonPad);
    // A 16 pixel high icon puts the caption at 4 + 16 + 4 = 24, and without an icon it starts at
    // 4.
    const int top = kPaneButtonPad + (icon().isNull() ? 0 : iconSize().height() + kPaneButtonPad);
    return QRect(kPaneButtonPad, top, w, std::max(0, height() - top - kPaneButtonPad));
}

// Wraps the caption between words only. A negative Width stands for the button's current width;
// heightFor passes a planned one instead.
QStringList TKvdPaneButton::CaptionLines(int Width) const
{
    // a word goes onto the next line when the line it would extend gets too wide
    const QFontMetrics fm(font());
    const int room = captionWidth(Width < 0 ? width() : Width);
    QStringList lines;
    const QString t = text();
    // Leading blanks are counted and put into the first line by hand, because the split below
    // drops empty parts and the indent would be lost.
    qsizetype lead = 0;
    while (lead < t.size() && t[lead] == u' ') ++lead;
    QString line = t.left(lead);
    bool lineHasWord = false;
    for (const QString& word : t.mid(lead).split(u' ', Qt::SkipEmptyParts)) {
        // The first word follows the leading blanks directly, later ones get one blank between
        // them. A first word that is too wide still takes the line, so no word is ever broken and
        // no line is left empty.
        const QString longer = lineHasWord ? line + u' ' + word : line + word;
        if (lineHasWord && fm.horizontalAdvance(longer) > room) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
        lineHasWord = true;
    }
    // A text without words yields an empty list, which heightFor counts as one line.
    if (lineHasWord) lines << line;
    return lines;
}

// Gives the height the caption needs once wrapped to Width. With a 16 pixel icon and two lines of
// 15, that is max(16, 30) + 8 = 38 with the icon beside, and 16 + 30 + 12 = 58 with it above.
int TKvdPaneButton::heightFor(int Width) const
{
    const int iconH = icon().isNull() ? 0 : iconSize().height();
    // A width of zero or less offers nothing to wrap to, so the height falls back to one line or
    // the icon, whichever is taller.
    if (!hasCaption() || Width <= 0) return std::max(iconH, fontMetrics().height()) + 2 * kPaneButtonPad;
    const int textH = std::max(1, int(CaptionLines(Width).size())) * fontMetrics().lineSpacing();
    if (iconBeside(Width) || iconH == 0) return std::max(iconH, textH) + 2 * kPaneButtonPad;
    return iconH + textH + 3 * kPaneButtonPad;   // the icon above the caption
}

QSize TKvdPaneButton::sizeHint() const
{
    const QSize q = QToolButton::sizeHint();
    // The height follows from the width the button has now, so the width must be set before the
    // hint is asked for. expandPane keeps to that order.
    return QSize(q.width(), std::max(q.height(), heightFor(width())));
}

QSize TKvdPaneButton::minimumSizeHint() const
{
    // The minimum equals the preferred size, so a layout does not squeeze the button until lines
    // of the caption are cut off.
    return sizeHint();
}

void TKvdPaneButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionToolButton o;
    initStyleOption(&o);
    // Text and icon are taken out of the option because they are drawn by hand below; left in, the
    // style would draw them a second time, unwrapped.
    o.text.clear();
    o.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, o);   // the frame only
    const QSize is = iconSize();
    if (!icon().isNull()) {
        // The icon starts out centred both ways, which is right for a button without caption. The
        // next lines move it to the left edge or to the top when a caption shares the space.
        QRect ir((width() - is.width()) / 2, (height() - is.height()) / 2, is.width(), is.height());
        if (iconBeside(width())) ir.moveLeft(kPaneButtonPad);
        else if (hasCaption()) ir.moveTop(kPaneButtonPad);
        icon().paint(&p, ir, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    if (!hasCaption()) return;
    const QRect r = CaptionRect();
    const QStringList lines = CaptionLines();
    const int lh = fontMetrics().lineSpacing();
    // The lines are centred as one block: two lines of 15 in a caption area 60 high start 15 below
    // its top.
    int y = r.top() + (r.height() - int(lines.size()) * lh) / 2;
    for (const QString& l : lines) {
        p.drawItemText(QRect(r.left(), y, r.width(), lh), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), l,
                       QPalette::ButtonText);
        y += lh;
    }
}

// Draws the file list's lines from their parts.
class TKvdEntryDelegate : public QStyledItemDelegate {
public:
    // The delegate reads the owner's pane mode, header records and open windows while painting.
    // The model knows nothing of these, so code that changes them has to update the list's
    // viewport itself.
    explicit TKvdEntryDelegate(TfrmKvdOview* Owner) : QStyledItemDelegate(Owner), fOwner(Owner) {}
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // Rows have a fixed height of 22; only the width comes from the text.
        return QSize(QStyledItemDelegate::sizeHint(o, i).width(), 22);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const QString line = i.data().toString();
        const QString file = listEntryFile(line);
        // The row's own text is the key to its header record. A null record means the file has
        // none yet, and it is passed on as a separate flag because a status of 0 is a real value.
        const TSQLite3FileHeader* h = fOwner->fDBFileStatus.HeaderOf(file);
        const TDrawnEntry d = DBEntryDrawParts(line, fOwner->fExpanded, fOwner->hasWindow(file), h != nullptr,
                                               h ? h->Status : 0, h ? h->StatusText : QString());
        // A negative background stands for no colour of its own and is drawn on white.
        const int base = d.Background < 0 ? 0xFFFFFF : d.Background;
        p->save();
        p->fillRect(o.rect, bgr(DBEntryRowColor(base, o.state & QStyle::State_HasFocus, o.state & QStyle::State_Selected)));
        int x = o.rect.left() + 8;
        for (const TDrawPart& part : d.Parts) {
            // Each part gets its own font before it is measured, since bold and italic change the
            // width that places the next part.
            QFont f(QStringLiteral("Arial"));
            f.setBold(part.Bold);
            f.setItalic(part.Italic);
            p->setFont(f);
            p->setPen(bgr(part.Color));
            const int w = p->fontMetrics().horizontalAdvance(part.Text);
            p->drawText(QRect(x, o.rect.top(), w + 1, o.rect.height()), Qt::AlignVCenter | Qt::AlignLeft, part.Text);
            // Two pixels separate the parts: one that is 30 wide moves the next one 32 to the
            // right.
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
    // The first argument is the program itself and is dropped; init works through the rest as
    // files to open.
    CommandLine = QCoreApplication::arguments().mid(1);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    splMain = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(splMain);

    // the file pane and the pages; the splitter takes them while still empty
    pnlDBFiles = new QWidget(splMain);
    pgcMain = new QTabWidget(splMain);
    auto* pl = new QVBoxLayout(pnlDBFiles);
    pl->setContentsMargins(2, 2, 2, 2);
    pl->setSpacing(2);
    cbProjectName = new QComboBox(pnlDBFiles);
    cbProjectName->setMaxVisibleItems(36);
    pnlDBFilesHeader = new QWidget(pnlDBFiles);
    auto* hl = new QHBoxLayout(pnlDBFilesHeader);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(HeaderLeftMargin);
    // Makes one button of the header row. The Tag selects its hint here and its caption later in
    // expandPane; the expand button has Tag 0 because its hint changes with the pane's mode.
    const auto headerButton = [&](TKvdPaneButton*& b, int Tag, const QIcon& Icon, auto Handler) {
        b = new TKvdPaneButton(pnlDBFilesHeader);
        b->setProperty("Tag", Tag);
        b->setIcon(Icon);
        if (Tag > 0) b->setToolTip(PaneButtonText(Tag));
        hl->addWidget(b);
        connect(b, &QToolButton::clicked, this, Handler);
    };
    const auto icon = [this](QStyle::StandardPixmap Icon) { return style()->standardIcon(Icon); };
    headerButton(btnDBExpand, 0, expandArrow(false), [this] { expandPane(-1); });
    headerButton(btnProjectAdd, 1, icon(QStyle::SP_FileDialogNewFolder), [this] { btnProjectAddClick(); });
    headerButton(btnProjectDelete, 2, icon(QStyle::SP_TrashIcon), [this] { btnProjectDeleteClick(); });
    headerButton(btnDBAdd, 3, icon(QStyle::SP_DialogOpenButton), [this] { openDBDialog(); });
    headerButton(btnDBPurge, 4, icon(QStyle::SP_DialogResetButton), [this] { btnDBPurgeClick(); });
    headerButton(btnDBMenu, 5, icon(QStyle::SP_FileDialogListView), [this] { btnDBMenuClick(); });
    hl->addStretch(1);
    lbDBFiles = new QListWidget(pnlDBFiles);
    lbDBFiles->setItemDelegate(new TKvdEntryDelegate(this));
    // Without mouse tracking, itemEntered would come only while a mouse button is held down, and
    // the hover handling connected below depends on it.
    lbDBFiles->setMouseTracking(true);
    lbDBFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbDBFiles->installEventFilter(new TListCopyFilter(lbDBFiles));
    pl->addWidget(cbProjectName);
    pl->addWidget(pnlDBFilesHeader);
    pl->addWidget(lbDBFiles, 1);

    // the split, sized before the pages are built: the pages' width is the fixed minimum
    pgcMain->setMinimumWidth(200);   // the pane's width decides, not the pages' contents
    splMain->setStretchFactor(0, 0);
    splMain->setStretchFactor(1, 1);
    splMain->setCollapsible(0, false);
    splMain->setCollapsible(1, false);
    // The window gets its size before the split is set, because setPaneWidth works out the pages'
    // share from the window's width.
    resize(900, 600);
    setPaneWidth(PaneDesignWidth);

    // the pages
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
        // The folder box shares its grid cells with the label added just before. rgSearchInClick
        // shows one and hides the other.
        g->addWidget(edtSearchDBFolder, 1, 1, 1, 2);
        g->addWidget(btnSearchDBBrowse, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("DB / File to find:"), tsSearchDB), 2, 0);
        g->addWidget(edtSearchDBText, 2, 1, 1, 2);
        g->addWidget(btnSearchDBGo, 2, 3);
        g->setColumnStretch(1, 1);
        connect(chkSearchDBInSpecified, &QCheckBox::toggled, this, [this] { rgSearchInClick(); });
        connect(chkSearchDBSubFolders, &QCheckBox::toggled, this, [this] { rgSearchInClick(); });
    }
    edtSearchTableSearch = historyBox(tsSearchTable);
    edtSearchFieldSearch = historyBox(tsSearchField);
    buildSearchTabs();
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
    lbSearchResult = new QListWidget(results);
    lbSearchResult->setItemDelegate(new TKvdEntryDelegate(this));
    lbSearchResult->installEventFilter(new TListCopyFilter(lbSearchResult));
    buildSearchResults(results);
    sl->addWidget(pnlSearch);
    sl->addWidget(results, 1);

    buildInfoPage();
    buildDocsPage();
    buildSettingsPage();
    buildLogPage();

    // The search texts are copied into fCfg with each change, so saveSettings need not read these
    // boxes again.
    connect(edtSearchDBFolder, &QLineEdit::textChanged, this, [this](const QString& t) { fCfg.edtSearchDBFolder = t; });
    // One loop serves the three history boxes: the member pointer tells each handler which field
    // of fCfg belongs to its box.
    for (auto [box, field] : {std::pair{edtSearchDBText, &TKvdOviewCfg::edtSearchDBText},
                              std::pair{edtSearchTableSearch, &TKvdOviewCfg::edtSearchTableSearch},
                              std::pair{edtSearchFieldSearch, &TKvdOviewCfg::edtSearchFieldSearch}})
        connect(box, &QComboBox::currentTextChanged, this, [this, field](const QString& t) { fCfg.*field = t; });
    connect(lbDBFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { if (it) openDB(it->text()); });
    // Hovering makes a row the current one. The info page follows only while it is in front, so
    // other pages cause no reading of file details.
    connect(lbDBFiles, &QListWidget::itemEntered, this, [this](QListWidgetItem* it) {
        if (!it) return;
        lbDBFiles->setCurrentItem(it);
        if (pgcMain->currentWidget() == tsDBInfo) showDBInfo(it->text());
    });
    // The activated signal comes only from the user's choice. Code that selects a project by
    // setCurrentIndex therefore has to call cbProjectNameClick or loadProject itself.
    connect(cbProjectName, qOverload<int>(&QComboBox::activated), this, [this] { cbProjectNameClick(); });
    connect(pgcMain, &QTabWidget::currentChanged, this, [this] { pgcMainChange(); });
    OnFindDatabases = [this] { doSearchDB(); };
    OnCloseQuery = [this](TForm*, bool& CanClose) { FormCloseQuery(CanClose); };
    // The window deletes itself once closed, which is why timers hold it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setupListCommands();
    FormCreate();
}

// Database windows call back into this object through a lambda that holds its address. The
// callbacks are cleared here so that a window that lives longer does not call a destroyed object.
TfrmKvdOview::~TfrmKvdOview()
{
    for (const TDBWindowRef& d : fDBs)
        if (d.Window) d.Window->fSysCallback = nullptr;
}

void TfrmKvdOview::FormCreate()
{
    // 1: minimising this window minimises the program; hints stay up 5 s
    SetNoMinimizeApp(false);
    Application->SetHintHidePause(5000);
    // 2: the log level, no drag, the progress windows' update pace
    SQLiteLogLevel = 2;
    fListDragItem = -1;
    ProgressMinUpdateMs = 200;
    // 3: empty boxes, the limits' defaults, the pages while laying out
    memLog->clear();
    fCfg.edtSearchDBFolder.clear();
    fCfg.edtSearchDBText.clear();
    fCfg.edtSearchTableSearch.clear();
    fCfg.edtSearchFieldSearch.clear();
    // These limits hold only until init replaces fCfg with the stored settings.
    fCfg.QryLimit = 1000;
    fCfg.EdtLimit = 200;
    showCfg();
    // Called by hand because the check boxes have not changed since their signals were connected,
    // so nothing has set the label and the visible controls yet.
    rgSearchInClick();
    // The pages stay hidden until expandPane shows them; init ends in that call on both of its
    // paths.
    pgcMain->hide();
    pgcMain->setCurrentWidget(tsDocs);
    pgcSearch->setCurrentWidget(tsSearchDB);
    // The unfolded height, 180 from the constructor, is kept in Tag before the panel is folded.
    // After the next line height() would give 24 and the full size would be lost.
    pnlSearchHelp->setProperty("Tag", pnlSearchHelp->height());
    pnlSearchHelp->setFixedHeight(24);
    lblCloseWarn->setText(QStringLiteral("This setting will only take effect next time you open Lodestaff.\r\r"
                                         "Click here to re-open now..."));
    // 4: the deferred start-up
    PulseCall(100, 1, TObjProcedure(this, &TfrmKvdOview::init));
    // 5: the theme box
    getThemes();
}

void TfrmKvdOview::getThemes()
{
    QStringList names = StyleRegistry::Instance().StyleNames();
    sortNamesCI(names);
    // The box emits no signals while it is filled, so the refill does not look like a theme being
    // chosen.
    const QSignalBlocker block(cbTheme);
    cbTheme->clear();
    cbTheme->addItems(names);
    if (names.isEmpty()) return;
    // Three choices in turn: the active style, then "Windows", then the first entry, since a
    // second -1 is raised to 0.
    int i = indexOfCI(cbTheme, StyleRegistry::Instance().ActiveStyleName());
    if (i < 0) i = indexOfCI(cbTheme, QStringLiteral("Windows"));
    cbTheme->setCurrentIndex(std::max(i, 0));
}

// Replaces the list in memory and on screen only. Saving it and checking the new files' headers
// are left to the caller.
void TfrmKvdOview::setFileEntries(const QStringList& Entries)
{
    fDBFiles = TStringList::FromQStringList(Entries);
    showFileList();
}

void TfrmKvdOview::showFileList()
{
    // Clearing the list loses the current row, so its number is kept and put back. It is a
    // position, not a name: after an insertion above it another file is selected, and if the list
    // became too short none is.
    const int row = lbDBFiles->currentRow();
    lbDBFiles->clear();
    lbDBFiles->addItems(fDBFiles.ToQStringList());
    if (row >= 0 && row < lbDBFiles->count()) lbDBFiles->setCurrentRow(row);
}

// The text is empty when no project is selected.
QString TfrmKvdOview::selectedProject() const
{
    return cbProjectName->currentIndex() < 0 ? QString() : cbProjectName->currentText();
}

bool TfrmKvdOview::hasWindow(const QString& File) const
{
    return DBWindowOf(File) != nullptr;
}

int TfrmKvdOview::PaneWidth() const
{
    const QList<int> sizes = splMain->sizes();
    // The splitter reports no usable size for a pane that is hidden or not yet laid out; the
    // widget's own width stands in for it.
    return sizes.isEmpty() || sizes[0] <= 0 ? pnlDBFiles->width() : sizes[0];
}

void TfrmKvdOview::setPaneWidth(int Width)
{
    // Before the first layout the splitter can still be narrower than the window, so the larger
    // width counts. For 900 in total, a pane of 250 and a handle of 5, the pages get 645.
    const int total = std::max(splMain->width(), width());
    splMain->setSizes({Width, std::max(1, total - Width - splMain->handleWidth())});
}

// Fetches the selected project's file list and auto-open list, so the project must be selected
// first. Header records are not renewed here; callers run updateDBStatus later.
void TfrmKvdOview::loadProject()
{
    TStringList l;
    LoadDataSet(l, ProjectDBListName(selectedProject()));
    setFileEntries(l.ToQStringList());
    // Emptied before loading, so no auto-open entry of the previous project can stay behind.
    fAutoOpen.Clear();
    LoadDataSet(fAutoOpen, ProjectAutoOpenListName(selectedProject()));
    ConfigSetStr(QStringLiteral("LastOpenedProject"), cbProjectName->currentText());
}

// Both lists are stored under whatever project is selected at this moment. Selecting another one
// first writes the current files to that project.
void TfrmKvdOview::saveProject()
{
    SaveDataSet(fDBFiles, ProjectDBListName(selectedProject()));
    SaveDataSet(fAutoOpen, ProjectAutoOpenListName(selectedProject()));
}

void TfrmKvdOview::saveProjectNames()
{
    TStringList l = TStringList::FromQStringList(itemsOf(cbProjectName));
    SaveDataSet(l, QStringLiteral("DBProjects"));
}

void TfrmKvdOview::updateDBStatus()
{
    // 1: the status list from the file list
    const QStringList entries = FileEntries();
    // 2: the progress window, when there is a name to check
    TKProgress* prg = nullptr;
    if (!DBStatusNames(entries).isEmpty()) prg = ShowProgress(QStringLiteral("Loading Project..."), false, true, true, false, -1, -1);
    // The progress window may be gone before the check is finished, so it is reached only through
    // this guard, which then turns null.
    QPointer<TKProgress> guard(prg);
    // 3: each header, name i of n
    fDBFileStatus.Rebuild(entries, [&](int i, int n, const QString& f) {
        // The cast keeps the fraction: 3 of 12 gives 0.25, where integer division would give 0.
        if (guard) guard->advance(double(i) / n, -1, QStringLiteral("Checking DB: ") + EntryNameOnly(f));
    });
    // 4: repaint, close the progress window
    lbDBFiles->viewport()->update();
    if (guard) delete guard.data();
}

void TfrmKvdOview::expandPane(int Mode)
{
    // 1: hide while laying out; the mode
    setUpdatesEnabled(false);
    // The header button passes -1; init passes 0 after loading files and -2 when it goes to the
    // search. The new state must be stored before the layout, hints and captions below are worked
    // out from it.
    fExpanded = ExpandedAfterMode(fExpanded, Mode);
    TPaneLayoutInput in;
    in.Expanded = fExpanded;
    in.Window = QRect(pos(), size());
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen the window's own rectangle serves as the monitor area.
    in.Monitor = scr ? scr->availableGeometry() : in.Window;
    in.DesignWidth = PaneDesignWidth;
    in.LeftMargin = HeaderLeftMargin;
    in.HeaderControls = int(pnlDBFilesHeader->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size());
    // 2: the window's and the pane's width, back inside the monitor
    const TPaneLayout r = PaneLayout(in);
    if (r.Window.size() != size()) resize(r.Window.size());
    if (r.Window.topLeft() != pos()) move(r.Window.topLeft());
    // 3: the hints and glyphs of the two expand buttons
    btnDBExpand->setToolTip(PaneExpandHint(fExpanded));
    btnDBExpand->setIcon(expandArrow(fExpanded));
    btnSearchExpand->setText(SearchExpandCaption(fExpanded));
    btnSearchExpand->setToolTip(SearchExpandHint(fExpanded));
    // 4: the header buttons' width and captions; one row height that holds every caption
    const QList<TKvdPaneButton*> buttons = {btnDBExpand, btnProjectAdd, btnProjectDelete, btnDBAdd, btnDBPurge, btnDBMenu};
    int rowHeight = 0;
    for (TKvdPaneButton* b : buttons) {
        // The height fixed by the previous call is lifted while the buttons are measured; the new
        // one is set after the loop.
        b->setMinimumHeight(0);
        b->setMaximumHeight(QWIDGETSIZE_MAX);
        // Width, caption and style come before sizeHint, because the wrapped height is computed
        // from all three.
        b->setFixedWidth(std::max(0, r.ButtonWidth));
        b->setText(PaneButtonCaption(b->property("Tag").toInt(), fExpanded));
        b->setToolButtonStyle(fExpanded ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        rowHeight = std::max(rowHeight, b->sizeHint().height());
    }
    // A second pass is needed, since the tallest button is known only when all have been measured.
    for (TKvdPaneButton* b : buttons) b->setFixedHeight(rowHeight);
    // 5: show again, repaint the list
    pnlDBFiles->show();
    pgcMain->show();
    // The splitter treats a hidden child as zero wide, so the split is set only after both sides
    // are shown.
    setPaneWidth(r.PaneWidth);
    setUpdatesEnabled(true);
    lbDBFiles->viewport()->update();
}

QIcon TfrmKvdOview::expandArrow(bool Expanded)
{
    // Each direction's icon is fetched on first use and stored through this reference.
    QIcon& i = fExpandArrows[Expanded ? 1 : 0];
    if (i.isNull()) i = style()->standardIcon(Expanded ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight);
    return i;
}

// Switches between a typed folder and the project's folders. The label reads "Search in Folder:"
// or "Search in Folders:" with a typed folder, otherwise "Search in the", which the label beside
// it completes.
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

// A failure in here is only logged, so start-up goes on without the version texts.
void TfrmKvdOview::initVersions()
{
    // Pending events are handled here, in the middle of init, so other handlers can run before
    // start-up is complete. init's first check keeps a second start-up from beginning meanwhile.
    QCoreApplication::processEvents();
    try {
        TSQLite3Database db;
        SQLiteLibVersion = db.SQLiteVersion();
        SQLiteReleaseID = db.SQLiteSoftwVersion();
        AppVersionStr = GetAppVersionStr();
        AboutLibLabelText = SQLiteInfoLabelText(SQLiteLibVersion, SQLiteReleaseID);
        AboutLibLabelHint = SQLiteReleaseID;
        // The about window may not exist, so the texts are also kept in variables.
        if (frmKvdAbout) {
            frmKvdAbout->lblUtils->setText(AboutLibLabelText);
            frmKvdAbout->lblUtils->setToolTip(AboutLibLabelHint);
        }
        LogApplicationMsg(AboutLibLabelText);
        SetCaption(QStringLiteral("Lodestaff v") + GetAppVersionStr());
    } catch (const std::exception& e) {
        LogApplicationMsg(QStringLiteral("Exception initializing versioning information (")
                          + TSQLite3Database::ExceptionClassName(e) + QStringLiteral("): ") + QString::fromUtf8(e.what()));
    }
}

// Copies fCfg to the controls. Set fCfg completely before calling: the search boxes write their
// text straight back through their change handlers.
void TfrmKvdOview::showCfg()
{
    edtCfgQryLimit->setText(QString::number(fCfg.QryLimit));
    edtCfgEdtLimit->setText(QString::number(fCfg.EdtLimit));
    edtResNULLs->setText(fCfg.ResNULLs);
    seMaxHist->setValue(fCfg.Max_Hist);
    seMaxExpVals->setValue(fCfg.MaxSQLExportValuesLines);
    edtDocsSearch->setText(fCfg.LastDocSearch);
    cbCfgHints->setChecked(fCfg.ShowTooltips);
    cbCfgLastDBatTop->setChecked(fCfg.LastDBatTop);
    edtSearchDBFolder->setText(fCfg.edtSearchDBFolder);
    edtSearchDBText->setCurrentText(fCfg.edtSearchDBText);
    edtSearchTableSearch->setCurrentText(fCfg.edtSearchTableSearch);
    edtSearchFieldSearch->setCurrentText(fCfg.edtSearchFieldSearch);
}

void TfrmKvdOview::init()
{
    if (fInitStarted) return;
    // Set at the start rather than the end, because events and questions handled during start-up
    // could lead back here. fInitDone marks the end.
    fInitStarted = true;
    // 1: placement and the pane's mode (the other settings come in at their steps)
    ConfigRestoreForm(QStringLiteral("frmKvdOview"), this, false);
    // The stored settings stay in a local at first and only the pane's mode is used. They become
    // fCfg further down, just before showCfg displays them.
    const TKvdOviewCfg stored = ReadOviewCfg(GetAppDataFolder(), SQLiteLogLevel);
    fExpanded = stored.ExpandedPane;
    // 2: the project names, the default project always among them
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
    // 3: select the last opened project
    cbProjectName->setCurrentIndex(indexOfCI(cbProjectName, ConfigGetStr(QStringLiteral("LastOpenedProject"), kDefaultProject)));
    // A project whose key is empty cannot be removed, so the button is hidden for it.
    // btnProjectDeleteClick makes the same test.
    btnProjectDelete->setVisible(!ProjectKey(selectedProject()).isEmpty());
    // 4: its lists
    loadProject();
    // 5: the pane's width
    setPaneWidth(FileListWidthAtStart(stored.FileListWidth, PaneWidth(), width()));
    // 6: the settings and the search boxes
    fCfg = stored;
    ResultNullText = fCfg.ResNULLs.toUtf8();
    showCfg();
    // 7: every window's hint display
    for (QWidget* w : QApplication::topLevelWidgets()) TApplication::SetWindowShowHint(w, ShowTooltips());
    // 8: the start line of the log
    LogApplicationMsg(QStringLiteral("Lodestaff Started"));
    // 9: the log level
    SQLiteLogLevel = fCfg.SysLogKind;
    // A level without a button of its own checks nothing; saveSettings then keeps the level in
    // use.
    if (QAbstractButton* b = rgLogKindItems->button(SQLiteLogLevel)) b->setChecked(true);
    // 10: no file on the info page; the application's hint display
    showDBInfo(QString());
    Application->SetShowHint(ShowTooltips());
    TApplication::SetWindowShowHint(this, ShowTooltips());
    // 11: the code-export templates (an empty text stands for the built-in ones)
    TStringList codify;
    LoadDataSet(codify, QStringLiteral("CodifySettings"));
    if (OnLoadCodifySettings) OnLoadCodifySettings(codify.Count() <= 1 ? QString() : codify.Text());
    // 12: versions
    initVersions();
    // 13: the example database
    const QString example = GetDocumentsFolder() + QStringLiteral("ExampleData.Lodcdb");
    // The example is offered only when the project lists no files and the example file exists. It
    // is added in memory, without a save.
    if (fDBFiles.Count() == 0 && QFileInfo(example).isFile()) fDBFiles.Add(example);
    // 14: the command line is listed and its first file opened; the list is saved with the next change
    const QString first =
        TakeCommandLineFiles(fDBFiles, CommandLine, [](const QString& f) { return QFileInfo(f).isFile(); });
    // The two steps above changed fDBFiles directly, so the visible list is refreshed here.
    showFileList();
    if (!first.isEmpty()) {
        try {
            openDBAndList(first, false);
        } catch (...) {
            // a file that fails to open is skipped like any other argument
        }
    }
    // 15: the search panel holds the search sheets and the folded help
    const QMargins m = lblSearchH1->contentsMargins();
    // With margins of 4 above and below, 3 * (4 + 4 + 24) = 96 pixels are added to the height of
    // the search tabs; 24 is also the height of the folded help.
    pnlSearch->setFixedHeight(pgcSearch->sizeHint().height() + 3 * (m.top() + m.bottom() + 24));
    // 16: the host window takes this window's caption
    if (frmKvdApp) frmKvdApp->SetCaption(Caption());
    // 17: check the listed files and auto-open, or search when there are none
    if (fDBFiles.Count() > 0) {
        // The headers are read first, because the rows show their status and the menu and
        // auto-open steps should find them up to date.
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
        // The delay lets this method finish and show the window before the search begins.
        QTimer::singleShot(200, this, [self] { if (self && self->OnFindDatabases) self->OnFindDatabases(); });
    }
    // 18: show this window, hide the host
    Show();
    // The host window is only hidden and keeps running; FormCloseQuery closes it at the end.
    if (frmKvdApp) frmKvdApp->hide();
    fInitDone = true;
}

// Supplies RunAutoOpen with the actions it needs: testing a file, asking, opening and listing.
void TfrmKvdOview::autoOpenDBs()
{
    // Blank lines are removed so that they are not taken for file names.
    RemoveEmptyLines(fAutoOpen);
    RunAutoOpen(
        fAutoOpen.ToQStringList(), [](const QString& f) { return QFileInfo(f).isFile(); },
        [](const QString& q) {
            bool cancelled = false;
            // Cancel counts as No. The call fills in cancelled before the right side reads it, so
            // the order of the two operands matters.
            return ConfirmYesNoCancel(q, cancelled) && !cancelled;
        },
        [this](const QString& f) { openDB(f); },
        [this](const QString& f) {
            // A file missing from the list is added with its absolute path and shown, but the
            // project is not saved here.
            if (IndexOfDBEntry(fDBFiles, f) < 0) {
                fDBFiles.Add(AbsoluteDBEntry(f));
                showFileList();
            }
        });
}

// The common path after a change of project, whether by the user's choice, by adding or by
// removing. The new list must be loaded before its headers are checked and its files opened.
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
    // The suggested number is the present count of projects. With only the default project listed
    // it is "Project 1".
    const QString name = InputText(QStringLiteral("Add New Project"), QStringLiteral("Project Name:"),
                                   QStringLiteral("Project ") + QString::number(cbProjectName->count()), QString(), 60,
                                   false, nullptr)
                             .trimmed();
    if (ProjectKey(name).isEmpty()) return;
    // Has to be found out before the box is refilled with the new name. A name that exists already
    // is just selected again.
    const bool isNew = indexOfCI(cbProjectName, name) < 0;
    QStringList names = itemsOf(cbProjectName);
    if (isNew) names << name;
    sortNamesCI(names);
    cbProjectName->clear();
    cbProjectName->addItems(names);
    saveProjectNames();
    // The new project is selected before the question below, because saveProject writes to the
    // selected one.
    cbProjectName->setCurrentIndex(indexOfCI(cbProjectName, name));
    fAutoOpen.Clear();
    // fDBFiles still holds the previous project's files here. Yes stores them under the new name,
    // with an empty auto-open list; after No, the reload at the end replaces them.
    if (isNew && fDBFiles.Count() > 0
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
    // The names are still in the box's order here, so i points at the right one; sorting has to
    // wait until it is gone. The removed project's own lists are not deleted.
    names.removeAt(i);
    sortNamesCI(names);
    cbProjectName->clear();
    cbProjectName->addItems(names);
    saveProjectNames();
    // The project that moved into the gap is selected, or the first one when the last was removed:
    // removing index 2 of three leaves two, so index 0 is taken.
    cbProjectName->setCurrentIndex(i < cbProjectName->count() ? i : 0);
    cbProjectNameClick();
}

void TfrmKvdOview::saveSettings()
{
    ConfigSaveForm(QStringLiteral("frmKvdOview"), this);
    // The three boxes are read here as well, so a value typed just before closing is not passed
    // over.
    TCfgEditTexts t{edtCfgQryLimit->text(), edtCfgEdtLimit->text(), edtResNULLs->text()};
    CfgEditsLeave(fCfg, t);
    fCfg.FileListWidth = PaneWidth();
    fCfg.ExpandedPane = fExpanded;
    if (rgLogKindItems->checkedId() < 0) fCfg.SysLogKind = SQLiteLogLevel;
    // Written last, once the pane's width and mode and the log level have been put into fCfg.
    WriteOviewCfg(fCfg);
}

// Called again for every attempt to close. While work is still running it refuses, hides the
// window and calls Close again after 10 ms. The flags keep these repeats from asking about the
// rollback or saving the settings twice.
void TfrmKvdOview::FormCloseQuery(bool& CanClose)
{
    // an open transaction is rolled back by the close: asked once, No keeps everything open
    if (!fRollbackConfirmed) {
        QList<TfrmKvdMain*> ws;
        for (const TDBWindowRef& d : fDBs) ws << d.Window;
        if (!confirmRollback(ws, true)) {
            CanClose = false;
            return;
        }
        fRollbackConfirmed = true;
    }
    if (fSearching) {
        // the search stops at its next file; the window closes once it has returned
        fSearchStop = true;
        CanClose = false;
        hide();
        QPointer<TfrmKvdOview> self(this);
        QTimer::singleShot(10, this, [self] { if (self) self->Close(); });
        return;
    }
    // The settings are saved while the database windows still exist, and only in the first pass
    // that gets this far.
    if (!fSettingsSaved) {
        fSettingsSaved = true;
        saveSettings();
    }
    CloseQueryPopOuts();
    killDBWindows();
    // Entries whose window has gone are dropped, so whatever remains is a window that has not let
    // go yet.
    fDBs.removeIf([](const TDBWindowRef& d) { return !d.Window; });
    if (fBUProgress) fTransferCloseAsked = true;
    if (!fDBs.isEmpty() || fBUProgress) {
        // a window still runs its statement, or this window's transfer (cancelled now) has
        // not let go: close again once it is gone
        CanClose = false;
        hide();
        QPointer<TfrmKvdOview> self(this);
        QTimer::singleShot(10, this, [self] { if (self) self->Close(); });
        return;
    }
    // Once the close has been accepted, a further call leaves CanClose as it is and does not
    // schedule the host's closing again.
    if (fClosing) return;
    fClosing = true;
    CanClose = true;
    QPointer<TfrmKvdApp> host(frmKvdApp);
    // The timer belongs to the application rather than to this window, which is deleted on closing
    // and would take its own timers along.
    QTimer::singleShot(10, qApp, [host] { if (host) host->Close(); });
}

// Expects the file part alone, without a table. The result is null when the file has no window.
TfrmKvdMain* TfrmKvdOview::DBWindowOf(const QString& File) const
{
    for (const TDBWindowRef& d : fDBs)
        if (d.Window && SameDBFile(d.File, File)) return d.Window;
    return nullptr;
}

int TfrmKvdOview::dbsIndexOfWindow(const TForm* Window) const
{
    // Without this test a null argument would match an entry whose window has gone.
    if (!Window) return -1;
    for (int i = 0; i < int(fDBs.size()); ++i)
        if (fDBs[i].Window == Window) return i;
    return -1;
}

// Sorting moves the entries, so an index from dbsIndexOfWindow is no longer valid afterwards.
void TfrmKvdOview::sortDBWindows()
{
    std::stable_sort(fDBs.begin(), fDBs.end(),
                     [](const TDBWindowRef& a, const TDBWindowRef& b) { return CompareTextASCII(a.File, b.File) < 0; });
}

// A listed file is returned in the spelling the list uses, so the same database is not entered
// twice under different forms. Others become absolute.
QString TfrmKvdOview::listedEntry(const QString& Entry) const
{
    const int i = IndexOfDBEntry(fDBFiles, Entry);
    return i >= 0 ? fDBFiles[i] : AbsoluteDBEntry(Entry);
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
    // Remembered as the starting point for the next dialog.
    ConfigSetStr(QStringLiteral("LastDBFile"), name);
    openDB(name);
}

// Opens an entry from reading its header to showing its window, and keeps list, header records and
// menu in step. SaveList is false for the command line's file, which init lists without storing
// it.
void TfrmKvdOview::openDBAndList(const QString& Entry, bool SaveList)
{
    // 1: file and table parts, the file as listed or made absolute
    const QString entry = listedEntry(Entry);
    QString file, table;
    listEntrySplit(entry, file, table);
    // 3 (first half): no file part opens the dialog
    if (file.isEmpty()) {
        openDBDialog();
        return;
    }
    // 2: the header, replacing a listed file's record
    TSQLite3FileHeader h;
    ReadDBFileHeader(file, h);
    // Replace tells whether the file had a record before. If so the record is now current, and the
    // full check at the end can be left out.
    const bool wasListed = fDBFileStatus.Replace(file, h);
    // 3: a file that is not ready only re-runs the status check
    if (h.Status != 0) {
        // A file that is not ready gets no window and is not placed in the list.
        updateDBStatus();
        return;
    }
    // 4: place the entry in the list; save when it was inserted or moved
    bool changed = false;
    // Gives the entry's position after it was inserted or moved, so the visible list has to be
    // refreshed before that position is used for scrolling.
    const int at = PlaceOpenedEntry(fDBFiles, entry, LastDBatTop(), changed);
    if (changed) {
        showFileList();
        if (SaveList) saveProject();
    }
    lbDBFiles->scrollToItem(lbDBFiles->item(at), QAbstractItemView::PositionAtTop);
    // 5: the file's window, made when it has none
    if (TfrmKvdMain* w = DBWindowOf(file)) {
        // An existing window is brought to the front as it is; the table part is passed on only
        // when a new window is set up.
        w->Show();
        w->raise();
        w->activateWindow();
    } else {
        auto* nw = new TfrmKvdMain();
        // The window is entered in fDBs before its Init runs, so a lookup made during Init already
        // finds it instead of opening a second one.
        fDBs.append({file, nw});
        sortDBWindows();
        TApplication::SetWindowShowHint(nw, ShowTooltips());
        // Connected before Init, so notices sent while the window is being set up arrive too. The
        // destructor clears it again.
        nw->fSysCallback = [this](TForm* Sender, int k, const QString& a, const QString& b, int i1, int i2) {
            return sysNotify(Sender, k, a, b, i1, i2);
        };
        nw->Init(file, table);
        nw->Show();
    }
    // 6: the status check for a new file, the menu, the list
    if (!wasListed) updateDBStatus();
    openDBMenu();
    // Whether a file has a window affects how its row is drawn, and the list does not notice that
    // change by itself.
    lbDBFiles->viewport()->update();
}
