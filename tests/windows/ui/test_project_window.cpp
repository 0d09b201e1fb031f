// The project window: its pane layout, settings in and out of its controls, projects, the open
// dialog and the list's own keys.
#include "CodeExport.h"
#include "KMessg.h"
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "KvdProjects.h"
#include "KvdVersionTexts.h"
#include "StdSQLite3.h"
#include "StdTools.h"

#include <gtest/gtest.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest/QTest>
#include <QApplication>
#include <QHelpEvent>

#include "testmain.h"

namespace {

// Small valid databases: copies of the example.
QStringList makeDatabases(const QString& Folder, const QStringList& Names)
{
    // Paths come back in the order of Names, which the tests later compare with the order of the
    // window's list. QFile::copy never overwrites, so a name given twice in one call fails the
    // expectation, though its path is still returned twice.
    QStringList files;
    const QString dir = NewTestFolder(Folder);
    for (const QString& n : Names) {
        const QString f = dir + "/" + n;
        EXPECT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, f)) << f;
        files << f;
    }
    return files;
}

// The function has to return void, because ASSERT_TRUE leaves it with a plain return. That ends
// only this helper: the calling test runs on with the failure recorded.
void storeList(const QString& Name, const QStringList& Lines)
{
    TStringList l = TStringList::FromQStringList(Lines);
    ASSERT_TRUE(SaveDataSet(l, Name));
}

QStringList storedList(const QString& Name)
{
    // A load that brings nothing gives an empty list here, so tests that care whether a list was
    // written at all check QFile::exists on DataSetFileName instead.
    TStringList l;
    LoadDataSet(l, Name);
    return l.ToQStringList();
}

// A start with no example, the given default-project list and no other projects.
TfrmKvdOview* startWith(const QStringList& DefaultList, const QStringList& CommandLine = {})
{
    // Everything the start reads from disk or from the settings is put in place before
    // CreateProgramWindows. Settings that are not reset here, such as ExpandedPane, keep what the
    // test stored before calling.
    QFile::remove(GetDocumentsFolder() + "ExampleData.Lodcdb");
    QFile::remove(DataSetFileName("DBProjects"));
    ConfigSetStr("LastOpenedProject", "");
    // An empty list means no DBRecent file rather than an empty one. The command line test depends
    // on this when it expects that the file does not exist after the start.
    if (DefaultList.isEmpty())
        QFile::remove(DataSetFileName("DBRecent"));
    else
        storeList("DBRecent", DefaultList);
    QFile::remove(DataSetFileName("AutoOpenDBs"));
    CreateProgramWindows();
    // The windows exist now, but the event loop has not run since. The command line and the search
    // hook must be set before the wait below, which processes events and lets the start finish.
    frmKvdOview->CommandLine = CommandLine;
    frmKvdOview->OnFindDatabases = [] {};
    EXPECT_TRUE(QTest::qWaitFor([] { return frmKvdOview->InitDone(); }, 10000));
    return frmKvdOview;
}

// Also used by closeProgram, after the project window has already gone, so each step has to cope
// with a null frmKvdOview.
void endProgram()
{
    if (frmKvdOview) {
        // The database windows may take some turns of the event loop to go, so the count is waited
        // down to zero before their project window is deleted.
        frmKvdOview->killDBWindows();
        EXPECT_TRUE(QTest::qWaitFor([] { return frmKvdOview->DBWindowCount() == 0; }, 5000));
    }
    // Both are guarded pointers that turn null when their object is destroyed, and deleting a null
    // pointer does nothing.
    delete frmKvdOview.data();
    delete frmKvdApp.data();
    // the next start finds no project of this one
    for (const char* list : {"DBRecent", "AutoOpenDBs", "DBProjects"}) QFile::remove(DataSetFileName(list));
    ConfigSetStr("LastOpenedProject", "");
}

// Closes the project window the user's way and waits until it is gone.
void closeProgram()
{
    // Puts an empty handler in place of the application form's own one, so closing the project
    // window runs nothing further through it. The wait ends when the window object is really
    // destroyed, and endProgram then clears the rest.
    frmKvdApp->OnClose = [](TForm*) {};
    frmKvdOview->Close();
    EXPECT_TRUE(QTest::qWaitFor([] { return frmKvdOview.isNull(); }, 5000));
    endProgram();
}
}  // namespace

TEST(ProjectWindow, PaneLayoutArithmetic)
{
    struct Case {
        const char* what; bool expanded; QRect window, monitor; QRect after; int pane, button;
    };
    const QRect wide(0, 0, 1280, 800);
    // With a 1280 wide monitor the expanded window gets 0.8 * 1280 = 1024, and its pane half of
    // that, 512, raised to the minimum of 600. At 2560 the window would get 2048 but stops at
    // 1600, so the pane is 800; a 2100 wide window would give 1050, cut to 990. On the second
    // monitor the right edge is 1280 + 1280 = 2560, so the left edge moves from 2000 to 2560 -
    // 1024 = 1536. At 800 the window still gets 900 and stays at x = 0 rather than -100.
    const Case cases[] = {
        {"collapsed keeps the window, design width", false, {100, 50, 900, 600}, wide, {100, 50, 900, 600}, 280, 43},
        {"expanded widens to 0.8 of the monitor", true, {100, 50, 900, 600}, wide, {100, 50, 1024, 600}, 600, 96},
        {"never narrows; right edge back inside", true, {300, 50, 1200, 600}, wide, {80, 50, 1200, 600}, 600, 96},
        {"wide monitor: at most 1600, pane 800", true, {0, 0, 900, 600}, {0, 0, 2560, 1440}, {0, 0, 1600, 600}, 800, 129},
        {"small monitor: at least 900, left edge wins", true, {0, 0, 700, 500}, {0, 0, 800, 600}, {0, 0, 900, 500}, 600, 96},
        {"bottom edge back inside", false, {10, 500, 900, 600}, wide, {10, 200, 900, 600}, 280, 43},
        {"pane at most 990", true, {0, 0, 2100, 600}, {0, 0, 2560, 1440}, {0, 0, 2100, 600}, 990, 161},
        {"second monitor", true, {2000, 100, 900, 600}, {1280, 0, 1280, 800}, {1536, 100, 1024, 600}, 600, 96},
    };
    for (const Case& c : cases) {
        TPaneLayoutInput in;
        in.Expanded = c.expanded;
        in.Window = c.window;
        in.Monitor = c.monitor;
        const TPaneLayout r = PaneLayout(in);
        EXPECT_EQ(r.Window, c.after) << c.what;
        EXPECT_EQ(r.PaneWidth, c.pane) << c.what;
        EXPECT_EQ(r.ButtonWidth, c.button) << c.what;
    }

    struct ModeCase { bool before; int mode; bool after; };
    // Mode -1 flips the state, 0 keeps it, and 1 turns a collapsed pane into an expanded one. The
    // last two rows cover values beyond that range: an expanded pane collapses with -2 and stays
    // expanded with 5.
    const ModeCase modes[] = {{false, -1, true}, {true, -1, false}, {false, 1, true}, {true, 0, true},
                              {false, 0, false}, {true, -2, false}, {true, 5, true}};
    for (const ModeCase& m : modes)
        EXPECT_EQ(ExpandedAfterMode(m.before, m.mode), m.after) << m.before << " mode " << m.mode;

    struct WidthCase { int stored, current, window, width; };
    // A stored -1 means no stored width, so the current one counts. The limits are 280 and 0.8 of
    // the window: 100 is raised to 280, and 900 in a 900 wide window is cut to 720. In the last
    // row the upper limit would be 0.8 * 300 = 240, yet 280 is expected: the minimum wins.
    const WidthCase widths[] = {{-1, 300, 900, 300}, {100, 300, 900, 280}, {900, 300, 900, 720}, {-1, 200, 300, 280}};
    for (const WidthCase& w : widths)
        EXPECT_EQ(FileListWidthAtStart(w.stored, w.current, w.window), w.width) << w.stored << "/" << w.window;
}

TEST(ProjectWindow, VersionTexts)
{
    // Of the source id only the leading date reaches the label; the time and the hash are dropped.
    // The lines are parted by a bare carriage return, so the text must be compared with "\r" and
    // not "\r\n".
    EXPECT_EQ(SQLiteInfoLabelText("3.40.1", "2022-12-28 14:03:47 df5c253c0b3dd24916e4ec7cf77d3db5294cc9fd"),
              "SQLite Info: \r  Release: 2022-12-28\r  Lib ver: 3.40.1\r  Lib:   libsqlite3.so.0\r"
              "  sqlite3_analyzer\r  sqlite3");

    TStringList drop;
    GetSQLiteLog(drop, true);
    TStringList codify = TStringList::FromQStringList({"one template", "another"});
    SaveDataSet(codify, "CodifySettings");
    QFile::remove(GetDocumentsFolder() + "ExampleData.Lodcdb");
    CreateProgramWindows();
    // The handler appends to this list by reference while the start runs, so the list has to
    // outlive the window. Collecting all calls also shows that the templates are handed over
    // exactly once.
    QStringList handed;
    frmKvdOview->OnLoadCodifySettings = [&](const QString& t) { handed << t; };
    frmKvdOview->OnFindDatabases = [] {};
    ASSERT_TRUE(QTest::qWaitFor([] { return frmKvdOview->InitDone(); }, 10000));
    // The stored lines arrive as one text, and the last line ends with a line break as well.
    EXPECT_EQ(handed, QStringList({"one template\r\nanother\r\n"}));
    EXPECT_EQ(SQLiteLibVersion, sqlite3_libversion());
    EXPECT_EQ(SQLiteReleaseID, sqlite3_sourceid());
    EXPECT_EQ(AppVersionStr, GetAppVersionStr());
    // The label text must be built from the same two globals that the start has just filled from
    // the linked library, so it cannot differ from the library in use.
    EXPECT_EQ(AboutLibLabelText, SQLiteInfoLabelText(SQLiteLibVersion, SQLiteReleaseID));
    EXPECT_EQ(AboutLibLabelHint, sqlite3_sourceid());
    TStringList log;
    GetSQLiteLog(log, false);
    EXPECT_TRUE(log.Text().contains(AboutLibLabelText)) << log.Text();
    endProgram();

    // a list of at most one line hands over the built-in templates (an empty text)
    codify = TStringList::FromQStringList({"only one"});
    SaveDataSet(codify, "CodifySettings");
    // The handlers belonged to the window that endProgram deleted, so both are set again on the
    // new one, once more before the wait.
    CreateProgramWindows();
    handed.clear();
    frmKvdOview->OnLoadCodifySettings = [&](const QString& t) { handed << t; };
    frmKvdOview->OnFindDatabases = [] {};
    ASSERT_TRUE(QTest::qWaitFor([] { return frmKvdOview->InitDone(); }, 10000));
    // The handler still has to be called once, now with an empty text. Comparing with an empty
    // list would wrongly accept a start that never calls it.
    EXPECT_EQ(handed, QStringList({QString()}));
    endProgram();
}

TEST(ProjectWindow, CodifyTemplatesLoadAtStart)
{
    TStringList names;
    // The part before the first comma is the name in the list, here "First"; "Second" has no comma
    // and is a name as a whole. CodifySQL then uses the template at index 0, which turns x into
    // the quoted text with its semicolon and line break.
    storeList("CodifySettings", {"First,=%CA,", "Second"});
    startWith({});
    ListCodifyNames(names);
    EXPECT_EQ(names.ToQStringList(), QStringList({"First", "Second"}));
    EXPECT_EQ(CodifySQL("x", 0), "= \"x\";\r\n");
    endProgram();

    // The file has to go before the start, because the templates are loaded then. ListCodifyNames
    // must replace what the list held from the first half, or "First" and "Second" would still be
    // in it.
    QFile::remove(DataSetFileName("CodifySettings"));
    startWith({});
    ListCodifyNames(names);
    EXPECT_EQ(names.ToQStringList(), QStringList({"C / C++", "C#", "Java", "Pascal", "PHP", "VB"}));
    endProgram();
}

TEST(ProjectWindow, SettingsComeFromAndGoToTheControls)
{
    struct Stored { const char* key; const char* value; };
    // The two limits are deliberately out of range: 5 has to come up as 10 and 99999 as 10000 in
    // the edit fields. The other values differ from the defaults restored at the end of the test,
    // so a control that ignored its setting would show.
    const Stored stored[] = {{"QryLimit", "5"}, {"EdtLimit", "99999"}, {"ShowTooltips", "0"}, {"LastDBatTop", "1"},
                             {"SysLogKind", "1"}, {"ResNULLs", "<nil>"}, {"edtSearchDBFolder", "/some/where/"},
                             {"edtSearchDBText", "abc"}, {"edtSearchTableSearch", "cust"},
                             {"edtSearchFieldSearch", "id"}};
    for (const Stored& v : stored) ConfigSetStr(v.key, v.value);
    // The start overwrites this global with the stored ResNULLs value, so the old text is kept
    // here and put back at the end for the tests that follow.
    const QByteArray nullText = ResultNullText;
    TfrmKvdOview* o = startWith({});
    EXPECT_EQ(o->edtCfgQryLimit->text(), "10");
    EXPECT_EQ(o->edtCfgEdtLimit->text(), "10000");
    EXPECT_FALSE(o->ShowTooltips());
    EXPECT_TRUE(o->LastDBatTop());
    EXPECT_EQ(o->rgLogKindItems->checkedId(), 1);
    EXPECT_EQ(SQLiteLogLevel, 1);
    EXPECT_EQ(ResultNullText, QByteArray("<nil>"));
    EXPECT_EQ(o->edtSearchDBFolder->text(), "/some/where/");
    EXPECT_EQ(o->edtSearchDBText->currentText(), "abc");
    EXPECT_EQ(o->edtSearchTableSearch->currentText(), "cust");
    EXPECT_EQ(o->edtSearchFieldSearch->currentText(), "id");

    // hints stay hidden on every window until the box is ticked
    const auto hintShown = [o] {
        // The help event goes through QApplication::sendEvent so that event filters see it too;
        // calling the button's own event method would pass them by. The text is compared as well,
        // since isVisible alone only says that some hint is showing.
        QToolTip::hideText();
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), o->btnDBAdd->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(o->btnDBAdd, &e);
        return QToolTip::isVisible() && QToolTip::text() == o->btnDBAdd->toolTip();
    };
    EXPECT_FALSE(hintShown());
    o->cbCfgHints->setChecked(true);
    EXPECT_TRUE(hintShown());
    QToolTip::hideText();

    // the user changes them; the close stores what the controls hold
    o->edtCfgQryLimit->setText("5000");
    o->edtCfgEdtLimit->setText("300");
    o->cbCfgHints->setChecked(true);
    o->cbCfgLastDBatTop->setChecked(false);
    // click() acts like the user and sends the clicked signals, which setChecked would not. The
    // log level has to follow at once, not only when the settings are stored.
    o->rgLogKindItems->button(0)->click();
    EXPECT_EQ(SQLiteLogLevel, 0);
    o->edtSearchDBFolder->setText("/else/where/");
    o->edtSearchDBText->setCurrentText("*.sqlite");
    o->edtSearchTableSearch->setCurrentText("");
    o->edtSearchFieldSearch->setCurrentText("name");
    // Expanding gives ExpandedPane and FileListWidth new values to store. The width is read now
    // because the window no longer exists once closeProgram returns; from there on o must not be
    // used, and the checks read the stored settings.
    o->expandPane(1);
    const int pane = o->PaneWidth();
    closeProgram();
    const Stored written[] = {{"QryLimit", "5000"}, {"EdtLimit", "300"}, {"ShowTooltips", "1"}, {"LastDBatTop", "0"},
                              {"SysLogKind", "0"}, {"ExpandedPane", "1"}, {"edtSearchDBFolder", "/else/where/"},
                              {"edtSearchDBText", "*.sqlite"}, {"edtSearchTableSearch", ""},
                              {"edtSearchFieldSearch", "name"}};
    for (const Stored& v : written) EXPECT_EQ(ConfigGetStr(v.key, "<none>"), v.value) << v.key;
    EXPECT_EQ(ConfigGetInt("FileListWidth", 0, 0, 0), pane);
    EXPECT_GE(pane, 600);

    // back to what a fresh start stores
    const Stored defaults[] = {{"QryLimit", "1000"}, {"EdtLimit", "200"}, {"ShowTooltips", "1"},
                               {"LastDBatTop", "0"}, {"SysLogKind", "2"}, {"ResNULLs", "NULL"},
                               {"edtSearchDBText", "*.*db"}, {"edtSearchTableSearch", ""},
                               {"edtSearchFieldSearch", ""}, {"ExpandedPane", "0"}};
    // The settings outlive this test, so later starts would otherwise pick up its values.
    // SQLiteLogLevel and ResultNullText are globals of the process and need their own reset below.
    for (const Stored& v : defaults) ConfigSetStr(v.key, v.value);
    ConfigSetStr("edtSearchDBFolder", GetAppDataFolder());
    SQLiteLogLevel = 2;
    ResultNullText = nullText;
}

TEST(ProjectWindow, ExpandAndCollapseThePane)
{
    // Must be stored before the start, which takes the first state of the pane from it.
    ConfigSetStr("ExpandedPane", "0");
    TfrmKvdOview* o = startWith({});
    EXPECT_FALSE(o->Expanded());
    EXPECT_EQ(o->PaneWidth(), TfrmKvdOview::PaneDesignWidth);
    // The order matters: each button's place in this list has to equal its Tag property, from 0
    // for btnDBExpand to 5 for btnDBMenu.
    const QList<QToolButton*> buttons = {o->btnDBExpand, o->btnProjectAdd, o->btnProjectDelete,
                                         o->btnDBAdd, o->btnDBPurge, o->btnDBMenu};
    for (int tag = 0; tag < buttons.size(); ++tag) {
        EXPECT_EQ(buttons[tag]->property("Tag").toInt(), tag);
        EXPECT_TRUE(buttons[tag]->text().isEmpty()) << tag;
    }
    EXPECT_EQ(o->btnDBExpand->toolTip(), " Expand file pane (Show full file and status) ");
    // The search button runs opposite to the pane: while the pane is collapsed it offers to
    // collapse the search results, and once the pane is expanded it offers to expand them.
    EXPECT_EQ(o->btnSearchExpand->text(), " Collapse");

    QTest::mouseClick(o->btnDBExpand, Qt::LeftButton);
    EXPECT_TRUE(o->Expanded());
    // The screen differs between machines, so the expected widths are worked out by PaneLayout
    // from the real one instead of being fixed. With 1280 available pixels, for example, the
    // window becomes 1024 wide and the pane 600.
    TPaneLayoutInput in;
    in.Expanded = true;
    in.Window = QRect(0, 0, 900, 600);
    in.Monitor = o->screen()->availableGeometry();
    const TPaneLayout expect = PaneLayout(in);
    EXPECT_EQ(o->PaneWidth(), expect.PaneWidth);
    EXPECT_GE(o->width(), 900);
    // Only the top left corner is checked, because on a narrow screen the expanded window keeps at
    // least 900 pixels and may reach past the right edge.
    EXPECT_TRUE(o->screen()->availableGeometry().contains(QRect(o->pos(), o->size()).topLeft()));
    EXPECT_EQ(o->btnDBPurge->width(), expect.ButtonWidth);
    EXPECT_EQ(o->btnProjectAdd->text(), "  Add Project...");
    EXPECT_EQ(o->btnDBMenu->text(), "  Menu");
    EXPECT_EQ(o->btnDBExpand->toolTip(), " Collapse file pane (Show names only) ");
    EXPECT_EQ(o->btnSearchExpand->toolTip(), " Expand search results (Show full names) ");

    QTest::mouseClick(o->btnDBExpand, Qt::LeftButton);
    EXPECT_FALSE(o->Expanded());
    EXPECT_EQ(o->PaneWidth(), TfrmKvdOview::PaneDesignWidth);
    EXPECT_TRUE(o->btnDBAdd->text().isEmpty());
    endProgram();
}

// The expand button keeps its two arrows: each mode shows its own, also after a style change.
TEST(ProjectWindow, ExpandButtonArrowFollowsTheMode)
{
    ConfigSetStr("ExpandedPane", "0");
    TfrmKvdOview* o = startWith({});
    // Icons have no comparison of their own, so both are drawn at the same size and their pixels
    // compared.
    const auto shows = [o](QStyle::StandardPixmap Arrow) {
        return o->btnDBExpand->icon().pixmap(16).toImage() == o->style()->standardIcon(Arrow).pixmap(16).toImage();
    };
    // If the style drew both arrows alike, every check below would pass whatever the button shows,
    // so the test stops here in that case.
    ASSERT_NE(o->style()->standardIcon(QStyle::SP_ArrowLeft).pixmap(16).toImage(),
              o->style()->standardIcon(QStyle::SP_ArrowRight).pixmap(16).toImage());
    EXPECT_TRUE(shows(QStyle::SP_ArrowRight));
    // The first round tests the arrows set up by the start. It ends with a style change event, so
    // the second round tests the arrows as they are after that.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(o->btnDBExpand, Qt::LeftButton);
        EXPECT_TRUE(shows(QStyle::SP_ArrowLeft)) << round;
        QTest::mouseClick(o->btnDBExpand, Qt::LeftButton);
        EXPECT_TRUE(shows(QStyle::SP_ArrowRight)) << round;
        QEvent changed(QEvent::StyleChange);
        QApplication::sendEvent(o, &changed);
    }
    endProgram();
}

TEST(ProjectWindow, KeepLastOpenedAtTop)
{
    const QStringList dbs = makeDatabases("attop", {"x1.db", "x2.db", "x3.db"});
    TfrmKvdOview* o = startWith(dbs);
    ASSERT_EQ(o->FileEntries(), dbs);

    // Removed only after the start has read it, so that its presence later shows whether opening a
    // database stored the list.
    QFile::remove(DataSetFileName("DBRecent"));
    o->cbCfgLastDBatTop->setChecked(false);
    o->openDB(dbs[2]);
    EXPECT_TRUE(o->DBWindowOf(dbs[2]));
    EXPECT_EQ(o->FileEntries(), dbs);
    EXPECT_FALSE(QFile::exists(DataSetFileName("DBRecent")));

    o->cbCfgLastDBatTop->setChecked(true);
    // The database is already open from the step above, yet opening it again with the box ticked
    // must move it to the top: x1, x2, x3 becomes x3, x1, x2, and the new order is stored at once.
    o->openDB(dbs[2]);
    const QStringList moved = {dbs[2], dbs[0], dbs[1]};
    EXPECT_EQ(o->FileEntries(), moved);
    EXPECT_EQ(storedList("DBRecent"), moved);
    endProgram();
}

TEST(ProjectWindow, CommandLineFilesAreListedAndTheFirstOpens)
{
    const QStringList dbs = makeDatabases("cmdline", {"a.db", "b.db"});
    // The empty argument and the missing file are dropped, so two entries remain and only a.db
    // gets a window. The list is shown but not stored, as the missing DBRecent file proves.
    TfrmKvdOview* o = startWith({}, {dbs[0], "", "/no/such/file.db", dbs[1]});
    EXPECT_EQ(o->FileEntries(), dbs);
    EXPECT_EQ(o->DBWindowCount(), 1);
    EXPECT_TRUE(o->DBWindowOf(dbs[0]));
    EXPECT_FALSE(QFile::exists(DataSetFileName("DBRecent")));
    endProgram();
}

TEST(ProjectWindow, DefaultProjectUnderAnyName)
{
    const QStringList dbs = makeDatabases("defaultname", {"d.db", "o.db"});
    storeList("DBRecent", {dbs[0]});
    storeList("DBRecentOther", {dbs[1]});
    // The name counts as the default project although it has spaces and the remembered one below
    // is in capitals. It therefore uses the plain DBRecent list, while "Other" uses DBRecentOther.
    storeList("DBProjects", {" de fault ", "Other"});
    ConfigSetStr("LastOpenedProject", " DE FAULT ");
    QFile::remove(GetDocumentsFolder() + "ExampleData.Lodcdb");
    // startWith cannot be used here: it removes DBProjects and clears LastOpenedProject, the two
    // things this test has just prepared.
    CreateProgramWindows();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmKvdOview->InitDone(); }, 10000));
    TfrmKvdOview* o = frmKvdOview;
    EXPECT_EQ(o->cbProjectName->currentText(), " de fault ");
    EXPECT_EQ(o->FileEntries(), QStringList({dbs[0]}));
    EXPECT_FALSE(o->btnProjectDelete->isVisible());
    EXPECT_EQ(o->cbProjectName->count(), 3);   // the default project is always there

    // switching to another project loads its list and offers its deletion
    o->cbProjectName->setCurrentIndex(o->cbProjectName->findText("Other"));
    // The handler is called directly after the index is set, because it loads the list of
    // whichever project the box shows at that moment.
    o->cbProjectNameClick();
    EXPECT_EQ(o->FileEntries(), QStringList({dbs[1]}));
    EXPECT_TRUE(o->btnProjectDelete->isVisible());
    EXPECT_EQ(ConfigGetStr("LastOpenedProject", ""), "Other");
    endProgram();
}

TEST(ProjectWindow, AddAndDeleteProjects)
{
    const QStringList dbs = makeDatabases("projects", {"p.db"});
    TfrmKvdOview* o = startWith(dbs);
    // endProgram does not remove the lists of single projects, so ones left from an earlier run
    // would otherwise mix with the results here.
    QFile::remove(DataSetFileName("DBRecentMyProj1"));
    QFile::remove(DataSetFileName("DBRecentEmpty"));

    struct Answer { const char* header; const char* message; MessgAnswer answer; };
    QList<Answer> script;
    QList<MessgPrompt> seen;
    // The responder answers the prompts strictly in script order and compares header and message
    // first. It holds script and seen by reference, so it has to be taken off before they go out
    // of scope. takeFirst needs an entry, so an empty script must be rejected before it is
    // reached.
    setMessgResponder([&](const MessgPrompt& p) {
        seen << p;
        if (script.isEmpty()) RejectMessgPrompt(p, "no answer scripted");
        const Answer a = script.takeFirst();
        if (p.header != a.header || p.message != a.message) RejectMessgPrompt(p, QString("expected ") + a.message);
        return a.answer;
    });

    // a name that reduces to the default key adds nothing
    script = {{"Add New Project", "Project Name:", MessgAnswer::Accept("  De-Fault ")}};
    o->btnProjectAddClick();
    EXPECT_EQ(o->cbProjectName->count(), 1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].defaultText, "Project 1");
    EXPECT_EQ(seen[0].seconds, 60);

    // a new project takes the listed files when asked to
    script = {{"Add New Project", "Project Name:", MessgAnswer::Accept(" My Proj-1 ")},
              {"Add New Project", "Use the current listed files in this new project too?", MessgAnswer::Yes()}};
    o->btnProjectAddClick();
    EXPECT_EQ(o->cbProjectName->currentText(), "My Proj-1");
    EXPECT_TRUE(o->btnProjectDelete->isVisible());
    EXPECT_EQ(storedList("DBRecentMyProj1"), dbs);
    EXPECT_EQ(o->FileEntries(), dbs);
    EXPECT_EQ(storedList("DBProjects"), QStringList({"! Default", "My Proj-1"}));

    // answered No, it starts empty
    script = {{"Add New Project", "Project Name:", MessgAnswer::Accept("Empty")},
              {"Add New Project", "Use the current listed files in this new project too?", MessgAnswer::No()}};
    o->btnProjectAddClick();
    EXPECT_EQ(o->cbProjectName->currentText(), "Empty");
    EXPECT_TRUE(o->FileEntries().isEmpty());
    // "Empty" was added last but stands before "My Proj-1": the names are kept in order, with "!
    // Default" first.
    EXPECT_EQ(storedList("DBProjects"), QStringList({"! Default", "Empty", "My Proj-1"}));

    // deleting asks, keeps the project's lists and selects the same position
    o->cbProjectName->setCurrentIndex(1);
    o->cbProjectNameClick();
    script = {{"Remove Project", "Remove Project \"Empty\" now?", MessgAnswer::No()}};
    o->btnProjectDeleteClick();
    EXPECT_EQ(o->cbProjectName->count(), 3);
    script = {{"Remove Project", "Remove Project \"Empty\" now?", MessgAnswer::Yes()}};
    // "Empty" was at index 1, and after its removal "My Proj-1" moves up to that index and is
    // selected. When that one is deleted too, index 1 no longer exists and the selection falls
    // back to "! Default".
    o->btnProjectDeleteClick();
    EXPECT_EQ(storedList("DBProjects"), QStringList({"! Default", "My Proj-1"}));
    EXPECT_EQ(o->cbProjectName->currentText(), "My Proj-1");
    EXPECT_EQ(o->FileEntries(), dbs);
    script = {{"Remove Project", "Remove Project \"My Proj-1\" now?", MessgAnswer::Yes()}};
    o->btnProjectDeleteClick();
    EXPECT_EQ(o->cbProjectName->currentText(), "! Default");
    EXPECT_FALSE(o->btnProjectDelete->isVisible());
    EXPECT_EQ(storedList("DBRecentMyProj1"), dbs);
    // An entry left over would mean that an expected question never came up.
    EXPECT_TRUE(script.isEmpty());
    setMessgResponder({});
    endProgram();
}

TEST(ProjectWindow, OpenDialog)
{
    const QStringList dbs = makeDatabases("dialog", {"picked.db"});
    ConfigSetStr("LastDBFile", "/start/here.db");
    TfrmKvdOview* o = startWith({});
    struct Case { const char* what; std::function<void()> call; MessgAnswer answer; bool opens; };
    // The cases share one window, so their order counts: the two that open nothing come first,
    // while the window count is still 0. The last picks the file that the third has already
    // opened, and the count must stay at 1.
    const Case cases[] = {
        {"cancelled", [o] { o->openDBDialog(); }, MessgAnswer::Cancel(), false},
        {"a file that is not there", [o] { o->openDBDialog(); }, MessgAnswer::Files({"/no/such.db"}), false},
        {"the header button", [o] { o->btnDBAdd->click(); }, MessgAnswer::Files({dbs[0]}), true},
        {"an entry without a file part", [o] { o->openDB("  | T"); }, MessgAnswer::Files({dbs[0]}), true},
    };
    for (const Case& c : cases) {
        QList<MessgPrompt> seen;
        setMessgResponder([&](const MessgPrompt& p) { seen << p; return c.answer; });
        c.call();
        setMessgResponder({});
        // Exactly one prompt is allowed, so picking a missing file must not bring up a further
        // message.
        ASSERT_EQ(seen.size(), 1) << c.what;
        EXPECT_EQ(seen[0].header, "Find Database...") << c.what;
        EXPECT_EQ(seen[0].filter, "Databases (*.*db);;All files (*)") << c.what;
        EXPECT_FALSE(seen[0].save) << c.what;
        EXPECT_EQ(o->DBWindowCount(), c.opens ? 1 : 0) << c.what;
        // The dialog starts at the remembered file, which changes once a pick succeeds. It is
        // therefore checked only in the first two cases; the second also shows that cancelling
        // left it alone.
        if (!c.opens) {
            EXPECT_EQ(seen[0].initialFile, "/start/here.db") << c.what;
        }
    }
    EXPECT_EQ(ConfigGetStr("LastDBFile", ""), dbs[0]);
    EXPECT_EQ(o->FileEntries(), QStringList({dbs[0]}));
    endProgram();
}

TEST(ProjectWindow, ListHoverSelectsAndCopyTakesEveryLine)
{
    const QStringList dbs = makeDatabases("listkeys", {"k1.db", "k2.db", "k3.db"});
    TfrmKvdOview* o = startWith({dbs[0], dbs[1] + " | T", dbs[2]});
    QListWidget* l = o->lbDBFiles;
    // The rectangle is in viewport coordinates, so the mouse move has to be sent to the viewport
    // and not to the list itself.
    const QRect r = l->visualItemRect(l->item(2));
    QTest::mouseMove(l->viewport(), r.center());
    EXPECT_TRUE(QTest::qWaitFor([l] { return l->currentRow() == 2; }, 2000));
    // Emptied first, so that text from an earlier copy cannot satisfy the check. Only row 2 is
    // current, but the copy must hold all three entries, with the " | T" part kept and a line
    // break after the last one too.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(l, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              (dbs[0] + "\r\n" + dbs[1] + " | T\r\n" + dbs[2] + "\r\n"));
    endProgram();
}
