// The query runs on a real connection, their ports answered by lambdas.
#include "KvdQueryRun.h"
#include "StdToolsGrid.h"
#include "StdToolsGridFill.h"

#include <gtest/gtest.h>

#include "SQLiteTestUtil.h"

namespace {

// The port lambdas capture this, so a Fixture must stay where it was built: the ports of a copy
// would still write to the original's asked and notices.
struct Fixture {
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("queryrun");
    QStringList asked;
    int notices = 0;
    bool answer = false;
    TQueryPorts ports;

    Fixture()
    {
        RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t(v) VALUES('a'),('b'),('c');"
                     "CREATE TABLE u(x);");
        // answer is read at the time of the call, so a test can change it between two runs without
        // setting the port again.
        ports.Ask = [this](const QString&, const QString& m, int) {
            asked << m;
            return answer;
        };
        ports.Notice = [this] { ++notices; };
    }
    // A lineNos of -1 adds no number column; the run with 1 below starts numbering at 1.
    TQueryOutcome run(const QString& q, const QString& prefix = {}, int lineNos = -1)
    {
        return RunQueryCommand(*db, prefix, q, false, lineNos, ports);
    }
    QString count(const char* table = "t") { return CSV(*db, QString("SELECT count(*) FROM ") + table).trimmed(); }
    // The same count as a second connection reads it from the file.
    QString countApart(const char* table = "t")
    {
        // A separate connection sees only committed data. A change still held in an open
        // transaction would show in count() but not here.
        TSQLite3Database other;
        EXPECT_TRUE(other.Open(db->FileName(), 0, false, false, false)) << other.LastError().toStdString();
        // The row count and the values are joined into one text, so a replaced value shows as well
        // as a missing row. It needs a column v, which t has and u has not.
        return CSV(other, QString("SELECT count(*) || ':' || group_concat(v, '|') FROM ") + table).trimmed();
    }
};
}  // namespace

TEST(QueryRun, RowsAsResultLines)
{
    Fixture f;
    TQueryOutcome o = f.run("  SELECT 1 AS a, NULL AS b, 'x,y' AS c, 2.5 AS d, 'l1\nl2' AS e ");
    ASSERT_TRUE(o.Ok) << o.Error;
    EXPECT_EQ(o.Road, TQueryRoad::Rows);
    // The blanks around the text are trimmed before the run, but the line break inside the literal
    // stays. Only the result cell turns it into a blank.
    EXPECT_EQ(o.Ran, "SELECT 1 AS a, NULL AS b, 'x,y' AS c, 2.5 AS d, 'l1\nl2' AS e");
    // The first list holds the column names, which is why RowCount is 1 for two lists. NULL
    // arrives as the text "NULL".
    EXPECT_EQ(o.Rows.Cells, QList<QStringList>({{"a", "b", "c", "d", "e"}, {"1", "NULL", "x,y", "2.5", "l1 l2"}}));
    EXPECT_EQ(o.Rows.RowCount(), 1);
    EXPECT_FALSE(o.Rows.Cut);
    EXPECT_EQ(f.notices, 1);
    // line numbers from the given start
    o = f.run("SELECT v FROM t ORDER BY id", {}, 1);
    EXPECT_EQ(o.Rows.Cells, QList<QStringList>({{"No", "v"}, {"1", "a"}, {"2", "b"}, {"3", "c"}}));
}

TEST(QueryRun, ARowQueryRunsOneStatement)
{
    Fixture f;
    // With Yes as the answer, a question put by mistake would let the DELETE run and change the
    // count below.
    f.answer = true;
    struct Case { QString sql; QString error; };
    // The error quotes only the first leftover statement, without the comment before it, and a
    // semicolon inside quotes does not end a statement. Trailing comments and a bare semicolon
    // count as nothing left. SQLite stops reading at a NUL, so "DELETE FROM t", NUL, " WHERE id=1"
    // would lose its WHERE and empty the table. The position counts from 1: 13 characters come
    // first, so the NUL is at 14. A char(0) call is only a value and passes.
    const Case cases[] = {
        {"SELECT 1; DELETE FROM t", "a row query runs one statement; not run: DELETE FROM t"},
        {"SELECT 1; garbage here", "a row query runs one statement; not run: garbage here"},
        {"SELECT 1;\r\n-- note\r\nDELETE FROM t;\r\nSELECT 2", "a row query runs one statement; not run: DELETE FROM t;"},
        {"WITH x AS (SELECT 1) DELETE FROM t; SELECT 1", "a row query runs one statement; not run: SELECT 1"},
        {"SELECT 1; 'a;b'; DELETE FROM t", "a row query runs one statement; not run: 'a;b';"},
        {"SELECT 'x' || char(0); ", ""},
        {"SELECT 1; -- only a comment\n /* and another */ ;", ""},
        {"SELECT v FROM t WHERE v = ';'", ""},
        {QString("SELECT 1") + QChar(0) + "; DELETE FROM t", "DB Error: the SQL text holds a NUL character at 9"},
        {QString("DELETE FROM t") + QChar(0) + " WHERE id=1", "DB Error: the SQL text holds a NUL character at 14"},
    };
    for (const Case& c : cases) {
        const TQueryOutcome o = f.run(c.sql);
        EXPECT_EQ(o.Ok, c.error.isEmpty()) << c.sql.toStdString();
        EXPECT_EQ(o.Error, c.error) << c.sql.toStdString();
    }
    // nothing ran and nothing was asked
    EXPECT_TRUE(f.asked.isEmpty());
    EXPECT_EQ(f.count(), "3");
    EXPECT_EQ(f.countApart(), "3:a|b|c");
}

TEST(QueryRun, ExecuteRoadStopsAtTheFirstFailure)
{
    Fixture f;
    // The statements run in order without a rollback of the earlier ones: the 1 stays in u, the
    // second statement fails and the 3 is never inserted, hence one row.
    TQueryOutcome o = f.run("INSERT INTO u VALUES(1); INSERT INTO nosuch VALUES(2); INSERT INTO u VALUES(3)");
    EXPECT_EQ(o.Road, TQueryRoad::Execute);
    EXPECT_FALSE(o.Ok);
    EXPECT_EQ(o.Error, "DB Error: no such table: nosuch");
    EXPECT_EQ(f.count("u"), "1");
    // SELECT create_time counts as a schema change and executes
    RawExec(*f.db, "ALTER TABLE u ADD create_time");
    o = f.run("SELECT create_time FROM u");
    EXPECT_EQ(o.Road, TQueryRoad::Execute);
    EXPECT_TRUE(o.Ok);
    EXPECT_TRUE(o.IsSchemaChange);
    EXPECT_EQ(f.run("-- a comment\nSELECT 1").Road, TQueryRoad::Execute);
    // One result row for each column of t, id and v.
    EXPECT_EQ(f.run("PRAGMA table_info(t)").Rows.RowCount(), 2);
    EXPECT_EQ(f.run("PRAGMA foreign_keys = 1").Road, TQueryRoad::Execute);
    // A failure on the row road still reports Rows as its road. None is kept for runs that never
    // started.
    o = f.run("SELECT * FROM nosuch");
    EXPECT_EQ(o.Road, TQueryRoad::Rows);
    EXPECT_EQ(o.Error, "DB Error: no such table: nosuch");
}

TEST(QueryRun, TheQuestionGuardsTheRun)
{
    Fixture f;
    struct Case { const char* text; bool answer; const char* asked; const char* countAfter; };
    // The cases share one database, so countAfter is the running state. The only DELETE that is
    // let through stands last; placed earlier it would change the counts after it.
    const Case cases[] = {
        {"DELETE FROM t", false, "Delete Data Rows", "3"},
        {"WITH c(i) AS (SELECT 1) DELETE FROM t WHERE id IN c", false, "Delete Data Rows", "3"},
        {"PRAGMA foreign_keys = 0; DELETE FROM t", false, "Delete Data Rows", "3"},
        {"EXPLAIN DELETE FROM t", false, "", "3"},
        {"DELETE FROM t WHERE id = 1", true, "Delete Data Rows", "2"},
    };
    for (const Case& c : cases) {
        f.asked.clear();
        f.answer = c.answer;
        const TQueryOutcome o = f.run(c.text);
        EXPECT_EQ(f.asked, *c.asked ? QStringList{QueryConfirmText(c.asked)} : QStringList()) << c.text;
        EXPECT_EQ(o.Refused, *c.asked && !c.answer) << c.text;
        // A refused run has road None and a run that went ahead has another road, so a caller can
        // tell a refusal from a failure.
        EXPECT_EQ(o.Road == TQueryRoad::None, o.Refused) << c.text;
        EXPECT_EQ(f.count(), c.countAfter) << c.text;
    }
    // the Explain and Query Plan forms are never asked about
    f.asked.clear();
    EXPECT_TRUE(f.run("EXPLAIN SELECT 1", "EXPLAIN ").Ok);
    // The text already starts with the prefix, so it is not added twice.
    EXPECT_EQ(f.run("EXPLAIN SELECT 1", "EXPLAIN ").Ran, "EXPLAIN SELECT 1");
    // Here the prefix is kept, which gives EXPLAIN QUERY PLAN EXPLAIN SELECT 1. SQLite rejects
    // that as a syntax error.
    const TQueryOutcome plan = f.run("EXPLAIN SELECT 1", "EXPLAIN QUERY PLAN ");
    EXPECT_FALSE(plan.Ok);
    EXPECT_TRUE(plan.Error.startsWith("DB Error: ")) << plan.Error;
    // EXPLAIN only lists the program of the DELETE and removes nothing, so the run needs no
    // question and the count stays at 2.
    EXPECT_TRUE(f.run("DELETE FROM t", "EXPLAIN ").Ok);
    EXPECT_TRUE(f.asked.isEmpty());
    EXPECT_EQ(f.count(), "2");
    // an empty text runs nothing, the notice still shows
    f.notices = 0;
    EXPECT_EQ(f.run("   ").Road, TQueryRoad::None);
    EXPECT_EQ(f.notices, 1);
}

TEST(QueryRun, CancelThroughTheProgressPorts)
{
    Fixture f;
    int outerCalls = 0;
    // This handler belongs to the connection. A run with its own ports must put it aside and set
    // it again afterwards, so outerCalls stays 0 during the run and grows in the next one.
    f.db->SetProgressHandler([&](TSQLite3Database*, qint64, qint64, bool&) { ++outerCalls; });
    for (const char* how : {"progress", "cancel"}) {
        // Each pass works on a fresh copy, so only one of the two ports is set at a time.
        TQueryPorts ports = f.ports;
        int calls = 0;
        // Both ports let three calls pass and stop the query at the fourth, which shows that they
        // are polled repeatedly and not just once at the start.
        if (QByteArray(how) == "progress")
            ports.Progress = [&](TSQLite3Database*, qint64, qint64, bool& c) { c = ++calls > 3; };
        else
            ports.Cancel = [&] { return ++calls > 3; };
        const TQueryOutcome o = RunQueryCommand(*f.db, {}, QString::fromLatin1(kLongCTE), false, -1, ports);
        EXPECT_FALSE(o.Ok) << how;
        EXPECT_EQ(o.Error, "DB Error: interrupted") << how;
        EXPECT_GT(calls, 3) << how;
        EXPECT_EQ(outerCalls, 0) << how;
        // the next run works, and the connection's own handler is back
        EXPECT_TRUE(f.run("SELECT 1").Ok) << how;
        EXPECT_EQ(f.count(), "3");
        EXPECT_GT(outerCalls, 0) << how;
        outerCalls = 0;
    }
    ASSERT_TRUE(f.db->ExecuteList("DELETE FROM u"));   // the execute road cancels alike
    TQueryPorts ports = f.ports;
    ports.Cancel = [] { return true; };
    // A single INSERT fed by the long query is interrupted on the way. SQLite undoes the rows it
    // had already added, so u must be empty and not partly filled.
    EXPECT_FALSE(ExecuteQueryScript(*f.db, "INSERT INTO u " + QString::fromLatin1(kLongCTE), ports));
    EXPECT_EQ(f.count("u"), "0");
}

TEST(QueryRun, TheScreenCapCutsAfterTheRowThatReachesIt)
{
    Fixture f;
    // About 20 MB of text, 20000 rows of 1000 characters, enough to pass the cap well before the
    // last row.
    RawExec(*f.db, "CREATE TABLE big(id INTEGER PRIMARY KEY, s TEXT);"
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 20000) "
                   "INSERT INTO big SELECT x, printf('%.1000c', 'a') FROM c;");
    TQueryRows rows;
    ASSERT_TRUE(QueryRowsToLines(*f.db, "SELECT * FROM big", -1, rows, f.ports)) << f.db->LastError();
    EXPECT_TRUE(rows.Cut);
    qint64 bytes = 0, last = 0;
    // last is assigned first and then added to bytes. The 2 stands for the line end, which is not
    // part of the stored line but counts towards the cap.
    for (int i = 0; i < rows.Lines.Count(); ++i) bytes += last = rows.Lines[i].toUtf8().size() + 2;
    EXPECT_GE(bytes, QueryScreenCap);
    // Without its last line the result is still below the cap, so the row that crosses it is kept
    // whole and reading stops right there.
    EXPECT_LT(bytes - last, QueryScreenCap);
    EXPECT_LT(rows.RowCount(), 20000);
    // The ids run from 1 without gaps, so a last id equal to RowCount means that no row was
    // skipped before the cut.
    EXPECT_TRUE(rows.Lines[rows.Lines.Count() - 1].startsWith(QString::number(rows.RowCount()) + ",\"aa"));
    // the cells stop at the same row
    TQueryRows cells;
    ASSERT_TRUE(QueryRowsToCells(*f.db, "SELECT * FROM big", -1, cells, f.ports));
    EXPECT_TRUE(cells.Cut);
    // The cells are read without building lines, yet they must count the same size, or the grid
    // and the text would end at different rows.
    EXPECT_EQ(cells.RowCount(), rows.RowCount());
    EXPECT_EQ(cells.Cells.last().first(), QString::number(rows.RowCount()));
    // a result below the cap is whole
    ASSERT_TRUE(QueryRowsToLines(*f.db, "SELECT * FROM big LIMIT 10", -1, rows, f.ports));
    // rows still holds the cut result from above, so this also checks that a new read resets Cut
    // and the old lines.
    EXPECT_FALSE(rows.Cut);
    EXPECT_EQ(rows.RowCount(), 10);
}

// The cells split while reading are the cells the grid took from the result lines, over
// many writes of the text and awkward values.
TEST(QueryRun, CellsMatchTheParsedLines)
{
    Fixture f;
    // x % 9 walks through nine kinds of value: leading blanks, a comma, a quote, a long text, a
    // line break, NULL, an empty text and two texts cast from raw bytes. With 3000 rows each kind
    // comes up more than 300 times.
    RawExec(*f.db, "CREATE TABLE odd(id INTEGER PRIMARY KEY, s TEXT, b BLOB, r REAL);"
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 3000) "
                   "INSERT INTO odd SELECT x, CASE x % 9 WHEN 0 THEN '  lead' WHEN 1 THEN 'a,b' WHEN 2 THEN 'q\"d'"
                   " WHEN 3 THEN printf('%.90c', 'L') || x WHEN 4 THEN 'l1' || char(13, 10) || 'l2'"
                   " WHEN 5 THEN NULL WHEN 6 THEN '' WHEN 7 THEN CAST(X'C32CFF' AS TEXT)"
                   " ELSE CAST(X'EFBBBF41' AS TEXT) || '\xc3\xa9' END, x'00ff', x / 7.0 FROM c;");
    // Numbering puts a column in front and moves the others by one, so both layouts are compared.
    for (int lineNos : {-1, 1}) {
        TQueryRows lines, cells;
        // The last column's name holds a comma, so the header line has to be quoted and parsed
        // like a data line.
        ASSERT_TRUE(QueryRowsToLines(*f.db, "SELECT s, b, r, s AS \"x,y\" FROM odd", lineNos, lines, f.ports));
        ASSERT_TRUE(QueryRowsToCells(*f.db, "SELECT s, b, r, s AS \"x,y\" FROM odd", lineNos, cells, f.ports));
        TStringGrid a(2, 2, 0, 1), b(2, 2, 0, 1);
        // Grid a is the reference, filled by parsing the result lines. Grid b takes the ready
        // cells and has to end up the same.
        CSVToGrid(a, lines.Lines, u',');
        CellsToGrid(b, cells.Cells);
        EXPECT_EQ(cells.RowCount(), 3000);
        ASSERT_EQ(b.RowCount(), a.RowCount());
        ASSERT_EQ(b.ColCount(), a.ColCount());
        for (int r = 0; r < a.RowCount(); ++r) ASSERT_EQ(b.RowList(r), a.RowList(r)) << "row " << r;
        // Grid row 1 is the first data row below the header, where x is 1 and 1 % 9 picks 'a,b'.
        // The column is 1 instead of 0 when the line numbers take the first place.
        EXPECT_EQ(b.Cells(lineNos < 0 ? 0 : 1, 1), QString("a,b"));
    }
    // a failing query leaves nothing behind
    TQueryRows cells;
    // The old content is there so that the check below can tell a cleared result from one that was
    // never filled.
    cells.Cells = {{"old"}};
    EXPECT_FALSE(QueryRowsToCells(*f.db, "SELECT * FROM nosuch", -1, cells, f.ports));
    EXPECT_TRUE(cells.Cells.isEmpty());
}
