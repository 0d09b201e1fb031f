/*
 * Takes a database connection through its life on real files: opening, failed opening, reopening,
 * and closing at awkward moments, such as inside a progress call or with statements still held.
 * The progress handler is the way into a running query; it gets done and total counts, which are
 * equal on the finishing call. The last part covers update hooks, where changes are collected and
 * handed over when the registering connection runs its next query.
 */
#include "SQLiteTestUtil.h"

TEST(SQLiteConnection, OpenNewFileEndToEnd)
{
    const QString path = NewDBPath();
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(path, 0, false, false, false)) << db.LastError().toStdString();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.FileName(), path);
    EXPECT_TRUE(db.IntFuncsOk());
    // These settings belong to the connection, not the file, so Open has to make them on each
    // opening. SQLite itself normally starts with foreign keys off and the schema trusted.
    struct Case { const char* sql; const char* csv; };
    const Case cases[] = {
        {"PRAGMA foreign_keys", "1\r\n"},
        {"PRAGMA trusted_schema", "0\r\n"},
        {"PRAGMA busy_timeout", "0\r\n"},
        {"SELECT titlecase('ab cd')", "Ab Cd\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(CSV(db, c.sql), c.csv) << c.sql;

    // The second argument of Open is the busy time-out in milliseconds; a second connection to the
    // same file gets its own.
    TSQLite3Database timed;
    ASSERT_TRUE(timed.Open(path, 500, false, false, false));
    EXPECT_EQ(CSV(timed, "PRAGMA busy_timeout"), "500\r\n");
}

TEST(SQLiteConnection, FailedOpens)
{
    LogLevelScope scope(0);
    struct Case { const char* name; bool readOnly, failIfMissing; const char* error; };
    // A null error means that only the "DB Error: " prefix is checked, not the full text.
    const Case cases[] = {
        {"fail if missing", false, true, "DB Error: unable to open database file"},
        {"read-only", true, false, nullptr},
    };
    for (const Case& c : cases) {
        const QString path = NewDBPath("missing");
        TSQLite3Database db;
        EXPECT_FALSE(db.Open(path, 0, c.readOnly, c.failIfMissing, false)) << c.name;
        if (c.error) { EXPECT_EQ(db.LastError(), c.error) << c.name; }
        EXPECT_TRUE(db.LastError().startsWith("DB Error: ")) << c.name;
        EXPECT_FALSE(db.IsOpen()) << c.name;
        // A failed open must not leave an empty file behind, nor keep the name of the file it
        // could not open.
        EXPECT_FALSE(QFile::exists(path)) << c.name;
        EXPECT_EQ(db.FileName(), "") << c.name;
    }
}

TEST(SQLiteConnection, ReopenClosesFirstAndKeepsProgressMethod)
{
    const QString first = NewDBPath("first"), second = NewDBPath("second");
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(first, 0, false, false, false));
    RawExec(db, "CREATE TABLE only_in_first(a)");
    int calls = 0;
    db.SetProgressHandler([&](TSQLite3Database*, qint64, qint64, bool&) { ++calls; });
    ASSERT_TRUE(db.Open(second, 0, false, false, false));
    EXPECT_EQ(db.FileName(), second);
    bool ok = true;
    // The table exists only in the first file, so the failing query proves that the first one was
    // really closed.
    CSV(db, "SELECT * FROM only_in_first", &ok);
    EXPECT_FALSE(ok);
    // Reset, because earlier statements may have called the handler already. A short query makes
    // two calls, as the test that closes from the end call shows, so more than 2 means calls while
    // the long one runs.
    calls = 0;
    EXPECT_FALSE(CSV(db, kLongCTE).isEmpty());
    EXPECT_GT(calls, 2);
}

TEST(SQLiteConnection, BusyInsideProgressMethod)
{
    auto db = OpenNewDB();
    EXPECT_EQ(db->SQLiteVersion(), QString::fromUtf8(sqlite3_libversion()));
    EXPECT_EQ(db->SQLiteSoftwVersion(), QString::fromUtf8(sqlite3_sourceid()));
    LogLevelScope scope(2);
    bool seen = false;
    // innerResult starts with a text to show that a refused query leaves its output alone.
    QString version, innerErr, prepErr, innerResult = "kept";
    bool innerOk = true, prepNil = false, busyInside = false;
    db->SetProgressHandler([&](TSQLite3Database* s, qint64 iDone, qint64 iTotal, bool&) {
        // Acts once and skips the finishing call, so the nested calls meet a statement that is
        // still running.
        if (seen || iDone == iTotal) return;
        seen = true;
        version = s->SQLiteVersion();
        busyInside = s->IsBusy();
        innerOk = s->QueryToCSV(innerResult, "SELECT 1", false, false, 0, -1, true);
        innerErr = s->LastError();
        prepNil = s->Prepare("SELECT 1") == nullptr;
        prepErr = s->LastError();
    });
    QString out;
    EXPECT_TRUE(db->QueryToCSV(out, kLongCTE, false, true, 0, -1, true));
    ASSERT_TRUE(seen);
    // While a query runs the version is not looked up; the caller gets this word instead.
    EXPECT_EQ(version, "Locked");
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(innerOk);
    EXPECT_EQ(innerErr, "Database Busy");
    EXPECT_EQ(innerResult, "kept");
    EXPECT_TRUE(prepNil);
    EXPECT_EQ(prepErr, "Database Busy");
    // Being busy is reported to the caller through LastError only and writes nothing to the log,
    // even at level 2.
    EXPECT_TRUE(TakeLog().isEmpty());
    EXPECT_FALSE(db->IsBusy());
    // The refused inner calls must not disturb the outer query, which still delivers its last row.
    EXPECT_TRUE(out.endsWith("1000000\r\n"));
}

// The row has been read by the time of the second call, but a close at that point still turns the
// query into a failure.
TEST(SQLiteConnection, CloseFromTheEndCallFailsTheQuery)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(NewDBPath(), 0, false, false, false));
    int calls = 0;
    db.SetProgressHandler([&](TSQLite3Database* s, qint64, qint64, bool&) {
        if (++calls == 2) s->Close();   // the call after the statement has finished
    });
    QString out;
    EXPECT_FALSE(db.QueryToCSV(out, "SELECT 7", false, true, 0, -1, true));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(db.LastError(), "Closing a Locked Database during Operation");
    EXPECT_FALSE(db.IsOpen());
}

TEST(SQLiteConnection, CloseInsideProgressMethod)
{
    const QString path = NewDBPath();
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(path, 0, false, false, false));
    bool closed = false;
    db.SetProgressHandler([&](TSQLite3Database* s, qint64 iDone, qint64 iTotal, bool&) {
        // Picks a call before the finishing one, so the close hits a statement in the middle of
        // its work.
        if (!closed && iDone != iTotal) {
            closed = true;
            s->Close();
        }
    });
    QString out = "old";
    EXPECT_FALSE(db.QueryToCSV(out, kLongCTE, false, true, 0, -1, true));
    EXPECT_TRUE(closed);
    EXPECT_EQ(db.LastError(), "Closing a Locked Database during Operation");
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(db.IsBusy());
    // The rows read so far are dropped and the old text stays, so a caller never gets half a
    // result.
    EXPECT_EQ(out, "old");
    // the object is usable again
    ASSERT_TRUE(db.Open(path, 0, false, false, false));
    EXPECT_EQ(CSV(db, "SELECT 7"), "7\r\n");
}

TEST(SQLiteConnection, StatementHeldAtClose)
{
    const QString path = NewDBPath();
    auto db = std::make_unique<TSQLite3Database>();
    ASSERT_TRUE(db->Open(path, 0, false, false, false));
    RawExec(*db, "CREATE TABLE t(a); INSERT INTO t VALUES(1),(2);");
    auto held = db->Prepare("SELECT a FROM t");
    ASSERT_TRUE(held);
    // Stopping at the first of two rows keeps the read open, which on its own would make a plain
    // close of the SQLite handle fail.
    EXPECT_EQ(held->Step(), SQLITE_ROW);   // a read in progress
    db->Close();
    EXPECT_FALSE(db->IsOpen());
    // Close cuts the statement off from the database while the caller still owns the object. From
    // then on it answers with SQLITE_MISUSE, no columns, empty text and no owner.
    EXPECT_EQ(held->Step(), SQLITE_MISUSE);
    EXPECT_EQ(held->ColumnCount(), 0);
    EXPECT_EQ(held->ColumnText(0), "");
    EXPECT_EQ(held->OwnerDatabase(), nullptr);
    // Nothing to compare here: binding to the cut-off statement and then freeing it just has to
    // pass without a crash.
    held->BindInt(1, 5);
    held.reset();
    ASSERT_TRUE(db->Open(path, 0, false, false, false));
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM t"), "2\r\n");
    // a statement outliving its connection object is harmless too
    auto orphan = db->Prepare("SELECT 1");
    // The order is the point: the connection object goes first, and the statement must not reach
    // back into it.
    db.reset();
    EXPECT_EQ(orphan->Step(), SQLITE_MISUSE);
}

TEST(SQLiteConnection, CloseOnClosedObject)
{
    LogLevelScope scope(2);
    TSQLite3Database db;
    // Closing an object that was never opened is no error and sets no message.
    db.Close();
    EXPECT_EQ(db.LastError(), "");
    auto open = OpenNewDB();
    bool ok = true;
    CSV(*open, "SELECT * FROM nope", &ok);
    // Empties the log of the failed query, so the check at the end sees only what the two Close
    // calls write.
    TakeLog();
    open->Close();
    open->Close();
    // Closing, even twice, keeps the last error, so a caller can still read it afterwards.
    EXPECT_EQ(open->LastError(), "DB Error: no such table: nope");
    EXPECT_TRUE(TakeLog().isEmpty());
}

namespace {
// Copies the values during the call, so a test can compare them after the dispatch is over.
struct HookSink {
    struct Call { int count, kind; qint64 row; QString db, table; };
    QList<Call> calls;
    void OnUpdate(TSQlite3CallbackClass* s) { calls.append({s->UpdCount, s->UpdKind, s->rowID, s->DB, s->Table}); }
};
} // namespace

// The hook is registered on a while b does the writing, so the changes have to cross from one
// connection to the other.
TEST(SQLiteConnection, UpdateHooksAcrossConnections)
{
    const QString path = NewDBPath();
    TSQLite3Database a, b;
    ASSERT_TRUE(a.Open(path, 0, false, false, false));
    RawExec(a, "CREATE TABLE t(x); CREATE TABLE \"Größe\"(x); CREATE TABLE other(x);");
    ASSERT_TRUE(b.Open(path, 0, false, false, false));

    struct Case { const char* table; const char* insert; };
    // The second name has blanks around it and another case than the insert; the hook has to match
    // it all the same.
    const Case cases[] = {
        {"t", "INSERT INTO t VALUES(1),(2),(3)"},
        {" Größe ", "INSERT INTO \"größe\" VALUES(1),(2),(3)"},
    };
    for (const Case& c : cases) {
        HookSink sink;
        const auto cb = TSQLiteUpdateCallback::Method(&sink, &HookSink::OnUpdate);
        ASSERT_TRUE(a.HookDBUpdates(cb, QString::fromUtf8(c.table), ""));
        // A write to a table without a hook must not add to the count.
        auto other = b.Prepare("INSERT INTO other VALUES(9)");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->Step(), SQLITE_DONE);
        auto ins = b.Prepare(QString::fromUtf8(c.insert));
        ASSERT_TRUE(ins);
        EXPECT_EQ(ins->Step(), SQLITE_DONE);
        // Three rows were inserted one after another, so the first has the last rowid minus 2:
        // with rows 1 to 3 that is 1.
        const qint64 firstRow = sqlite3_last_insert_rowid(b.Handle()) - 2;
        EXPECT_TRUE(sink.calls.isEmpty()) << c.table;
        // Any query on a hands over what has collected. The three inserts arrive as one call with
        // count 3 and the first rowid, and the next query brings no repeat.
        CSV(a, "SELECT 1");
        ASSERT_EQ(sink.calls.size(), 1) << c.table;
        EXPECT_EQ(sink.calls[0].count, 3) << c.table;
        EXPECT_EQ(sink.calls[0].kind, SQLITE_INSERT) << c.table;
        EXPECT_EQ(sink.calls[0].row, firstRow) << c.table;
        EXPECT_EQ(sink.calls[0].db, "Main") << c.table;
        CSV(a, "SELECT 1");
        EXPECT_EQ(sink.calls.size(), 1) << c.table;
        EXPECT_TRUE(a.UnhookDBUpdates(cb)) << c.table;
        // The first call removed the entry, so there is nothing left to find.
        EXPECT_FALSE(a.UnhookDBUpdates(cb)) << c.table;
    }
}

TEST(SQLiteConnection, UpdateHookEdges)
{
    auto a = OpenNewDB();
    RawExec(*a, "CREATE TABLE t(x)");
    EXPECT_FALSE(a->HookDBUpdates(TSQLiteUpdateCallback(), "t", ""));

    // a callback that unhooks another pending entry and raises does not disturb the dispatch
    int firstCalls = 0, secondCalls = 0;
    // Declared before first, whose lambda refers to it in order to unhook it.
    TSQLiteUpdateCallback second(&secondCalls, "second", [&](TSQlite3CallbackClass*) { ++secondCalls; });
    TSQLiteUpdateCallback first(&firstCalls, "first", [&](TSQlite3CallbackClass*) {
        ++firstCalls;
        a->UnhookDBUpdates(second);
        throw 1;
    });
    ASSERT_TRUE(a->HookDBUpdates(first, "t", "main"));
    ASSERT_TRUE(a->HookDBUpdates(second, "t", "main"));
    auto ins = a->Prepare("INSERT INTO t VALUES(1)");
    ASSERT_EQ(ins->Step(), SQLITE_DONE);
    // One insert leaves both entries pending, and first runs first. It removes second, which must
    // then be skipped, and the value it throws must not come out of this query.
    CSV(*a, "SELECT 1");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    // closing the registering connection removes its entries
    a->Close();
    EXPECT_FALSE(a->UnhookDBUpdates(first));
}
