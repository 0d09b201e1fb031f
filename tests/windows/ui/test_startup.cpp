// Program start: the host window, the project window's deferred start-up and its close.
#include "KvdApp.h"
#include "KvdChk.h"
#include "KvdTblDesign.h"
#include "KvdTrig.h"
#include "KvdView.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "KvdToolHooks.h"
#include "KMessg.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StyleRegistry.h"
#include "SQLiteTestUtil.h"
#include "testmain.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include "SynEdit.h"
#include <QTabWidget>
#include <QtTest/QTest>

namespace {

// Returns the path but does not create the file, so a caller decides whether the program finds an
// example: copy one there, or remove what an earlier test left. The folder and the name are joined
// without a separator, so GetDocumentsFolder() has to end in one.
QString exampleInDocuments()
{
    QDir().mkpath(GetDocumentsFolder());
    return GetDocumentsFolder() + "ExampleData.Lodcdb";
}

// Overwrites the list stored under Name with an empty one, so that the files a test listed do not
// turn up at the program start of a later test.
void clearList(const char* Name)
{
    TStringList none;
    SaveDataSet(none, Name);
}

// Starts the program with every prompt kept in Prompts and answered No.
void startAnsweringNo(QList<MessgPrompt>& Prompts)
{
    // The responder holds Prompts by reference and stays installed after this function returns.
    // The caller's list must therefore outlive it, until setMessgResponder({}) takes it out.
    setMessgResponder([&Prompts](const MessgPrompt& p) {
        Prompts.append(p);
        return MessgAnswer::No();
    });
    CreateProgramWindows();
}

// Frees the project window before the host. Either pointer may already be null, as after the first
// test, where the project window freed itself on close; deleting null does nothing.
void endProgram()
{
    delete frmKvdOview.data();
    delete frmKvdApp.data();
}
}  // namespace

// Follows one whole run: the hidden loading state, the finished start with the example listed,
// minimise and restore, and the close with the settings it leaves behind.
TEST(Startup, FirstStartWithTheExample)
{
    const QString example = exampleInDocuments();
    QFile::remove(example);
    ASSERT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, example));
    TStringList drop;
    GetSQLiteLog(drop, true);

    CreateProgramWindows();
    ASSERT_TRUE(frmKvdApp && frmKvdOview);
    // the designers exist from the start, hidden until a caller opens them
    ASSERT_TRUE(frmKvdTrig && frmKvdChk && frmKvdView && frmKvdTblDesign);
    EXPECT_FALSE(frmKvdTrig->isVisible() || frmKvdChk->isVisible() || frmKvdView->isVisible() ||
                 frmKvdTblDesign->isVisible());
    // No events have been processed yet, so this is the state before the deferred start-up: the
    // caption still says loading and the project window is hidden. These checks must stay ahead of
    // the wait below, which runs the event loop.
    EXPECT_EQ(frmKvdApp->Caption(), "Lodestaff (Loading...)");
    EXPECT_FALSE(frmKvdOview->isVisible());
    EXPECT_EQ(Application->Title(), "Lodestaff");
    EXPECT_EQ(StyleRegistry::Instance().ActiveStyleName(), "Cyan Dusk");

    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    EXPECT_TRUE(frmKvdOview->isVisible());
    EXPECT_FALSE(frmKvdApp->isVisible());
    EXPECT_EQ(frmKvdOview->Caption(), ("Lodestaff v" + GetAppVersionStr()));
    EXPECT_EQ(frmKvdApp->Caption(), frmKvdOview->Caption());
    TStringList log;
    GetSQLiteLog(log, false);
    EXPECT_TRUE(log.Text().contains("Lodestaff Started")) << log.Text();

    // Nothing had opened the example by hand: the start found it in the documents folder and
    // listed it.
    EXPECT_EQ(frmKvdOview->FileEntries(), QStringList({example}));
    const TSQLite3FileHeader* h = frmKvdOview->DBFileStatus().HeaderOf(example);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Status, 0);
    EXPECT_FALSE(frmKvdOview->Expanded());
    // The entry is drawn as several text parts, so they are joined before comparing. Status 0
    // gives the tick; the test for files that are no database expects a cross for a status other
    // than 0.
    const TDrawnEntry d = DBEntryDrawParts(example, frmKvdOview->Expanded(), false, true, h->Status, h->StatusText);
    QString drawn;
    for (const TDrawPart& p : d.Parts) drawn += p.Text;
    EXPECT_EQ(drawn, "ExampleData.Lodcdb - ✓");

    // minimising the program shows the host; restoring brings the project window back
    Application->Minimize(frmKvdOview);
    EXPECT_TRUE(frmKvdApp->isVisible());
    Application->Restore();
    EXPECT_FALSE(frmKvdApp->isVisible());
    EXPECT_TRUE(frmKvdOview->isVisible());

    // A guarded pointer, because the host may go away while the project window closes. OnClose
    // must be set before Close(), or the event could be missed.
    QPointer<TfrmKvdApp> host(frmKvdApp);
    bool hostClosed = false;
    host->OnClose = [&](TForm*) { hostClosed = true; };
    frmKvdOview->Close();
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview.isNull(), 5000);   // frees itself on close
    QTRY_VERIFY_WITH_TIMEOUT(hostClosed, 5000);
    struct Case { const char* key; const char* value; };
    const Case cases[] = {{"QryLimit", "1000"}, {"EdtLimit", "200"}, {"ExpandedPane", "0"}, {"SysLogKind", "2"},
                          {"ShowTooltips", "1"}, {"LastDBatTop", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(ConfigGetStr(c.key, "<none>"), c.value) << c.key;
    EXPECT_GT(ConfigGetInt("FileListWidth", 0, 0, 0), 0);
    EXPECT_NE(ConfigGetStr("frmKvdOview", ""), "");
    endProgram();
    QFile::remove(example);
}

// With no example and no listed files the start turns to the database search page, fills in the
// application data folder and starts one search by itself.
TEST(Startup, FirstStartWithoutFilesSearches)
{
    QFile::remove(exampleInDocuments());
    CreateProgramWindows();
    int searches = 0;
    // Set after the windows exist but before the event loop runs the deferred start-up, so the
    // search it triggers is counted here.
    frmKvdOview->OnFindDatabases = [&] { ++searches; };
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    EXPECT_TRUE(frmKvdOview->FileEntries().isEmpty());
    EXPECT_EQ(frmKvdOview->pgcMain->currentWidget(), frmKvdOview->tsSearch);
    EXPECT_EQ(frmKvdOview->pgcSearch->currentWidget(), frmKvdOview->tsSearchDB);
    EXPECT_TRUE(frmKvdOview->chkSearchDBInSpecified->isChecked());
    EXPECT_TRUE(frmKvdOview->edtSearchDBFolder->isVisible());
    EXPECT_EQ(frmKvdOview->edtSearchDBFolder->text(), GetAppDataFolder());
    EXPECT_EQ(frmKvdOview->lblSearchLocation->text(), "Search in Folders:");
    EXPECT_FALSE(frmKvdOview->Expanded());
    EXPECT_EQ(searches, 0);   // 200 ms later, not at once
    QTRY_COMPARE_WITH_TIMEOUT(searches, 1, 5000);
    // Waits beyond the first call, so that a repeated timer would show up as a second search.
    QTest::qWait(300);
    EXPECT_EQ(searches, 1);
    endProgram();
}

// A stored style name that is not registered brings one message, leaves the active style as it was
// and does not stop the start.
TEST(Startup, UnknownStoredStyle)
{
    // Taken from the registry instead of a fixed name, since an earlier test in the same process
    // may have changed the active style.
    const QString before = StyleRegistry::Instance().ActiveStyleName();
    ConfigSetStr("DXStyle", "Nope");
    QList<MessgPrompt> prompts;
    setMessgResponder([&](const MessgPrompt& p) {
        prompts.append(p);
        return p.HasButton(mrYes) ? MessgAnswer::Yes() : MessgAnswer::Ok();
    });
    CreateProgramWindows();
    // The style prompt comes while the windows are created, so the responder can go here. Anything
    // asked later is not counted in prompts.
    setMessgResponder({});
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].message.contains("Nope")) << prompts[0].Describe();
    EXPECT_EQ(StyleRegistry::Instance().ActiveStyleName(), before);
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    EXPECT_TRUE(frmKvdOview->isVisible());
    // The stored name is kept although it could not be applied, which is why the test writes a
    // known style back at its end.
    EXPECT_EQ(ConfigGetStr("DXStyle", ""), "Nope");
    endProgram();
    ConfigSetStr("DXStyle", "Cyan Dusk");
}

// Follows database windows through the project window: opened from the list, closed and brought
// back, refused for a text file, and freed both during a running query and after an event.
TEST(Startup, DatabaseWindowsOfTheProjectWindow)
{
    const QString example = exampleInDocuments();
    QFile::remove(example);
    ASSERT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, example));
    const QString text = GetDocumentsFolder() + "notes.db";
    {
        QFile t(text);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        // 11 bytes times 50 gives 550 bytes, more than the 100 bytes of an SQLite header, so the
        // file is refused for its content and not for being too short.
        t.write(QByteArray("plain text\n").repeated(50));
    }
    CreateProgramWindows();
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    TfrmKvdOview* o = frmKvdOview;

    ASSERT_EQ(o->lbDBFiles->count(), 1);
    emit o->lbDBFiles->itemDoubleClicked(o->lbDBFiles->item(0));
    ASSERT_EQ(o->DBWindowCount(), 1);
    QPointer<TfrmKvdMain> w = o->DBWindowOf(example);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption(), ("Database: ExampleData.Lodcdb  in  [ " + GetDocumentsFolder() + " ]"));
    EXPECT_TRUE(w->Connection()->IsOpen());
    w->memQry->SetText("SELECT 42");
    // Close() merely hides a database window here. The project window keeps it, which is why the
    // query text is still there when the file is opened again.
    w->Close();
    o->openDB(example + " | Customers");   // same file: the same window comes back
    EXPECT_EQ(o->DBWindowCount(), 1);
    EXPECT_EQ(o->DBWindowOf(example), w.data());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->memQry->Text(), "SELECT 42");

    o->openDB(text);   // not a database: no window, no message
    EXPECT_EQ(o->DBWindowCount(), 1);
    const TSQLite3FileHeader* h = o->DBFileStatus().HeaderOf(text);
    EXPECT_EQ(h, nullptr);   // not listed, so only the status check ran

    TForm stranger;
    // A sender that is not one of the database windows, or no sender at all, is answered with 0
    // and leaves the open window alone.
    EXPECT_EQ(o->sysNotify(&stranger, -1, "", "", 0, 0), 0);
    EXPECT_EQ(o->sysNotify(nullptr, 3, "", "", 0, 0), 0);
    EXPECT_EQ(o->DBWindowCount(), 1);

    // freeing from inside its own running statement: hidden at once, freed after the query ended
    bool hiddenInside = false, aliveAfter = false, ok = true;
    // The handler is called repeatedly while the statement runs, and processEvents() inside it
    // could enter it again. The flag makes the request to free the window happen once.
    bool asked = false;
    w->Connection()->SetProgressHandler([&](TSQLite3Database*, qint64, qint64, bool&) {
        QCoreApplication::processEvents();   // as the query road's handler does
        if (asked) return;
        asked = true;
        o->freeDBWindow(w);
        hiddenInside = w && !w->isVisible();
    });
    QString out;
    // The row count is large so that the query is still running when the progress handler fires;
    // the interruption ends it long before the last row.
    ok = w->Connection()->QueryToCSV(out,
        RecursiveQuery(50000000, "sum(x)"),
        false, true, 0, -1, false);
    // Read before any further event processing. The window has to survive until QueryToCSV
    // returns, because the connection still on the call stack belongs to it; the wait below then
    // lets the deferred deletion run.
    aliveAfter = !w.isNull();
    EXPECT_TRUE(hiddenInside);
    EXPECT_FALSE(ok);   // interrupted
    EXPECT_TRUE(aliveAfter);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    EXPECT_EQ(o->DBWindowCount(), 0);
    TStringList cfg;
    // Freeing the window has saved its settings under "CFG_" and the file name without its
    // extension.
    EXPECT_TRUE(LoadDataSet(cfg, "CFG_ExampleData"));
    EXPECT_FALSE(GetListValue(cfg, "HeaderHeight", "").isEmpty());

    // an event kind without a meaning frees its sender after the call
    o->openDB(example);
    QPointer<TfrmKvdMain> w2 = o->DBWindowOf(example);
    ASSERT_TRUE(w2);
    EXPECT_EQ(o->sysNotify(w2, 7, "", "", 0, 0), 0);
    EXPECT_FALSE(w2.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(w2.isNull(), 5000);
    EXPECT_EQ(o->DBWindowCount(), 0);

    endProgram();
    QFile::remove(example);
    QFile::remove(text);
}

// Three kinds of bad file, all listed beforehand: plain text, a header with nothing behind it, and
// a path with no file. Each gets a status and a cross but no window and no prompt.
TEST(Startup, FilesThatAreNoDatabaseNeverOpen)
{
    QFile::remove(exampleInDocuments());
    const QString dir = NewTestFolder("not-databases");
    const QString text = dir + "/notes.db", small = dir + "/small.db", missing = dir + "/missing.db";
    {
        // Both files live in this block so that they are flushed and closed before the program
        // reads them.
        QFile t(text);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(QByteArray("plain text\n").repeated(50));
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray head("SQLite format 3");
        // The magic string is 16 bytes with its closing zero. Building the array from a C string
        // stops before that zero, so it is added by hand: 15 + 1, then padded to 100.
        head.append('\0');
        f.write(head.leftJustified(100, '\0'));   // a header alone: too short for a database
    }
    TStringList list;
    list.SetText(text + "\n" + small + "\n" + missing);
    SaveDataSet(list, "DBRecent");
    QList<MessgPrompt> prompts;
    startAnsweringNo(prompts);
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    for (const QString& f : {text, small, missing}) {
        frmKvdOview->openDB(f);
        EXPECT_EQ(frmKvdOview->DBWindowCount(), 0) << f;
        const TSQLite3FileHeader* h = frmKvdOview->DBFileStatus().HeaderOf(f);
        // Unlike the text file in the previous test, these are in the list, so the result of the
        // check is kept and can be looked up.
        ASSERT_NE(h, nullptr) << f;
        EXPECT_NE(h->Status, 0) << f;
        const TDrawnEntry d = DBEntryDrawParts(f, false, false, true, h->Status, h->StatusText);
        ASSERT_FALSE(d.Parts.isEmpty());
        EXPECT_EQ(d.Parts.last().Text, " - ✘") << f;
    }
    EXPECT_EQ(frmKvdOview->FileEntries(), QStringList({text, small, missing}));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.value(0).Describe();
    setMessgResponder({});
    endProgram();
    clearList("DBRecent");
}

// Nine files are marked for auto-open. Three open without asking, and the prompt names the other 9
// - 3 = 6.
TEST(Startup, AutoOpenAsksBeforeTheFourthFile)
{
    QFile::remove(exampleInDocuments());
    const QString dir = NewTestFolder("auto-open");
    TStringList files;
    for (int i = 0; i < 9; ++i) {
        const QString f = dir + QStringLiteral("/auto%1.db").arg(i);
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(f, 0, false, false, false));
        // SQLite writes nothing to a new file until the first change, so the table is what makes
        // this a real database.
        ASSERT_TRUE(db.Execute("CREATE TABLE t(x)"));
        files.Add(f);
    }
    SaveDataSet(files, "AutoOpenDBs");
    TStringList listed;
    // The first file is in both lists. The nine entries expected at the end show that it is not
    // listed twice, and that the other eight came from the auto-open list.
    listed.Add(files[0]);
    SaveDataSet(listed, "DBRecent");
    QList<MessgPrompt> prompts;
    startAnsweringNo(prompts);
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    setMessgResponder({});
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].message,
              "6 more Databases are selected to Auto-Open, this may take a while. Continue Auto-Opening?");
    // the first three opened; after No the rest are only listed
    EXPECT_EQ(frmKvdOview->DBWindowCount(), 3);
    EXPECT_EQ(frmKvdOview->FileEntries().size(), 9);
    endProgram();
    clearList("AutoOpenDBs");
    clearList("DBRecent");
}

// However a.db is named, by a relative or a full path, it stays one list entry and one window.
TEST(Startup, RelativeCommandLineFileIsOneFile)
{
    QFile::remove(exampleInDocuments());
    const QString dir = NewTestFolder("relative-start");
    for (const char* name : {"a.db", "b.db"}) {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(dir + "/" + name, 0, false, false, false));
        ASSERT_TRUE(db.Execute("CREATE TABLE t(x)"));
    }
    // Above the accepted range on purpose: the loaded configuration is expected to hold 10000, not
    // 20000.
    ConfigSetStr("Max_Hist", "20000");
    ConfigSetStr("LastDocSearch", "groupconcat function");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));
    QList<MessgPrompt> prompts;
    startAnsweringNo(prompts);
    // The deferred start-up reads this later, so it can still be set after the windows are
    // created, as long as no events have run. The bare name resolves against the current folder
    // set above.
    frmKvdOview->CommandLine = QStringList({"a.db"});
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    TfrmKvdOview* o = frmKvdOview;
    const QString a = dir + "/a.db";
    EXPECT_EQ(o->FileEntries(), QStringList({a}));
    ASSERT_EQ(o->DBWindowCount(), 1);
    QPointer<TfrmKvdMain> w = o->DBWindowOf(a);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption(), "Database: a.db  in  [ " + dir + "/ ]");
    EXPECT_EQ(o->Cfg().Max_Hist, 10000);
    EXPECT_EQ(o->Cfg().MaxSQLExportValuesLines, 64);
    EXPECT_EQ(o->Cfg().LastDocSearch, "groupconcat function");

    // the same file by its full name and by other relative names
    for (const QString& same : {a, QStringLiteral("./a.db"), "../" + QFileInfo(dir).fileName() + "/a.db"}) {
        o->openDB(same);
        EXPECT_EQ(o->DBWindowCount(), 1) << same;
        EXPECT_EQ(o->DBWindowOf(same), w.data()) << same;
        EXPECT_EQ(o->FileEntries(), QStringList({a})) << same;
    }
    // a new file saves the list: one entry for a.db in it
    o->openDB("b.db");
    EXPECT_EQ(o->DBWindowCount(), 2);
    TStringList saved;
    LoadDataSet(saved, "DBRecent");
    // The newest file comes first, and the entries are full paths even though both files were
    // opened by relative names.
    EXPECT_EQ(saved.ToQStringList(), QStringList({dir + "/b.db", a}));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.value(0).Describe();
    setMessgResponder({});
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_TRUE(QDir::setCurrent(before));
    endProgram();
    clearList("DBRecent");
    ConfigSetStr("Max_Hist", "300");
}

TEST(Startup, ToolWindowsComeFromTheirCreatorsInOrder)
{
    TKvdToolHooks& h = KvdToolHooks();
    // A copy, while h refers to the shared hooks. The makers below hold the local list made by
    // reference, so the saved hooks must be back before this test ends.
    const TKvdToolHooks saved = h;
    QStringList made;
    const auto maker = [&made](const char* Name, bool AfterDesigners) {
        return [&made, Name, AfterDesigners] {
            // each creator runs after the project window, the last three after the designers
            EXPECT_TRUE(frmKvdOview);
            if (AfterDesigners) {
                EXPECT_TRUE(frmKvdTblDesign && frmKvdView);
            }
            made << Name;
        };
    };
    h.CreateCSVImp = maker("CSVImp", false);
    h.CreateFileImp = maker("FileImp", false);
    h.CreateComp = maker("Comp", true);
    h.CreateDBDoc = maker("DBDoc", true);
    h.CreateCalc = maker("Calc", true);
    QList<MessgPrompt> prompts;
    startAnsweringNo(prompts);
    // No events have run yet, so the creators were called directly from CreateProgramWindows(), in
    // this order.
    EXPECT_EQ(made, QStringList({"CSVImp", "FileImp", "Comp", "DBDoc", "Calc"}));
    h = saved;
    endProgram();
    setMessgResponder({});
}
