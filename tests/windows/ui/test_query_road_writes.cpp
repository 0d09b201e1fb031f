// What the query road, the file writes and the results-into-tables commands may change, checked
// afterwards through a second connection on a copy of Chinook.
#include "DbWindowFixture.h"

#include "KvdQryData.h"
#include "KvdQueryRules.h"
#include "TMenuItem.h"

#include <QDir>
#include <sys/stat.h>

namespace {

// An unreadable file gives the text (missing) instead of an empty array, so a lost file can't pass
// for one that was emptied.
QByteArray fileBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// ASSERT_TRUE returns from the function it stands in, which is why this returns void. A failed
// open ends only this helper and marks the test failed; the calling test goes on. The bytes are
// flushed when f goes out of scope.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const char* const kWarning = "WARNING: ";

// The questions asked, without the file dialogs.
QStringList asked(const DbWindow& x)
{
    // Header and message are joined without a separator, which is why the expected strings start
    // with kWarning. Prompts pile up in x.prompts, so a test that wants only the newest questions
    // clears the list first.
    QStringList l;
    for (const MessgPrompt& p : x.prompts)
        if (p.modal && p.routine != "BrowseForFile") l << p.header + p.message;
    return l;
}

}  // namespace

TEST(QueryRoadWrites, QueryToFileAsksBeforeAWritingStatement)
{
    auto x = DbWindow::Chinook("qtf_asks");
    const QString target = x->folder + "/deleted.csv";
    x->chosenFile = target;
    // The statement starts with WITH, so its first word does not tell that it deletes. RETURNING
    // makes the DELETE yield rows, which gives the export something to write.
    x->w->memQry->SetText("WITH p AS (SELECT 1) DELETE FROM PlaylistTrack WHERE PlaylistId = 1 RETURNING *");
    ASSERT_TRUE(x->w->btnQryToFile->isEnabled());
    // No: nothing runs, no file
    QTest::mouseClick(x->w->btnQryToFile, Qt::LeftButton);
    // No answer has been queued at this point, and an unanswered question counts as No. Comparing
    // whole lists also proves that the question came exactly once.
    EXPECT_EQ(asked(*x), QStringList{QString(kWarning) + QueryConfirmText("Delete Data Rows")});
    EXPECT_EQ(x->status(), "User aborted Exporting...");
    EXPECT_EQ(x->count("PlaylistTrack"), "8715");
    EXPECT_FALSE(QFile::exists(target));
    // Yes: the rows go to the file and out of the table
    x->answers = {MessgAnswer::Yes()};
    QTest::mouseClick(x->w->btnQryToFile, Qt::LeftButton);
    EXPECT_EQ(x->status(), "Success writing Query to File.");
    EXPECT_EQ(x->count("PlaylistTrack"), QString::number(8715 - 3290));
    // The 3290 deleted rows and one header line make 3291 line feeds. The columns hold only
    // integers, so no value can add a line feed of its own.
    EXPECT_EQ(fileBytes(target).count('\n'), 3291);
    // a reading statement is not asked about
    x->prompts.clear();
    x->w->memQry->SetText("SELECT * FROM Genre");
    QTest::mouseClick(x->w->btnQryToFile, Qt::LeftButton);
    EXPECT_TRUE(asked(*x).isEmpty());
    EXPECT_EQ(x->status(), "Success writing Query to File.");
    // more than one statement: nothing runs
    x->w->memQry->SetText("SELECT 1; DELETE FROM InvoiceLine");
    QTest::mouseClick(x->w->btnQryToFile, Qt::LeftButton);
    // The status quotes the statement left over after the first one. The SELECT in front of it is
    // not exported either: the call ends in an error, not in a partial success.
    EXPECT_EQ(x->status(),
              "Error writing Query to File: a row query runs one statement; not run: DELETE FROM InvoiceLine");
    EXPECT_EQ(x->count("InvoiceLine"), "2240");
}

// The two cases fail at different moments, one while the statement is prepared and one while its
// rows are being read. Both must leave the target byte for byte as it was.
TEST(QueryRoadWrites, AFailedQueryToFileLeavesTheOldFile)
{
    auto x = DbWindow::Chinook("qtf_keeps");
    const QString target = x->folder + "/kept.csv";
    const QByteArray old = "old,contents\r\n1,2\r\n";
    writeFile(target, old);
    x->chosenFile = target;
    struct Case { const char* sql; const char* status; };
    // The smallest 64-bit integer has no positive counterpart, so abs() of it overflows. CASE
    // reaches it only for TrackId above 3000; the tracks before that deliver their names, and the
    // export is well under way when the error comes.
    const Case cases[] = {
        {"SELECT nosuch FROM Track", "Error writing Query to File: DB Error: no such column: nosuch"},
        // fails after many rows were written
        {"SELECT CASE WHEN TrackId > 3000 THEN abs(-9223372036854775808) ELSE Name END FROM Track",
         "Error writing Query to File: DB Error: integer overflow"},
    };
    for (const Case& c : cases) {
        x->w->memQry->SetText(c.sql);
        QTest::mouseClick(x->w->btnQryToFile, Qt::LeftButton);
        EXPECT_EQ(x->status(), c.status) << c.sql;
        EXPECT_EQ(fileBytes(target), old) << c.sql;
    }
    // Hidden files are listed too, so a temporary file left beside the target under a name
    // containing "kept" would raise the count above 1.
    EXPECT_EQ(QDir(x->folder).entryList(QDir::Files | QDir::Hidden).filter("kept").size(), 1);
}

// Four ways of saving are tried on eight targets each, 32 attempts in all. Each has to be refused
// with the right message, and the databases must come out unchanged.
TEST(QueryRoadWrites, NoSaveRoadWritesOverAnOpenDatabase)
{
    LanguageSupport services;   // the pop-out road
    // WAL, with three rows committed into the -wal by the window
    auto x = DbWindow::Chinook("save_targets", "PRAGMA journal_mode=WAL;");
    const QString aux = x->folder + "/aux.db";
    {
        // This connection lives only in the inner block, so it is gone before the window attaches
        // the file.
        TSQLite3Database a;
        ASSERT_TRUE(a.Open(aux, 0, false, false, false));
        RawExec(a, "CREATE TABLE kept(x); INSERT INTO kept VALUES (1), (2);");
    }
    x->run("ATTACH '" + aux + "' AS aux");
    x->run("INSERT INTO Genre(Name) VALUES ('w1'), ('w2'), ('w3')");
    // Without a real -wal file the target of that name below would prove nothing about protecting
    // committed rows.
    ASSERT_TRUE(QFile::exists(x->file + "-wal"));
    const QString fifo = x->folder + "/pipe.csv";
    x->respond = [](const MessgPrompt& p) { return p.routine == "MessageDlg" ? MessgAnswer::Ok() : MessgAnswer(); };
    // Opening a pipe for writing normally waits until someone reads from it, so a save that simply
    // opened this target would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = x->folder + "/journal.csv";   // a link to the -journal a WAL file has not made
    // The link's target does not exist, so a check that only compares existing files would find no
    // match. The link has to be followed by name to see that it leads to the database's journal.
    ASSERT_TRUE(QFile::link(x->file + "-journal", dangling));
    x->run("SELECT * FROM Genre");

    const QString held = "Export failed: Error - The target file belongs to an open database";
    const QString pipe = "Export failed: Error - The target is not a regular file";
    struct Target { QString file, status; };
    // The -journal names are held although no such files exist here: SQLite takes a journal beside
    // a database as something to roll back, so an export under that name could be mistaken for
    // one.
    const Target targets[] = {
        {x->file, held}, {x->file + "-wal", held}, {x->file + "-shm", held}, {x->file + "-journal", held},
        {aux, held}, {aux + "-journal", held}, {fifo, pipe}, {dangling, held},
    };
    // The pop-out takes the Genre rows just shown, so it has something to save when its own CSV
    // button is tried below.
    x->w->mnuResultsPopOut1->trigger();
    ASSERT_EQ(QueryPopOuts().size(), 1);
    QPointer<TfrmKvdQryData> pop = QueryPopOuts().first();
    // Saving and reading the status are separate functions because the pop-out reports in its own
    // label while the other roads report in the main window.
    struct Road { const char* name; std::function<void()> save; std::function<QString()> status; };
    const auto mainStatus = [&] { return x->status(); };
    const Road roads[] = {
        {"Query to File", [&] { QTest::mouseClick(x->w->btnQryToFile, Qt::LeftButton); }, mainStatus},
        {"Save CSV", [&] { x->w->btnSaveCSVClick(); }, mainStatus},
        {"Save query file", [&] { x->w->mnuQryQryFileSave1Click(); }, mainStatus},
        {"Pop-out CSV", [&] { QTest::mouseClick(pop->btnSaveCSV, Qt::LeftButton); },
         [&] { return pop->lblStatus->text(); }},
    };
    const QByteArray mainBytes = fileBytes(x->file), auxBytes = fileBytes(aux);
    for (const Road& r : roads)
        for (const Target& t : targets) {
            x->w->memQry->SetText("SELECT * FROM Genre");
            x->chosenFile = t.file;
            r.save();
            const QString s = r.status();
            // A road may put its own words before the common message. Either the bare message or
            // one that follows a colon and a space is accepted.
            EXPECT_TRUE(s == t.status || s.endsWith(": " + t.status)) << r.name << " " << t.file.toStdString()
                                                                     << ": " << s.toStdString();
            EXPECT_EQ(fileBytes(aux), auxBytes) << r.name;
            // Writing through the dangling link would create this file as well, so the check
            // covers both the direct name and the link.
            EXPECT_FALSE(QFile::exists(x->file + "-journal")) << r.name;
        }
    // This comparison has to come before the window closes: when the last connection to a WAL
    // database closes, SQLite normally copies the -wal into the main file, which changes its
    // bytes.
    EXPECT_EQ(fileBytes(x->file), mainBytes);
    CloseQueryPopOuts();
    x->w.reset();
    // The sample's 25 genres and the three added ones make 28, so the rows committed into the -wal
    // have survived. The pattern in the next check takes w and exactly one more character, which
    // fits w1, w2 and w3.
    EXPECT_EQ(x->count("Genre"), "28");
    EXPECT_EQ(x->read("SELECT count(*) FROM Genre WHERE Name LIKE 'w_'").trimmed(), "3");
    EXPECT_EQ(x->read("PRAGMA integrity_check").trimmed(), "ok");
}

TEST(QueryRoadWrites, IntoNewTableTakesOneQuery)
{
    auto x = DbWindow::Chinook("into_table");
    x->w->memQry->SetText("SELECT 1 AS a; DELETE FROM PlaylistTrack WHERE PlaylistId = 8");
    // The table name is set once and also serves the second run below, which creates fromquery
    // without setting it again.
    x->inputs = {"fromquery"};
    x->w->mnuQryExportToTable1->trigger();
    EXPECT_EQ(x->status(), "Error: only one query can go into a table: DELETE FROM PlaylistTrack WHERE PlaylistId = 8");
    // The refusal comes before any prompt, so the user is not asked about a command that can't go
    // ahead.
    EXPECT_TRUE(x->prompts.isEmpty());
    EXPECT_EQ(x->count("PlaylistTrack"), "8715");
    EXPECT_EQ(x->read("SELECT count(*) FROM sqlite_master WHERE name = 'fromquery'").trimmed(), "0");
    // a trailing comment is no statement
    x->w->memQry->SetText("SELECT 1 AS a; -- one row");
    x->w->mnuQryExportToTable1->trigger();
    EXPECT_EQ(x->read("SELECT a FROM fromquery"), "1\r\n");
}

TEST(QueryRoadWrites, RunStatusesOfTheRowRoadAndTheQuestions)
{
    auto x = DbWindow::Chinook("row_road");
    // An empty asked means that no question may appear. The check query is read after the run and
    // want is its expected result, so each case tests the data as well as the status.
    struct Case { QString sql; QString asked, status; const char* check; const char* want; };
    const QString noQuery = "No Query.";
    // The leftover "garbage here" is reported as not run, not as a syntax error. The writing
    // statements get no answer and so end in "No Query." with the table unchanged; INSERT OR
    // REPLACE asks the same question as REPLACE.
    const Case cases[] = {
        {"SELECT 1; DELETE FROM InvoiceLine", "", "Error: a row query runs one statement; not run: DELETE FROM InvoiceLine",
         "SELECT count(*) FROM InvoiceLine", "2240"},
        {"SELECT 1; garbage here", "", "Error: a row query runs one statement; not run: garbage here",
         "SELECT count(*) FROM InvoiceLine", "2240"},
        {"ALTER TABLE Track DROP COLUMN Composer", QueryConfirmText("Drop a Column"), noQuery,
         "SELECT count(*) FROM pragma_table_info('Track') WHERE name='Composer'", "1"},
        {"REPLACE INTO Genre(GenreId, Name) VALUES (1, 'replaced')", QueryConfirmText("Replace Data Rows"), noQuery,
         "SELECT Name FROM Genre WHERE GenreId=1", "Rock"},
        {"INSERT OR REPLACE INTO Genre(GenreId, Name) VALUES (1, 'replaced')", QueryConfirmText("Replace Data Rows"),
         noQuery, "SELECT Name FROM Genre WHERE GenreId=1", "Rock"},
        {"SELECT Name FROM Genre WHERE GenreId = 2", "", "Query Success.", "SELECT Name FROM Genre WHERE GenreId=1", "Rock"},
    };
    for (const Case& c : cases) {
        x->prompts.clear();
        x->run(c.sql);
        EXPECT_EQ(asked(*x), c.asked.isEmpty() ? QStringList() : QStringList{kWarning + c.asked})
            << c.sql.toStdString();
        EXPECT_EQ(x->status(), c.status) << c.sql.toStdString();
        EXPECT_EQ(x->read(c.check).trimmed(), c.want) << c.sql.toStdString();
    }
}

TEST(QueryRoadWrites, LineNumbersNeverRunAWritingStatementAgain)
{
    auto x = DbWindow::Chinook("line_nos");
    // Each run adds another exclamation mark, so a hidden second run would show as "Rock!!".
    const QString update = "UPDATE Genre SET Name = Name || '!' WHERE GenreId = 1";
    x->run(update);
    EXPECT_EQ(x->status(), "Query Success.");
    x->w->mnuSettingsResultLineNos1->trigger();
    ASSERT_TRUE(x->w->mnuSettingsResultLineNos1->isChecked());
    EXPECT_EQ(x->read("SELECT Name FROM Genre WHERE GenreId = 1").trimmed(), "Rock!");
    // This switches the numbers off again, so that the next trigger of the same item switches them
    // on.
    x->w->mnuSettingsResultLineNos1->trigger();
    // the rows shown are drawn again with or without their numbers, the editor's UPDATE not run
    x->run("SELECT Name FROM Genre WHERE GenreId <= 2");
    x->w->memQry->SetText(update);
    x->w->mnuSettingsResultLineNos1->trigger();
    EXPECT_EQ(x->row(0), QStringList({"No", "Name"}));
    EXPECT_EQ(x->row(2), QStringList({"2", "Jazz"}));
    // The second menu item works on the same setting: the No column goes away again, still without
    // running the UPDATE in the editor.
    x->w->mmnuSettingsResultLineNos->trigger();
    EXPECT_EQ(x->row(0).first(), "Name");
    EXPECT_EQ(x->row(1).first(), "Rock!");
    EXPECT_EQ(x->read("SELECT Name FROM Genre WHERE GenreId = 1").trimmed(), "Rock!");
    // a reading statement runs again
    x->run("SELECT GenreId FROM Genre WHERE GenreId = 3");
    x->w->memQry->SetText("SELECT GenreId FROM Genre WHERE GenreId = 4");
    x->w->mnuSettingsResultLineNos1->trigger();
    // The grid showed genre 3 while the editor asked for 4. Getting 4 proves that the editor's
    // text was run, not that the old rows were redrawn.
    EXPECT_EQ(x->row(1), QStringList({"1", "4"}));
}

TEST(QueryRoadWrites, AResultCutAtTheScreenCapSaysSo)
{
    // 90000 rows with a text of 200 digits each make about 18 million characters, enough to reach
    // the cap.
    DbWindow x("screen_cap", "CREATE TABLE big(id INTEGER PRIMARY KEY, t TEXT);"
                             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 90000) "
                             "INSERT INTO big SELECT i, printf('%0200d', i) FROM c;");
    x.run("SELECT * FROM big");
    // The header takes one grid row and is not counted. The bounds below leave the exact cap open,
    // and the notices are compared with the count really shown.
    const int shown = x.w->sgResults->RowCount() - 1;
    ASSERT_GT(shown, 1000);
    ASSERT_LT(shown, 90000);
    // the status line is too narrow for the whole notice: a short one, the whole as its hint
    EXPECT_EQ(x.status(), "Query Success. Showing the first " + QString::number(shown) +
                              " rows.");
    EXPECT_EQ(x.w->lblStatus->toolTip(), "Query Success. Showing the first " + QString::number(shown) +
                                             " rows: the rest are not loaded (Query to File writes them all).");
    x.run("SELECT * FROM big WHERE id <= 10");
    EXPECT_EQ(x.status(), "Query Success.");
    // A complete result also clears the hint, so the notice of the cut result does not linger.
    EXPECT_EQ(x.w->lblStatus->toolTip(), "");
}
