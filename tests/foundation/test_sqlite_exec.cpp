/*
 * Drives TSQLite3Database against database files made for each test and checks what it answers,
 * what it leaves in the data and what it reports. A typical test opens a database, sets up tables
 * with RawExec, makes the call under test, compares LastError with an exact text and then reads
 * the data back. That order matters: a later query on the same connection replaces LastError, so
 * the error is checked or copied before Value or HasTable is used. Progress handlers serve as the
 * way to call back into a busy connection, to cancel it or to close it. Calls under test run both
 * alone and as scripts, with and without a surrounding transaction.
 */
#include "SQLiteTestUtil.h"
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <stdexcept>

namespace {

// A failed query records a test failure but doesn't stop the test; the caller then gets whatever
// QuerySingleValue left in v. The query runs on the connection under test, so it overwrites
// LastError.
QString Value(TSQLite3Database& db, const QString& sql)
{
    QString v;
    EXPECT_TRUE(db.QuerySingleValue(v, sql)) << sql.toStdString() << ": " << db.LastError().toStdString();
    return v;
}

// Counts entries of any type in sqlite_master, so an index or view of that name would match too.
// The name is pasted between single quotes and must not hold one itself.
bool HasTable(TSQLite3Database& db, const char* name)
{
    return Value(db, QString("SELECT count(*) FROM sqlite_master WHERE name='%1'").arg(name)) == "1";
}

// The failure sits in the middle on purpose: table a tells whether earlier work was kept or rolled
// back, and table c tells whether the script went on after the error.
const char* kFailingScript = "CREATE TABLE a(x); INSERT INTO nope VALUES(1); CREATE TABLE c(x);";

}  // namespace

// Execute takes one statement. Blank text and a lone comment count as success, while the empty
// string is an error of its own.
TEST(SQLiteExecute, SingleStatements)
{
    auto db = OpenNewDB();
    struct Case { const char* sql; bool ok; const char* err; };
    const Case cases[] = {
        {"SELECT 1", true, ""},
        {"-- c", true, ""},
        {"  ", true, ""},
        {"", false, "Empty Query: \"\""},
        {"SELECT * FROM nope", false, "DB Error: no such table: nope"},
        {"CREATE TABLE t1(x); CREATE TABLE t2(x);", true, ""},
    };
    // The cases share one connection and run in order, so a success right after a failure would
    // also show an error text that was not cleared.
    for (const Case& c : cases) {
        EXPECT_EQ(db->Execute(c.sql), c.ok) << c.sql;
        EXPECT_EQ(db->LastError(), c.err) << c.sql;
    }
    // The last case held two CREATE statements and still returned true: the first one ran and the
    // second was silently left out. Scripts need ExecuteList.
    EXPECT_TRUE(HasTable(*db, "t1"));
    EXPECT_FALSE(HasTable(*db, "t2"));
    // Only the first step of a row-returning statement runs.
    EXPECT_TRUE(db->Execute("SELECT abs(-9223372036854775808) FROM (SELECT 1) WHERE 0"));

    // A connection that was never opened answers with an error text instead of reaching SQLite
    // with no handle.
    TSQLite3Database closed;
    EXPECT_FALSE(closed.Execute("SELECT 1"));
    EXPECT_EQ(closed.LastError(), "DB Error: database is not connected.");
}

TEST(SQLiteExecute, ScriptsEndToEnd)
{
    auto db = OpenNewDB();
    // The trigger body is the hard part for the splitter: it holds semicolons, a CASE closed by
    // its own END and the string 'END', none of which may finish the CREATE TRIGGER statement.
    const QString script =
        "CREATE TABLE t(x);\r\n"
        "CREATE TABLE l(y, kind);\r\n"
        "CREATE TRIGGER tr AFTER INSERT ON t\r\n"
        "BEGIN\r\n"
        "  INSERT INTO l VALUES(new.x, CASE WHEN new.x > 1 THEN 'big' ELSE 'END' END);\r\n"
        "  UPDATE l SET y = y * 10 WHERE y = new.x;\r\n"
        "END;\r\n"
        "INSERT INTO t VALUES(1);\r\n"
        "INSERT INTO t VALUES(2);\r\n"
        "INSERT INTO t VALUES(3);\r\n";
    TSQLiteStatementArray sl;
    // Two tables, one trigger and three inserts make 6. Had the trigger been cut at an inner
    // semicolon, the count would be higher and sl[3] would not be the first INSERT.
    EXPECT_EQ(db->SQLReduceToStatements(script, sl, true), 6);
    EXPECT_EQ(sl[3], "INSERT INTO t VALUES(1);");
    EXPECT_TRUE(db->ExecuteList(script)) << db->LastError().toStdString();
    // Traces the trigger: x=1 is not above 1, so its kind is 'END', and the UPDATE turns y from 1
    // into 10, giving 10END. The values 2 and 3 give 20big and 30big.
    EXPECT_EQ(Value(*db, "SELECT group_concat(y || kind, ',') FROM l"), "10END,20big,30big");

    // Transaction statements of a script run as such.
    EXPECT_TRUE(db->ExecuteList("BEGIN IMMEDIATE; DELETE FROM l; COMMIT;")) << db->LastError().toStdString();
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM l"), "0");
    EXPECT_TRUE(db->ExecuteList("BEGIN TRANSACTION;\r\nINSERT INTO l VALUES(5, 'x');\r\nCOMMIT;"));
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM l"), "1");
    // Both scripts ended with their own COMMIT, so nothing may be left open on the connection.
    EXPECT_FALSE(db->TransactionOpen());

    // An unfinished statement is run, so its error is seen.
    EXPECT_FALSE(db->ExecuteList("SELECT (1;"));
    EXPECT_TRUE(db->LastError().startsWith("DB Error: ")) << db->LastError().toStdString();
    // A statement that returns rows doesn't end the script, and a keyword directly after a closing
    // parenthesis is still read properly. The INSERT behind it adds the second row to l, next to
    // the one with 5.
    EXPECT_TRUE(db->ExecuteList("SELECT count(*)FROM t; INSERT INTO l VALUES(6, 'y');"));
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM l"), "2");

    // One statement spread over two list entries: the lines have to be joined before they are
    // split into statements, as neither is valid SQL alone.
    TStringList lines;
    lines.Add("INSERT INTO l VALUES(7,");
    lines.Add("  'z');");
    EXPECT_TRUE(db->ExecuteList(lines));
    EXPECT_EQ(Value(*db, "SELECT kind FROM l WHERE y = 7"), "z");

    // Unlike Execute, ExecuteList accepts the empty string as a script with nothing to do and
    // leaves no error text.
    for (const char* blank : {"", "   ", "-- only a comment"}) {
        EXPECT_TRUE(db->ExecuteList(blank)) << blank;
        EXPECT_EQ(db->LastError(), "") << blank;
    }
    // Splitting on the connection: the blank text has its own message.
    TSQLiteStatementArray keep{"k"};
    // A result of 0 leaves the caller's array as it was, so the old entry "k" must still be there.
    EXPECT_EQ(db->SQLReduceToStatements(" \r\n ", keep, true), 0);
    EXPECT_EQ(db->LastError(), "Empty Script");
    EXPECT_EQ(keep, QStringList{"k"});
    // Splitting needs no open database. A script of comments alone also yields 0, but without the
    // message that blank text gets.
    TSQLite3Database fresh;
    EXPECT_EQ(fresh.SQLReduceToStatements("-- c", keep, true), 0);
    EXPECT_EQ(fresh.LastError(), "");

    // Statements are appended behind what the list already holds, and the return value counts the
    // added ones: 2, although the list ends with 3 entries. The line break inside the first
    // statement is folded away and the comment is dropped.
    TStringList oneLine;
    oneLine.Add("keep");
    EXPECT_EQ(db->SQLReduceToLines("SELECT a,\r\n b FROM t; -- x\r\nSELECT 2;", oneLine, false), 2);
    EXPECT_EQ(oneLine.ToQStringList(), QStringList({"keep", "SELECT a, b FROM t;", "SELECT 2;"}));
}

TEST(SQLiteExecute, ScriptFailureStopsThere)
{
    // ExecuteList adds no transaction of its own, so the table created before the failing INSERT
    // stays, while the statement after it is never reached.
    auto db = OpenNewDB();
    EXPECT_FALSE(db->ExecuteList(kFailingScript));
    EXPECT_EQ(db->LastError(), "DB Error: no such table: nope");
    EXPECT_TRUE(HasTable(*db, "a"));
    EXPECT_FALSE(HasTable(*db, "c"));
}

TEST(SQLiteExecute, TransactedScripts)
{
    auto db = OpenNewDB();
    EXPECT_FALSE(db->ExecuteTransacted(kFailingScript, false));
    EXPECT_EQ(db->LastError(), "DB Error: no such table: nope");
    // The same script left table a behind under ExecuteList; here the rollback removes it.
    EXPECT_FALSE(HasTable(*db, "a"));
    EXPECT_EQ(Value(*db, "PRAGMA foreign_keys"), "1");
    EXPECT_FALSE(db->TransactionOpen());

    // Enforcement is off while the script runs and on again afterwards.
    RawExec(*db, "CREATE TABLE p(id INTEGER PRIMARY KEY); CREATE TABLE ch(pid REFERENCES p(id));"
                 "INSERT INTO p VALUES(1); INSERT INTO ch VALUES(1);");
    // With enforcement on, dropping p implies deleting its rows, and ch still refers to row 1, so
    // SQLite refuses. The transacted call below can drop it because enforcement is off meanwhile.
    EXPECT_FALSE(db->Execute("DROP TABLE p;"));
    EXPECT_TRUE(db->ExecuteTransacted("DROP TABLE p;", false)) << db->LastError().toStdString();
    EXPECT_FALSE(HasTable(*db, "p"));
    EXPECT_EQ(Value(*db, "PRAGMA foreign_keys"), "1");

    TStringList lines;
    lines.Add("CREATE TABLE x(a);");
    lines.Add("INSERT INTO x VALUES(1);");
    EXPECT_TRUE(db->ExecuteTransacted(lines, true));
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM x"), "1");

    // The call opens its own transaction and can't nest, so it refuses when one is open. It must
    // leave the caller's transaction alone, as the Rollback that follows still has to succeed.
    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_FALSE(db->ExecuteTransacted("INSERT INTO x VALUES(2);", false));
    EXPECT_EQ(db->LastError(), "Transaction is already opened.");
    EXPECT_TRUE(db->Rollback());
    EXPECT_EQ(Value(*db, "PRAGMA foreign_keys"), "1");
}

TEST(SQLiteExecute, TransactionVerbs)
{
    // The path is kept because the same file is closed and opened again at the end of the test.
    const QString path = NewDBPath();
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(path, 0, false, false, false));
    // A deferred key is checked at COMMIT and not at INSERT, which gives a transaction that fills
    // without error and then can't be committed.
    RawExec(db, "CREATE TABLE p(id INTEGER PRIMARY KEY);"
                "CREATE TABLE ch(pid REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);");
    LogLevelScope scope(1);

    EXPECT_FALSE(db.Commit());
    EXPECT_EQ(db.LastError(), "No transaction is open");
    EXPECT_FALSE(db.Rollback());
    // The refused Commit and the refused Rollback leave two log entries between them.
    EXPECT_EQ(TakeLog().size(), 2);

    // A COMMIT refused by a deferred key leaves the transaction open until rolled back.
    ASSERT_TRUE(db.BeginTransaction());
    EXPECT_TRUE(db.TransactionOpen());
    // A second BeginTransaction is refused and doesn't disturb the open one, which goes on to take
    // the INSERT below.
    EXPECT_FALSE(db.BeginTransaction());
    EXPECT_EQ(db.LastError(), "Transaction is already opened.");
    // There is no parent row 99, yet the INSERT succeeds; the violation surfaces at the Commit.
    ASSERT_TRUE(db.Execute("INSERT INTO ch VALUES(99)"));
    EXPECT_FALSE(db.Commit());
    EXPECT_EQ(db.LastError(), "DB Error: FOREIGN KEY constraint failed");
    // Commit doesn't roll back on failure. The caller still owns the transaction and has to end
    // it.
    EXPECT_TRUE(db.TransactionOpen());
    EXPECT_TRUE(db.Rollback());
    EXPECT_FALSE(db.TransactionOpen());
    EXPECT_EQ(Value(db, "SELECT count(*) FROM ch"), "0");

    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.Execute("INSERT INTO p VALUES(1)"));
    EXPECT_EQ(db.LastInsertRowID(), 1);
    EXPECT_TRUE(db.Commit());
    EXPECT_FALSE(db.TransactionOpen());

    // Close rolls back what BeginTransaction left open.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.Execute("INSERT INTO p VALUES(2)"));
    // The connection is closed with row 2 uncommitted. After reopening, row 1 alone is found, so
    // the pending work was discarded and not committed.
    db.Close();
    EXPECT_FALSE(db.TransactionOpen());
    ASSERT_TRUE(db.Open(path, 0, false, false, false));
    EXPECT_EQ(Value(db, "SELECT group_concat(id) FROM p"), "1");
    EXPECT_FALSE(db.TransactionOpen());
}

// Shows what ExecuteTransacted does when its statements succeed but the final COMMIT can't get its
// lock.
TEST(SQLiteExecute, TransactedCommitBlockedByReader)
{
    const QString path = NewDBPath();
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(path, 0, false, false, false));
    RawExec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1), (2);");

    // The reader goes through the SQLite API directly, as an independent connection to the same
    // file. Its statement is stepped once and left unfinished, because a finished or reset one
    // would give up the shared lock that blocks the writer's commit.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &reader), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT x FROM t", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);   // holds a read lock

    EXPECT_FALSE(db.ExecuteTransacted("INSERT INTO t VALUES(3);", false));
    EXPECT_EQ(db.LastError(), "DB Error: database is locked");
    // Commit leaves a refused transaction open, but ExecuteTransacted has to clean up after
    // itself, since its caller never opened one.
    EXPECT_FALSE(db.TransactionOpen());
    // The statement goes first: sqlite3_close refuses to close a connection that still has
    // unfinalized statements. Once the reader is gone, the same script can be committed.
    sqlite3_finalize(st);
    sqlite3_close(reader);
    // The third row was inserted before the commit failed, so a count of 2 proves that it was
    // rolled back.
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "2");
    EXPECT_EQ(Value(db, "PRAGMA foreign_keys"), "1");
    // The connection works normally afterwards.
    EXPECT_TRUE(db.ExecuteTransacted("INSERT INTO t VALUES(3);", false)) << db.LastError().toStdString();
    EXPECT_EQ(Value(db, "SELECT count(*) FROM t"), "3");
}

// Calls made on a connection from inside its own progress handler must be refused while the outer
// statement runs, and must leave that statement unharmed.
TEST(SQLiteExecute, BusyInsideProgressMethod)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(x);");
    // ok starts as true so that a call that was never made shows up as a failure in the checks
    // below.
    struct Result { bool ok = true; QString err; };
    Result list, begin, fk, check, bonded, ext, backup, commit, transacted;
    qint64 rowid = 0;
    QString errAfterRowid;
    bool done = false;
    db->SetProgressHandler([&](TSQLite3Database* s, qint64 iDone, qint64 iTotal, bool&) {
        // The handler may be called many times. The calls are tried once, and not in the final
        // report, where iDone equals iTotal.
        if (done || iDone == iTotal) return;
        done = true;
        // The call is an argument and so has finished before this body runs. Its error is copied
        // at once because the next call replaces it.
        auto take = [&](Result& r, bool ok) { r.ok = ok; r.err = s->LastError(); };
        take(list, s->ExecuteList("INSERT INTO t VALUES(1);"));
        take(begin, s->BeginTransaction());
        take(commit, s->Commit());
        take(fk, s->SetForeignKeys(false));
        bool state = false;
        take(check, s->CheckForeignKeys(state));
        take(bonded, s->ExecuteBonded("INSERT INTO t VALUES(?)", nullptr));
        take(ext, s->LoadExtension("/nonexistent.so", ""));
        take(backup, s->BackupDB(NewDBPath("bk"), nullptr, "", ""));
        take(transacted, s->ExecuteTransacted("INSERT INTO t VALUES(1);", false));
        TSQLiteStatementArray sl;
        s->SQLReduceToStatements("", sl, true);   // a text of its own in LastError
        // LastInsertRowID answers -1 when busy but writes no error of its own, so the "Empty
        // Script" text planted just before must survive it.
        rowid = s->LastInsertRowID();
        errAfterRowid = s->LastError();
    });
    LogLevelScope scope(2);
    // The outer query has to run long enough for the handler to be called. It still succeeds,
    // although calls were refused in its midst.
    EXPECT_TRUE(db->Execute(QString(kLongCTE) + " LIMIT 1 OFFSET 999999"));
    ASSERT_TRUE(done);
    // Texts are compared exactly, including case: the two foreign key calls say "busy" with a
    // small b.
    for (const auto& [name, r, err] : {std::tuple{"ExecuteList", list, "Database Busy"},
                                       std::tuple{"BeginTransaction", begin, "Database Busy"},
                                       std::tuple{"Commit", commit, "Database Busy"},
                                       std::tuple{"SetForeignKeys", fk, "Database busy"},
                                       std::tuple{"CheckForeignKeys", check, "Database busy"},
                                       std::tuple{"ExecuteBonded", bonded, "Database Busy"},
                                       std::tuple{"LoadExtension", ext, "Database Busy"},
                                       std::tuple{"BackupDB", backup, "Database Busy"},
                                       std::tuple{"ExecuteTransacted", transacted, "Database Busy"}}) {
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.err, err) << name;
    }
    EXPECT_EQ(rowid, -1);
    EXPECT_EQ(errAfterRowid, "Empty Script");
    // A busy refusal is reported to the caller through LastError alone and adds nothing to the
    // log.
    EXPECT_TRUE(TakeLog().isEmpty());
    // Several refused calls carried an INSERT, so an empty table proves that none of them reached
    // SQLite.
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM t"), "0");
    EXPECT_FALSE(db->TransactionOpen());
}

// Close called from the handler stops the running script. By the time ExecuteList returns, the
// connection is closed and no longer busy, while LastError can still be read.
TEST(SQLiteExecute, CloseInsideScript)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(x);");
    bool closed = false;
    db->SetProgressHandler([&](TSQLite3Database* s, qint64 iDone, qint64 iTotal, bool&) {
        // The flag keeps Close to a single call even if the handler is called again before the
        // statement stops.
        if (!closed && iDone != iTotal) {
            closed = true;
            s->Close();
        }
    });
    EXPECT_FALSE(db->ExecuteList(QString(kLongCTE) + " LIMIT 1 OFFSET 999999; INSERT INTO t VALUES(1);"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(db->LastError(), "Closing a Locked Database during Operation");
    EXPECT_FALSE(db->IsOpen());
    EXPECT_FALSE(db->IsBusy());
}

TEST(SQLiteExecute, Bonded)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a INTEGER, b TEXT);");
    // Each line supplies the values for one run of the statement, read as CSV: the quoted comma in
    // the second line belongs to the value. The third line has one value for two parameters, and
    // the missing one becomes NULL.
    TStringList lines;
    for (const char* l : {"1,a", "2,\"b,c\"", "3"}) lines.Add(l);
    EXPECT_TRUE(db->ExecuteBonded("INSERT INTO t VALUES(?,?)", &lines)) << db->LastError().toStdString();
    QString csv;
    // quote() makes the difference between NULL and an empty string visible. It returns the text
    // NULL for the third row, and the CSV output puts that text in double quotes.
    ASSERT_TRUE(db->QueryToCSV(csv, "SELECT a, quote(b) FROM t ORDER BY rowid", false, true, 0, -1, true));
    EXPECT_EQ(csv, "1,'a'\r\n2,\"'b,c'\"\r\n3,\"NULL\"\r\n");

    // A null list is accepted, and so is a statement that is nothing but a comment, even with
    // lines to bind.
    EXPECT_TRUE(db->ExecuteBonded("INSERT INTO t VALUES(?,?)", nullptr));
    EXPECT_TRUE(db->ExecuteBonded("-- nothing", &lines));

    // A line with more values than parameters is refused, not cut.
    TStringList extra;
    extra.Add("4,d");
    extra.Add("5,e,f");
    extra.Add("6,g");
    // The lines are not run as a unit: 4 is inserted, 5 has a value too many and stops the call,
    // and 6 is never tried. Row 4 stays.
    EXPECT_FALSE(db->ExecuteBonded("INSERT INTO t VALUES(?,?)", &extra));
    EXPECT_EQ(db->LastError(), "DB Error: column index out of range");
    // group_concat skips NULLs, so this lists the rows that have a value in a.
    EXPECT_EQ(Value(*db, "SELECT group_concat(a) FROM t"), "1,2,3,4");

    TStringList dup;
    dup.Add("1,x");
    // The index can be built because the values 1 to 4 are distinct; inserting 1 again then breaks
    // it.
    RawExec(*db, "CREATE UNIQUE INDEX ua ON t(a);");
    EXPECT_FALSE(db->ExecuteBonded("INSERT INTO t VALUES(?,?)", &dup));
    EXPECT_EQ(db->LastError(), "DB Error: UNIQUE constraint failed: t.a");
}

TEST(SQLiteExecute, LoadExtension)
{
    auto db = OpenNewDB();
    LogLevelScope scope(2);
    // A path that names no file is refused up front with a message without the "DB Error" prefix,
    // and nothing is logged.
    const QString missing = NewTestFolder("ext") + "/none.so";
    EXPECT_FALSE(db->LoadExtension(missing, ""));
    EXPECT_EQ(db->LastError(), "Invalid File: \"" + missing + "\"");
    EXPECT_FALSE(db->LoadExtension("", ""));
    EXPECT_EQ(db->LastError(), "Invalid File: \"\"");
    EXPECT_TRUE(TakeLog().isEmpty());

    // The file exists, so the load is really tried and fails because it is no library. The
    // apostrophe in its name tests the quoting in the log entry, where it's.txt appears as
    // it''s.txt.
    const QString text = NewTestFolder("ext") + "/it's.txt";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library\n");
    }
    EXPECT_FALSE(db->LoadExtension(text, ""));
    const QString err = db->LastError();
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(err.startsWith("DB Error"));
    const QStringList log = TakeLog();
    // A failed load writes two entries: first what was attempted, then the same error text that
    // LastError returns.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(LogText(log[0]), "Failed Query: Load extension '" + QString(text).replace("'", "''") + "'");
    EXPECT_EQ(LogText(log[1]), err);
}

TEST(SQLiteExecute, ExtensionsLoadOnlyThroughTheCall)
{
    // The macro gives the path of an extension that provides the SQL function ext_hello().
    const QString ext = QString::fromUtf8(LODESTAFF_EXT_HELLO);
    auto db = OpenNewDB();
    const QString byFunction = "SELECT load_extension(" + QuoteSQLText(ext) + ")";
    QString v;
    // the SQL function is off, before and after a load through the call, and so is a view's use
    EXPECT_FALSE(db->QuerySingleValue(v, byFunction));
    EXPECT_EQ(db->LastError(), "DB Error: not authorized");
    // ext_hello() must be unknown at first, otherwise its answer after the load would prove
    // nothing.
    EXPECT_FALSE(db->QuerySingleValue(v, "SELECT ext_hello()"));
    ASSERT_TRUE(db->LoadExtension(ext, "")) << db->LastError().toStdString();
    EXPECT_EQ(Value(*db, "SELECT ext_hello()"), "hello");
    // Loading through the call must not leave the SQL function load_extension() switched on for
    // the queries that follow.
    EXPECT_FALSE(db->QuerySingleValue(v, byFunction));
    EXPECT_EQ(db->LastError(), "DB Error: not authorized");
    // Creating the view succeeds because its SELECT isn't run at that point; reading from the view
    // is what fails.
    ASSERT_TRUE(db->Execute("CREATE VIEW lx AS " + byFunction + " AS x;"));
    EXPECT_FALSE(db->QuerySingleValue(v, "SELECT x FROM lx"));
    // a second connection has the function off from its open on
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(db->FileName(), 0, false, true, false));
    EXPECT_FALSE(other.QuerySingleValue(v, byFunction));
    EXPECT_EQ(other.LastError(), "DB Error: not authorized");
}

TEST(SQLiteBackup, CopiesWithProgressAndCancel)
{
    auto db = OpenNewDB("src");
    // The new page size takes effect through VACUUM. 6000 blobs of 100 bytes are 600000 bytes, or
    // at least 585 pages of 1024, so the copy is large enough to report progress more than once.
    RawExec(*db, "PRAGMA page_size=1024; VACUUM; CREATE TABLE t(a INTEGER, b BLOB);"
                 "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < 6000)"
                 " INSERT INTO t SELECT i, randomblob(100) FROM c;");
    ASSERT_GT(Value(*db, "PRAGMA page_count").toInt(), 512);
    // Joins every row with its blob in hex, so source and copy are compared by content and not
    // just by count.
    const char* rowsQuery = "SELECT group_concat(a || ':' || hex(b)) FROM t";
    const QString expected = Value(*db, rowsQuery);

    const QString dest = NewDBPath("dst");
    QList<QPair<qint64, qint64>> calls;
    EXPECT_TRUE(db->BackupDB(dest, [&](TSQLite3Database* s, qint64 d, qint64 t, bool&) {
        EXPECT_EQ(s, db.get());
        calls.append({d, t});
    }, "", "")) << db->LastError().toStdString();
    ASSERT_GE(calls.size(), 2);
    // The last report has done equal to total, and the first one must still be short of it.
    EXPECT_EQ(calls.back().first, calls.back().second);
    EXPECT_LT(calls.front().first, calls.front().second);
    {
        TSQLite3Database copy;
        ASSERT_TRUE(copy.Open(dest, 0, false, true, false));
        EXPECT_EQ(Value(copy, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Value(copy, rowsQuery), expected);
    }

    // Cancelling in the first report ends the backup: the handler isn't called again.
    int n = 0;
    EXPECT_FALSE(db->BackupDB(NewDBPath("dst"), [&](TSQLite3Database*, qint64, qint64, bool& c) {
        ++n;
        c = true;
    }, "", ""));
    EXPECT_EQ(db->LastError(), "Back-up Aborted by User");
    EXPECT_EQ(n, 1);

    // An exception from the handler doesn't escape BackupDB; it becomes a false result with its
    // own message.
    EXPECT_FALSE(db->BackupDB(NewDBPath("dst"), [&](TSQLite3Database*, qint64, qint64, bool&) {
        throw std::runtime_error("boom");
    }, "", ""));
    EXPECT_EQ(db->LastError(), "Fatal Exception while Backing up");

    const QString nowhere = NewTestFolder("bk") + "/missing/folder/x.db";
    EXPECT_FALSE(db->BackupDB(nowhere, nullptr, "", ""));
    EXPECT_EQ(db->LastError(), "Could not access destination file: " + nowhere);

    // The third argument names the schema to copy from, and none is attached under this name.
    EXPECT_FALSE(db->BackupDB(NewDBPath("dst"), nullptr, "nope", ""));
    EXPECT_TRUE(db->LastError().startsWith("DB Error: ")) << db->LastError().toStdString();
    // After a cancel, an exception and two failed starts, the connection must be free for use
    // again.
    EXPECT_FALSE(db->IsBusy());
}

TEST(SQLiteBackup, SmallDatabaseInOneStep)
{
    auto db = OpenNewDB("small");
    RawExec(*db, "CREATE TABLE t(x); INSERT INTO t VALUES(42);");
    int n = 0;
    // The two start values differ, so the comparison below can't pass without the handler having
    // been called.
    qint64 done = -1, total = -2;
    EXPECT_TRUE(db->BackupDB(NewDBPath("dst"), [&](TSQLite3Database*, qint64 d, qint64 t, bool& c) {
        ++n;
        done = d;
        total = t;
        // The cancel arrives in the one and final report, when everything is copied. It comes too
        // late to matter, and the backup still counts as a success.
        c = true;
    }, "", ""));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(done, total);
    EXPECT_GT(total, 0);
    EXPECT_EQ(db->LastError(), "");
}

TEST(SQLiteBackup, AttachedSchemaIntoMain)
{
    auto db = OpenNewDB("main");
    RawExec(*db, "CREATE TABLE m(x); INSERT INTO m VALUES('main');");
    const QString auxPath = NewDBPath("aux");
    {
        // The scope closes this connection before the file is attached to the other one.
        auto aux = std::make_unique<TSQLite3Database>();
        ASSERT_TRUE(aux->Open(auxPath, 0, false, false, false));
        RawExec(*aux, "CREATE TABLE a(x); INSERT INTO a VALUES('aux');");
    }
    ASSERT_TRUE(db->Execute("ATTACH DATABASE '" + auxPath + "' AS aux"));
    const QString dest = NewDBPath("dst");
    // The content of aux becomes the main schema of the new file, so table a is found there
    // without a prefix and table m of the source's own main schema is absent.
    EXPECT_TRUE(db->BackupDB(dest, nullptr, "aux", "")) << db->LastError().toStdString();
    TSQLite3Database copy;
    ASSERT_TRUE(copy.Open(dest, 0, false, true, false));
    EXPECT_EQ(Value(copy, "SELECT x FROM a"), "aux");
    EXPECT_EQ(Value(copy, "SELECT count(*) FROM sqlite_master WHERE name='m'"), "0");
}

TEST(SQLiteBackup, CloseFromProgressMethod)
{
    auto db = OpenNewDB("src");
    RawExec(*db, "PRAGMA page_size=1024; VACUUM; CREATE TABLE t(a INTEGER, b BLOB);"
                 "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < 6000)"
                 " INSERT INTO t SELECT i, randomblob(100) FROM c;");
    int n = 0;
    EXPECT_FALSE(db->BackupDB(NewDBPath("dst"), [&](TSQLite3Database* s, qint64, qint64, bool&) {
        ++n;
        // Close can't take effect while the backup uses the connection, so it still reads as open
        // here. The backup then stops with an error and the connection is closed when BackupDB
        // returns.
        s->Close();
        EXPECT_TRUE(s->IsOpen()) << "the close waits for the backup";
    }, "", ""));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(db->IsOpen());
    EXPECT_EQ(db->LastError(), "Closing a Locked Database during Operation");
}

namespace {

// Runs the sqlite3 shell on a database; empty when it could not run.
bool Shell(const QStringList& args, QByteArray* out = nullptr, const QString& stdinFile = QString())
{
    QProcess p;
    if (!stdinFile.isEmpty()) p.setStandardInputFile(stdinFile);
    p.start(QStringLiteral("sqlite3"), args);
    // Waits up to two minutes. A shell that can't start, crashes, runs over time or ends with a
    // nonzero code gives false, and out is then left untouched.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (out) *out = p.readAllStandardOutput();
    return true;
}

// The objects and the row count of every table, then the rows as the shell dumps them.
// (ExecuteList trims the lines of a statement and drops line comments, so stored CREATE
// texts differ in white space.)
QString Contents(const QString& path)
{
    TSQLite3Database db;
    // Failures are returned as text. Two equal failures would compare equal, so the caller also
    // checks for known content.
    if (!db.Open(path, 0, true, true, false)) return "cannot open";
    TStringList tables;
    db.QuerySingleColumn(tables, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", 0, false);
    // The inner ORDER BY fixes the sequence of the objects, so the order in which they were
    // created doesn't affect the comparison.
    QString r = Value(db, "SELECT group_concat(type || ' ' || name, ', ') FROM "
                          "(SELECT * FROM sqlite_master ORDER BY name)") + "\n";
    for (const QString& t : tables.ToQStringList())
        r += t + " " + Value(db, "SELECT count(*) FROM " + QuoteIdent(t, false, true)) + "\n";
    // This connection is finished with the file before the shell opens it.
    db.Close();
    QByteArray dump;
    if (!Shell({path, ".dump"}, &dump)) return "no dump";
    // Keeps just the row inserts of the dump and leaves the CREATE texts out, since these differ
    // in white space. Of an insert that spans several lines, the first line is kept.
    static const QRegularExpression row(QStringLiteral("^INSERT INTO \"?\\w+\"? VALUES\\("));
    for (const QString& line : QString::fromUtf8(dump).split('\n'))
        if (row.match(line).hasMatch()) r += line + '\n';
    return r;
}

}  // namespace

// Dumps a database full of awkward SQL with the shell, replays the dump once through the shell and
// once through ExecuteList, and expects the same contents in both. Skipped where the shell isn't
// installed.
TEST(SQLiteExecute, ShellDumpRunsLikeTheShellsRead)
{
    if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "the sqlite3 shell is not installed";
    const QString src = NewDBPath("dumpsrc");
    {
        auto db = std::make_unique<TSQLite3Database>();
        ASSERT_TRUE(db->Open(src, 0, false, false, false));
        // The schema is built to mislead a splitter: begin and end as column names, comments
        // holding semicolons and keywords, and a trigger with nested CASE expressions and strings
        // such as 'END;'.
        RawExec(*db, "CREATE TABLE ev(id INTEGER PRIMARY KEY, begin TEXT, \"end\" TEXT, note TEXT);"
                     "CREATE TABLE log(id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, ref INTEGER);"
                     "CREATE TABLE c(x /* ; end */, y -- trailing; begin\n);"
                     "CREATE TRIGGER ev_ins AFTER INSERT ON ev BEGIN\n"
                     "  INSERT INTO log(kind, ref) VALUES(CASE WHEN new.id % 2 = 0 THEN 'even;' ELSE 'END;' END, new.id);\n"
                     "  UPDATE ev SET note = CASE new.begin WHEN 'x' THEN 'begin;' ELSE note END WHERE id = new.id;\n"
                     "END;"
                     "CREATE VIEW v AS SELECT begin, \"end\" FROM ev -- the view's comment\n;"
                     "CREATE INDEX ev_begin ON ev(begin);");
        // One transaction around the 3000 inserts saves a separate commit for each of them.
        RawExec(*db, "BEGIN;");
        for (int i = 0; i < 3000; ++i) {
            // The text values hold semicolons, comment marks, keywords and a line break. When i is
            // a multiple of 7, begin is 'x' and the trigger replaces the note with 'begin;'.
            const QString sql = QString("INSERT INTO ev(begin, \"end\", note) VALUES('%1', 'END; -- %2', "
                                        "'line\nbreak; /* x */ BEGIN %3');")
                                    .arg(i % 7 ? "b" : "x").arg(i).arg(i * 3);
            RawExec(*db, sql.toUtf8().constData());
        }
        RawExec(*db, "INSERT INTO c VALUES('CREATE TRIGGER t BEGIN', 'END;'); COMMIT;");
    }
    QByteArray dump;
    ASSERT_TRUE(Shell({src, ".dump"}, &dump));
    const QString dumpFile = NewTestFolder("dumpfile") + "/dump.sql";
    {
        QFile f(dumpFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dump);
    }
    TSQLiteStatementArray statements;
    TSQLite3Database splitter;
    // ev has 3000 rows and its trigger wrote 3000 more into log, so with the schema statements the
    // dump has to split into more than 6000.
    EXPECT_GT(splitter.SQLReduceToStatements(QString::fromUtf8(dump), statements, true), 6000);

    const QString byShell = NewDBPath("byshell"), byUs = NewDBPath("byus");
    ASSERT_TRUE(Shell({byShell, ".read '" + dumpFile + "'"}));
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(byUs, 0, false, false, false));
        ASSERT_TRUE(db.ExecuteList(QString::fromUtf8(dump))) << db.LastError().toStdString();
        // Nonzero means that no transaction is open: the dump's own BEGIN and COMMIT were run as
        // such.
        EXPECT_TRUE(sqlite3_get_autocommit(db.Handle()));
    }
    const QString expected = Contents(byShell);
    // Makes sure that the reference is really filled before it is used for comparison.
    EXPECT_TRUE(expected.contains("ev 3000\n")) << expected.left(200).toStdString();
    EXPECT_TRUE(expected.contains("log 3000\n")) << expected.left(200).toStdString();
    const QString ours = Contents(byUs);
    // Reports the first differing line instead of printing both long texts. The size check after
    // the loop covers the case where one text is merely the start of the other.
    if (ours != expected) {
        const QStringList a = ours.split('\n'), b = expected.split('\n');
        for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "line " << i << ":\n ours: " << a[i].toStdString() << "\n shell: " << b[i].toStdString();
                break;
            }
        EXPECT_EQ(a.size(), b.size());
    }
}

TEST(SQLiteExecute, TextLeftAfterTheStatementIsAnError)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(v);");
    TStringList lines;
    lines.Add("1");
    // The leftover text is noticed before anything runs: the INSERT in front of it adds no row
    // either. The error quotes the text that was left over.
    EXPECT_FALSE(db->ExecuteBonded("INSERT INTO t VALUES(?); DROP TABLE t;", &lines));
    EXPECT_EQ(db->LastError(), "DB Error: DROP TABLE t;");
    EXPECT_TRUE(HasTable(*db, "t"));
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM t"), "0");
    // Blank text and comments after the statement are no statement.
    EXPECT_TRUE(db->ExecuteBonded("INSERT INTO t VALUES(?); -- c\n /* d */ ;", &lines)) << db->LastError().toStdString();
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM t"), "1");
}

// No single INSERT here runs for long, so a cancel has to work across the statements of a script
// and not just within one.
TEST(SQLiteExecute, CancelStopsBetweenShortStatements)
{
    QString script;
    for (int i = 0; i < 200; ++i) script += QString("INSERT INTO t VALUES(%1);\n").arg(i);
    for (const bool transacted : {false, true}) {
        SCOPED_TRACE(transacted ? "ExecuteTransacted" : "ExecuteList");
        auto db = OpenNewDB();
        RawExec(*db, "CREATE TABLE t(x);");
        int calls = 0;
        db->SetProgressHandler([&](TSQLite3Database*, qint64 done, qint64 total, bool& cancelled) {
            // Cancels on the third report, leaving out the final one where done equals total.
            if (done != total && ++calls == 3) cancelled = true;
        });
        const bool ok = transacted ? db->ExecuteTransacted(script, false) : db->ExecuteList(script);
        EXPECT_FALSE(ok);
        EXPECT_EQ(db->LastError(), "DB Error: interrupted");
        // Taken off so that the count below runs without the handler.
        db->SetProgressHandler(nullptr);
        const int left = Value(*db, "SELECT count(*) FROM t").toInt();
        // The transacted script is rolled back to nothing, while the plain one keeps the inserts
        // that ran before the cancel, somewhere from 1 to 199 of the 200.
        if (transacted) {
            EXPECT_EQ(left, 0);
        } else {
            EXPECT_GT(left, 0);
            EXPECT_LT(left, 200);
        }
        EXPECT_FALSE(db->IsBusy());
        EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
    }
}

// A COMMIT or ROLLBACK inside the script would end the transaction that ExecuteTransacted opened,
// and its rollback on failure could then no longer undo the work. Such statements are therefore
// refused wherever they stand and in either case of letters.
TEST(SQLiteExecute, TransactedScriptsRefuseTransactionStatements)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(x); CREATE TABLE l(y);");
    const char* scripts[] = {
        "INSERT INTO t VALUES(1);\nCOMMIT;\nINSERT INTO t VALUES(2);",
        "INSERT INTO t VALUES(1); END;",
        "INSERT INTO t VALUES(1); ROLLBACK;",
        "BEGIN;\nINSERT INTO t VALUES(1);",
        "SAVEPOINT s; INSERT INTO t VALUES(1); RELEASE s;",
        "INSERT INTO t VALUES(1); /* note */ commit transaction;",
    };
    for (const char* script : scripts) {
        EXPECT_FALSE(db->ExecuteTransacted(script, false)) << script;
        EXPECT_TRUE(db->LastError().startsWith("Transaction statements cannot run inside a transacted script: "))
            << db->LastError().toStdString();
        // Had a COMMIT in one of the scripts run, the row inserted before it would be counted
        // here.
        EXPECT_EQ(Value(*db, "SELECT count(*) FROM t"), "0") << script;
        EXPECT_TRUE(sqlite3_get_autocommit(db->Handle())) << script;
    }
    EXPECT_FALSE(db->ExecuteTransacted("INSERT INTO t VALUES(1);\n  COMMIT  ; -- done", false));
    // The message quotes the refused statement with its inner spaces and semicolon, but without
    // the indentation before it and the comment after it.
    EXPECT_EQ(db->LastError(), "Transaction statements cannot run inside a transacted script: COMMIT  ;");
    // A trigger's END and names such as "begin" are no transaction statements.
    EXPECT_TRUE(db->ExecuteTransacted("CREATE TABLE ev(begin, \"end\");\n"
                                      "CREATE TRIGGER tr AFTER INSERT ON ev BEGIN INSERT INTO l VALUES(new.begin); END;\n"
                                      "INSERT INTO ev VALUES(1, 2);",
                                      false))
        << db->LastError().toStdString();
    // The row in l was written by the trigger, so the whole script ran, including the trigger's
    // BEGIN and END.
    EXPECT_EQ(Value(*db, "SELECT count(*) FROM l"), "1");
}

TEST(SQLiteExecute, SQLHoldingANulIsRefusedOnEveryRoad)
{
    auto db = OpenNewDB("nul_roads");
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES(1, 'a'), (2, 'b');");
    // The NUL stands right after 23 characters, so its position counted from 1 is 24. If the text
    // were cut there, the WHERE would be lost and the UPDATE would change both rows.
    const QString zap = QString("UPDATE t SET v='zapped'") + QChar(0) + QString(" WHERE id=1");
    const QString err = "DB Error: the SQL text holds a NUL character at 24";
    TStringList none;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    struct Case { const char* road; std::function<bool()> run; QString err; };
    const Case cases[] = {
        {"Execute", [&] { return db->Execute(zap); }, err},
        {"ExecuteList", [&] { return db->ExecuteList(zap); }, err},
        // the position counts in the whole script; nothing before the NUL runs either
        {"ExecuteList, second statement", [&] { return db->ExecuteList("DELETE FROM t; " + zap); },
         "DB Error: the SQL text holds a NUL character at 39"},
        {"ExecuteTransacted", [&] { return db->ExecuteTransacted(zap, false); }, err},
        {"ExecuteBonded", [&] { return db->ExecuteBonded(zap, &none); }, err},
        {"Prepare", [&] { return db->Prepare(zap) != nullptr; }, err},
        {"QueryToCSVStream", [&] { return db->QueryToCSVStream(sink, "SELECT 1;" + QString(QChar(0)), false, false, 0, -1, true); },
         "DB Error: the SQL text holds a NUL character at 10"},
    };
    // The position counts through the whole text: the 15 characters of "DELETE FROM t; " move the
    // NUL from 24 to 39. The refusal also has to leave the connection idle.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.run()) << c.road;
        EXPECT_EQ(db->LastError(), c.err) << c.road;
        EXPECT_FALSE(db->IsBusy()) << c.road;
    }
    // A second connection sees what is committed in the file. Both rows unchanged means that
    // neither the cut UPDATE nor the DELETE before the NUL took effect.
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(db->FileName(), 0, false, true, false));
    EXPECT_EQ(CSV(other, "SELECT id, v FROM t ORDER BY id"), "1,a\r\n2,b\r\n");
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
}

TEST(SQLiteExecute, LastErrorIsTheLastCallsOwn)
{
    auto db = OpenNewDB("lasterror");
    struct Case { const char* what; std::function<bool()> run; };
    QString s;
    const Case cases[] = {
        {"Prepare", [&] { return db->Prepare("SELECT 1") != nullptr; }},
        {"QueryToCSV", [&] { return db->QueryToCSV(s, "SELECT 1", false, false, 0, -1, true); }},
        {"QuerySingleValue", [&] { return db->QuerySingleValue(s, "SELECT 1"); }},
        {"Prepare without a statement", [&] { return db->Prepare("-- nothing") == nullptr; }},
    };
    for (const Case& c : cases) {
        // Leaves an error text behind on purpose, so that the call that follows has something to
        // clear.
        EXPECT_FALSE(db->Execute("SELECT * FROM nosuch"));
        ASSERT_FALSE(db->LastError().isEmpty());
        EXPECT_TRUE(c.run()) << c.what;
        EXPECT_EQ(db->LastError(), "") << c.what;
    }
}

// Runs the same SQL through Prepare with CheckNoTail and then through PrepareHeld, and expects the
// same statement, verdict on trailing text, LastError and log from both.
TEST(SQLiteExecute, PrepareHeldAnswersAsPrepareWithCheckNoTail)
{
    LogLevelScope level(2);
    auto db = OpenNewDB("held");
    RawExec(*db, "CREATE TABLE t(v UNIQUE); INSERT INTO t VALUES(1);");
    const char* cases[] = {"SELECT v FROM t",      "SELECT v FROM t; -- done\n",
                           "SELECT 1; SELECT 2;",  "SELECT nope FROM t",
                           "-- nothing",           "SELECT 'ä' || v FROM t; SELECT 'ö'",
                           "SELECT 1; x",          "SELECT decode('x', 'pw') FROM nosuch"};
    // One holder serves all the passes, so PrepareHeld is also tested with a statement from an
    // earlier pass still in it.
    std::unique_ptr<TSQLite3Statement> held;
    for (const char* c : cases) {
        const QString sql = QString::fromUtf8(c);
        auto st = db->Prepare(sql);
        const bool prepared = st != nullptr;
        const bool whole = st && db->CheckNoTail(st.get(), sql);
        // sqlite3_sql returns the text that this statement was prepared from, which shows where
        // the first statement was taken to end.
        const QString used = st ? QString::fromUtf8(sqlite3_sql(st->Handle())) : QString();
        const QString err = db->LastError();
        // The log is taken before the second way runs, so the entries of the two can be told
        // apart.
        const QStringList log = TakeLog();
        st.reset();
        // Starts as the opposite of the expected answer, so a PrepareHeld that doesn't set it is
        // caught.
        bool heldWhole = !whole;
        TSQLite3Statement* h = db->PrepareHeld(held, sql, heldWhole);
        ASSERT_EQ(h != nullptr, prepared) << c;
        if (h) {
            EXPECT_EQ(heldWhole, whole) << c;
            EXPECT_EQ(QString::fromUtf8(sqlite3_sql(h->Handle())), used) << c;
        }
        EXPECT_EQ(db->LastError(), err) << c;
        const QStringList heldLog = TakeLog();
        ASSERT_EQ(heldLog.size(), log.size()) << c;
        for (qsizetype k = 0; k < log.size(); ++k) EXPECT_EQ(LogText(heldLog[k]), LogText(log[k])) << c;
    }
    // a later error reports the text the statement was prepared from, whatever the caller's became
    QString sql = QStringLiteral("INSERT INTO t VALUES(1)");
    bool heldWhole = false;
    // The INSERT is prepared but never stepped, so the UNIQUE column, which already holds 1,
    // doesn't come into play.
    ASSERT_NE(db->PrepareHeld(held, sql, heldWhole), nullptr);
    // Changes the caller's string after the statement was prepared. The log entry must still show
    // INSERT, which it can't if it is built from this string.
    sql.replace(0, 6, QStringLiteral("XXXXXX"));
    EXPECT_FALSE(db->CheckNoTail(held.get(), QStringLiteral("INSERT INTO t VALUES(1); x")));
    const QStringList log = TakeLog();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(LogText(log[0]), "Failed Query: INSERT INTO t VALUES(1)");
    held.reset();
}
