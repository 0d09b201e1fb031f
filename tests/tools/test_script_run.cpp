// The script runner on real connections: end modes, transaction statements, failures, Step and
// Run to, the log's closing lines and the log level.
#include "KvdScriptParams.h"
#include "KvdScriptRun.h"
#include "ScriptTestUtil.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

struct TRunFixture : TScriptCacheFixture {
    // Stands before run, which is built with it and has to go first when the fixture is taken
    // down.
    TSQLite3Database db;
    TKvdScriptRun run{db, cache};
    QString dbFile, script;
    QStringList status, notices, asked;
    bool answer = false;
    TStringList params;

    explicit TRunFixture(const QString& Name) : TScriptCacheFixture(Name)
    {
        dbFile = folder + "/target.db";
        // The table is made through a separate connection that is closed again before the run's
        // own connection opens the file.
        TSQLite3Database setup;
        EXPECT_TRUE(setup.Open(dbFile, 0, false, false, false));
        EXPECT_TRUE(setup.Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, v);"));
        setup.Close();
        EXPECT_TRUE(db.Open(dbFile, 300000, false, true, false));
        run.Ports.Status = [this](const QString& t, int) { status << t; };
        run.Ports.Notice = [this](const QString& c, const QString& t) { notices << c + ": " + t; };
        // Keeps the question for the test and gives the prepared answer at once, so user mode runs
        // without a dialog.
        run.Ports.Ask = [this](const QString&, const QString& t, int) {
            asked << t;
            return answer;
        };
        run.Params = &params;
        // The defaults are a full run that commits. Tests set RunMode 1 for one item a call or 2
        // for Run to, and EndMode 1 to roll back or 2 to ask.
        run.RunMode = 0;
        run.EndMode = 0;
    }
    void load(const QByteArray& Text)
    {
        // The same path is used on every call, so a test can load a second script into the fixture
        // and run it on the same connection.
        script = WriteScriptFile(folder + "/run.sql", Text);
        // A failed ASSERT leaves this method alone, not the test that called it, and OutFile is
        // then not set.
        ASSERT_GT(open(script), 0);
        run.OutFile = folder + "/run.output.txt";
    }
    TScriptGridRows grid()
    {
        TScriptGridRows g;
        // The first cell is the item's id. The result is a copy: changes made to the items
        // afterwards are not in it, which some tests use on purpose.
        for (const QStringList& r : rows()) g.push_back({r[0].toLongLong(), r[2].toInt(), r[3].toInt()});
        return g;
    }
    QStringList ids()
    {
        // Another connection reads the ids, so rows that the run has not committed do not appear.
        TSQLite3Database other;
        EXPECT_TRUE(other.Open(dbFile, 0, true, true, false));
        TStringList v;
        other.QuerySingleColumn(v, "SELECT id FROM t ORDER BY id", 0, false);
        QStringList out;
        for (int k = 0; k < v.Count(); ++k) out << v[k];
        return out;
    }
    // A value read by another connection.
    QString value(const QString& SQL)
    {
        TSQLite3Database other;
        EXPECT_TRUE(other.Open(dbFile, 0, true, true, false));
        QString v;
        EXPECT_TRUE(other.QuerySingleValue(v, SQL)) << SQL.toStdString();
        return v;
    }
    QString integrity() { return value("PRAGMA integrity_check;"); }
    QString log() { return QString::fromUtf8(ReadAll(run.OutFile)); }
    // Whether another connection may write now.
    bool otherWrites()
    {
        TSQLite3Database other;
        EXPECT_TRUE(other.Open(dbFile, 0, false, true, false));
        // A transaction still open in the run holds the write lock and makes this fail, so the
        // tests use it to see that an ended run has let go of the file.
        return other.Execute("INSERT INTO t(v) VALUES('other'); DELETE FROM t WHERE v='other';");
    }
};

}  // namespace

TEST(ScriptRun, EndModesAndTransactionStatements)
{
    struct Case { const char* name; QByteArray script; int endMode; bool answer; QStringList ids; QString last; };
    // BEGIN, COMMIT and END become savepoints inside the run's own transaction, and ROLLBACK
    // returns to the latest. In "commit then rollback" row 1 lies before the savepoint set by
    // COMMIT and stays, row 2 lies after it and goes; what is left is committed when the run ends.
    const Case cases[] = {
        {"rollback to the script's begin", "BEGIN TRANSACTION;\nINSERT INTO t VALUES(1,1);\nROLLBACK;\n", 0, false, {},
         "Transaction Committed."},
        {"commit then rollback", "BEGIN;\nINSERT INTO t VALUES(1,1);\nCOMMIT;\nINSERT INTO t VALUES(2,1);\nROLLBACK;\n", 0,
         false, {"1"}, "Transaction Committed."},
        {"begin immediate", "BEGIN IMMEDIATE;\nINSERT INTO t VALUES(1,1);\nCOMMIT;\n", 0, false, {"1"},
         "Transaction Committed."},
        {"test mode", "INSERT INTO t VALUES(1,1);\n", 1, false, {}, "Transaction Rolled back."},
        {"user mode, countdown", "INSERT INTO t VALUES(1,1);\n", 2, false, {}, "Transaction Rolled back."},
        {"user mode, yes", "INSERT INTO t VALUES(1,1);\n", 2, true, {"1"}, "Transaction Committed."},
    };
    for (const Case& c : cases) {
        // The pointer difference is the case's index, which gives each case a folder and a
        // database of its own.
        TRunFixture fx(QString("end-%1").arg(&c - cases));
        fx.load(c.script);
        fx.run.EndMode = c.endMode;
        fx.answer = c.answer;
        fx.run.runCommand(fx.grid(), 1);
        EXPECT_FALSE(fx.run.running()) << c.name;
        EXPECT_EQ(fx.ids(), c.ids) << c.name;
        EXPECT_TRUE(fx.status.contains("Script Success.")) << c.name;
        // The last status comes from the run's real transaction, not from the script's statements:
        // a script that rolled back its only row still ends in "Transaction Committed."
        EXPECT_EQ(fx.status.last(), c.last) << c.name;
        // Only user mode asks. With the answer false, as after a countdown that ran out, the
        // changes are rolled back.
        if (c.endMode == 2) {
            EXPECT_EQ(fx.asked, QStringList({"The Script completed successfully. Would you like to commit the changes?"}));
        }
        EXPECT_TRUE(fx.otherWrites()) << c.name;
    }
}

// A name after TRANSACTION is still the script's own transaction statement, and whatever ends
// the run's transaction fails the run there: nothing after it is autocommitted.
TEST(ScriptRun, TheRunsTransactionHoldsToTheEnd)
{
    struct Case { const char* name; QByteArray script; int endMode; QStringList ids; QString vErr; };
    // A real COMMIT in the middle would keep row 1 in the first two cases. As it is only a
    // savepoint, test mode and the later failure still take everything back, so both expect no
    // rows.
    const Case cases[] = {
        {"commit with a name, test mode", "INSERT INTO t VALUES(1,1);\nCOMMIT TRANSACTION x;\nINSERT INTO t VALUES(2,1);\n", 1,
         {}, ""},
        {"end with a quoted name, then a failure",
         "INSERT INTO t VALUES(1,1);\nEND TRANSACTION \"my tx\";\nINSERT INTO t VALUES(1,2);\n", 0, {},
         "Script Failed in Item 2: UNIQUE constraint failed: t.id"},
        {"rollback with a name returns to the script's begin",
         "BEGIN TRANSACTION a;\nINSERT INTO t VALUES(1,1);\nROLLBACK TRANSACTION [a];\nINSERT INTO t VALUES(2,1);\n", 0,
         {"2"}, ""},
        {"a trigger's RAISE(ROLLBACK)",
         "INSERT INTO t VALUES(1,1);\nINSERT INTO t VALUES(2,'bad');\nINSERT INTO t VALUES(3,1);\n", 0, {},
         "The Script's transaction was ended by Item 1: no bad rows"},
    };
    for (const Case& c : cases) {
        TRunFixture fx(QString("txn-%1").arg(&c - cases));
        {
            TSQLite3Database pre;
            ASSERT_TRUE(pre.Open(fx.dbFile, 0, false, true, false));
            // RAISE(ROLLBACK) ends SQLite's whole transaction, not just the statement. If the run
            // went on, the third INSERT would be committed by itself. The trigger exists in all
            // cases but fires only for the value 'bad'.
            ASSERT_TRUE(pre.Execute("CREATE TRIGGER no_bad BEFORE INSERT ON t WHEN NEW.v = 'bad' "
                                    "BEGIN SELECT RAISE(ROLLBACK, 'no bad rows'); END;"));
        }
        fx.load(c.script);
        fx.run.EndMode = c.endMode;
        fx.run.runCommand(fx.grid(), 1);
        EXPECT_FALSE(fx.run.running()) << c.name;
        EXPECT_EQ(fx.ids(), c.ids) << c.name;
        EXPECT_EQ(fx.integrity(), "ok") << c.name;
        EXPECT_EQ(fx.run.runData().vErr, c.vErr) << c.name;
        // After the trigger there is no transaction left, and a ROLLBACK sent then would itself
        // fail; the run must notice this and not report a second failure.
        EXPECT_FALSE(fx.status.join('\n').contains("Failed to Roll back")) << c.name;
        if (!c.vErr.isEmpty()) {
            EXPECT_EQ(fx.status.last(), "Failed to complete: " + c.vErr) << c.name;
        }
        // The third row's statement must not even be logged, since the run ended at the item
        // before it.
        EXPECT_FALSE(fx.log().contains("VALUES(3,1)")) << c.name;
        EXPECT_TRUE(fx.otherWrites()) << c.name;
    }
}

namespace {

// The sqlite3 shell's run of Script on File with the connection's setting (foreign keys on),
// stopping at the first error: its error output, empty when it ran to the end.
QString ShellRun(const QString& File, const QByteArray& Script)
{
    QProcess p;
    p.start("sqlite3", {"-bail", "-cmd", "PRAGMA foreign_keys=ON", File});
    // Texts in parentheses stand for a shell that gave no result. They are not empty, so a
    // comparison with an empty error output fails and shows the cause.
    if (!p.waitForStarted()) return QStringLiteral("(sqlite3 did not start)");
    p.write(Script);
    // The shell reads the script from its standard input and ends when that is closed; otherwise
    // the wait below would run into its 60 seconds.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return QStringLiteral("(sqlite3 did not finish)");
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    // A failing exit code without any error text is turned into a text too, so that empty output
    // does mean a run to the end.
    return p.exitCode() == 0 || !err.isEmpty() ? err : QStringLiteral("(exit %1)").arg(p.exitCode());
}

// The shell's .dump of File: schema and rows.
QByteArray ShellDump(const QString& File)
{
    QProcess p;
    p.start("sqlite3", {"-readonly", File, ".dump"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

}  // namespace

// A foreign_keys pragma among the first items, before anything that changes data or opens a
// transaction, runs before the run's transaction, so that it holds for the run; after the
// script's own BEGIN or SAVEPOINT it is SQLite's no-op, as in the shell. Each case runs beside
// the shell on a copy of the same file: the same rows, the same failure.
TEST(ScriptRun, AForeignKeysPragmaAmongTheFirstItemsHoldsForTheRun)
{
    // The child row points to parent 99 before the parent table exists. With foreign keys off it
    // is stored; with them on the INSERT fails with "no such table: main.p". So the outcome shows
    // which setting was in force.
    const QByteArray rest = "CREATE TABLE c(id INTEGER PRIMARY KEY, p REFERENCES p(id));\nINSERT INTO c VALUES(1, 99);\n"
                            "CREATE TABLE p(id INTEGER PRIMARY KEY);\n";
    const QString noEffect = "PRAGMA foreign_keys has no effect inside the Script's transaction";
    // shellHead: what the shell needs first to hold the script in one transaction, as the run does
    struct Case { const char* name; QByteArray script; QByteArray shellHead; bool orphanKept; QString vErr; };
    const Case cases[] = {
        {"the shell's dump", "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n" + rest + "COMMIT;\n", "", true, ""},
        {"a read first", "SELECT 1;\nPRAGMA foreign_keys=OFF;\nBEGIN;\n" + rest + "COMMIT;\n", "", true, ""},
        {"after BEGIN", "BEGIN;\nPRAGMA foreign_keys=OFF;\n" + rest + "COMMIT;\n", "", false,
         "Script Failed in Item 3: DB Error: no such table: main.p"},
        {"after comments, a read and BEGIN", "-- c\nSELECT 1;\nBEGIN;\npragma main.foreign_keys = 0;\n" + rest + "COMMIT;\n",
         "", false, "Script Failed in Item 4: DB Error: no such table: main.p"},
        {"after a SAVEPOINT", "SAVEPOINT a;\nPRAGMA foreign_keys=OFF;\n" + rest + "RELEASE a;\n", "", false,
         "Script Failed in Item 3: DB Error: no such table: main.p"},
        {"after a data change", "INSERT INTO t VALUES(1,1);\nPRAGMA foreign_keys=OFF;\n" + rest + "COMMIT;\n", "BEGIN;\n",
         false, "Script Failed in Item 3: DB Error: no such table: main.p"},
    };
    for (const Case& c : cases) {
        TRunFixture fx(QString("fkeys-%1").arg(&c - cases));
        const QString copy = fx.folder + "/copy.db";
        // Copied before the run, so the run and the shell start from the same tables and rows.
        ASSERT_TRUE(QFile::copy(fx.dbFile, copy));
        fx.load(c.script);
        fx.run.runCommand(fx.grid(), 1);
        EXPECT_FALSE(fx.run.running()) << c.name;
        const QString shell = ShellRun(copy, c.shellHead + c.script);
        // The dump holds the schema and the rows as SQL, so the files may differ in their bytes as
        // long as their content is the same.
        EXPECT_EQ(ShellDump(fx.dbFile), ShellDump(copy)) << c.name;
        // The child table is made inside the transaction, so after a failure the table itself is
        // gone and not just its row.
        EXPECT_EQ(fx.value("SELECT count(*) FROM sqlite_master WHERE name = 'c'"), QString(c.orphanKept ? "1" : "0")) << c.name;
        EXPECT_EQ(fx.run.runData().vErr, c.vErr) << c.name;
        if (c.vErr.isEmpty()) {
            EXPECT_EQ(shell, "") << c.name;
            EXPECT_EQ(fx.status.last(), "Transaction Committed.") << c.name;
        } else {
            // the shell stops at the same statement with the same words
            const QString why = c.vErr.mid(c.vErr.indexOf("DB Error: ") + 10);
            // The shell puts its own words in front of SQLite's message, so only the end of its
            // output is compared.
            EXPECT_TRUE(shell.endsWith(": " + why)) << c.name << ": " << shell.toStdString();
        }
        EXPECT_EQ(fx.status.contains(noEffect), !c.orphanKept) << c.name;
        bool fk = false;
        EXPECT_TRUE(fx.db.CheckForeignKeys(fk));
        // Holds in the cases that turned the keys off as well: the setting lasts for the run, and
        // the connection then has its own back. fk starts as false, so a check that set nothing
        // would be noticed.
        EXPECT_TRUE(fk) << c.name;
        EXPECT_EQ(fx.integrity(), "ok") << c.name;
    }
}

// A log that cannot be written (the file size limit stands in for a full disk): before the
// commit decision it fails the run, after the commit it leaves the data and says so.
TEST(ScriptRun, ALogWriteThatFailsIsNoSuccess)
{
    struct Case { const char* name; const char* limitAt; QStringList ids; QString last; };
    const Case cases[] = {
        {"while the items run", "Script Initialized, Started executing...", {},
         "Failed to complete: Could not write the Output File: File too large"},
        {"after the commit", "Transaction Committed.", {"1"},
         "Script Success. The output file is incomplete: File too large"},
    };
    // Passing the file size limit raises this signal, which by default ends the process. Ignored,
    // it lets the write fail with "File too large", the error the run has to handle.
    signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        TRunFixture fx(QString("logfull-%1").arg(&c - cases));
        // The 5,000 rows of the second statement make the log grow well past 64 KiB, so the limit
        // set at the start is reached while the items run.
        fx.load("INSERT INTO t VALUES(1,1);\n"
                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 5000) "
                "SELECT i, 'a row of the log ' || i FROM c;\n");
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Replaces the fixture's port, to lower the limit at the very moment a given status
        // appears; the statuses are still kept for the checks.
        fx.run.Ports.Status = [&](const QString& t, int) {
            fx.status << t;
            if (t != c.limitAt) return;
            // at least 64 KiB: the database, its journal and the cache stay below it
            rlimit l = saved;
            // In the first case the log is still small and gets 64 KiB to grow into. In the second
            // it is larger already, so its present size is the limit and the next byte fails. Only
            // the soft limit is lowered, which the process may raise again.
            l.rlim_cur = rlim_t(std::max<qint64>(QFileInfo(fx.run.OutFile).size(), 65536));
            setrlimit(RLIMIT_FSIZE, &l);
        };
        fx.run.runCommand(fx.grid(), 1);
        // The limit holds for the whole process, so it is lifted before the checks below write to
        // the database and before other tests run.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(fx.run.running()) << c.name;
        EXPECT_EQ(fx.status.last(), c.last) << c.name;
        // A log that fails during the items takes the run's rows back with it. After the commit
        // the row is stored for good, and only the message can tell of the incomplete log.
        EXPECT_EQ(fx.ids(), c.ids) << c.name;
        EXPECT_EQ(fx.integrity(), "ok") << c.name;
        EXPECT_TRUE(fx.otherWrites()) << c.name;
    }
}

TEST(ScriptRun, FailuresRollBackAndNameTheItem)
{
    TRunFixture fx("fail");
    fx.load("INSERT INTO t VALUES(1,1);\nINSERT INTO t VALUES(1,2);\nINSERT INTO t VALUES(3,1);\n");
    {
        TSQLite3Database pre;
        ASSERT_TRUE(pre.Open(fx.dbFile, 0, false, true, false));
        // Id 1 is taken before the run starts, so the very first statement fails and the error
        // names Item 0.
        ASSERT_TRUE(pre.Execute("INSERT INTO t VALUES(1,0);"));
    }
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_EQ(fx.run.runData().vErr, "Script Failed in Item 0: UNIQUE constraint failed: t.id");
    EXPECT_TRUE(fx.status.contains("Script failed - Rolling back..."));
    EXPECT_EQ(fx.status.last(), "Failed to complete: Script Failed in Item 0: UNIQUE constraint failed: t.id");
    // The one row left is the one stored beforehand, not the script's.
    EXPECT_EQ(fx.ids(), QStringList({"1"}));
    const QString log = fx.log();
    EXPECT_TRUE(log.contains("   Last Script Error:               Script Failed in Item 0: UNIQUE constraint failed: t.id\r\n"))
        << log.toStdString();
    EXPECT_TRUE(fx.otherWrites());
}

TEST(ScriptRun, ItemsThatCannotRun)
{
    struct Case { const char* name; QByteArray script; std::function<void(TRunFixture&)> change; QString vErr; QStringList ids; };
    // the second item's text made Value
    auto edit = [](const QString& Value) {
        // Value is captured by copy, since the returned function is called long after edit has
        // ended. It is an SQL expression and not plain text: literals bring their own quotes, and
        // char(65279) can put a U+FEFF before the COMMIT.
        return [Value](TRunFixture& f) {
            ASSERT_TRUE(f.dbs.Execute(QString("UPDATE \"%1\" SET SQLEdit=%2 WHERE Srt=2").arg(f.cache.itemTable(), Value)));
        };
    };
    // An item must hold one statement. If "COMMIT; INSERT ..." were run on, the second part would
    // escape the checks made on the first, so the error quotes what follows the first statement. A
    // COMMIT behind U+FEFF is refused by name, because it cannot be turned into a savepoint.
    const Case cases[] = {
        {"comments only", "INSERT INTO t VALUES(1,1);\nSELECT 1;\n",
         [](TRunFixture& f) { f.dbs.Execute(QString("UPDATE \"%1\" SET SQLEdit='-- c' WHERE Srt=2").arg(f.cache.itemTable())); },
         "", {}},
        {"two statements in one item", "INSERT INTO t VALUES(1,1);\nSELECT 1;\n", edit("'SELECT 1; SELECT 2;'"),
         "Script Failed in Item 1: more than one statement in one item: SELECT 2;", {}},
        {"COMMIT and an INSERT in one item", "INSERT INTO t VALUES(1,1);\nSELECT 1;\n",
         edit("'COMMIT; INSERT INTO t VALUES(9,1);'"),
         "Script Failed in Item 1: more than one statement in one item: INSERT INTO t VALUES(9,1);", {}},
        {"an INSERT and COMMIT in one item", "INSERT INTO t VALUES(1,1);\nSELECT 1;\n",
         edit("'INSERT INTO t VALUES(9,1); COMMIT;'"),
         "Script Failed in Item 1: more than one statement in one item: COMMIT;", {}},
        {"a COMMIT after U+FEFF", "INSERT INTO t VALUES(1,1);\nSELECT 1;\n", edit("char(65279) || 'COMMIT;'"),
         "Script Failed in Item 1: a transaction statement the run cannot map: " + QString(QChar(0xFEFF)) + "COMMIT;", {}},
        {"a removed row is passed over", "INSERT INTO t VALUES(1,1);\nSELECT 1;\nINSERT INTO t VALUES(2,1);\n",
         [](TRunFixture& f) { f.dbs.Execute(QString("DELETE FROM \"%1\" WHERE Srt=2").arg(f.cache.itemTable())); }, "",
         {"1", "2"}},
    };
    for (const Case& c : cases) {
        TRunFixture fx(QString("cannot-%1").arg(&c - cases));
        fx.load(c.script);
        // Taken before the change, so the run meets items that were edited or deleted after the
        // list was read. A deleted one is skipped, and rows 1 and 2 are still stored.
        const auto g = fx.grid();
        c.change(fx);
        fx.run.runCommand(g, 1);
        EXPECT_EQ(fx.ids(), c.ids) << c.name;
        if (!c.vErr.isEmpty()) {
            // the run's text, the end's status line and its log entry
            EXPECT_EQ(fx.run.runData().vErr, c.vErr) << c.name;
            EXPECT_EQ(fx.status.last(), "Failed to complete: " + c.vErr) << c.name;
            EXPECT_TRUE(fx.log().contains("[ERROR]      Failed to complete: " + c.vErr + "\r\n")) << c.name;
            ASSERT_EQ(fx.run.runData().RunItems.size(), size_t(2)) << c.name;
            // The 25 characters cut off are "Script Failed in Item 1: "; the item keeps the same
            // reason under its own heading.
            EXPECT_EQ(fx.run.runData().RunItems[1].vErr, "Query Failed: " + c.vErr.mid(25)) << c.name;
        }
        if (c.ids.isEmpty()) {
            // The result is 3 in all the cases that keep no row, also for the item with nothing
            // but a comment, which leaves no error text.
            EXPECT_EQ(fx.run.runData().ExecuteResult, 3) << c.name;
        }
    }
    // a failed read rolls back
    TRunFixture fx("readfail");
    fx.load("INSERT INTO t VALUES(1,1);\nINSERT INTO t VALUES(2,1);\n");
    // In Step mode the run stays open between two calls, which gives the test a moment to take the
    // item table away.
    fx.run.RunMode = 1;
    fx.run.runCommand(fx.grid(), 1);
    ASSERT_TRUE(fx.run.running());
    ASSERT_TRUE(fx.dbs.Execute(QString("DROP TABLE \"%1\"").arg(fx.cache.itemTable())));
    // An empty grid is enough to go on with a run, because the rows were handed over by the call
    // that started it.
    fx.run.runCommand({}, 1);
    EXPECT_FALSE(fx.run.running());
    // Only the beginning is fixed; the words after it come from the database.
    EXPECT_TRUE(fx.run.runData().vErr.startsWith("Script DB Error - ")) << fx.run.runData().vErr.toStdString();
    EXPECT_EQ(fx.ids(), QStringList());
}

TEST(ScriptRun, NothingToRun)
{
    TRunFixture fx("nothing");
    fx.load("SELECT 1;\nSELECT 2;\n");
    // Loading requires at least one item, so the list is emptied afterwards and the run starts
    // with a grid without rows.
    for (const QStringList& r : fx.rows()) fx.cache.deleteItem(r[0].toLongLong());
    fx.run.runCommand(fx.grid(), 1);
    // The fixture joins caption and text with ": ", so "Failed to Start" is the caption of the
    // notice.
    EXPECT_EQ(fx.notices, QStringList({"Failed to Start: No Script items to Execute..."}));
    EXPECT_EQ(fx.status.last(), "Script not Started: No Script items to Execute...");
    EXPECT_FALSE(fx.run.running());
}

TEST(ScriptRun, StepAndRunTo)
{
    TRunFixture fx("step");
    fx.load("INSERT INTO t VALUES(1,1);\nINSERT INTO t VALUES(2,1);\n");
    fx.run.RunMode = 1;
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_TRUE(fx.run.running());
    // between steps the log file holds what ran so far
    EXPECT_TRUE(fx.log().contains("INSERT INTO t VALUES(1,1);\r\n")) << fx.log().toStdString();
    EXPECT_FALSE(fx.log().contains("VALUES(2,1)"));
    fx.run.runCommand({}, 1);
    EXPECT_TRUE(fx.run.running());   // after the last item the run stays open
    EXPECT_TRUE(fx.log().contains("INSERT INTO t VALUES(2,1);\r\n"));
    // The open run still holds its transaction with both rows, so no other connection can write
    // until it ends.
    EXPECT_FALSE(fx.otherWrites());
    // This third call finds no item left and is the one that ends the run and commits.
    fx.run.runCommand({}, 1);
    EXPECT_FALSE(fx.run.running());
    EXPECT_EQ(fx.ids(), QStringList({"1", "2"}));

    // Run to the third of five, also after moving item 5 to the top
    for (const bool moved : {false, true}) {
        TRunFixture f(moved ? "runto-moved" : "runto");
        f.load("INSERT INTO t VALUES(1,1);\nINSERT INTO t VALUES(2,1);\nINSERT INTO t VALUES(3,1);\n"
               "INSERT INTO t VALUES(4,1);\nINSERT INTO t VALUES(5,1);\n");
        if (moved) {
            const QList<QStringList> r = f.rows();
            // Moves the fifth item to the place of the first, so the order is 5, 1, 2, 3, 4. The
            // target counts places in the list and not the original numbers, hence the same index
            // is expected in both turns.
            ASSERT_TRUE(f.cache.moveItem(r[4][0].toLongLong(), r[0][1].toInt()));
        }
        f.run.RunMode = 2;
        f.run.runCommand(f.grid(), 3);
        // The index counts from 0, so the third place is 2. Calling again with the same target
        // does not stand still but goes one item further, to 3.
        EXPECT_EQ(f.run.curExecuteIdx(), 2);
        f.run.runCommand({}, 3);
        EXPECT_EQ(f.run.curExecuteIdx(), 3);
        f.run.stopCommand();
        EXPECT_FALSE(f.run.running());
        // Stopping rolls back, including the items that ran before the target was reached.
        EXPECT_TRUE(f.ids().isEmpty());
    }
}

// One window's runs in turn: a stop rolls back, and only a run that ends with nothing executed
// (the window's first) or a failed item reports "Failed to complete: ".
TEST(ScriptRun, StoppedRunsRollBack)
{
    TRunFixture fx("stop");
    fx.load("INSERT INTO t VALUES(11,1);\nINSERT INTO t VALUES(12,1);\n");
    // The file's bytes before any run, to show later that a run cancelled at once has written
    // nothing.
    const QByteArray before = ReadAll(fx.dbFile);
    QStringList lines;   // kind, then text
    // Puts the kind before the text: 1 for information, 2 for success and 3 for an error, so the
    // comparisons below check both.
    fx.run.Ports.Status = [&](const QString& t, int k) { lines << QString::number(k) + ' ' + t; };
    fx.run.Ports.ProgressOpen = [](const QString&) {};
    bool cancel = false;
    // Answering false is what the Cancel button does; the run asks through this port while it
    // works.
    fx.run.Ports.Advance = [&](double, double, const QString&) { return !cancel; };
    // Cancel is set before the run starts, so it takes effect before the first item. It is reset
    // afterwards, so that the later runs are not cancelled too.
    auto cancelled = [&] {
        lines.clear();
        cancel = true;
        fx.run.runCommand(fx.grid(), 1);
        cancel = false;
        EXPECT_FALSE(fx.run.running());
    };
    const QString begun = "1 Script Initialized, Started executing...", stopped = "1 Execution stopped by User",
                  rolling = "1 Script failed - Rolling back...", rolled = "2 Transaction Rolled back.";

    // cancelled before the first item of the window's first run
    fx.run.RunMode = 0;
    cancelled();
    // With nothing executed in this window so far, the end adds an error line and leaves out
    // "Rolling back...", which the later stops do show.
    EXPECT_EQ(lines, QStringList({begun, stopped, rolled, "3 Failed to complete: No valid executable lines"}));
    EXPECT_EQ(ReadAll(fx.dbFile), before);
    EXPECT_TRUE(fx.otherWrites());

    // Stop after one step
    fx.run.RunMode = 1;
    fx.run.runCommand(fx.grid(), 1);
    ASSERT_TRUE(fx.run.running());
    lines.clear();
    fx.run.stopCommand();
    EXPECT_FALSE(fx.run.running());
    // A stop by the user is no error: the rows are rolled back, but no "Failed to complete"
    // follows and vErr stays empty.
    EXPECT_EQ(lines, QStringList({stopped, rolling, rolled}));
    EXPECT_TRUE(fx.run.runData().vErr.isEmpty());
    EXPECT_FALSE(fx.ids().contains("11"));
    EXPECT_TRUE(fx.otherWrites());
    const QString log = fx.log();
    // The pattern spans the line break, so the two entries must follow each other directly, with
    // only the second entry's time between them.
    EXPECT_TRUE(log.contains(QRegularExpression("\\|  \\[Info\\]       Script failed - Rolling back\\.\\.\\.\r\n"
                                                "  -- [-0-9 :.]+  \\|  \\[Success\\]    Transaction Rolled back\\.\r\n")))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Failed to complete")) << log.toStdString();

    // a later run cancelled before its first item keeps the last run's result
    cancelled();
    // This run executed nothing either, yet the lines are those of a stopped run, since the result
    // of the earlier step is still held.
    EXPECT_EQ(lines, QStringList({begun, stopped, rolling, rolled}));

    // and a failed item still names its error after a stopped run
    TSQLite3Database pre;
    ASSERT_TRUE(pre.Open(fx.dbFile, 0, false, true, false));
    // Takes id 12, so that the script's second statement fails and its first, id 11, has to be
    // rolled back.
    ASSERT_TRUE(pre.Execute("INSERT INTO t VALUES(12,0);"));
    pre.Close();
    fx.run.RunMode = 0;
    lines.clear();
    fx.run.runCommand(fx.grid(), 1);
    // Only the last three lines matter; the number of lines before them is left open.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({rolling, rolled, "3 Failed to complete: Script Failed in Item 1: UNIQUE constraint failed: t.id"}));
    EXPECT_FALSE(fx.ids().contains("11"));
}

TEST(ScriptRun, KindsAndTransactionTexts)
{
    struct Case { QString sql; int kind; };
    // The leading word decides, not what the statement does: INSERT and UPDATE give 0, while
    // REPLACE and a WITH that ends in an INSERT write as well and give 1. A word inside a comment
    // or after the first semicolon does not count.
    const Case cases[] = {
        {"INSERT INTO t SELECT * FROM s", 0}, {"WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", 1},
        {"PRAGMA table_info(t)", 1},          {"REPLACE INTO t VALUES (1)", 1},
        {"SELECT 1", 1},                      {"UPDATE t SET a = (SELECT 1)", 0},
        // the head is the first statement on one line, without line comments
        {"-- INSERT\nSELECT 1", 1},          {"VALUES (1); INSERT INTO t VALUES (2)", 1},
        {"  update\tt\r\n   set a = 1", 0},  {"SELECT 'é', 1 FROM t", 1},
        {"VALUES ('a--b') -- x\n; DELETE FROM t", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(TKvdScriptRun::QueryKind(c.sql), c.kind) << c.sql.toStdString();
    // what a transaction statement runs as is what SQLite's parser makes of it
    sqlite3* h = nullptr;
    // An empty database in memory is enough, since the statements are only to be parsed and no
    // table is needed.
    ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
    auto tx = [h](const QString& s) { return TKvdScriptRun::TransactionReplacement(h, s); };
    // All savepoints share this one name. In SQLite a newer savepoint hides an older one of the
    // same name, so the ROLLBACK form returns to the script's latest BEGIN, COMMIT or END.
    const QString sp = "SAVEPOINT \"#MainTXLoop\";", back = "ROLLBACK TRANSACTION TO SAVEPOINT \"#MainTXLoop\";";
    EXPECT_EQ(tx("ROLLBACK TRANSACTION"), back);
    // SQLite ends a line comment at a line feed and not at a carriage return. In the text with
    // "\rSELECT\n" the SELECT is therefore still comment, and COMMIT is the first real word.
    for (const QString s : {"BEGIN;", "begin deferred transaction;", "END TRANSACTION;", "COMMIT;", "COMMIT TRANSACTION x;",
                            "end transaction \"a b\"", "BEGIN IMMEDIATE TRANSACTION `t`;",
                            "begin transaction 'q''s' ; -- c", "begin; -- note", "begin -- ; commit\n;",
                            "/* a */ COMMIT /* b */;", "COMMIT/*x*/;", "eNd/**/tRaNsAcTiOn x;", "-- c\nEND\n;",
                            "-- a CR ends no line comment\rSELECT\nCOMMIT;", ";; -- empty\n;COMMIT;"})
        EXPECT_EQ(tx(s), sp) << s.toStdString();
    EXPECT_EQ(tx("ROLLBACK TRANSACTION x"), back);
    EXPECT_EQ(tx("rollback /* r */ ;"), back);
    // The EXPLAIN is kept in front of the replacement, so the item still only explains and changes
    // nothing.
    EXPECT_EQ(tx("EXPLAIN COMMIT;"), "EXPLAIN " + sp);
    EXPECT_EQ(tx("explain query plan\nBEGIN;"), "EXPLAIN QUERY PLAN " + sp);
    // a second statement stays, for the tail check to refuse
    EXPECT_EQ(tx("COMMIT; DELETE FROM t;"), sp + " DELETE FROM t;");
    // An empty answer means the text runs as it stands. That covers the script's own savepoints,
    // also with 64 blanks before TO, verbs that appear only in comments or literals, and malformed
    // ones such as "commit garbage", which SQLite then refuses itself.
    for (const QString& s : QStringList{"ROLLBACK TRANSACTION TO SAVEPOINT x;", "ROLLBACK TO x;",
                            "ROLLBACK" + QString(64, ' ') + "TO sp;", "COMMIT TRANSACTION x y;", "commit garbage",
                            "SELECT 1;", "SAVEPOINT a;", "RELEASE a;", "-- COMMIT;", "/* COMMIT; */ SELECT 1;",
                            "SELECT 'COMMIT';", "beginning;", "-- c\rCOMMIT;"})
        EXPECT_EQ(tx(s), "") << s.toStdString();
    sqlite3_close(h);
}

TEST(ScriptRun, LogLevelAndEngineLog)
{
    TRunFixture fx("loglevel");
    // The table does not exist, so the statement fails and the engine's log gets an entry that
    // quotes it.
    fx.load("SELECT decode('abc','pw') FROM nope;\n");
    SQLiteLogLevel = 0;
    int during = -1;
    // Reads the level from inside the run; the check on running() leaves out refreshes that come
    // when it has ended.
    fx.run.Ports.Refresh = [&] {
        if (fx.run.running()) during = SQLiteLogLevel;
    };
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_EQ(during, 2);
    // The level is raised to 2 for the run and returns to 0 even though the script failed.
    EXPECT_EQ(SQLiteLogLevel, 0);
    const QString log = fx.log();
    const qsizetype sec = log.indexOf("DB-Engine Logs");
    ASSERT_GE(sec, 0) << log.toStdString();
    // In the engine's section the arguments of decode are masked. The check starts at that
    // heading, as the log also holds the executed statements before it.
    EXPECT_TRUE(log.mid(sec).contains("decode('***','***')")) << log.mid(sec).toStdString();
    EXPECT_FALSE(log.mid(sec).contains("'pw'"));
}

TEST(ScriptRun, LogPartsLongerThanAChunkStayWholeAndInOrder)
{
    // an executed text of 1.2 MiB is one log part longer than the buffer's chunk
    TRunFixture fx("bigpart");
    const QByteArray big(1200 * 1024, 'x');
    const QByteArray insert = "INSERT INTO t VALUES(1,'" + big + "');";
    QByteArray script;
    // Many small parts come first, so that the log's buffer has something waiting when the long
    // one arrives.
    for (int k = 0; k < 3000; ++k) script += "SELECT 'before " + QByteArray::number(k) + "';\n";
    script += insert + "\nSELECT 'after';\n";
    fx.load(script);
    // The search below needs the whole text of the INSERT in the log, all 1.2 MiB of it.
    fx.run.FullQueries = true;
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_EQ(fx.status.last(), "Transaction Committed.");
    const QByteArray log = ReadAll(fx.run.OutFile);
    const qsizetype at = log.indexOf(insert);
    ASSERT_GE(at, 0);
    // A second hit would mean that the long part was written twice, once directly and once from
    // the buffer.
    EXPECT_EQ(log.indexOf(insert, at + 1), -1);
    // The last mention of the statement before and the first mention of the one after enclose the
    // long part. If it overtook the parts still waiting in the buffer, one of the two checks would
    // fail.
    EXPECT_LT(log.lastIndexOf("SELECT 'before 2999';"), at);
    EXPECT_GT(log.indexOf("SELECT 'after';"), at);
    EXPECT_TRUE(log.endsWith(QByteArray("  -- ") + QByteArray(96, '=') + "\r\n\r\n"));
}

// Whatever the spelling of a transaction verb (comments before or inside it, line breaks, case,
// a parameter, a long gap), SQLite's parser reads it and the run maps it to its savepoint: in
// Test mode nothing reaches the file, in Active mode the rows are the shell's.
TEST(ScriptRun, TransactionVerbsInAnySpellingKeepToTheRun)
{
    const QByteArray i1 = "INSERT INTO t VALUES(1,1);\n", i2 = "INSERT INTO t VALUES(2,1);\n",
                     i3 = "INSERT INTO t VALUES(3,1);\n";
    struct Case { const char* name; QByteArray script; QStringList activeIds; };
    // ROLLBACK drops what came after BEGIN, so those cases keep row 2. ROLLBACK TO sp drops row 2
    // but not row 1, and row 3 follows: 1 and 3. The parameter case has no value set, so its
    // default COMMIT is put in, and the verb is only known after that.
    const Case cases[] = {
        {"a block comment before COMMIT", i1 + "/* finish */\nCOMMIT;\n" + i2, {"1", "2"}},
        {"a block comment inside END", i1 + "END /* of batch */;\n" + i2, {"1", "2"}},
        {"a comment between COMMIT and TRANSACTION", i1 + "commit /* c */ transaction x;\n" + i2, {"1", "2"}},
        {"a comment before the semicolon", i1 + "COMMIT/*x*/;\n" + i2, {"1", "2"}},
        {"mixed case with an empty comment", i1 + "eNd/**/tRaNsAcTiOn x;\n" + i2, {"1", "2"}},
        {"an 80-character comment first", i1 + "/*" + QByteArray(76, '-') + "*/COMMIT TRANSACTION x;\n" + i2,
         {"1", "2"}},
        {"line comments", i1 + "-- done\nCOMMIT -- now\n;\n" + i2, {"1", "2"}},
        {"line breaks between the words", i1 + "COMMIT\nTRANSACTION\r\nx\n;\n" + i2, {"1", "2"}},
        {"lower case", i1 + "commit;\n" + i2, {"1", "2"}},
        {"mixed case", i1 + "CoMmIt TrAnSaCtIoN;\n" + i2, {"1", "2"}},
        {"END", i1 + "END;\n" + i2, {"1", "2"}},
        {"a quoted name and a comment", i1 + "END TRANSACTION \"my tx\" /* t */;\n" + i2, {"1", "2"}},
        {"BEGIN with a comment, then ROLLBACK", "BEGIN /* c */ IMMEDIATE;\n" + i1 + "ROLLBACK;\n" + i2, {"2"}},
        {"ROLLBACK with a comment", "BEGIN;\n" + i1 + "rollback /* all */ transaction;\n" + i2, {"2"}},
        {"a parameter whose value is COMMIT", i1 + "<@ Verb DEFAULT COMMIT @>;\n" + i2, {"1", "2"}},
        {"ROLLBACK, 64 blanks, TO a savepoint",
         "BEGIN;\n" + i1 + "SAVEPOINT sp;\n" + i2 + "ROLLBACK" + QByteArray(64, ' ') + "TO sp;\n" + i3, {"1", "3"}},
        {"EXPLAIN COMMIT", i1 + "EXPLAIN COMMIT;\n" + i2, {"1", "2"}},
    };
    for (const Case& c : cases) {
        // Each script runs twice, on a fresh database each time: first in test mode, then with a
        // commit.
        for (const int endMode : {1, 0}) {
            TRunFixture fx(QString("verbs-%1-%2").arg(&c - cases).arg(endMode));
            fx.load(c.script);
            // Read after loading and before the run, for the comparison in test mode.
            const QByteArray before = ReadAll(fx.dbFile);
            fx.run.EndMode = endMode;
            fx.run.runCommand(fx.grid(), 1);
            EXPECT_FALSE(fx.run.running()) << c.name;
            EXPECT_EQ(fx.run.runData().vErr, "") << c.name;
            EXPECT_EQ(fx.status.last(), endMode == 1 ? "Transaction Rolled back." : "Transaction Committed.") << c.name;
            if (endMode == 1) {
                // Comparing all bytes is stricter than looking at the rows: a commit in between
                // would leave its mark in the file even if the rows were removed again.
                EXPECT_EQ(ReadAll(fx.dbFile), before) << c.name;
            } else {
                EXPECT_EQ(fx.ids(), c.activeIds) << c.name;
            }
            EXPECT_TRUE(fx.otherWrites()) << c.name;
        }
    }
}

namespace {

// A parent and a child table whose key the connection checks.
void MakeKeyTables(TRunFixture& Fx, bool Deferred = false)
{
    // Made through another connection that sets up the tables before the run. With Deferred the
    // key is checked at the commit instead of at the INSERT.
    TSQLite3Database pre;
    ASSERT_TRUE(pre.Open(Fx.dbFile, 0, false, true, false));
    ASSERT_TRUE(pre.ExecuteList(QString("CREATE TABLE p(id INTEGER PRIMARY KEY); INSERT INTO p VALUES(1);"
                                    "CREATE TABLE c(id INTEGER PRIMARY KEY, p REFERENCES p(id)%1);")
                                .arg(Deferred ? " DEFERRABLE INITIALLY DEFERRED" : "")));
}

}  // namespace

// A foreign_keys pragma among the first items, in any spelling, runs before the transaction and
// holds for the run; whatever ends the run, the connection's setting is back afterwards.
TEST(ScriptRun, ForeignKeysComeBackAfterEveryEnding)
{
    const QByteArray spellings[] = {"/* load */ PRAGMA foreign_keys=OFF;\nSELECT 1;\n", "PRAGMA \"foreign_keys\" = OFF;\n",
                                    "PRAGMA foreign_keys=OFF;\n", "pragma main.foreign_keys = false;\n",
                                    "PRAGMA foreign_keys('off');\n"};
    // The five endings: rolled back in test mode, committed, failed at an item, cancelled during
    // the run, and stopped between two steps.
    enum { Test, Active, Failing, Cancel, Stop };
    for (const QByteArray& spelling : spellings) {
        for (const int mode : {Test, Active, Failing, Cancel, Stop}) {
            const std::string name = spelling.toStdString() + " mode " + std::to_string(mode);
            TRunFixture fx(QString("fkback-%1-%2").arg(&spelling - spellings).arg(mode));
            MakeKeyTables(fx);
            fx.load(spelling + "INSERT INTO c VALUES(1, 99);\n" +
                    (mode == Failing ? "INSERT INTO c VALUES(1, 1);\n" : "INSERT INTO c VALUES(2, 1);\n"));
            // Only Active commits; the other endings would leave no rows even if their scripts ran
            // through.
            fx.run.EndMode = mode == Active ? 0 : 1;
            // Cancel and Stop after the first step
            fx.run.RunMode = mode == Cancel || mode == Stop ? 1 : 0;
            bool cancel = false;
            fx.run.Ports.ProgressOpen = [](const QString&) {};
            fx.run.Ports.Advance = [&](double, double, const QString&) { return !cancel; };
            fx.run.runCommand(fx.grid(), 1);
            if (mode == Cancel || mode == Stop) {
                ASSERT_TRUE(fx.run.running()) << name;
                // Stop ends the open run directly. Cancel is noticed by the run itself, so it
                // needs one more call, in which Advance answers false.
                cancel = mode == Cancel;
                if (mode == Stop) fx.run.stopCommand();
                else fx.run.runCommand({}, 1);
            }
            EXPECT_FALSE(fx.run.running()) << name;
            // The two rows, one of them an orphan, are stored in Active only.
            EXPECT_EQ(fx.value("SELECT count(*) FROM c"), mode == Active ? "2" : "0") << name;
            bool fk = false;
            EXPECT_TRUE(fx.db.CheckForeignKeys(fk)) << name;
            EXPECT_TRUE(fk) << name;
            EXPECT_FALSE(fx.status.join('\n').contains("Failed to restore")) << name;
            // the next plain script cannot commit an orphan
            fx.load("INSERT INTO c VALUES(3, 98);\n");
            fx.run.EndMode = 0;
            fx.run.RunMode = 0;
            // After the Cancel ending the old function still answers false and would cancel this
            // run as well, so it is removed.
            fx.run.Ports.Advance = {};
            fx.run.runCommand(fx.grid(), 1);
            // Parent 98 does not exist, so this failure proves that the keys are checked again on
            // the same connection.
            EXPECT_EQ(fx.run.runData().vErr, "Script Failed in Item 0: FOREIGN KEY constraint failed") << name;
            EXPECT_EQ(fx.value("SELECT count(*) FROM c WHERE id = 3"), "0") << name;
        }
    }
    // and a connection with the keys off keeps them off after a script that turns them on
    TRunFixture fx("fkback-off");
    MakeKeyTables(fx);
    // The reverse direction: the script's ON must hold for its INSERT, which fails at item 1, and
    // the connection must be back to OFF afterwards.
    ASSERT_TRUE(fx.db.SetForeignKeys(false));
    fx.load("PRAGMA foreign_keys = ON;\nINSERT INTO c VALUES(1, 99);\n");
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_EQ(fx.run.runData().vErr, "Script Failed in Item 1: FOREIGN KEY constraint failed");
    // Starts as the opposite of the expected value, so that a check that sets nothing does not
    // pass.
    bool fk = true;
    EXPECT_TRUE(fx.db.CheckForeignKeys(fk));
    EXPECT_FALSE(fk);
}

// A commit that fails leaves nothing open: the run is rolled back and says so, the file is free
// for every other connection, and the next run starts.
TEST(ScriptRun, AFailedCommitRollsTheRunBack)
{
    struct Case { const char* name; bool reader; };
    const Case cases[] = {{"a reader holds the file, Cancel during the wait", true},
                          {"a deferred key broken by the script", false}};
    for (const Case& c : cases) {
        TRunFixture fx(QString("commitfail-%1").arg(&c - cases));
        MakeKeyTables(fx, true);
        // In the second case the orphan passes its INSERT, as the key is deferred, and only the
        // commit refuses it.
        fx.load(c.reader ? "INSERT INTO t VALUES(1,1);\n" : "INSERT INTO t VALUES(1,1);\nINSERT INTO c VALUES(1, 99);\n");
        TSQLite3Database reader;
        ASSERT_TRUE(reader.Open(fx.dbFile, 0, true, true, false));
        if (c.reader) {
            // The SELECT inside the transaction keeps a read lock on the file. The run can still
            // make its changes, but the commit has to wait until that lock is gone.
            ASSERT_TRUE(reader.ExecuteList("BEGIN; SELECT count(*) FROM t;"));
        }
        fx.run.Ports.ProgressOpen = [](const QString&) {};
        // Answers false only to the text about waiting for a lock, so the items run undisturbed
        // and the cancel falls into the commit's wait.
        fx.run.Ports.Advance = [](double, double, const QString& t) { return !t.startsWith("Waiting for a lock on "); };
        fx.run.runCommand(fx.grid(), 1);
        EXPECT_FALSE(fx.run.running()) << c.name;
        const QString why = c.reader ? "DB Error: database is locked" : "DB Error: FOREIGN KEY constraint failed";
        EXPECT_EQ(fx.status.last(), "Failed to Commit: " + why + " - the Script's changes were rolled back") << c.name;
        EXPECT_EQ(fx.run.runData().ExecuteResult, 3) << c.name;
        EXPECT_FALSE(fx.run.committed()) << c.name;
        // SQLite keeps the transaction open after a commit that fails like this. A 1 here means
        // that it was really rolled back and the connection is free again.
        EXPECT_EQ(sqlite3_get_autocommit(fx.db.Handle()), 1) << c.name;
        if (c.reader) {
            // The reader lets go of its lock now; until then no other connection could commit the
            // write checked below.
            ASSERT_TRUE(reader.Execute("ROLLBACK;"));
        }
        EXPECT_EQ(fx.ids(), QStringList()) << c.name;
        EXPECT_EQ(fx.value("SELECT count(*) FROM c"), "0") << c.name;
        EXPECT_TRUE(fx.otherWrites()) << c.name;
        EXPECT_TRUE(fx.log().contains("Failed to Commit: " + why + " - the Script's changes were rolled back"))
            << c.name;
        fx.load("INSERT INTO t VALUES(55,1);\n");   // of another size than the first script
        // Uses the same connection and ports as the failed run. With the reader gone there is no
        // wait to cancel, and the commit goes through.
        fx.run.runCommand(fx.grid(), 1);
        EXPECT_EQ(fx.status.last(), "Transaction Committed.") << c.name;
        EXPECT_TRUE(fx.ids().contains("55")) << c.name;
    }
}

// journal_mode and foreign_keys do not change inside the run's transaction: the item says so.
TEST(ScriptRun, APragmaThatCannotChangeInsideTheRunSaysSo)
{
    TRunFixture fx("pragma-kept");
    fx.load("INSERT INTO t VALUES(1,1);\nPRAGMA journal_mode=WAL;\nPRAGMA main.foreign_keys = off;\n"
            "PRAGMA journal_mode=delete;\nPRAGMA foreign_keys=ON;\nPRAGMA cache_size=100;\n");
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_EQ(fx.status.last(), "Transaction Committed.");
    const QStringList notes = fx.status.filter("has no effect");
    EXPECT_EQ(notes, QStringList({"PRAGMA journal_mode has no effect inside the Script's transaction",
                                  "PRAGMA foreign_keys has no effect inside the Script's transaction"}));
    for (const QString& n : notes) EXPECT_TRUE(fx.log().contains(n)) << n.toStdString();
    // WAL mode is stored in the file, so another connection would report "wal" if the change had
    // gone through.
    EXPECT_EQ(fx.value("PRAGMA journal_mode"), "delete");
}

// Cancel while the run waits for the lock at its start: the run says the user cancelled.
TEST(ScriptRun, CancelWhileWaitingToStartSaysSo)
{
    TRunFixture fx("begin-cancel");
    fx.load("INSERT INTO t VALUES(1,1);\n");
    TSQLite3Database holder;
    ASSERT_TRUE(holder.Open(fx.dbFile, 0, false, true, false));
    // The exclusive lock keeps out every other connection, so the run cannot even open its
    // transaction and has to wait.
    ASSERT_TRUE(holder.Execute("BEGIN EXCLUSIVE;"));
    fx.run.Ports.ProgressOpen = [](const QString&) {};
    // Cancels as soon as the progress text speaks of the lock, and at no other time.
    fx.run.Ports.Advance = [](double, double, const QString& t) { return !t.startsWith("Waiting for a lock on "); };
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_FALSE(fx.run.running());
    EXPECT_EQ(fx.status.last(), "Script not Started: cancelled while waiting for a lock on target.db");
    // The run keeps the reason for the cancel, not SQLite's "database is locked", so the user sees
    // what really ended it.
    EXPECT_EQ(fx.run.runData().vErr, "cancelled while waiting for a lock on target.db");
    EXPECT_FALSE(fx.status.contains("Script Success."));
    // An exclusive lock shuts out readers as well, so it has to go before ids() can look at the
    // table.
    ASSERT_TRUE(holder.Execute("ROLLBACK;"));
    EXPECT_EQ(fx.ids(), QStringList());
    EXPECT_TRUE(fx.otherWrites());
}
