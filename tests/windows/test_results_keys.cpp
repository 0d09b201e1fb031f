// The results' row keys: the tables a statement reads, the key values kept as SQLite returned
// them, the facts that follow dragged columns and sorted rows, and the cell actions on rows
// whose shown texts are alike.
#include "KvdCellSQL.h"
#include "KvdQueryRun.h"
#include "KvdResultsCopy.h"
#include "SQLiteTestUtil.h"
#include "StdToolsGrid.h"
#include "StdToolsGridFill.h"

#include <gtest/gtest.h>

using namespace KvdCellSQL;

namespace {
// Runs statements on real SQLite databases and checks that a clicked row leads back to its own
// stored key. QueryRowsToCells fills the rows, CellsToGrid shows them and ResultFactsOf keeps what
// the shown texts lose; menu joins grid and facts into the record from which CellRowOf takes the
// key for RunCellAct. Grid and facts are separate, so each column move or row sort on one has to
// be repeated on the other before menu is called. Further tests cover the count of table reads,
// which decides whether actions are offered, and the CSV text of blanks and NULL.
struct Result {
    TQueryRows rows;
    TStringGrid grid;
    TResultFacts facts;
    Result(TSQLite3Database& db, const QString& sql, int lineNos = -1)
    {
        // A fatal ASSERT returns from its function and cannot be used in a constructor, so a
        // failed query is only recorded here and the grid is built from whatever rows holds.
        EXPECT_TRUE(QueryRowsToCells(db, sql, lineNos, rows, TQueryPorts())) << sql.toStdString();
        CellsToGrid(grid, rows.Cells);
        facts = ResultFactsOf(rows);
    }
    TResultsMenuRes menu(int col, int row, const QString& table, const QStringList& keys) const
    {
        TResultsMenuCtx ctx;
        ctx.Table = table;
        ctx.KeyNames = keys;
        ctx.Facts = facts;
        return PrepareMenuRes(grid, col, row, ctx);
    }
    int col(const QString& header) const
    {
        for (int c = 0; c < grid.ColCount(); ++c)
            if (grid.Cells(c, 0) == header) return c;
        return -1;
    }
    int row(int col, const QString& text) const
    {
        // Starts below the header and returns the first match, so rows are looked up by a column
        // whose texts differ; -1 means not found.
        for (int r = 1; r < grid.RowCount(); ++r)
            if (grid.Cells(col, r) == text) return r;
        return -1;
    }
};
}  // namespace

TEST(ResultsKeys, TablesTheStatementReads)
{
    auto db = OpenNewDB("tablereads");
    // SQLite does not resolve a view's tables until the view is used, which lets rec1 name rec2
    // before it exists. vv reads v twice and so sj twice.
    RawExec(*db, "CREATE TABLE sj(id INTEGER PRIMARY KEY, name); CREATE TABLE u(id, x);"
                 "CREATE VIEW v AS SELECT * FROM sj; CREATE VIEW vv AS SELECT a.id FROM v a JOIN v b USING(id);"
                 "CREATE VIEW rec1 AS SELECT * FROM rec2; CREATE VIEW rec2 AS SELECT 1 AS id;");
    struct Case { const char* sql; int sj; bool unsure; };
    // Views and WITH names count once per use: c joined to itself gives two reads of sj, as vv
    // does. Subqueries count too, even inside an IN or the column list, while a second read of u
    // leaves the count of sj alone. The recursive case finds one read of sj but is marked unsure.
    const Case cases[] = {
        {"SELECT * FROM sj", 1, false},
        {"SELECT * FROM \"SJ\" WHERE id > 1 ORDER BY name, id LIMIT 5, 2", 1, false},
        {"SELECT a.id, b.name FROM sj a JOIN sj b ON b.id = a.id + 1", 2, false},
        {"SELECT * FROM sj, u, main.sj", 2, false},
        {"SELECT * FROM u JOIN u AS w ON w.id = u.id, sj", 1, false},
        {"SELECT * FROM (sj JOIN u USING (id))", 1, false},
        {"SELECT * FROM (SELECT id, name FROM sj) s", 1, false},
        {"SELECT id, (SELECT name FROM sj t WHERE t.id = s.id + 1) FROM sj s", 2, false},
        {"SELECT * FROM sj WHERE id IN (SELECT id FROM sj)", 2, false},
        {"WITH c AS (SELECT * FROM sj) SELECT a.id, b.name FROM c a JOIN c b ON b.id = a.id + 1", 2, false},
        {"WITH c(i) AS NOT MATERIALIZED (SELECT id FROM u), d AS (SELECT * FROM c) SELECT * FROM d, sj", 1, false},
        {"SELECT * FROM v", 1, false},
        {"SELECT * FROM vv", 2, false},
        {"SELECT * FROM sj, json_each('[1]')", 1, false},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) SELECT * FROM sj, n", 1, true},
        {"SELECT * FROM rec1", 0, false},
        {"SELECT 1", 0, false},
    };
    for (const Case& c : cases) {
        const TTableReads r = TableReadsOf(*db, c.sql);
        EXPECT_EQ(r.Count.value("sj"), c.sj) << c.sql;
        EXPECT_EQ(r.Unsure, c.unsure) << c.sql;
        // One read is not enough when the count is unsure, and the name matches whatever its ASCII
        // case.
        EXPECT_EQ(r.ReadOnce("Sj"), c.sj == 1 && !c.unsure) << c.sql;
    }
}

// Rows whose shown texts are alike keep their own key values; the actions bind those.
TEST(ResultsKeys, HostileKeysNameTheirOwnRow)
{
    auto db = OpenNewDB("hostilekeys");
    // k has no declared type, so text '1' and integer 1 stay two different keys although both show
    // as 1. The line feed key and 'a b' differ in one character that is easily lost in display.
    RawExec(*db, "CREATE TABLE t(k PRIMARY KEY, v) WITHOUT ROWID;"
                 "INSERT INTO t VALUES('a' || char(10) || 'b', 'lf'), ('a b', 'blank'), ('1', 'text'), (1, 'int');");
    const QString file = db->FileName();
    // A second connection to the same file sees only committed changes, so this proves the action
    // reached the database. A failed open returns a text that matches no expected result.
    auto other = [&](const QString& sql) {
        TSQLite3Database d;
        return d.Open(file, 0, false, false, false) ? CSV(d, sql) : QString("cannot open");
    };
    struct Case { const char* value; const char* question; const char* left; };
    // The cases build on each other: each removes one row and the next starts from what is left,
    // four rows down to one. Their order must stay.
    const Case cases[] = {
        {"lf", "k='a\nb'", "a b,blank\r\n1,text\r\n1,int\r\n"},
        {"text", "k='1'", "a b,blank\r\n1,int\r\n"},
        {"int", "k=1", "a b,blank\r\n"},
    };
    for (const Case& c : cases) {
        // Queried anew for each case, as the previous one removed a row. The lookup goes by v
        // because the texts of k are alike.
        Result res(*db, "SELECT k, v FROM t ORDER BY v");
        const int r = res.row(1, c.value);
        ASSERT_GT(r, 0) << c.value;
        const TResultsMenuRes m = res.menu(1, r, "t", {"k"});
        ASSERT_TRUE(m.RowActions && m.ValueActions) << c.value;
        const TCellRow row = CellRowOf(m, {"k"});
        // The quotes tell the types apart: k='1' names the text key and k=1 the integer one.
        EXPECT_EQ(KeyCondition(row), QString::fromUtf8(c.question)) << c.value;
        QString err;
        ASSERT_TRUE(RunCellAct(*db, TCellAct::Remove, row, QString(), err)) << err.toStdString();
        // In descending order the type name text comes before integer, which fixes the order of
        // the two keys shown as 1.
        EXPECT_EQ(other("SELECT k, v FROM t ORDER BY typeof(k) DESC, v"), QString::fromUtf8(c.left)) << c.value;
    }
    // an edit binds the stored key too
    RawExec(*db, "INSERT INTO t VALUES('1', 'text');");
    Result res(*db, "SELECT k, v FROM t ORDER BY v");
    const TCellRow row = CellRowOf(res.menu(1, res.row(1, "text"), "t", {"k"}), {"k"});
    QString err;
    ASSERT_TRUE(RunCellAct(*db, TCellAct::EditValue, row, "edited", err)) << err.toStdString();
    // Only v has changed; the key is still text, so it was not turned into a number on the way.
    EXPECT_EQ(other("SELECT typeof(k), v FROM t ORDER BY v"), "text,blank\r\ntext,edited\r\n");
}

TEST(ResultsKeys, ActionsOnlyWhenTheTableIsReadOnce)
{
    auto db = OpenNewDB("selfjoin");
    // SQLite folds case for ASCII letters only, so é and É are two tables, and both hold a row
    // with id 1.
    RawExec(*db, "CREATE TABLE sj(id INTEGER PRIMARY KEY, name); INSERT INTO sj VALUES(1, 'one'), (2, 'two');"
                 "CREATE TABLE \"é\"(id INTEGER PRIMARY KEY, n); INSERT INTO \"é\" VALUES(1, 'small');"
                 "CREATE TABLE \"É\"(id INTEGER PRIMARY KEY, n); INSERT INTO \"É\" VALUES(1, 'capital');");
    struct Case { const char* sql; const char* table; bool on; };
    // In the self-join the first row shows id 1 beside the name two, which belongs to id 2. An
    // edit by id=1 would hit the wrong row, so the actions stay off.
    const Case cases[] = {
        {"SELECT a.id, b.name FROM sj a JOIN sj b ON b.id = a.id + 1", "sj", false},
        {"SELECT id, name FROM sj", "SJ", true},
        {"SELECT id, n FROM \"é\"", "é", true},
        {"SELECT id, n FROM \"é\"", "É", false},
        {"SELECT id, n FROM \"É\"", "é", false},
    };
    for (const Case& c : cases) {
        Result res(*db, c.sql);
        const TResultsMenuRes m = res.menu(1, 1, QString::fromUtf8(c.table), {"id"});
        EXPECT_EQ(m.RowActions, c.on) << c.sql << " / " << c.table;
        EXPECT_EQ(m.ValueActions, c.on) << c.sql << " / " << c.table;
        EXPECT_EQ(m.sPKeys.isEmpty(), !c.on) << c.sql;
    }
}

// The facts follow the grid: a dragged column keeps its origin and a sorted row its key.
TEST(ResultsKeys, FactsFollowDraggedColumnsAndSortedRows)
{
    auto db = OpenNewDB("factsfollow");
    // The row two has id 2 but ref 1, so mixing up the two columns after a drag would give id=1.
    RawExec(*db, "CREATE TABLE u(id INTEGER PRIMARY KEY, ref, name);"
                 "INSERT INTO u VALUES(1, 2, 'one'), (2, 1, 'two'), (3, 3, 'three');");
    struct Case { int lineNos; QStringList columns, values; const char* line; };
    // Without line numbers id, ref, name becomes name, id, ref after the first move and name, ref,
    // id after the second. With them the line number ends up last: it is missing from the columns
    // of the row but still closes the CSV line as the final 2.
    const Case cases[] = {
        {-1, {"name", "ref", "id"}, {"two", "1", "2"}, "two,1,2"},
        {1, {"name", "id", "ref"}, {"two", "2", "1"}, "two,2,1,2"},
    };
    for (const Case& c : cases) {
        Result res(*db, "SELECT * FROM u", c.lineNos);
        const int n = res.grid.ColCount();
        // the last column dragged first, then the second one to the end
        for (auto [from, to] : {std::pair{n - 1, 0}, std::pair{1, n - 1}}) {
            res.grid.MoveColumn(from, to);
            res.facts.MoveColumn(from, to, n);
        }
        // The order is worked out once and applied to both grid and facts, which keeps each key on
        // its row. Sorted by name the rows are one, three, two, hence row 3 below.
        const QList<int> order = GridSortOrder(res.grid, true, 1, res.col("name"), 0);
        ReorderGridRows(res.grid, 1, order);
        res.facts.OrderRows(1, order);
        const int r = res.row(res.col("name"), "two");
        ASSERT_EQ(r, 3);
        const TResultsMenuRes m = res.menu(res.col("ref"), r, "u", {"id"});
        EXPECT_EQ(m.sPKeys, "id=2\r\n") << c.lineNos;
        EXPECT_EQ(m.sFieldOrigin, "ref");
        const TCellRow row = CellRowOf(m, {"id"});
        EXPECT_EQ(row.Columns, c.columns) << c.lineNos;
        EXPECT_EQ(row.Values, c.values) << c.lineNos;
        EXPECT_EQ(res.facts.ShownCols().size(), n);
        EXPECT_EQ(ResultCSVLines(res.grid, res.facts.ShownCols(), res.facts.Rows)[3], c.line);
    }
}

TEST(ResultsKeys, OuterBlanksAndTheNullTextSurviveTheResultText)
{
    auto db = OpenNewDB("outerblanks");
    RawExec(*db, "CREATE TABLE t(v); INSERT INTO t VALUES('  lead'), ('trail  '), (char(9) || 'tab'), ('NULL'),"
                 "(NULL), ('in side'), (' '), ('');");
    TStringList lines;
    ASSERT_TRUE(db->QueryToCSV(lines, "SELECT v FROM t", true, true, -1, -1, false));
    // Quotes mark what a reader could lose: outer blanks, a leading tab and the text NULL, while a
    // real NULL stays bare. An inner blank needs none, and the empty text leaves an empty line.
    EXPECT_EQ(lines.Text(), "\"  lead\"\r\n\"trail  \"\r\n\"\ttab\"\r\n\"NULL\"\r\nNULL\r\nin side\r\n\" \"\r\n\r\n");
    TQueryRows rows;
    ASSERT_TRUE(QueryRowsToCells(*db, "SELECT v FROM t", -1, rows, TQueryPorts()));
    QStringList shown;
    for (int r = 1; r < rows.Cells.size(); ++r) shown << rows.Cells[r].value(0);
    // As shown texts the stored word NULL and a real NULL are the same, so the cells alone cannot
    // tell them apart.
    EXPECT_EQ(shown, QStringList({"  lead", "trail  ", "\ttab", "NULL", "NULL", "in side", " ", ""}));
    // the grid's own CSV lines keep them for every reader after it
    TStringList fields;
    ParseCSVLine(StringsToCSVLine(TStringList::FromQStringList({"  lead", "trail ", "\tx", "a b"}), u','), fields);
    EXPECT_EQ(fields.ToQStringList(), QStringList({"  lead", "trail ", "\tx", "a b"}));
}
