// The database window's frame: Init, OpenDB, its settings lists and its destruction.
#include "Graphics.h"
#include "KvdMain.h"
#include "StdTools.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "SynEdit.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TSplitter.h"

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

// The recursion depth has to keep this query busy long enough for the progress handler to be
// called. The busy-connection test depends on that and asserts it.
const QByteArray kSumCTE = RecursiveQuery(300000, "sum(x)");

// Creates the file by opening it and closes it again, so the window under test opens it on its own
// connection. EXPECT is used because gtest's ASSERT macros need a function that returns void. The
// name matters to callers: settings are stored under the file's base name, so "life.db" goes with
// "CFG_life" and "HIST_life".
QString newDB(const QString& dir, const QString& name)
{
    const QString f = dir + "/" + name;
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(f, 0, false, false, false));
    db.Close();
    return f;
}
}  // namespace

TEST(DatabaseWindow, InitAndTheTableToSelect)
{
    const QString dir = NewTestFolder("dbwin-init");
    const QString f = newDB(dir, "tables.db");
    // Stored before a window exists, because Init reads the list of the file it opens. "tables.db"
    // has the FileID "tables", hence the list name "CFG_tables".
    TStringList c;
    SetListValue(c, "dbLastTable", "U");
    ASSERT_TRUE(SaveDataSet(c, "CFG_tables"));

    struct Case { const char* file; const char* table; const char* lastTable; bool open; };
    // A blank file name opens nothing and drops the requested table "T". With a real file, a given
    // table wins over the stored "U", and a blank table falls back to "U". The order counts too:
    // the second window is destroyed before the third opens, so asking for "T" must not have
    // replaced the stored name.
    const Case cases[] = {{"  ", "T", "", false}, {nullptr, "T", "T", true}, {nullptr, "  ", "U", true}};
    for (const Case& k : cases) {
        TfrmKvdMain w;
        // The padding around the file name checks that Init trims it; the caption and FileID below
        // are compared without the spaces.
        w.Init(k.file ? QString(k.file) : "  " + f + " ", k.table);
        EXPECT_EQ(w.LastTable(), k.lastTable) << k.table;
        EXPECT_EQ(w.Connection()->IsOpen(), k.open) << k.table;
        if (k.open) {
            EXPECT_EQ(w.Caption(), ("Database: tables.db  in  [ " + dir + "/ ]"));
            EXPECT_EQ(w.FileID(), "tables");
        } else {
            EXPECT_EQ(w.Caption(), "Database View");
            EXPECT_EQ(w.lblStatus->text(), "Starting...");
        }
    }
}

// Two different failures: a file that can't be opened leaves the connection closed, while a
// refusal because of a running query leaves the existing connection open.
TEST(DatabaseWindow, FailedOpensKeepTheWindowUsable)
{
    const QString dir = NewTestFolder("dbwin-fail");
    {
        TfrmKvdMain w;
        const QString f = dir + "/no/such/folder/x.db";
        w.Init(f, "");
        EXPECT_FALSE(w.Connection()->IsOpen());
        EXPECT_EQ(w.lblStatus->text(), ("Error Opening \"" + f + "\": " + w.Connection()->LastError()));
        // The expected status above is built from LastError, so it would also match if both were
        // empty. This check makes sure that there is a real reason in it.
        EXPECT_FALSE(w.Connection()->LastError().isEmpty());
        // still usable: the next file opens in the same window
        w.SetSqlFile(newDB(dir, "next.db"));
        EXPECT_TRUE(w.OpenDB());
        EXPECT_EQ(w.Caption(), ("Database: next.db  in  [ " + dir + "/ ]"));
    }
    // a busy connection refuses at once, keeping the editor's text
    const QString f = newDB(dir, "busy.db");
    TfrmKvdMain w;
    w.Init(f, "");
    ASSERT_TRUE(w.Connection()->IsOpen());
    w.memQry->SetText("SELECT 'keep me'");
    // Both flags start at the value that would fail the test, so a handler that does not run, or
    // an OpenDB that succeeds, can't pass unnoticed.
    bool inner = true, called = false;
    QString status;
    // The handler runs in the middle of QueryToCSV, so OpenDB is called here while a query is
    // active on the same connection. The first call does the work and later ones return at once.
    // The status is copied inside the handler, before the rest of the query could change it.
    w.Connection()->SetProgressHandler([&](TSQLite3Database*, qint64, qint64, bool&) {
        if (called) return;
        called = true;
        inner = w.OpenDB();
        status = w.lblStatus->text();
    });
    QString out;
    // The CSV itself is of no interest. What counts is that the outer query still finishes
    // successfully after the refused OpenDB inside it.
    EXPECT_TRUE(w.Connection()->QueryToCSV(out, kSumCTE, false, true, 0, -1, false));
    ASSERT_TRUE(called);
    EXPECT_FALSE(inner);
    EXPECT_EQ(status, "Error opening Databse - Prior Query in Progress");
    EXPECT_EQ(w.memQry->Text(), "SELECT 'keep me'");
    EXPECT_TRUE(w.Connection()->IsOpen());
}

// Follows one window from Init to its destructor: stored lists are read, sizes are brought into
// range, and the destructor writes the settings back and calls the owner's callback.
TEST(DatabaseWindow, DestructionWritesItsListsAndTellsTheOwner)
{
    const QString dir = NewTestFolder("dbwin-destroy");
    const QString f = newDB(dir, "life.db");
    TStringList hist;
    hist.SetText("SELECT 1;\nSELECT 2;");
    ASSERT_TRUE(SaveDataSet(hist, "HIST_life"));
    TStringList c;
    // Both sizes are below what the window accepts. They come out as 200 and 120, first in the
    // controls and later in the stored list.
    SetListValue(c, "HeaderHeight", "150");
    SetListValue(c, "ObjTreeWidth", "50");
    ASSERT_TRUE(SaveDataSet(c, "CFG_life"));

    // Declared outside the block because the destructor still calls the callback, and the events
    // are compared after the window is gone.
    QList<int> events;
    {
        // Created with new so that the test picks the moment of destruction. The lambda holds w by
        // reference, so the delete has to happen while that variable is still in scope.
        auto* w = new TfrmKvdMain();
        w->fSysCallback = [&](TForm* Sender, int kind, const QString&, const QString&, int, int) {
            EXPECT_EQ(Sender, w);
            events.append(kind);
            return 0;
        };
        w->Init(f, "");
        // The history was stored with plain "\n" between its lines; the editor hands it back
        // joined with "\r\n".
        EXPECT_EQ(w->memHist->Text(), "SELECT 1;\r\nSELECT 2;");
        EXPECT_EQ(w->pnlHeader->height(), 200);
        EXPECT_EQ(w->pnlDBTables->width(), 120);
        w->memHist->Clear();   // an empty page leaves the stored history alone
        EXPECT_EQ(w->SysCallback(3, "", "", 0, 0), 0);
        delete w;
    }
    // The 3 is the explicit SysCallback call above, passed through unchanged. The -1 comes from
    // the destructor, which makes it the last event.
    EXPECT_EQ(events, QList<int>({3, -1}));
    TStringList back;
    ASSERT_TRUE(LoadDataSet(back, "HIST_life"));
    EXPECT_EQ(back.ToQStringList(), QStringList({"SELECT 1;", "SELECT 2;"}));
    TStringList cfg;
    ASSERT_TRUE(LoadDataSet(cfg, "CFG_life"));
    // "HeaderHeight" and "ObjTreeWidth" were in the list beforehand; the other keys must have been
    // added by the destructor. Their values are left open here, as long as they are not empty.
    for (const char* key : {"FormSpec", "HeaderHeight", "ObjTreeWidth", "ShowLineNos", "TableDesignSorted",
                            "ResultsAlignText", "ResultsAlignVals", "ShowQueryWWrap"})
        EXPECT_FALSE(GetListValue(cfg, key, "").isEmpty()) << key;
    // The values in range replace the stored 150 and 50, so the next window starts from 200 and
    // 120.
    EXPECT_EQ(GetListInt(cfg, "HeaderHeight", 0, 0, 0), 200);
    EXPECT_EQ(GetListInt(cfg, "ObjTreeWidth", 0, 0, 0), 120);

    TfrmKvdMain quiet;   // no owner: the callback answers 0
    EXPECT_EQ(quiet.SysCallback(3, "", "", 0, 0), 0);
}

namespace {
// Searches depth first and compares the whole caption. An item is tested before its submenu, so
// with equal captions the first in menu order wins. The root's own caption is not compared, and
// null means nothing matched.
TMenuItem* findItem(TMenuItem* root, const QString& caption)
{
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* m = root->Items(i);
        if (m->Caption() == caption) return m;
        if (TMenuItem* f = findItem(m, caption)) return f;
    }
    return nullptr;
}

// Looks at one level only, unlike findItem, and leaves out separators, which are items with the
// caption "-".
QStringList captions(TMenuItem* root)
{
    QStringList l;
    for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i)->Caption() != "-") l << root->Items(i)->Caption();
    return l;
}

// Joins object name and tab text, as in "tsTable=Table Structure", so a single list comparison
// covers the pages, their order and their captions.
QStringList tabs(QTabWidget* pc)
{
    QStringList l;
    for (int i = 0; i < pc->count(); ++i) l << pc->widget(i)->objectName() + "=" + pc->tabText(i);
    return l;
}
}  // namespace

// No Init here: these are the values the constructor alone leaves behind, before a file or a
// stored list has changed them.
TEST(DatabaseWindow, FrameControlsAndPages)
{
    TfrmKvdMain w;
    EXPECT_EQ(w.minimumSize(), QSize(1180, 600));
    EXPECT_EQ(w.font().family(), "Tahoma");
    EXPECT_EQ(w.font().pointSize(), 9);
    EXPECT_EQ(w.lblStatus->font().family(), "Arial");
    EXPECT_EQ(w.lblStatus->font().pointSize(), 11);
    EXPECT_EQ(w.memQry->Font(), FixedWidthFont(10));
    EXPECT_TRUE(DrawsFixedWidth(w.memQry->Font()));
    EXPECT_EQ(w.Panel17->height(), 81);
    EXPECT_EQ(w.pgcQRight->width(), 408);
    EXPECT_EQ(w.PageControl1->minimumHeight(), 300);
    EXPECT_TRUE(w.pnlDBQuery->isAncestorOf(w.memQry));
    EXPECT_TRUE(w.pnlDBQuery->isAncestorOf(w.lblStatus));
    EXPECT_TRUE(w.pnlDBTables->isAncestorOf(w.vtsDB));
    EXPECT_TRUE(w.tsHistory->isAncestorOf(w.memHist));
    EXPECT_EQ(tabs(w.pgcQRight), QStringList({"tsDBQuickSQL=Query ", "tsDBPreview= Preview", "tsDBStats= Stats"}));
    EXPECT_EQ(tabs(w.PageControl1),
              QStringList({"tsTable=Table Structure", "tsResults=Query Results", "tsEdit=Edit Data", "tsHistory=History",
                           "tsPragma=Pragma", "tsAnal=Analysis", "tsSettings=Settings", "tsDocs=Documentation"}));
    EXPECT_EQ(w.PageControl1->tabBar()->tabRect(0).size(), QSize(130, 30));
    EXPECT_EQ(w.PageControl1->currentWidget(), w.tsResults);
    EXPECT_EQ(w.pgcQRight->currentWidget(), w.tsDBQuickSQL);
    // The window has not been shown, so isVisible would be false for each of its children.
    // isVisibleTo asks whether the panel would appear along with the window, which tests its own
    // hidden state.
    EXPECT_FALSE(w.pnlHelp->isVisibleTo(&w));
    EXPECT_EQ(w.pnlHelp->size(), QSize(470, 230));

    struct Spin { QSpinBox* se; QLabel* label; const char* text; int min, max, value; };
    const Spin spins[] = {{w.seCfgMemScaleDB, w.lblCfgMemScaleDB, "Memory usage High-level (MB):", 2, 1000, 3},
                          {w.seCfgMemScaleSchema, w.lblCfgMemScaleSchema, "Statement memory High-level (KB):", 2, 10000, 32}};
    for (const Spin& sp : spins) {
        EXPECT_EQ(sp.label->text(), sp.text);
        // Comparing tuples checks range and value together. The stored-settings test relies on
        // these ranges when it expects 5000 to become 1000 and 1 to become 2.
        EXPECT_EQ(std::tuple(sp.se->minimum(), sp.se->maximum(), sp.se->value()), std::tuple(sp.min, sp.max, sp.value))
            << sp.text;
        EXPECT_TRUE(w.tsSettings->isAncestorOf(sp.se)) << sp.text;
    }

    EXPECT_EQ(w.btnQry->text(), " Run Query\n     F5");
    EXPECT_EQ(w.btnQryToFile->text(), " Query to File\n      F8");
    EXPECT_EQ(w.btnQrySelected->text(), " Query Selected\n       F6");
    EXPECT_FALSE(w.btnQrySelected->isEnabled());
    EXPECT_EQ(w.mnuQryHelpSel1->Caption(), "Context Help");
    EXPECT_FALSE(w.mnuQryHelpSel1->isEnabled());
}

TEST(DatabaseWindow, MainMenuAndItsCommands)
{
    TfrmKvdMain w;
    QStringList top;
    for (QAction* a : w.mmMain->actions()) top << a->text();
    EXPECT_EQ(top, QStringList({"Database      ", "Query      ", "Results      ", "View      ", "  Help      "}));
    // Only the top level is listed, so entries of submenus, such as "Creation order", are left to
    // the table below.
    EXPECT_EQ(captions(w.mmnuDatabase),
              QStringList({"Re-Open (Refresh Schema)", "Open another Database...", "Recent Databases", "Attach",
                           "Loadable Extensions", "Save Database As...", "Export Database to Script...",
                           "Script Editor", "Database Schema", "Check Schema", "Schema Documentation",
                           "Analyze All Tables...", "Re-shape All Indices...", "Rebuild Database File...",
                           "Release non-essential Memory", "Add New Table", "Create New Database",
                           "Database Backup && Restore", "Sort Tables by", "Close"}));

    // enabled: the commands this window runs now; disabled: those still to come
    struct Item { TMenuItem* root; const char* caption; bool enabled; bool isDefault; int checked; int tag; };
    // Items are looked up by caption at any depth below the root. In the checked column -1 stands
    // for an item that can't be checked, 0 for unchecked and 1 for checked. The values are those
    // of a new window without a file.
    const Item items[] = {
        {w.mmnuDatabase, "Re-Open (Refresh Schema)", true, true, -1, 0},
        {w.mmnuDatabase, "Database Schema", true, false, -1, 0},
        {w.mmnuDatabase, "Open another Database...", true, false, -1, 0},
        {w.mmnuDatabase, "Attach from Database File...", true, true, -1, 0},
        {w.mmnuDatabase, "Attach Temporary Database", true, false, -1, 2},
        {w.mmnuDatabase, "Full Restore (from specific file)...", true, false, -1, 0},
        {w.mmnuDatabase, "from large file ( Manual columns / Unconstrained / Any Size )", false, false, -1, 1},
        {w.mmnuDatabase, "Creation order", true, false, 1, 0},
        {w.mmnuDatabase, "Alphabetical order", true, false, 0, 0},
        {w.mmnuDatabase, "Size", false, false, 0, 0},
        {w.mmnuDatabase, "Close", true, false, -1, 0},
        {w.mmnuQuery, "Quick-Query current Table", true, true, -1, 0},
        {w.mmnuQuery, "Run Query", true, false, -1, 0},
        {w.mmnuQuery, "Query Plan", true, false, -1, 2},
        {w.mmnuQuery, "using UPDATE on Primary Keys", true, false, -1, 5},
        {w.mmnuQuery, "View Query History          [ Ctrl + H ]", true, false, -1, 3},
        {w.mmnuResults, "Show Line-Numbers", true, false, 0, 0},
        {w.mmnuResults, "Compact Size - Hard Limits", true, false, -1, 4},
        {w.mmnuResults, "View Results Page                          [ Ctrl + R ]", true, true, -1, 1},
        {w.mmnuView, "Show Main Project Databases      [ Ctrl + L ]", true, false, -1, 0},
        {w.mmnuView, "Query Results               [ Ctrl + R ]", true, true, -1, 1},
        {w.mmnuView, "Documentation Page          [ Ctrl + D ]", true, false, -1, 7},
        {w.mmnuView, "SQLite && System versions (About)", true, false, -1, 0},
        {w.mmnuHelp, "Documentation Page   [ Ctrl + D ]", true, true, -1, 7},
        {w.mmnuHelp, "SQL Documentation - SQLite", true, false, -1, 0},
        {w.puQry, "Show line-numbers (Gutter)", true, false, 1, 0},
        {w.puQry, "Word-Wrap", true, false, 1, 0},
        {w.puQry, "SQL Code Highlighter", false, false, -1, 0},
        {w.puQResults, "Show Line-Numbers", true, false, 0, 0},
        {w.puQResults, "Use wider View-mode", true, false, 1, 0},
        {w.puQResults, "Dim Null / Empty values", true, false, 1, 0},
    };
    for (const Item& it : items) {
        TMenuItem* m = findItem(it.root, it.caption);
        // ASSERT rather than EXPECT, because the lines below use the pointer.
        ASSERT_NE(m, nullptr) << it.caption;
        EXPECT_EQ(m->isEnabled(), it.enabled) << it.caption;
        EXPECT_EQ(m->Default(), it.isDefault) << it.caption;
        EXPECT_EQ(m->isCheckable() ? int(m->isChecked()) : -1, it.checked) << it.caption;
        EXPECT_EQ(m->Tag(), it.tag) << it.caption;
    }

    // "Sort Tables by" is one check group
    w.mmnuSortAlpha->trigger();
    // "Creation order" was the checked one in the table above, so the check has to move and not
    // just be added.
    EXPECT_TRUE(w.mmnuSortAlpha->isChecked());
    EXPECT_FALSE(w.mmnuSortCreation->isChecked());
    // the editor options act on the editor at once
    w.mnuQryWordWrap1->trigger();
    // Word wrap and gutter both start checked, so one trigger switches each of them off.
    EXPECT_FALSE(w.memQry->WordWrap());
    w.mnuQryShowGutter1->trigger();
    EXPECT_FALSE(w.memQry->GutterVisible());

    QList<int> kinds;
    w.fSysCallback = [&](TForm* Sender, int kind, const QString&, const QString&, int, int) {
        EXPECT_EQ(Sender, &w);
        kinds << kind;
        return 0;
    };
    // The window has to be visible first, otherwise the check after Close would hold without Close
    // doing anything.
    w.Show();
    w.mmnuOpenAnotherDB->trigger();
    w.mmnuShowProjectDBs->trigger();
    // Each command reaches the owner as a number: opening another database sends 0, showing the
    // project databases sends 3.
    EXPECT_EQ(kinds, QList<int>({0, 3}));
    w.mmnuClose->trigger();
    EXPECT_FALSE(w.isVisible());
    // The destructor also calls this callback. kinds is declared after w and so is destroyed
    // before it; without this reset the lambda would append to a list that no longer exists.
    w.fSysCallback = nullptr;
}

TEST(DatabaseWindow, StoredSettingsReachTheControlsAndGoBack)
{
    const QString dir = NewTestFolder("dbwin-cfg");
    const QString f = newDB(dir, "cfgapply.db");
    // stored holds "key=value" texts that go into the list before Init; the other fields are what
    // the controls should show afterwards.
    struct Case {
        const char* what;
        QStringList stored;
        int header;   // -1: half the window's height
        int tree;
        int sorted;
        bool gutter, wrap, lineNos, stretch, hilights;
        int memDB, memSchema;
    };
    // In the second case 150 becomes 200, 50 becomes 120, the sort value 7 becomes 2, and the
    // memory scales 5000 and 1 end at 1000 and 2, the limits of their spin boxes. The first case
    // shows what an empty list gives: the gutter, which is on in a new window, is off after Init.
    const Case cases[] = {
        {"no list", {}, 280, 280, 0, false, true, false, true, true, 3, 32},
        {"below the ranges",
         {"HeaderHeight=150", "ObjTreeWidth=50", "TableDesignSorted=7", "ShowQueryGutter=1", "ShowQueryWWrap=0",
          "ShowLineNos=1", "ShowStretched=0", "ShowHighlights=0", "dbs_seCfgMemScaleDB=5000",
          "dbs_seCfgMemScaleSchema=1"},
         200, 120, 2, true, false, true, false, false, 1000, 2},
        {"header above half the window", {"HeaderHeight=9999", "TableDesignSorted=1"}, -1, 280, 1, false, true, false,
         true, true, 3, 32},
    };
    for (const Case& c : cases) {
        TStringList l;
        // Splits at the first "=" only: the key is the part before it and the value is everything
        // after it.
        for (const QString& kv : c.stored) SetListValue(l, kv.section('=', 0, 0), kv.section('=', 1));
        // Needed in each round, the empty first case included, because a window writes this same
        // list when it is destroyed at the end of the round.
        ASSERT_TRUE(SaveDataSet(l, "CFG_cfgapply"));
        TfrmKvdMain w;
        // Read before Init, since this is the limit that the stored HeaderHeight of 9999 is
        // expected to be cut to.
        const int half = w.height() / 2;
        w.Init(f, "");
        ASSERT_TRUE(w.Connection()->IsOpen()) << c.what;
        EXPECT_EQ(w.pnlHeader->height(), c.header < 0 ? half : c.header) << c.what;
        EXPECT_EQ(w.pnlDBTables->width(), c.tree) << c.what;
        const int sorted = w.mmnuSortAlpha->isChecked() ? 1 : w.mmnuSortSize->isChecked() ? 2 : 0;
        EXPECT_EQ(sorted, c.sorted) << c.what;
        // The line above falls back to 0 when neither other item is checked. This makes sure that
        // "Creation order" is really checked in that case, and unchecked in the others.
        EXPECT_EQ(w.mmnuSortCreation->isChecked(), c.sorted == 0) << c.what;
        EXPECT_EQ(w.memQry->GutterVisible(), c.gutter) << c.what;
        EXPECT_EQ(w.mnuQryShowGutter1->isChecked(), c.gutter) << c.what;
        EXPECT_EQ(w.memQry->WordWrap(), c.wrap) << c.what;
        EXPECT_EQ(w.mnuQryWordWrap1->isChecked(), c.wrap) << c.what;
        // The setting has an item in the popup menu and another in the main menu; both must show
        // the same state.
        EXPECT_EQ(w.mnuSettingsResultLineNos1->isChecked(), c.lineNos) << c.what;
        EXPECT_EQ(w.mmnuSettingsResultLineNos->isChecked(), c.lineNos) << c.what;
        EXPECT_EQ(w.mnuSettingsResultsStretch1->isChecked(), c.stretch) << c.what;
        EXPECT_EQ(w.mnuSettingsResultsHilights1->isChecked(), c.hilights) << c.what;
        EXPECT_EQ(w.ShowHighlights(), c.hilights) << c.what;
        EXPECT_EQ(w.seCfgMemScaleDB->value(), c.memDB) << c.what;
        EXPECT_EQ(w.seCfgMemScaleSchema->value(), c.memSchema) << c.what;
    }

    // the save steps read the controls
    {
        // The block ends the window's life before the list is loaded again, as the destructor does
        // the writing. Init starts from the list that the last case's window left, with word wrap
        // on and the scales at 3 and 32.
        TfrmKvdMain w;
        w.Init(f, "");
        w.mmnuSortAlpha->trigger();
        w.mnuQryWordWrap1->trigger();
        w.seCfgMemScaleDB->setValue(7);
        w.pnlDBTables->setFixedWidth(333);
    }
    TStringList back;
    ASSERT_TRUE(LoadDataSet(back, "CFG_cfgapply"));
    struct Key { const char* key; const char* value; };
    const Key keys[] = {{"TableDesignSorted", "1"}, {"ShowQueryWWrap", "0"}, {"dbs_seCfgMemScaleDB", "7"},
                        {"dbs_seCfgMemScaleSchema", "32"}, {"ObjTreeWidth", "333"}, {"ResultsAlignText", "1"},
                        {"ResultsAlignVals", "1"}};
    for (const Key& k : keys) EXPECT_EQ(GetListValue(back, k.key, "<none>"), k.value) << k.key;
}

TEST(DatabaseWindow, ResizeLaysOutTheWidgets)
{
    TfrmKvdMain w;
    w.Show();
    // client is the window's width, tree the tree pane's width before the layout and W its width
    // after it. Q is the run button's width and S that of the two smaller ones; 0 means that they
    // depend on the font and are measured.
    struct Case { int client, tree, W, S, Q; };
    // at the design width the run button takes from the smaller ones what its caption needs
    const Case cases[] = {{1184, 280, 260, 0, 0}, {1494, 280, 280, 160, 288}};
    // Copied by value because Q and S are filled in below. The tree pane gets at most what is left
    // beside the other two panes: 1184 - 408 - 510 - 6 = 260, so 280 shrinks. At 1494 the limit is
    // 570 and 280 stays.
    for (Case c : cases) {
        w.pnlDBTables->setFixedWidth(c.tree);
        w.resize(c.client, 721);
        // A window system may apply a resize later, so this waits for the new width. FormResize is
        // then called directly, so that the checks see a layout made for that width.
        QTRY_COMPARE(w.width(), c.client);
        w.FormResize();
        EXPECT_EQ(w.pnlDBTables->width(), c.W) << c.client;
        if (c.Q == 0) {
            c.Q = w.btnQry->width();
            c.S = w.btnQrySelected->width();
            // The three buttons share the query pane's width less 192. In the wide case the pane
            // is 1494 - 280 - 408 - 6 = 800, and 288 + 2 * 160 = 608 is that same remainder.
            EXPECT_EQ(c.Q + 2 * c.S, 510 - 192);
            for (QPushButton* b : {w.btnQry, w.btnQrySelected, w.btnQryToFile})
                for (const QString& l : b->text().split(u'\n'))
                    EXPECT_LE(b->fontMetrics().horizontalAdvance(l) + 12, b->width()) << l.toStdString();
        }
        // The buttons stand in a row from x = 80 with gaps of 4. For Q = 288 and S = 160 the
        // second starts at 372 and the third at 536. Top and height are taken from the button
        // itself, so they are not tested.
        EXPECT_EQ(w.btnQry->geometry(), QRect(80, w.btnQry->y(), c.Q, w.btnQry->height())) << c.client;
        EXPECT_EQ(w.btnQrySelected->x(), 80 + c.Q + 4) << c.client;
        EXPECT_EQ(w.btnQrySelected->width(), c.S) << c.client;
        EXPECT_EQ(w.btnQryToFile->x(), 80 + c.Q + 4 + c.S + 4) << c.client;
        EXPECT_EQ(w.btnQryToFile->width(), c.S) << c.client;
    }
    // dragging Splitter2 sizes the tree pane within its limits, then the layout applies
    struct Drag { int dx, W; };
    // The drags build on each other, at a window width of 1494: 280 - 200 = 80 is raised to 120,
    // then 120 + 100 = 220, and 220 + 2000 is cut to the 570 that the other panes leave.
    const Drag drags[] = {{-200, 120}, {100, 220}, {2000, 1494 - 408 - 510 - 6}};
    for (const Drag& d : drags) {
        QTest::mousePress(w.Splitter2, Qt::LeftButton, {}, QPoint(2, 10));
        QTest::mouseMove(w.Splitter2, QPoint(2 + d.dx, 10));
        QTest::mouseRelease(w.Splitter2, Qt::LeftButton, {}, QPoint(2 + d.dx, 10));
        EXPECT_EQ(w.pnlDBTables->width(), d.W) << d.dx;
    }
    // a low window keeps the pages' minimum height below the header
    w.pnlHeader->setFixedHeight(400);
    w.resize(1184, 600);
    QTRY_COMPARE(w.height(), 600);
    w.FormResize();
    // The 300 is the minimum height of PageControl1. What remains beside it, the menu and 4 more
    // pixels is less than the 400 set above, so the header has to give way.
    EXPECT_EQ(w.pnlHeader->height(), 600 - w.mmMain->height() - 300 - 4);
}
