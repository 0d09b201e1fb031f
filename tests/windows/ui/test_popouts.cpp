// Query pop-outs and the database window's commands that turn results into tables and views.
#include "KMessg.h"
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "KvdQryData.h"
#include "KvdToolHooks.h"
#include "KvdWindowServices.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QtTest/QTest>

#include "../../designers/ui/DesignerDialogTest.h"
#include "KvdView.h"
#include "SQLiteTestUtil.h"
#include "FileOpens.h"
#include "testmain.h"

namespace {

// Runs queries in a database window and checks what becomes of their rows when they move on into
// pop-out windows, CSV files, the clipboard, new tables and views. Pop-outs live in a process-wide
// list, apart from the window that opened them, so they have to be closed separately. Commands
// that need the import sheet reach it through a hook that a fake fills, and the window has to
// refresh its commands after the hook changes. Prompts are answered by a responder, which keeps a
// message box from blocking a test.
const char* const kFixture =
    "CREATE TABLE t(id INTEGER PRIMARY KEY, city TEXT, note TEXT, pic BLOB, r REAL);"
    "INSERT INTO t VALUES (1,'Paris','a,b',NULL,2.5),(3,'Limerick','say \"hi\"',x'CAFE',NULL),"
    "(6,'Lima','two' || char(10) || 'lines',NULL,0.1+0.2),(7,'Bonn','',NULL,NULL),(9,'Arles',NULL,NULL,NULL);"
    "CREATE TABLE u(id INTEGER, city TEXT);";

// A database window on the fixture; prompts are recorded and answered.
struct Window {
    QString folder, file;
    std::unique_ptr<TfrmKvdMain> w;
    QList<MessgPrompt> prompts;
    // The answer to the file dialog; while it is empty the dialog is cancelled.
    QString chosenFile;
    // When set, it takes over every prompt, the file dialog and the name question included, so it
    // must also return something for prompts that are not modal.
    std::function<MessgAnswer(const MessgPrompt&)> answer;

    Window()
    {
        InstallWindowServices();
        folder = NewTestFolder("popouts");
        file = folder + "/popouts.sqlite";
        {
            // This connection is closed by the end of the block, before the window opens the same
            // file.
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, kFixture);
        }
        // The prompt is recorded before it is answered, so tests can inspect it in either case.
        // Without an own answer, a name question gets Yes, which keeps the proposed text, and
        // other modal questions get No.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (answer) return answer(p);
            if (p.routine == "BrowseForFile")
                return chosenFile.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(chosenFile);
            if (p.routine == "InputText") return MessgAnswer::Yes();
            return p.modal ? MessgAnswer::No() : MessgAnswer();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "t");
        w->Show();
        w->curTable = "t";
        w->curSchema = "";
    }
    ~Window()
    {
        // The window goes first, while the responder can still answer what its closing may ask;
        // the responder goes after the pop-outs because it holds this object's address. A test may
        // already have reset the window, and then this does nothing.
        w.reset();
        CloseQueryPopOuts();
        setMessgResponder({});
        KvdToolHooks().EditCSVList = nullptr;
    }
    void run(const QString& sql)
    {
        w->memQry->SetText(sql);
        QTest::mouseClick(w->btnQry, Qt::LeftButton);
    }
    QString status() const { return w->lblStatus->text(); }
    // The text is put behind FROM as it stands, so a caller can add a WHERE clause to the table
    // name.
    QString count(const char* table) { return CSV(*w->Connection(), QString("SELECT count(*) FROM ") + table).trimmed(); }
};

// Row 0 is the header. The caller gives the number of columns, so a padding column of the grid
// stays out of the comparison.
QStringList gridRow(const TStringGrid& g, int r, int cols)
{
    QStringList l;
    for (int c = 0; c < cols; ++c) l << g.Cells(c, r);
    return l;
}

// Rows of a CSV file as the sqlite3 shell imports them.
QString shellImport(const QString& csv, const QString& folder)
{
    const QString db = folder + "/import.db";
    // The shell takes the first CSV line as column names only when it creates the table; with a
    // table g left from an earlier call, the header would be imported as a row.
    QFile::remove(db);
    QProcess p;
    // The path stands unquoted in the .import command, which splits at blanks, so neither the
    // folder nor the file name may contain one.
    p.start("sqlite3", {db, ".import --csv " + csv + " g", ".mode csv", ".headers on", "SELECT * FROM g;"});
    if (!p.waitForFinished(10000)) return "sqlite3 did not finish";
    // Error output is appended, so a warning of the shell makes the comparison fail instead of
    // passing unseen.
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

TEST(PopOuts, ResultsOpenSaveAndOutliveTheirWindow)
{
    Window x;
    FileOpens opens;
    x.run("SELECT id, city, note FROM t");
    ASSERT_EQ(x.status(), "Query Success.");
    x.w->mnuResultsPopOut1->trigger();
    ASSERT_EQ(QueryPopOuts().size(), 1);
    // A guarded pointer, because the test later asks whether the pop-out still exists.
    QPointer<TfrmKvdQryData> p = QueryPopOuts().first();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), "SQL Query [SELECT id, city, note FROM t...]");
    EXPECT_EQ(p->lblStatus->text(), "SQL Query Opened.");
    EXPECT_EQ(p->sql, x.w->Connection());
    // The header and the five rows of the fixture.
    ASSERT_EQ(p->sgResults->RowCount(), 6);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(gridRow(*p->sgResults, r, 3), gridRow(*x.w->sgResults, r, 3)) << r;

    // the CSV save: UTF-8 without BOM, CR LF lines, read back cell for cell, then opened
    x.chosenFile = x.folder + "/pop.csv";
    QTest::mouseClick(p->btnSaveCSV, Qt::LeftButton);
    QFile f(x.chosenFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.startsWith("id,city,note\r\n1,Paris,\"a,b\"\r\n"));
    // The pop-out saves "two lines" with a blank where the table holds a line break, and the NULL
    // note of row 9 as the word NULL. The empty note of row 7 stays an empty string, so the two
    // remain distinct.
    EXPECT_EQ(shellImport(x.chosenFile, x.folder),
              "id,city,note\r\n1,Paris,\"a,b\"\r\n3,Limerick,\"say \"\"hi\"\"\"\r\n6,Lima,\"two lines\"\r\n"
              "7,Bonn,\"\"\r\n9,Arles,NULL\r\n");
    EXPECT_EQ(opens.Opened, QStringList{x.chosenFile});
    // The reference points into the list of prompts and is used up before the next click, which
    // adds to that list.
    const MessgPrompt& dlg = x.prompts.last();
    EXPECT_EQ(dlg.header, "Export data to...");
    EXPECT_TRUE(dlg.save);

    // an unwritable place opens nothing
    x.chosenFile = x.folder + "/missing/pop.csv";
    QTest::mouseClick(p->btnSaveCSV, Qt::LeftButton);
    EXPECT_EQ(opens.Opened.size(), 1);

    // its database window goes: the pop-out stays with its rows, and no longer queries
    x.w.reset();
    ASSERT_TRUE(p);
    // The pop-out's connection belonged to the window, so the pointer must be cleared along with
    // it; otherwise the next query would use a destroyed object.
    EXPECT_EQ(p->sql, nullptr);
    EXPECT_EQ(p->sgResults->Cells(1, 2), "Limerick");
    QTest::mouseClick(p->btnQry, Qt::LeftButton);
    EXPECT_EQ(p->lblStatus->text(), "No Query.");
    CloseQueryPopOuts();
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(QueryPopOuts().isEmpty());
}

TEST(PopOuts, OpenedWithoutRowsRunsItsQueryAndRefusesSilently)
{
    Window x;
    TSQLite3Database* db = x.w->Connection();
    ShowQueryPopOut(10, 10, db, "   ", nullptr, true);
    ShowQueryPopOut(10, 10, nullptr, "SELECT 1", nullptr, true);
    // Blank text and a missing connection were refused above; here the statement is fine, and the
    // open transaction alone prevents the pop-out.
    ASSERT_TRUE(db->BeginTransaction());
    ShowQueryPopOut(10, 10, db, "SELECT 1", nullptr, true);
    ASSERT_TRUE(db->Rollback());
    EXPECT_TRUE(QueryPopOuts().isEmpty());
    const int prompts = int(x.prompts.size());

    const TStringList none;
    // An empty list counts as no rows, so the pop-out runs the statement itself. It does so after
    // opening, which is why the first status is checked at once and the second one is waited for.
    ShowQueryPopOut(10, 10, db, "SELECT city, pic FROM t WHERE id = 3", &none, true);
    ASSERT_EQ(QueryPopOuts().size(), 1);
    TfrmKvdQryData* p = QueryPopOuts().first();
    EXPECT_EQ(p->lblStatus->text(), "SQL Query Opened.");
    ASSERT_TRUE(QTest::qWaitFor([p] { return p->lblStatus->text() == "Query Success."; }, 3000));
    EXPECT_EQ(gridRow(*p->sgResults, 1, 2), (QStringList{"Limerick", "[Blob]"}));

    p->memQry->SetText("SELECT nosuch FROM t");
    QTest::mouseClick(p->btnQry, Qt::LeftButton);
    EXPECT_EQ(p->lblStatus->text(), "DB Error: no such column: nosuch");
    EXPECT_EQ(int(x.prompts.size()), prompts);
}

TEST(PopOuts, TableMenuNamesTheTableWhole)
{
    Window x;
    // The dot makes quoting necessary: unquoted, a.b would mean table b in schema a.
    RawExec(*x.w->Connection(), "CREATE TABLE \"a.b\"(x); INSERT INTO \"a.b\" VALUES (42);");
    struct Case { const char* schema; const char* from; };
    // The schema main is left out, " Temp " is trimmed and put in lower case, and a name with a
    // blank is quoted. Only the first case names a table that exists; the other two are judged by
    // their text.
    for (const Case& c : {Case{"main", "SELECT * FROM \"a.b\" WHERE 1"}, Case{" Temp ", "SELECT * FROM temp.\"a.b\" WHERE 1"},
                          Case{"my aux", "SELECT * FROM \"my aux\".\"a.b\" WHERE 1"}}) {
        x.w->curTable = "a.b";
        x.w->curSchema = c.schema;
        x.w->mnuTablePopOutClick();
        ASSERT_FALSE(QueryPopOuts().isEmpty());
        const QString q = QueryPopOuts().last()->memQry->Text();
        EXPECT_TRUE(q.startsWith(c.from)) << q.toStdString();
        EXPECT_TRUE(q.endsWith(";")) << q.toStdString();
    }
    TfrmKvdQryData* p = QueryPopOuts().first();
    ASSERT_TRUE(QTest::qWaitFor([p] { return p->lblStatus->text() == "Query Success."; }, 3000));
    EXPECT_EQ(p->sgResults->Cells(0, 1), "42");
    // A blank table name opens nothing, so the count stays at the three from the loop.
    x.w->curTable = " ";
    x.w->mnuTablePopOutClick();
    EXPECT_EQ(QueryPopOuts().size(), 3);
}

TEST(PopOuts, ListKeepsItsOrderAndClosesTogether)
{
    Window x;
    TStringList rows;
    rows.Add("a");
    rows.Add("1");
    QList<QPointer<TfrmKvdQryData>> ws;
    // The rows passed in are shown without running the statement: the first pop-out has SELECT 0,
    // yet its copy below reads "a" and "1".
    for (int i = 0; i < 3; ++i) ws << OpenQueryPopOut(i, 0, x.w->Connection(), QString("SELECT %1").arg(i), &rows, true);
    ASSERT_EQ(QueryPopOuts().size(), 3);
    EXPECT_EQ(ws[1]->IndexInList(), 1);
    // a one-column result copies without the grid's padding column
    QTest::mouseClick(ws[0]->btnCopyCSV, Qt::LeftButton);
    EXPECT_EQ(GetClipboardText(true).left(4), "a\r\n1");
    EXPECT_FALSE(GetClipboardText(true).contains(u','));
    ws[1]->close();
    // Lets the event loop run, so that a deletion postponed by the close can take place.
    QTest::qWait(20);
    EXPECT_TRUE(ws[1].isNull());
    ASSERT_EQ(QueryPopOuts().size(), 2);
    EXPECT_EQ(QueryPopOuts()[0], ws[0].data());
    EXPECT_EQ(QueryPopOuts()[1], ws[2].data());

    // Hidden pop-outs stay in the list, and that is how the window's button can bring them back.
    HideQueryPopOuts();
    EXPECT_FALSE(ws[0]->isVisible() || ws[2]->isVisible());
    QTest::mouseClick(x.w->btnShowPopOuts, Qt::LeftButton);
    EXPECT_TRUE(ws[0]->isVisible() && ws[2]->isVisible());
    CloseQueryPopOuts();
    EXPECT_TRUE(QueryPopOuts().isEmpty());
    EXPECT_TRUE(ws[0].isNull() && ws[2].isNull());
}

TEST(PopOuts, ProjectWindowDisconnectAndUnlinkAll)
{
    QDir().mkpath(GetDocumentsFolder());
    const QString example = GetDocumentsFolder() + "ExampleData.Lodcdb";
    QFile::remove(example);
    ASSERT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, example));
    TStringList none;
    SaveDataSet(none, "CFG_ExampleData");
    // This test works without the Window fixture, so it installs its own responder and has to
    // remove it again before it ends.
    setMessgResponder([](const MessgPrompt& p) { return p.modal ? MessgAnswer::Yes() : MessgAnswer(); });
    CreateProgramWindows();
    QPointer<TfrmKvdOview> o = frmKvdOview.data();
    // The project window finishes its start through the event loop, and the database is opened
    // only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return o->InitDone(); }, 10000));
    o->openDB(example);
    QPointer<TfrmKvdMain> w = o->DBWindowOf(example);
    ASSERT_TRUE(w);
    w->memQry->SetText("SELECT 1 AS one");
    QTest::mouseClick(w->btnQry, Qt::LeftButton);
    w->btnResultsPopOutClick();
    ASSERT_EQ(QueryPopOuts().size(), 1);
    QPointer<TfrmKvdQryData> p = QueryPopOuts().first();

    o->disconnectDB(example);
    // The database window disappears some time after the call, so its end is waited for before the
    // pop-out is tried without a connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    ASSERT_TRUE(p);
    QTest::mouseClick(p->btnQry, Qt::LeftButton);
    EXPECT_EQ(p->lblStatus->text(), "No Query.");

    o->puDBWindowsUnlinkAll1->trigger();
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(QueryPopOuts().isEmpty());
    setMessgResponder({});
    delete frmKvdOview.data();
    delete frmKvdApp.data();
    QFile::remove(example);
}

// ---- into tables and views ----

struct FakeSheet {
    // What the last call passed in; a later call overwrites it.
    QString data, name, replace;
    int calls = 0;
    bool results = false;   // the text came as the result CSV
    QString error;   // set: the sheet fails with it
    FakeSheet()
    {
        // The slot holds this object's address, so the fake has to outlive every command that may
        // call it; its destructor empties the slot.
        KvdToolHooks().EditCSVList = [this](TSQLite3Database&, QString& csv, QString& n, QString& e,
                                            const QString& r, bool fromResults) {
            ++calls;
            results = fromResults;
            data = csv;
            name = n;
            replace = r;
            e = error;
            return error.isEmpty();
        };
    }
    ~FakeSheet() { KvdToolHooks().EditCSVList = nullptr; }
};

// A result cut at the screen cap keeps the cap's notice in the pop-out it opens and in the
// tables made of it.
TEST(ResultsIntoTables, CutResultsSayTheyAreTheFirstRows)
{
    Window x;
    // 20000 rows of 1000 characters make about 20 MB, enough to pass the screen cap. The test
    // reads the number of rows shown from the grid and does not repeat the cap itself.
    RawExec(*x.w->Connection(), "CREATE TABLE wide(id INTEGER PRIMARY KEY, s TEXT);"
                                "WITH RECURSIVE s(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM s WHERE value < 20000) "
                                "INSERT INTO wide SELECT value, printf('%.1000c', 'w') FROM s;");
    x.run("SELECT * FROM wide");
    const int shown = x.w->sgResults->RowCount() - 1;
    ASSERT_LT(shown, 20000);
    const QString notice = " Showing the first " + QString::number(shown) +
                           " rows: the rest are not loaded (Query to File writes them all).";
    ASSERT_EQ(x.status(), "Query Success. Showing the first " + QString::number(shown) + " rows.");
    ASSERT_EQ(x.w->lblStatus->toolTip(), "Query Success." + notice);
    x.w->mnuResultsPopOut1->trigger();
    ASSERT_EQ(QueryPopOuts().size(), 1);
    TfrmKvdQryData* p = QueryPopOuts().first();
    EXPECT_EQ(p->lblStatus->text(), "SQL Query Opened." + notice);
    EXPECT_EQ(p->sgResults->RowCount(), shown + 1);
    FakeSheet sheet;
    x.w->updateToTableCommands();
    x.w->mnuResultsMakeTable2->trigger();
    EXPECT_EQ(x.status(), "Success: Created Table \"" + sheet.name + "\"." + notice);
    // Trimming removes the last line break, so a header and n rows hold n breaks, as 3 rows make 4
    // lines with 3 breaks. The values contain only the letter w and add none.
    EXPECT_EQ(sheet.data.trimmed().count('\n'), shown);   // the header and the rows shown
    x.w->mnuResultsSaveToTable1->trigger();
    EXPECT_EQ(x.status(), "Success: Saved Results as Table \"" + sheet.name + "\"." + notice);
    // a whole result says nothing more
    x.run("SELECT id FROM wide LIMIT 3");
    x.w->mnuResultsPopOut1->trigger();
    ASSERT_EQ(QueryPopOuts().size(), 2);
    EXPECT_EQ(QueryPopOuts().last()->lblStatus->text(), "SQL Query Opened.");
}

TEST(ResultsIntoTables, QueryIntoNewTable)
{
    Window x;
    EXPECT_TRUE(x.w->mnuQryExportToTable1->isEnabled());
    x.w->memQry->SetText("SELECT 1 AS x");
    x.w->mnuQryExportToTable1->trigger();
    EXPECT_EQ(x.status(), "Success importing Query to Table \"t_Result1\".");
    EXPECT_EQ(x.w->LastTable(), "t_Result1");
    EXPECT_EQ(x.count("t_Result1"), "1");
    const MessgPrompt& ask = x.prompts.first();
    EXPECT_EQ(ask.header, "Save Query to Table...");
    EXPECT_EQ(ask.defaultText, "t_Result1");

    // a failing query, the overwrite answered Yes: the old table stays whole
    x.answer = [](const MessgPrompt& p) { return p.modal ? MessgAnswer::Yes() : MessgAnswer(); };
    x.w->memQry->SetText("SELECT nosuch FROM t");
    x.w->mnuQryExportToTable1->trigger();
    EXPECT_EQ(x.status(), "Error importing Query to Table: DB Error: no such column: nosuch");
    EXPECT_EQ(x.count("t_Result1"), "1");
    // The failed import must not leave its transaction open on the window's connection.
    EXPECT_FALSE(x.w->Connection()->TransactionOpen());
}

TEST(ResultsIntoTables, SheetCommandsNeedTheSlotAndGetRowsReadAgain)
{
    Window x;
    x.run("SELECT * FROM t");
    EXPECT_FALSE(x.w->mnuResultsMakeTable2->isEnabled());
    EXPECT_FALSE(x.w->btnCSVPasteImport->isEnabled());
    FakeSheet sheet;
    // The window was built while the slot was empty, so its commands stay disabled until this
    // call.
    x.w->updateToTableCommands();
    EXPECT_TRUE(x.w->mnuResultsMakeTable2->isEnabled());

    x.w->mnuResultsMakeTable2->trigger();
    EXPECT_EQ(sheet.calls, 1);
    EXPECT_EQ(sheet.name, "t2");
    // The sheet gets values read again from the database, not the grid's text: the line break is
    // real and the blob is in hex. The match stops at 0.3, so it holds however many digits of
    // 0.1+0.2 follow.
    EXPECT_TRUE(sheet.data.contains("6,Lima,\"two\nlines\",NULL,0.3"));
    EXPECT_TRUE(sheet.data.contains(",0xCAFE,"));
    EXPECT_FALSE(sheet.data.contains("[Blob]"));
    EXPECT_TRUE(sheet.results);
    EXPECT_EQ(x.status(), "Success: Created Table \"t2\".");

    // a statement that writes is never run again
    x.run("WITH x AS (SELECT 10, 'y') INSERT INTO u SELECT * FROM x RETURNING *");
    ASSERT_EQ(x.count("u"), "1");
    x.w->mnuResultsMakeTable2->trigger();
    EXPECT_EQ(sheet.calls, 1);
    EXPECT_EQ(x.status(),
              "Error Creating Table - The results cannot be read again: their statement changes the database.");
    EXPECT_EQ(x.count("u"), "1");

    // saved results onto an existing table: the sheet is told, and its abort keeps the table
    RawExec(*x.w->Connection(), "CREATE TABLE t_Result1(x); INSERT INTO t_Result1 VALUES (1), (2);");
    x.run("SELECT city FROM t");
    x.answer = [](const MessgPrompt& p) { return p.modal ? MessgAnswer::Yes() : MessgAnswer(); };
    sheet.error = "User aborted Importing";
    x.w->mnuResultsSaveToTable1->trigger();
    EXPECT_EQ(sheet.calls, 2);
    // The table to be replaced is passed by name, and its two rows must survive when the sheet
    // fails.
    EXPECT_EQ(sheet.replace, "t_Result1");
    EXPECT_EQ(sheet.name, "t_Result1");
    EXPECT_TRUE(sheet.results);
    EXPECT_EQ(x.status(), "Error adding Table - User aborted Importing");
    EXPECT_EQ(x.count("t_Result1"), "2");

    // pasted text
    sheet.error.clear();
    // A single cell is refused before the sheet is called, so the call count stays at 2.
    SetClipboardText("x");
    QTest::mouseClick(x.w->btnCSVPasteImport, Qt::LeftButton);
    EXPECT_EQ(x.status(), "No valid Copy-Pasted data found.");
    EXPECT_EQ(sheet.calls, 2);
    SetClipboardText("a,b\r\n1,2\r\n");
    QTest::mouseClick(x.w->btnCSVPasteImport, Qt::LeftButton);
    EXPECT_EQ(sheet.calls, 3);
    EXPECT_EQ(sheet.data, "a,b\r\n1,2\r\n");
    EXPECT_FALSE(sheet.results);
    EXPECT_EQ(x.status(), "Success: Imported Table \"table\".");
}

TEST(ResultsIntoTables, ViewFromTheLastQuery)
{
    Window x;
    // The view dialog is a global that another test may have created already; a new one is made
    // only when there is none. Declared after the window, it is destroyed before it.
    std::unique_ptr<TfrmKvdView> own;
    if (!frmKvdView) {
        own = std::make_unique<TfrmKvdView>();
        frmKvdView = own.get();
    }
    x.run("SELECT id, city FROM t WHERE id > 5;");
    // Has to be set up before the trigger, which does not return until the modal dialog is closed.
    WhenModal([](QWidget* w) { Accept(w); });
    x.w->mnuResultsMakeView2->trigger();
    EXPECT_EQ(x.status(), "Successfuly added View t_View_1...");
    // The condition id > 5 leaves rows 6, 7 and 9, so the view carries the query's WHERE clause
    // along.
    EXPECT_EQ(CSV(*x.w->Connection(), "SELECT city FROM t_View_1"), "Lima\r\nBonn\r\nArles\r\n");

    WhenModal([](QWidget* w) { Click(w, "btnCancel"); });
    x.w->mnuResultsMakeTempView1->trigger();
    EXPECT_EQ(x.status(), "Add View - Aborted by User");
    EXPECT_EQ(x.count("sqlite_master WHERE type = 'view'"), "1");
}

}  // namespace

