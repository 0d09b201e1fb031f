// The database window's controls and menus.
#include "KvdMain.h"
#include "Graphics.h"
#include "KvdMainParts.h"
#include "KMessg.h"
#include "TStringGridView.h"

#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TSplitter.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Tabs of one fixed size.
class TFixedTabBar : public QTabBar {
public:
    // The size is fixed for the life of the bar; both values are in pixels.
    TFixedTabBar(int W, int H, QWidget* parent) : QTabBar(parent), fW(W), fH(H) {}

protected:
    // The tab index is ignored, so a long caption gets no more room than a short one.
    QSize tabSizeHint(int) const override { return QSize(fW, fH); }

private:
    int fW, fH;
};

// Exists because QTabWidget::setTabBar is protected and can be reached only from a subclass. The
// bar has to be in place before the first tab is added, so the constructor does it.
class TFixedTabWidget : public QTabWidget {
public:
    TFixedTabWidget(int W, int H, QWidget* parent) : QTabWidget(parent) { setTabBar(new TFixedTabBar(W, H, this)); }
};

}  // namespace

namespace kvdmain {
TPanel* panel(QWidget* parent, const char* name)
{
    auto* p = new TPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->SetShowCaption(false);
    p->SetBevelOuter(bvNone);
    return p;
}

// Appends the page, so the order of the calls sets the tab index. For PageControl1 that order
// matters, because menu tags in buildMenus follow it.
QWidget* page(QTabWidget* pc, const char* name, const QString& caption)
{
    auto* w = new QWidget(pc);
    w->setObjectName(QString::fromLatin1(name));
    pc->addTab(w, caption);
    return w;
}

// The rectangle is absolute within the parent, so this suits parents without a layout, such as
// Panel17.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& r)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    return b;
}

// An item of a menu; leaves without a handler stay disabled until their command arrives.
TMenuItem* item(TMenuItem* parent, const QString& caption, bool isDefault, TNotifyEvent onClick, int tag)
{
    // Read before onClick is moved into NewMenuItem, because a moved-from function may be empty
    // and the item would then be disabled by mistake.
    const bool enabled = bool(onClick);
    TMenuItem* m = NewMenuItem(parent, caption, tag, std::move(onClick), QString(), isDefault, -1);
    m->setEnabled(enabled);
    parent->Add(m);
    return m;
}

// An item that only holds sub-items.
TMenuItem* sub(TMenuItem* parent, const QString& caption)
{
    // Unlike item, this does not disable an entry that has no handler; a disabled parent entry
    // could not open its sub-menu.
    TMenuItem* m = NewMenuItem(parent, caption, 0, {}, QString(), false, -1);
    parent->Add(m);
    return m;
}

// Builds on item, so a check item without a handler is disabled too. The item is made checkable
// first, because a check mark means nothing on an action that is not.
TMenuItem* check(TMenuItem* parent, const QString& caption, bool checked, TNotifyEvent onClick)
{
    TMenuItem* m = item(parent, caption, false, std::move(onClick));
    m->setCheckable(true);
    m->setChecked(checked);
    return m;
}

void line(TMenuItem* parent)
{
    parent->Add(NewMenuItem(parent, QStringLiteral("-"), 0, {}, QString(), false, -1));
}

// Finds a direct child by its exact caption, upper and lower case and trailing blanks included;
// deeper levels are not searched. The first match wins. A null Parent skips the loop and gives
// nullptr, so calls can be chained down a path of captions.
TMenuItem* childByCaption(TMenuItem* Parent, const QString& Caption)
{
    for (int i = 0; Parent && i < Parent->Count(); ++i)
        if (TMenuItem* m = Parent->Items(i); m && m->Caption() == Caption) return m;
    return nullptr;
}

bool askYesNo(const QString& Header, const QString& Msg, int Seconds)
{
    return AskYesNo(Header, Msg, Seconds, QStringLiteral("Yes"), QStringLiteral("No"));
}
}  // namespace kvdmain

using kvdmain::button;
using kvdmain::check;
using kvdmain::item;
using kvdmain::line;
using kvdmain::sub;
using kvdmain::page;
using kvdmain::panel;

namespace {
QLabel* helpImage(QWidget* parent, const char* name, const QRect& r)
{
    auto* l = new QLabel(QStringLiteral("?"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(r);
    return l;
}

}  // namespace

// Builds the window from the outside in: the header with its three panes, the splitter below it,
// the tab pages, the floating help panel, then the menus. Builders for single pages are called
// once their page exists. buildMenus comes last because the commands it sets up work on controls
// made here.
void TfrmKvdMain::buildLayout()
{
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setMinimumSize(1180, 600);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // header: tree pane, splitter, query pane, right pages
    pnlHeader = panel(this, "pnlHeader");
    // A starting height only: Splitter1 has this panel as its control and lets the user change it,
    // down to 200.
    pnlHeader->setFixedHeight(280);
    auto* hl = new QHBoxLayout(pnlHeader);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    pnlDBTables = panel(pnlHeader, "pnlDBTables");
    pnlDBTables->setFixedWidth(280);
    auto* tl = new QVBoxLayout(pnlDBTables);
    tl->setContentsMargins(0, 0, 0, 0);
    vtsDB = new QTreeWidget(pnlDBTables);
    vtsDB->setObjectName(QStringLiteral("vtsDB"));
    vtsDB->setHeaderHidden(true);
    tl->addWidget(vtsDB);
    Splitter2 = new TSplitter(Qt::Horizontal, pnlHeader);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->SetControl(pnlDBTables);
    Splitter2->SetMinSize(MainTreeMinWidth);
    // The limit is given as a function, as for Splitter1 below, where it depends on the current
    // window height. Here it returns a constant.
    Splitter2->MaxSize = [] { return MainTreeMaxWidth; };
    Splitter2->OnMoved = [this](TSplitter*) { pnlHeaderResize(); };

    pnlDBQuery = panel(pnlHeader, "pnlDBQuery");
    auto* ql = new QVBoxLayout(pnlDBQuery);
    ql->setContentsMargins(0, 0, 0, 0);
    ql->setSpacing(0);
    Panel17 = panel(pnlDBQuery, "Panel17");
    Panel17->setFixedHeight(81);
    btnClrQry = button(Panel17, "btnClrQry", QStringLiteral("Clear"), QRect(4, 4, 72, 22));
    btnQryHistPrev = button(Panel17, "btnQryHistPrev", QStringLiteral("<"), QRect(4, 28, 35, 22));
    btnQryHistNext = button(Panel17, "btnQryHistNext", QStringLiteral(">"), QRect(41, 28, 35, 22));
    btnQry = button(Panel17, "btnQry", QString(), QRect(80, 4, 252, 46));
    btnQrySelected = button(Panel17, "btnQrySelected", QString(), QRect(336, 4, 126, 46));
    btnQryToFile = button(Panel17, "btnQryToFile", QString(), QRect(466, 4, 126, 46));
    btnExplain = button(Panel17, "btnExplain", QStringLiteral("Explain"), QRect(596, 4, 46, 22));
    btnQryPlan = button(Panel17, "btnQryPlan", QStringLiteral("Plan"), QRect(596, 28, 46, 22));
    btnCSVPasteImport = button(Panel17, "btnCSVPasteImport", QStringLiteral("P"), QRect(652, 4, 20, 22));
    btnCSVFullImport = button(Panel17, "btnCSVFullImport", QStringLiteral("C"), QRect(676, 4, 20, 22));
    btnFileFullImport = button(Panel17, "btnFileFullImport", QStringLiteral("F"), QRect(652, 28, 20, 22));
    btnShowPopOuts = button(Panel17, "btnShowPopOuts", QStringLiteral("O"), QRect(676, 28, 20, 22));
    // These buttons are made directly and not through item, so nothing disables them for lack of a
    // handler; the loop does it.
    for (QPushButton* b : {btnClrQry, btnQryHistPrev, btnQryHistNext, btnQry, btnQrySelected, btnQryToFile, btnExplain,
                           btnQryPlan, btnCSVPasteImport, btnCSVFullImport, btnFileFullImport, btnShowPopOuts})
        b->setEnabled(false);   // their commands come with the query road, history, imports and pop-outs
    // the tool row's buttons are narrow: their captions get the whole face
    Panel17->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    imgHelpQueryEditor = helpImage(Panel17, "imgHelpQueryEditor", QRect(4, 56, 20, 20));
    lblStatus = new TStatusLabel(Panel17);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFont(QFont(QStringLiteral("Arial"), 11));
    lblStatus->setGeometry(28, 54, 660, 24);
    lblStatus->SetMaxLines(5);
    // The hook is a child of Panel17 and is deleted with it. Panel17 has no layout, so on a resize
    // nothing else would move the status line; the geometry set above is only where it starts.
    Panel17->installEventFilter(new kvdmain::TEventHook(Panel17, QEvent::Resize, [this] { placeStatusLine(); }));
    memQry = new TSynEdit(pnlDBQuery);
    memQry->setObjectName(QStringLiteral("memQry"));
    memQry->SetFont(FixedWidthFont(10));
    ql->addWidget(Panel17);
    // The editor takes the height left under the 81 pixel tool row.
    ql->addWidget(memQry, 1);

    pgcQRight = new QTabWidget(pnlHeader);
    pgcQRight->setObjectName(QStringLiteral("pgcQRight"));
    pgcQRight->setFixedWidth(408);
    tsDBQuickSQL = page(pgcQRight, "tsDBQuickSQL", QStringLiteral("Query "));
    buildQuickSQL();
    tsDBPreview = page(pgcQRight, "tsDBPreview", QStringLiteral(" Preview"));
    (new QLabel(QStringLiteral("Selected Data item Preview... TBA"), tsDBPreview))->move(8, 8);
    tsDBStats = page(pgcQRight, "tsDBStats", QStringLiteral(" Stats"));
    hl->addWidget(pnlDBTables);
    hl->addWidget(Splitter2);
    // The query pane alone has a stretch factor, so it absorbs changes in window width while the
    // tree and the right-hand pages keep theirs.
    hl->addWidget(pnlDBQuery, 1);
    hl->addWidget(pgcQRight);

    Splitter1 = new TSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->SetControl(pnlHeader);
    Splitter1->SetMinSize(200);
    // Worked out from the current height so that the pages below keep their minimum and the
    // splitter its 4 pixels. Were MainPagesMinHeight 300, a height of 600 would allow 296. The
    // lower bound of 200 equals the minimum size, so on a low window the maximum cannot drop below
    // the minimum.
    Splitter1->MaxSize = [this] { return std::max(200, height() - MainPagesMinHeight - 4); };
    Splitter1->OnMoved = [this](TSplitter*) { FormResize(); };

    // the pages below the header
    PageControl1 = new TFixedTabWidget(130, 30, this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setMinimumHeight(MainPagesMinHeight);
    tsTable = page(PageControl1, "tsTable", QStringLiteral("Table Structure"));
    imgHelpTableView = helpImage(tsTable, "imgHelpTableView", QRect(12, 4, 20, 20));
    tsResults = page(PageControl1, "tsResults", QStringLiteral("Query Results"));
    // The grid data lives in a member of the window, so no Qt parent owns it; sgResults is just a
    // pointer to it. The view on the next line works on that data and belongs to tsResults.
    sgResults = &fResultsGrid;
    sgResultsView = new TStringGridView(sgResults, tsResults);
    // The view carries the object name sgResults, although the field is sgResultsView. Lookups by
    // object name must use the former.
    sgResultsView->setObjectName(QStringLiteral("sgResults"));
    // buildResultsFilter later casts this layout to QBoxLayout to put the filter panel beside the
    // grid. With another kind of layout the cast would fail and the panel would get no place in
    // it.
    auto* res = new QVBoxLayout(tsResults);
    res->setContentsMargins(0, 0, 0, 0);
    res->addWidget(sgResultsView);
    tsEdit = page(PageControl1, "tsEdit", QStringLiteral("Edit Data"));
    imgHelpValueEditor = helpImage(tsEdit, "imgHelpValueEditor", QRect(12, 4, 20, 20));
    tsHistory = page(PageControl1, "tsHistory", QStringLiteral("History"));
    auto* hist = new QVBoxLayout(tsHistory);
    hist->setContentsMargins(0, 0, 0, 0);
    memHist = new TSynEdit(tsHistory);
    memHist->setObjectName(QStringLiteral("memHist"));
    memHist->SetFont(FixedWidthFont(10));
    memHist->SetWordWrap(true);
    btnHelpHist = new QPushButton(QStringLiteral("?"), tsHistory);
    btnHelpHist->setObjectName(QStringLiteral("btnHelpHist"));
    btnHelpHist->setFixedSize(24, 24);
    hist->addWidget(btnHelpHist, 0, Qt::AlignRight);
    hist->addWidget(memHist, 1);
    tsPragma = page(PageControl1, "tsPragma", QStringLiteral("Pragma"));
    buildPragmaFrame();
    tsAnal = page(PageControl1, "tsAnal", QStringLiteral("Analysis"));
    imgHelpAnalyzer = helpImage(tsAnal, "imgHelpAnalyzer", QRect(12, 4, 20, 20));
    tsSettings = page(PageControl1, "tsSettings", QStringLiteral("Settings"));
    // the two statistics scales: a label and its spin edit per row
    auto scale = [this](QLabel*& Label, QSpinBox*& Edit, const char* Name, const QString& Caption, int Max, int Value,
                        int Top) {
        // Label and Edit are references to the window's pointer members, so the assignments here
        // fill those fields.
        Label = new QLabel(Caption, tsSettings);
        Label->setGeometry(16, Top + 2, 220, 20);
        Edit = new QSpinBox(tsSettings);
        Edit->setObjectName(QString::fromLatin1(Name));
        // The range goes first because setValue clamps to the range in force. Values start at 2,
        // and Max differs between the two rows.
        Edit->setRange(2, Max);
        Edit->setValue(Value);
        Edit->setGeometry(240, Top, 80, 24);
    };
    scale(lblCfgMemScaleDB, seCfgMemScaleDB, "seCfgMemScaleDB", QStringLiteral("Memory usage High-level (MB):"), 1000, 3,
          16);
    scale(lblCfgMemScaleSchema, seCfgMemScaleSchema, "seCfgMemScaleSchema",
          QStringLiteral("Statement memory High-level (KB):"), 10000, 32, 48);
    tsDocs = page(PageControl1, "tsDocs", QStringLiteral("Documentation"));
    buildStatsTab();

    // the help balloon floats over everything
    pnlHelp = panel(this, "pnlHelp");
    // The panel is in no layout, so its position is free. It is created after the header, the
    // splitter and the pages, which puts it above them in the stacking order, and it stays hidden
    // until it is asked for.
    pnlHelp->setGeometry(0, 0, 470, 230);
    lblHelpHeader = new QLabel(pnlHelp);
    lblHelpHeader->setObjectName(QStringLiteral("lblHelpHeader"));
    lblHelpHeader->setGeometry(10, 6, 450, 22);
    lblHelp = new QLabel(pnlHelp);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->setWordWrap(true);
    lblHelp->setGeometry(10, 32, 450, 190);
    pnlHelp->hide();

    mmMain = new QMenuBar(this);
    mmMain->setObjectName(QStringLiteral("mmMain"));
    // The layout reserves room for the bar above its other rows; the bar is not added as a row
    // itself.
    lay->setMenuBar(mmMain);
    lay->addWidget(pnlHeader);
    lay->addWidget(Splitter1);
    lay->addWidget(PageControl1, 1);
    buildMenus();
}

// Fills the menu bar and the results pop-up, then calls the builders for the separate features.
// The order matters in places: those that extend a menu need it to exist, as buildResultsFilter
// does when it looks for an entry of puQResults.
void TfrmKvdMain::buildMenus()
{
    // A top-level entry is owned by the window and added to the bar directly, because it has no
    // parent item to pass to item or sub.
    auto top = [this](const QString& caption) {
        auto* m = new TMenuItem(this);
        m->SetCaption(caption);
        mmMain->addAction(m);
        return m;
    };
    mmnuDatabase = top(QStringLiteral("Database      "));
    TMenuItem* d = mmnuDatabase;
    item(d, QStringLiteral("Re-Open (Refresh Schema)"), true, [this](QObject*) { btnDBRefreshClick(); });
    mmnuOpenAnotherDB = item(d, QStringLiteral("Open another Database..."), false,
                             [this](QObject*) { SysCallback(0, QString(), QString(), 0, 0); });
    line(d);
    sub(d, QStringLiteral("Recent Databases"));
    TMenuItem* attach = sub(d, QStringLiteral("Attach"));
    item(attach, QStringLiteral("Attach from Database File..."), true);
    for (const char* c : {"Attach In-Memory Database", "Attach Temporary Database"}) item(attach, QString::fromLatin1(c));
    sub(attach, QStringLiteral("Attached Databases"));
    TMenuItem* ext = sub(d, QStringLiteral("Loadable Extensions"));
    item(ext, QStringLiteral("Load an external Extension..."), true);
    item(ext, QStringLiteral("Show Load Extension SQL"));
    sub(ext, QStringLiteral("Recent Extensions"));
    line(d);
    item(d, QStringLiteral("Save Database As..."));
    item(d, QStringLiteral("Export Database to Script..."));
    TMenuItem* script = sub(d, QStringLiteral("Script Editor"));
    for (const char* c : {"Open  Previous", "New empty Script", "from Clipboard  ( Copied text )", "Open from File..."})
        item(script, QString::fromLatin1(c));
    line(d);
    item(d, QStringLiteral("Database Schema"), false, [this](QObject*) { btnDBListTablesClick(); });
    item(d, QStringLiteral("Check Schema"));
    item(d, QStringLiteral("Schema Documentation"));
    line(d);
    item(d, QStringLiteral("Analyze All Tables..."));
    item(d, QStringLiteral("Re-shape All Indices..."));
    item(d, QStringLiteral("Rebuild Database File..."));
    item(d, QStringLiteral("Release non-essential Memory"));
    line(d);
    TMenuItem* addTable = sub(d, QStringLiteral("Add New Table"));
    item(addTable, QStringLiteral("Empty Table ( Show SQL from Table-Designer )"), false,
         [this](QObject*) { btnSQLNewTableClick(); });
    item(addTable, QStringLiteral("from the current Table ( using it as a Template )"), false,
         [this](QObject* s) { mnuCreateTableFromDesigner1Click(s); }, 0);
    for (const char* c : {"from Clipboard ( Auto Layout / Custom constraints / Pasted data )",
                          "from small file ( Auto Layout / Custom constraints / <5MB )",
                          "from large file ( Manual columns / Unconstrained / Any Size )"})
        item(addTable, QString::fromLatin1(c));
    TMenuItem* newDB = sub(d, QStringLiteral("Create New Database"));
    for (const char* c : {"as new Empty Database", "containing the selected Table", "as a Copy of this Database"})
        item(newDB, QString::fromLatin1(c));
    // A single ampersand would mark the next letter as a shortcut, so it is doubled to show one.
    TMenuItem* backup = sub(d, QStringLiteral("Database Backup && Restore"));
    for (const char* c : {"Quick Backup", "Full Backup (to specific file)...", "Quick Restore (from last Quick Backup)",
                          "Full Restore (from specific file)..."})
        item(backup, QString::fromLatin1(c));
    line(d);
    TMenuItem* sort = sub(d, QStringLiteral("Sort Tables by"));
    // An action group is exclusive by default, so checking one sort order clears the other two.
    // Creation order starts checked, and the other two unchecked to match.
    auto* sortGroup = new QActionGroup(this);
    const TNotifyEvent sortBy = [this](QObject* s) { mnuTableSortByDesign1Click(s); };
    mmnuSortCreation = check(sort, QStringLiteral("Creation order"), true, sortBy);
    mmnuSortAlpha = check(sort, QStringLiteral("Alphabetical order"), false, sortBy);
    mmnuSortSize = check(sort, QStringLiteral("Size"), false, sortBy);
    // The item has a handler, so item has just enabled it; it can be switched off only afterwards.
    mmnuSortSize->setEnabled(false);
    for (TMenuItem* m : {mmnuSortCreation, mmnuSortAlpha, mmnuSortSize}) sortGroup->addAction(m);
    line(d);
    mmnuClose = item(d, QStringLiteral("Close"), false, [this](QObject*) { Close(); });

    mmnuQuery = top(QStringLiteral("Query      "));
    TMenuItem* q = mmnuQuery;
    item(q, QStringLiteral("Quick-Query current Table"), true, [](QObject*) {});
    line(q);
    mmnuRunQuery = item(q, QStringLiteral("Run Query"));
    mmnuExplainQuery = item(q, QStringLiteral("Explain Query"), false, {}, 1);
    mmnuQueryPlan = item(q, QStringLiteral("Query Plan"), false, {}, 2);
    line(q);
    item(q, QStringLiteral("Clear Query"), false, [this](QObject*) { mnuQryClear1Click(); });
    item(q, QStringLiteral("Clear && Paste"), false, [this](QObject*) { mnuQryPasteClear1Click(); });
    item(q, QStringLiteral("Copy"), false, [this](QObject*) { mnuQryCopy1Click(); });
    mmnuQueryCopyCode1 = sub(q, QStringLiteral("Copy as Code"));
    mmnuQueryCalc1 = item(q, QStringLiteral("Add Calculator value..."), false, [this](QObject*) { mnuQryCalc1Click(); });
    // One handler serves both directions and receives the clicked item. The tag tells them apart:
    // -1 for the previous query, 1 for the next.
    const TNotifyEvent histStep = [this](QObject* s) { btnQryHistNextClick(s); };
    item(q, QStringLiteral("Previous Query"), false, histStep, -1);
    item(q, QStringLiteral("Next Query"), false, histStep, 1);
    item(q, QStringLiteral("Load Query from File..."), false, [this](QObject*) { mnuQryQryFileLoad1Click(); });
    item(q, QStringLiteral("Save Query to File..."), false, [this](QObject*) { mnuQryQryFileSave1Click(); });
    line(q);
    TMenuItem* exp = mmnuQryExport = sub(q, QStringLiteral("Export full Query data"));
    for (const char* c : {"to CSV File", "to XML File", "to JSON File"}) item(exp, QString::fromLatin1(c));
    TMenuItem* toSQL = sub(exp, QStringLiteral("to SQL File"));
    for (const char* c : {"using INSERT statements", "using REPLACE statements", "using UPDATE on Primary Keys"})
        item(toSQL, QString::fromLatin1(c));
    item(exp, QStringLiteral("to New Table"));
    line(q);
    // Tag 3 is the index of the history page, the same number that its entry in the View menu
    // gets. The results item further down has 1 and the documentation item 7 on the same scale.
    item(q, QStringLiteral("View Query History          [ Ctrl + H ]"), false, {}, 3);

    mmnuResults = top(QStringLiteral("Results      "));
    TMenuItem* r = mmnuResults;
    TMenuItem* copy = sub(r, QStringLiteral("Copy this Result-set to clipboard"));
    for (const char* c : {"Comma Separated (CSV)", "Tab Separated (Spreadsheet)", "Structured XML",
                          "Structured JSON object"})
        item(copy, QString::fromLatin1(c));
    mmnuResultsMakeView = item(r, QStringLiteral("Create View  (from these Results)..."));
    TMenuItem* save = sub(r, QStringLiteral("Save this Result-set"));
    for (const char* c : {"as CSV File...", "as XML File...", "as JSON File..."}) item(save, QString::fromLatin1(c));
    item(r, QStringLiteral("Pop this Result-set out to a separate view"));
    line(r);
    // The same four items also go into the results pop-up, so both copies come from one method.
    addAutoSizeItems(sub(r, QStringLiteral("Auto-Size Result Columns")));
    // The pop-up has a second check item for this setting, with the same handler. The handler is
    // given the sender, and both items are kept in fields so that either can be reached.
    mmnuSettingsResultLineNos = check(r, QStringLiteral("Show Line-Numbers"), false,
                                      [this](QObject* s) { mnuSettingsResultLineNos1Click(s); });
    line(r);
    item(r, QStringLiteral("View Results Page                          [ Ctrl + R ]"), true, {}, 1);

    mmnuView = top(QStringLiteral("View      "));
    TMenuItem* v = mmnuView;
    item(v, QStringLiteral("Show any Open pop-outs"));
    mmnuShowProjectDBs = item(v, QStringLiteral("Show Main Project Databases      [ Ctrl + L ]"), false,
                              [this](QObject*) { SysCallback(3, QString(), QString(), 0, 0); });
    line(v);
    struct PageItem { const char* caption; bool isDefault; };
    const PageItem pages[] = {{"View Structure              [ Ctrl + T ]", false},
                              {"Query Results               [ Ctrl + R ]", true},
                              {"Value Editor                [ Ctrl + E ]", false},
                              {"Query History               [ Ctrl + H ]", false},
                              {"Database Settings (Pragmas) [ Ctrl + P ]", false},
                              {"Data Analysis Page          ", false},
                              {"Settings                    [ Ctrl + S ]", false},
                              {"Documentation Page          [ Ctrl + D ]", false}};
    // Tags run from 0 in table order and equal the page indexes of PageControl1: the first entry
    // is the structure page with 0, and Settings gets 6. The entries must therefore stay in the
    // order of the pages.
    int tag = 0;
    for (const PageItem& p : pages) item(v, QString::fromLatin1(p.caption), p.isDefault, {}, tag++);
    line(v);
    item(v, QStringLiteral("SQLite && System versions (About)"));

    mmnuHelp = top(QStringLiteral("  Help      "));
    TMenuItem* h = mmnuHelp;
    item(h, QStringLiteral("Documentation Page   [ Ctrl + D ]"), true, {}, 7);
    line(h);
    for (const char* c : {"www.sqlite.org", "SQL Documentation - SQLite", "SQL Tutorial - sqltutorial.org",
                          "Report a bug"})
        item(h, QString::fromLatin1(c));
    line(h);
    item(h, QStringLiteral("About"));

    // the results pop-up: sorting and the display settings
    puQResults = new TMenuItem(this);
    mnuSortByThisCol1 = sub(puQResults, QStringLiteral("Sort Results by this Column"));
    struct TagItem { const char* caption; int tag; };
    // The sign gives the direction and the number the kind of comparison: 10 is alpha-numeric and
    // 11 numeric, so -11 is numeric descending. One handler reads the choice from its sender.
    for (const TagItem& t : {TagItem{"Alpha-numeric Ascending", 10}, TagItem{"Alpha-numeric Descending", -10},
                             TagItem{"Numeric Ascending", 11}, TagItem{"Numeric Descending", -11}})
        item(mnuSortByThisCol1, QString::fromLatin1(t.caption), false,
             [this](QObject* s) { mnuSortByThisCol1Click(s); }, t.tag);
    line(puQResults);
    mnuSettingsResultLineNos1 = check(puQResults, QStringLiteral("Show Line-Numbers"), false,
                                      [this](QObject* s) { mnuSettingsResultLineNos1Click(s); });
    mnuSettingsResultsStretch1 = check(puQResults, QStringLiteral("Use wider View-mode"), true,
                                       [this](QObject*) { mnuSettingsResultsStretch1Click(); });
    addAutoSizeItems(sub(puQResults, QStringLiteral("Auto-Size Result Columns")));
    mnuResultsAlignText1 = sub(puQResults, QStringLiteral("Align Text in Results"));
    mnuResultsAlignVals1 = sub(puQResults, QStringLiteral("Align Numbers in Results"));
    // Six items in two groups: 0 to 2 align text and 3 to 5 align numbers, with the caption taken
    // from i % 3. For i = 4 that is the numbers menu, caption Center and tag 5.
    for (int i = 0; i < 6; ++i) {
        static const char* const captions[] = {"Left", "Center", "Right"};
        TMenuItem* m = check(i < 3 ? mnuResultsAlignText1 : mnuResultsAlignVals1, QString::fromLatin1(captions[i % 3]),
                             false, [this](QObject* s) { mmnuResultsAlignTextLeftClick(s); });
        // Skipping 3 gives the tags 0, 1, 2 for text and 4, 5, 6 for numbers. Tag % 4 is then the
        // alignment and tag / 4 the group. The array below is indexed by i and not by the tag, so
        // from the fourth item on the two differ by one.
        m->SetTag(i < 3 ? i : i + 1);
        mnuResultsAlign[i] = m;
    }
    line(puQResults);
    // buildResultsFilter searches for this caption to put its own items in front of it. If the
    // text changes here and not there, they end up at the end of the pop-up.
    TMenuItem* hi = sub(puQResults, QStringLiteral("Results Hi-lighter"));
    mnuSettingsResultsHilights1 = check(hi, QStringLiteral("Dim Null / Empty values"), true,
                                        [this](QObject*) { mnuSettingsResultsHilights1Click(); });
    line(hi);
    // The highlighter slots and the clear command share one handler and differ by tag. The empty
    // string stands for a slot without a search text, and the caption function builds the rest
    // from the tag.
    auto hiLite = [this, hi](int tag) {
        return item(hi, ResultsHiLiteCaption(tag, QString()), false,
                    [this](QObject* s) { mnuResultsHiLiteClear1Click(s); }, tag);
    };
    // Array index and tag differ by one: mnuResultsHiLite[0] has tag 1 and the last slot tag 3.
    // The clear item takes -1, outside that range.
    for (int i = 0; i < 3; ++i) mnuResultsHiLite[i] = hiLite(i + 1);
    mnuResultsHiLiteClear1 = item(hi, QStringLiteral("Clear all Hi-lighters"), false,
                                  [this](QObject* s) { mnuResultsHiLiteClear1Click(s); }, -1);
    mnuResultsMakeView1 = item(puQResults, QStringLiteral("Create from these Results"));
    // Called once the pop-up has its sorting, alignment and highlighter items, and before the
    // builders that add more to it.
    SetupResultsGrid();

    // schema tree
    buildSchemaTree();

    // Table Structure page
    buildTablePage();

    // generated menus
    buildSchemaMenus();

    // keys, help balloons and window commands
    buildKeys();

    // query editor commands
    buildEditorCommands();

    // results filter, find and column pop-up
    buildResultsFilter();
    // Follows buildResultsFilter, whose closing counterpart closeResultsFilter also hides the
    // column pop-up.
    buildColPopUp();

    // results menu, copies and exports
    buildResultsMenu();

    // result pop-outs and results into tables
    buildPopOutsAndTables();

    // the import command
    buildImportCommands();

    // value editor
    buildValueEditor();

    // results-cell actions
    buildCellActions();

    // table rebuilds
    buildTableRebuilds();

    // column, index and trigger commands
    buildColumnCommands();

    // table operations and new tables
    buildTableOps();

    // whole-file operations and new databases
    buildFileCommands();

    // attached databases and extensions
    buildAttachCommands();

    // the Analysis page, the script exports and memory release
    buildAnalysisPage();
    buildExportCommands();
}

// Adds the four sizing modes to a menu with tags 1 to 4 in list order. It is used for the Results
// menu and for the pop-up, so equal modes carry equal tags in both and the handler can treat them
// alike.
void TfrmKvdMain::addAutoSizeItems(TMenuItem* parent)
{
    int tag = 1;
    for (const char* c : {"Full-sized Data && Headers", "Full-sized Data only", "Adaptive Size - Soft Limits",
                          "Compact Size - Hard Limits"})
        item(parent, QString::fromLatin1(c), false, [this](QObject* s) { mnuResultsAutoSizeFull1Click(s); }, tag++);
}

// Copies the check mark to the editor and does not flip a state of its own, so a repeated call
// changes nothing and the menu item stays the one source of the setting.
void TfrmKvdMain::mnuQryShowGutter1Click()
{
    memQry->SetGutterVisible(mnuQryShowGutter1->isChecked());
}

// Works like the gutter command and affects the query editor alone; the history editor has its
// word wrap switched on in buildLayout and does not follow this item.
void TfrmKvdMain::mnuQryWordWrap1Click()
{
    memQry->SetWordWrap(mnuQryWordWrap1->isChecked());
}
