// The results menu's record, its key columns by origin, and every copy shape.
#include "KvdQueryRun.h"
#include "KvdResultsCopy.h"
#include "SQLiteTestUtil.h"
#include "StdToolsGridFill.h"

#include <gtest/gtest.h>

namespace {
// Checks what the results menu offers for a clicked cell and which text each copy tag yields.
// FillGrid builds the grid, PrepareMenuRes turns a column, a row and a context into one record of
// captions, switches and row and column texts, and RowCopyText and ColumnCopyText format those
// texts by tag. In the database test the context also carries the facts of the query, which tell
// whether the clicked cell and its row belong to the table. PrepareMenuRes takes the column before
// the row; both are ints, so a swap would still compile.
void FillGrid(TStringGrid& g, const TGridRows& rows)
{
    g.SetRowCount(int(rows.size()));
    g.SetColCount(int(rows.value(0).size()));
    for (int r = 0; r < rows.size(); ++r) g.SetRowList(r, rows[r]);
}

TStringList Lines(const QStringList& l)
{
    TStringList r;
    for (const QString& s : l) r.Add(s);
    return r;
}
}  // namespace

TEST(ResultsCopy, RowColumnAndHeaderShapes)
{
    TStringGrid g;
    FillGrid(g, {{"a", "b"}, {"x", "y,\"z"}});
    const TResultsMenuRes m = PrepareMenuRes(g, 1, 1, TResultsMenuCtx());
    struct Case { int tag; const char* text; };
    // The second value holds a comma and a double quote. The CSV and tab shapes wrap it and double
    // the quote, the line and name=value shapes leave it raw, and VALUES wraps it in single
    // quotes, where the inner double quote needs no change. Tags 1, 5, 8 and 9 end without a line
    // break. An unknown tag such as 77 gives an empty text.
    const Case rows[] = {
        {0, "a,b\r\nx,\"y,\"\"z\"\r\n"},
        {1, "x,\"y,\"\"z\""},
        {2, "x\r\ny,\"z\r\n"},
        {3, "a=x\r\nb=y,\"z\r\n"},
        {4, "x\t\"y,\"\"z\"\r\n"},
        {5, "a\tb\r\nx\t\"y,\"\"z\""},
        {8, "(a, b)\r\nVALUES \r\n('x', 'y,\"z')"},
        {9, "VALUES \r\n('x', 'y,\"z')"},
        {77, ""},
    };
    for (const Case& c : rows) EXPECT_EQ(RowCopyText(c.tag, m.sRow), QString::fromUtf8(c.text)) << c.tag;
    // Tags 6 and 7 are matched by fragments only, so their full layout is not pinned here.
    EXPECT_TRUE(RowCopyText(6, m.sRow).contains("<a>x</a>"));
    EXPECT_TRUE(RowCopyText(7, m.sRow).startsWith('{'));
    EXPECT_TRUE(RowCopyText(7, m.sRow).contains("\"Record_No\""));

    const TStringList col = Lines({"h", "abc", "ABC", "", "b", "O'Neil", "a`b", "[x]"});
    struct ColCase { int tag; TStringList values; const char* text; };
    // The first entry is the header. Tag 2 drops it together with blanks and repeats in another
    // case, so abc, ABC, blank and b leave abc and b; tags 0 and 1 keep blanks. Tags 11 and 12
    // escape by doubling the quote, 13 and 14 by a backslash. A column with nothing under its
    // header copies as an empty text, even for tag 0.
    const ColCase cols[] = {
        {2, Lines({"h", "abc", "ABC", "", "b"}), "abc\r\nb\r\n"},
        {0, Lines({"h", "1", ""}), "h\r\n1\r\n\r\n"},
        {1, Lines({"h", "1", ""}), "1\r\n\r\n"},
        {10, Lines({"h", "1", ""}), "1, "},
        {11, Lines({"h", "O'Neil", ""}), "'O''Neil', ''"},
        {12, Lines({"h", "say \"hi\""}), "\"say \"\"hi\"\"\""},
        {13, Lines({"h", "a`b"}), "`a\\`b`"},
        {14, Lines({"h", "[x]"}), "[\\[x\\]]"},
        {5, col, ""},
        {0, Lines({"h"}), ""},
    };
    for (const ColCase& c : cols) EXPECT_EQ(ColumnCopyText(c.tag, c.values), QString::fromUtf8(c.text)) << c.tag;

    TStringGrid h;
    FillGrid(h, {{"No", "a", "", "b c"}, {"1", "x", "", "y"}});
    // The unnamed third column is left out. Tag 2 below returns just the name passed as the last
    // argument.
    EXPECT_EQ(HeaderCopyText(0, h, "a"), "No\r\na\r\nb c\r\n");
    EXPECT_EQ(HeaderCopyText(12, h, "a"), "\"No\", \"a\", \"b c\"");
    EXPECT_EQ(HeaderCopyText(2, h, "a"), "a");
}

TEST(ResultsCopy, NullCellQuotedInValues)
{
    TStringGrid g;
    FillGrid(g, {{"id", "n"}, {"1", "NULL"}});
    EXPECT_EQ(RowCopyText(9, PrepareMenuRes(g, 0, 1, {}).sRow), "VALUES \r\n('1', 'NULL')");
}

TEST(ResultsCopy, MenuCaptionsAndStates)
{
    TStringGrid g;
    FillGrid(g, {{"id", "note"}, {"1", "say \"hi\""}, {"2", "  "}});
    TResultsMenuCtx ctx;
    ctx.Table = "t";
    TResultsMenuRes m = PrepareMenuRes(g, 1, 1, ctx);
    EXPECT_EQ(m.CopyValueCaption, "Copy [say \"hi\"]");
    EXPECT_EQ(m.ValueItemCaption, "[say \"hi\"]");
    EXPECT_EQ(m.SortCaption, "Sort by \"note\"");
    EXPECT_EQ(m.TableItemCaption, "[t]");
    EXPECT_TRUE(m.CopyValue && m.CopyRow && m.CopyCol && m.TableActions);
    EXPECT_EQ(m.sCol.Text(), "note\r\nsay \"hi\"\r\n  \r\n");
    // Two spaces count as an empty value for the caption and the switch, although sCol above kept
    // them unchanged.
    m = PrepareMenuRes(g, 1, 2, ctx);
    EXPECT_EQ(m.CopyValueCaption, "- Empty Value -");
    EXPECT_FALSE(m.CopyValue);
    m = PrepareMenuRes(g, 1, 0, ctx);  // the header row is no context cell
    EXPECT_EQ(m.CopyValueCaption, "[No Selection]");
    EXPECT_FALSE(m.CopyRow || m.CopyValue || m.CopyCol);
}

TEST(ResultsCopy, ResultLinesKeepOnlyTheResult)
{
    TStringGrid g;
    FillGrid(g, {{"x", ""}, {"a,b", ""}, {"2", ""}});  // one column, shown with an extra one
    // The counts passed in, not the grid's own size, bound the output: one column and two data
    // rows here, while zero data rows below leave only the header line.
    EXPECT_EQ(ResultCSVLines(g, 1, 2).Text(), "x\r\n\"a,b\"\r\n2\r\n");
    FillGrid(g, {{"x", "y"}, {"", ""}});  // empty result: the grid keeps a blank row
    EXPECT_EQ(ResultCSVLines(g, 2, 0).Count(), 1);
}

TEST(ResultsCopy, DialectKey)
{
    struct Case { const char* answer; TSQLiteExportLanguage lang; };
    // Outer blanks do not hinder a match; junk and the empty answer fall back to SQLite.
    const Case cases[] = {{"MS-SQL Server", selMSSQL}, {"PostgreSQL", selPostGres}, {"MySQL / MariaDB", selMySQL},
                          {"Oracle", selOracle}, {" SQLite ", selSQLite}, {"junk", selSQLite}, {"", selSQLite}};
    for (const Case& c : cases) EXPECT_EQ(DialectOfAnswer(c.answer), c.lang) << c.answer;
}

// Key columns found by the origin of each grid column, through the query road's fill.
TEST(ResultsCopy, KeyColumnsByOrigin)
{
    auto db = OpenNewDB("origins");
    // Key 7 exists in t, u and aux.t with a different city in each, so the value and the column
    // name cannot tell the tables apart; only the origin can.
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, city TEXT);"
                 "INSERT INTO t VALUES(1,'Paris'),(7,'Bonn');"
                 "CREATE TABLE u(id INTEGER PRIMARY KEY, city TEXT); INSERT INTO u VALUES(7,'Ulm');"
                 "CREATE VIEW vt AS SELECT * FROM t; CREATE VIEW vu AS SELECT id, city FROM t UNION ALL SELECT id, city FROM u;"
                 "CREATE VIEW vvu AS SELECT * FROM vu;"
                 "ATTACH ':memory:' AS aux; CREATE TABLE aux.t(id INTEGER PRIMARY KEY, city TEXT);"
                 "INSERT INTO aux.t VALUES(7,'Aux');");
    struct Case { const char* sql; int row, col; bool rowOn, cellOn; const char* keys; };
    // In the join, t.id at column 1 is enough for the row actions, but column 0 comes from u, so a
    // click there leaves the value actions off. An alias and a view over t alone still lead back
    // to t.id; a union, a result without id and the table of the same name in aux do not.
    const Case cases[] = {
        {"SELECT * FROM t WHERE id=7", 1, 1, true, true, "id=7\r\n"},
        {"SELECT * FROM u", 1, 1, false, false, ""},
        {"SELECT u.id, t.id, t.city FROM u JOIN t ON t.id=u.id", 1, 2, true, true, "id=7\r\n"},
        {"SELECT u.id, t.id, t.city FROM u JOIN t ON t.id=u.id", 1, 0, true, false, "id=7\r\n"},
        {"SELECT id AS k, city FROM t WHERE id=7", 1, 1, true, true, "id=7\r\n"},
        {"SELECT * FROM vt WHERE id=7", 1, 1, true, true, "id=7\r\n"},
        {"SELECT city FROM t", 1, 0, false, false, ""},
        {"SELECT id, city FROM t UNION ALL SELECT id, city FROM u", 1, 1, false, false, ""},
        {"SELECT * FROM vvu", 1, 1, false, false, ""},
        {"SELECT * FROM aux.t", 1, 1, false, false, ""},
    };
    for (const Case& c : cases) {
        TQueryRows rows;
        ASSERT_TRUE(QueryRowsToCells(*db, c.sql, -1, rows, TQueryPorts())) << c.sql;
        TStringGrid g;
        FillGrid(g, rows.Cells);
        TResultsMenuCtx ctx;
        ctx.Table = "t";
        ctx.KeyNames = {"id"};
        ctx.Facts = ResultFactsOf(rows);
        const TResultsMenuRes m = PrepareMenuRes(g, c.col, c.row, ctx);
        EXPECT_EQ(m.RowActions, c.rowOn) << c.sql;
        EXPECT_EQ(m.ValueActions, c.cellOn) << c.sql;
        EXPECT_EQ(m.sPKeys, QString::fromUtf8(c.keys)) << c.sql;
    }
    // the line-number column shifts the origins with the grid
    TQueryRows rows;
    ASSERT_TRUE(QueryRowsToCells(*db, "SELECT city, id FROM t", 1, rows, TQueryPorts()));
    // Column 0 is the line number, which puts city at 1 and id at 2.
    ASSERT_EQ(rows.Origins.size(), 3);
    EXPECT_EQ(rows.Origins[2].Column, "id");
}

TEST(ResultsCopy, KeyNamesOfTheKeyLabel)
{
    struct Case { const char* label; QStringList names; };
    // Quoted names may hold commas, doubled quotes and a leading blank. Unquoted blank pieces are
    // dropped, so a lone comma between blanks yields no names.
    const Case cases[] = {
        {"id", {"id"}},
        {"a,b", {"a", "b"}},
        {"\"we\"\"ird\",\"x,y\"", {"we\"ird", "x,y"}},
        {"\" k\"", {" k"}},
        {"", {}},
        {" , ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyNamesOfLabel(QString::fromUtf8(c.label)), c.names) << c.label;
}
