/*
 * Checks how the progress method is called during an operation and what the connection counts
 * while it works. The first tests drive the callback by hand or let a long query run while the
 * method cancels or throws. The statistics tests run statements and compare the figures for the
 * last call and for the session, mostly as differences from a count read beforehand. The last test
 * covers releasing memory on an idle, a busy and an unopened connection.
 */
#include "SQLiteTestUtil.h"
#include <stdexcept>

// The one way into the connection's private progress and statistics steps.
class TSQLite3DatabaseInternals {
public:
    explicit TSQLite3DatabaseInternals(TSQLite3Database& db) : d(db) {}
    // Returned by reference, so a test can set the fields as well as read them.
    TSQliteProgStats& Progress() { return d.FProgress; }
    void StatsBegin() { d.StatsBegin(); }
    void StatsEnd() { d.StatsEnd(); }
private:
    // Only refers to the connection, which therefore has to outlive this object.
    TSQLite3Database& d;
};

namespace {
struct Seen { qint64 done, total; bool operator==(const Seen&) const = default; };
}

TEST(SQLiteProgress, StateMachineFirings)
{
    auto db = OpenNewDB();
    QList<Seen> seen;
    db->SetProgressHandler([&](TSQLite3Database* s, qint64 d, qint64 t, bool&) {
        EXPECT_EQ(s, db.get());
        seen.append({d, t});
    });
    TSQLite3DatabaseInternals in(*db);
    // Set by hand because no operation is started here. StatsEnd has to bring it back to 0.
    in.Progress().AllowProgress = 1;
    in.StatsBegin();
    // A return of 0 tells SQLite to go on; any other value would interrupt the statement.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(SQLiteProgressCallback(db.get()), 0);
    in.StatsEnd();
    // Nine callbacks between begin and end give five reports: 0/0 for the begin, three of 0/1
    // while running and 1/1 for the end. So not every callback reaches the method.
    const QList<Seen> expected = {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(in.Progress().AllowProgress, 0);
    EXPECT_EQ(in.Progress().ProgressActive, 0);
    EXPECT_EQ(SQLiteProgressCallback(nullptr), 0);
    // outside an operation the handler calls nothing
    seen.clear();
    EXPECT_EQ(SQLiteProgressCallback(db.get()), 0);
    EXPECT_TRUE(seen.isEmpty());
}

TEST(SQLiteProgress, CancelAndExceptions)
{
    enum Act { None, Cancel, ThrowStd, ThrowInt };
    struct Case { const char* name; Act onBegin, onRun; bool ok; const char* error; qint64 perror; bool laterCalls; };
    // While running, a cancel or an exception interrupts the query and the method is not called
    // again. In the begin call a cancel has no effect, and an exception only silences the method:
    // the query succeeds but the exception's text stays in LastError. PError tells them apart: 4
    // for a cancel that took effect, 1 for an exception.
    const Case cases[] = {
        {"cancel while running", None, Cancel, false, "DB Error: interrupted", 4, false},
        {"cancel in begin call", Cancel, None, true, "", 0, true},
        {"std exception while running", None, ThrowStd, false, "DB Error: interrupted", 1, false},
        {"std exception in begin call", ThrowStd, None, true,
         "Progress-Handler Exception (std::runtime_error): boom", 1, false},
        {"int while running", None, ThrowInt, false, "DB Error: interrupted", 1, false},
    };
    for (const Case& c : cases) {
        auto db = OpenNewDB();
        int runningCalls = 0, callsAfterAct = 0;
        bool acted = false;
        db->SetProgressHandler([&](TSQLite3Database*, qint64 d, qint64 t, bool& cancelled) {
            // The two numbers tell the phases apart: both 0 at the begin, different while running,
            // equal but not 0 at the end.
            const bool begin = d == 0 && t == 0;
            if (!begin && d != t) ++runningCalls;
            // Each case acts once. Calls after that are only counted, to compare with laterCalls.
            if (acted) { ++callsAfterAct; return; }
            const Act a = begin ? c.onBegin : (d != t ? c.onRun : None);
            if (a == None) return;
            acted = true;
            if (a == Cancel) cancelled = true;
            if (a == ThrowStd) throw std::runtime_error("boom");
            if (a == ThrowInt) throw 7;
        });
        // A value to recognise: a failed query must leave the caller's string as it was.
        QString out = "old";
        const bool ok = db->QueryToCSV(out, kLongCTE, false, true, 0, -1, true);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(db->LastError(), c.error) << c.name;
        EXPECT_TRUE(acted) << c.name;
        EXPECT_EQ(db->StatsQuery().QryLevel, 0) << c.name;
        TSQLite3DatabaseInternals in(*db);
        EXPECT_EQ(in.Progress().PError, c.perror) << c.name;
        EXPECT_EQ(callsAfterAct > 0, c.laterCalls) << c.name;
        // On success the last row, 1000000, must be there, so the query ran to its end.
        EXPECT_EQ(ok ? out.endsWith("1000000\r\n") : out == "old", true) << c.name;
        EXPECT_FALSE(db->IsBusy()) << c.name;
    }
}

TEST(SQLiteStatistics, QueryFigures)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a, b); INSERT INTO t VALUES(1,2),(3,4),(5,6);");
    const qint64 before = db->StatsSystem().totSessionQueries;
    EXPECT_EQ(CSV(*db, "SELECT a, b FROM t ORDER BY b DESC"), "5,6\r\n3,4\r\n1,2\r\n");
    TSQliteQueryStats q = db->StatsQuery();
    TSQliteSysStats s = db->StatsSystem();
    EXPECT_EQ(q.totResultRows, 3);
    EXPECT_EQ(q.totResultCols, 2);
    EXPECT_EQ(q.QryLevel, 0);
    // The statement is gone once the query has ended, so no pointer to it may remain.
    EXPECT_EQ(q.SQLStateMent, nullptr);
    EXPECT_TRUE(q.statsCompleted);
    EXPECT_TRUE(s.statsCompleted);
    EXPECT_EQ(s.totSessionQueries, before + 1);
    EXPECT_GT(q.totVMWorkDoneSteps, 0);
    // No index covers b, so the ORDER BY needs one sort.
    EXPECT_EQ(q.totSortOps, 1);
    EXPECT_GE(q.tMain.timeElapsedTot, 0);
    EXPECT_GT(s.timeSessionStart, 40000.0);   // a TDateTime of this century

    EXPECT_TRUE(CSV(*db, "INSERT INTO t VALUES(7,8),(9,10)").isEmpty());
    q = db->StatsQuery();
    s = db->StatsSystem();
    EXPECT_EQ(q.totRowModsThisQuery, 2);
    EXPECT_GT(s.memAllocations, 0);
    EXPECT_GT(s.memUsed, 0);
    EXPECT_GT(s.memCacheUsed, 0);

    EXPECT_GT(s.totQueriesSinceReset, 0);
    db->StatResetSysCounts();
    s = db->StatsSystem();
    EXPECT_EQ(s.totQueriesSinceReset, 0);
    // The SELECT and the INSERT. The reset clears only the count since the reset, not the one for
    // the session.
    EXPECT_EQ(s.totSessionQueries, before + 2);
    // Three rows from the set-up and two from the INSERT; the reset leaves this total alone too.
    EXPECT_EQ(s.totRowModsToDate, 5);

    // the schemas' size follows the calls that change it, read when asked for
    const qint64 schema = s.memSchemas;
    EXPECT_GT(schema, 0);
    RawExec(*db, "CREATE TABLE u1(a, b, c); CREATE TABLE u2(a, b, c); CREATE INDEX u1a ON u1(a);");
    EXPECT_TRUE(CSV(*db, "SELECT count(*) FROM u1").startsWith("0"));
    EXPECT_GT(db->StatsSystem().memSchemas, schema);
}

// A script's statements each count, their counters read before each one is freed.
TEST(SQLiteStatistics, ScriptFigures)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a, b); INSERT INTO t VALUES(1,2),(3,4),(5,6);");
    const qint64 before = db->StatsSystem().totSessionQueries;
    ASSERT_TRUE(db->ExecuteList("SELECT a FROM t ORDER BY b DESC;\n-- none\nSELECT b FROM t ORDER BY a;\n"
                                "INSERT INTO t VALUES(7, 8);"));
    const TSQliteQueryStats q = db->StatsQuery();
    // One sort for each of the two ordered SELECTs, so the figures add up over the whole script.
    EXPECT_EQ(q.totSortOps, 2);
    EXPECT_EQ(q.totRowModsThisQuery, 1);
    EXPECT_EQ(q.QryLevel, 0);
    EXPECT_EQ(q.SQLStateMent, nullptr);
    // Three statements raise the count by four, one more than the script contains. The comment
    // line is not a statement of its own.
    EXPECT_EQ(db->StatsSystem().totSessionQueries, before + 4);
    // a failing statement ends the script and its figures
    EXPECT_FALSE(db->ExecuteList("SELECT a FROM t ORDER BY b; SELECT nope FROM t; SELECT 1;"));
    EXPECT_EQ(db->LastError(), "DB Error: no such column: nope");
    // Only the first statement's sort: the figures start again with each script.
    EXPECT_EQ(db->StatsQuery().totSortOps, 1);
    EXPECT_EQ(db->StatsQuery().QryLevel, 0);
    // Three more: the statement that ran, the one that failed and again one extra. SELECT 1 is
    // never reached.
    EXPECT_EQ(db->StatsSystem().totSessionQueries, before + 7);
    EXPECT_FALSE(db->IsBusy());
}

TEST(SQLiteStatistics, ReleaseMem)
{
    auto db = OpenNewDB();
    EXPECT_TRUE(db->ReleaseMem());
    bool inner = true, asked = false;
    QString innerErr;
    db->SetProgressHandler([&](TSQLite3Database* s, qint64 d, qint64 t, bool&) {
        // Skips the begin and end calls, where both numbers are equal, so memory is asked for
        // while the query is running.
        if (asked || d == t) return;
        asked = true;
        inner = s->ReleaseMem();
        innerErr = s->LastError();
    });
    CSV(*db, kLongCTE);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(inner);
    EXPECT_EQ(innerErr, "Database Busy");
    TSQLite3Database closed;
    // A connection that was never opened reports failure.
    EXPECT_FALSE(closed.ReleaseMem());
}
