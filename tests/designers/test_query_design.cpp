// The query designer's model: the SELECT it builds, the sample query and the grid edits.
#include <gtest/gtest.h>
#include "KvdQryLayout.h"
#include "SQLiteTestUtil.h"
#include "TStringGrid.h"
#include "TStringList.h"

namespace {
const QString CRLF = QStringLiteral("\r\n");

// The limit is switched off so that expected texts end right after the clauses under test.
TQryDesign Plain(const QString& table = "t")
{
    TQryDesign q;
    q.Table = table;
    q.Limit = false;
    return q;
}

// Returns just the condition part of a query: 6 is the length of "WHERE " and the last character
// cut off is the semicolon. It relies on Plain() adding no grouping, sorting or limit after the
// conditions.
QString Where(const TQryCondition& c)
{
    TQryDesign q = Plain();
    q.Conditions = {c};
    const QString sql = buildQuery(q);
    return sql.mid(sql.indexOf("WHERE ") + 6).chopped(1);
}

QString Item(const QString& name)
{
    // The label must be followed by two spaces, as in "Less than        [ < ... ]", so that a
    // longer label beginning with the same words does not match.
    for (const QString& i : QryComparisonItems())
        if (i.startsWith(name + "  ")) return i;
    ADD_FAILURE() << name.toStdString();
    return QString();
}
}

// A column is given as name, heading and function. The heading becomes an alias when it differs
// from the name, or whenever a function is used: count(#) on id gives count("id") AS 'id', with
// "#" replaced by the quoted name. A function may stand without a column, but an entry with
// neither is skipped.
TEST(QueryDesign, ResultColumns)
{
    struct Case { const char* what; QList<TQryColumn> cols; QString want; };
    const Case cases[] = {
        {"heading", {{"name", "Full Name", ""}}, "\"name\" AS 'Full Name'"},
        {"heading equal to the name", {{"name", "name", ""}}, "\"name\""},
        {"function", {{"id", "id", "count(#)"}}, "count(\"id\") AS 'id'"},
        {"two columns", {{"name", "name", ""}, {"price", "price", ""}}, "\"name\",\"price\""},
        {"function without a name", {{"", "", "random(#)"}}, "random() AS ''"},
        {"empty column skipped", {{"", "x", ""}, {"id", "", ""}}, "\"id\""},
        {"heading quotes doubled", {{"a", "it's", ""}}, "\"a\" AS 'it''s'"},
        {"nothing", {}, "*"},
    };
    for (const Case& c : cases) {
        TQryDesign q = Plain();
        q.Columns = c.cols;
        // With no condition the query still has WHERE 1, which lets every row through.
        EXPECT_EQ(buildQuery(q), "SELECT " + c.want + "\r\nFROM \"t\"\r\nWHERE 1;") << c.what;
    }
}

// A condition holds the joining word, column, assertion, comparison and value. The operator and
// any "%" come from the bracketed part of the comparison text, so "Starting with" and Jo give LIKE
// 'Jo%'. A comparison without brackets falls back to "=".
TEST(QueryDesign, Conditions)
{
    struct Case { const char* what; TQryCondition cond; QString want; };
    const Case cases[] = {
        {"greater", {"Where", "price", "is", Item("Greater than"), "10"}, "(\"price\" > 10)"},
        {"text quoted", {"Where", "name", "is", Item("Equal to"), "abc"}, "(\"name\" = 'abc')"},
        {"typed quote kept", {"Where", "name", "is", Item("Equal to"), "O'Brien"}, "(\"name\" = O'Brien)"},
        {"empty value", {"Where", "name", "is", Item("Equal to"), "  "}, "(\"name\" = '')"},
        {"starting with", {"Where", "name", "is", Item("Starting with"), "Jo"}, "(\"name\" LIKE 'Jo%')"},
        {"ending with", {"Where", "name", "is", Item("Ending with"), "son"}, "(\"name\" LIKE '%son')"},
        {"containing", {"Where", "name", "is", Item("Containing"), "a\"b"}, "(\"name\" LIKE '%a\"b%')"},
        {"similar, quote doubled", {"Where", "name", "is", Item("Similar to (ignoring case)"), "it's"},
         "(\"name\" LIKE 'it''s')"},
        {"is not", {"Where", "a", "is not", Item("Equal to"), "1"}, "(NOT \"a\" = 1)"},
        {"no bracket", {"Where", "a", "is", "odd", "x"}, "(\"a\" ='x')"},
    };
    for (const Case& c : cases) EXPECT_EQ(Where(c.cond), c.want) << c.what;

    TQryDesign q = Plain();
    // The entry without a column is left out together with its joining word, and lower-case
    // joining words are written in capitals.
    q.Conditions = {{"Where", "a", "is", Item("Equal to"), "1"}, {"or", "b", "is", Item("Equal to"), "2"},
                    {"and", "", "is", Item("Equal to"), "3"}, {"AND", "c", "is", Item("Less than"), "4"}};
    EXPECT_EQ(buildQuery(q), "SELECT *\r\nFROM \"t\"\r\nWHERE (\"a\" = 1)\r\n  OR (\"b\" = 2)\r\n  AND (\"c\" < 4);");
}

// Sorts are given as use, column and ascending, so false as the last value writes DESC. ORDER BY
// follows GROUP BY on the same line, but starts a new one when there is no grouping.
TEST(QueryDesign, Tail)
{
    TQryDesign q = Plain();
    q.Group = true;
    q.GroupColumn = "g";
    q.Sorts[0] = {true, "a", false};
    q.Limit = true;
    q.LimitText = "100";
    EXPECT_EQ(buildQuery(q), "SELECT *\r\nFROM \"t\"\r\nWHERE 1\r\nGROUP BY \"g\" ORDER BY \"a\" DESC LIMIT 100;");

    q = Plain();
    q.Sorts[0] = {true, "a", true};
    q.Sorts[1] = {true, "a", false};
    q.Sorts[2] = {true, "b", false};
    // Column a is asked for twice; the first mention wins and the later DESC for it is dropped.
    EXPECT_TRUE(buildQuery(q).endsWith("\r\nORDER BY \"a\",\"b\" DESC;")) << buildQuery(q);
    q.Sorts[0].Use = false;  // then-by columns count only with the sort box
    q.Group = false;
    q.GroupColumn = "g";
    q.Limit = true;
    q.LimitText = "abc";
    // Each option is filled in but not in force: grouping is unticked although it has a column,
    // and "abc" is not a number for the limit.
    EXPECT_EQ(buildQuery(q), "SELECT *\r\nFROM \"t\"\r\nWHERE 1;");
}

// Quotes in names and values must be doubled so they cannot end the name or string early. The
// query is also run, which shows that the column named O'Brien and the DROP text are treated as
// data.
TEST(QueryDesign, HostileNamesStayNames)
{
    auto db = OpenNewDB("qry_hostile");
    RawExec(*db, "CREATE TABLE \"a\"\"b\"(\"c\"\"d\" INTEGER, \"O'Brien\" TEXT); INSERT INTO \"a\"\"b\" VALUES (1, 'x');");
    TQryDesign q = Plain("a\"b");
    q.Columns = {{"c\"d", "c\"d", ""}, {"O'Brien", "O'Brien", "count(#)"}};
    q.Conditions = {{"Where", "O'Brien", "is", Item("Starting with"), "x'; DROP TABLE x; --"}};
    q.Sorts[0] = {true, "c\"d", true};
    const QString sql = buildQuery(q);
    EXPECT_EQ(sql, "SELECT \"c\"\"d\",count(\"O'Brien\") AS 'O''Brien'\r\nFROM \"a\"\"b\"\r\n"
                   "WHERE (\"O'Brien\" LIKE 'x''; DROP TABLE x; --%')\r\nORDER BY \"c\"\"d\";");
    TStringList rows;
    QrySampleRows(*db, sql, rows);
    // The aggregate gives one row, and the heading line makes two. The first heading is quoted
    // again by the CSV rules because it contains a quote.
    ASSERT_EQ(rows.Count(), 2) << rows.Text();
    EXPECT_EQ(rows[0], "\"c\"\"d\",O'Brien");
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM \"a\"\"b\"").trimmed(), "1");
}

// sampleSQL swaps an existing LIMIT for LIMIT 6, or adds one, and puts back a single semicolon. A
// blank text stays empty and is not given a limit.
TEST(QueryDesign, SampleQuery)
{
    struct Case { QString text, want; };
    const Case cases[] = {
        {"SELECT *\r\nFROM \"t\"\r\nWHERE 1\r\nLIMIT 100;", "SELECT *\r\nFROM \"t\"\r\nWHERE 1 LIMIT 6;"},
        {"SELECT 1;", "SELECT 1 LIMIT 6;"},
        {"  SELECT 1  ", "SELECT 1 LIMIT 6;"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sampleSQL(c.text), c.want) << c.text.toStdString();

    auto db = OpenNewDB("qry_sample");
    RawExec(*db, "CREATE TABLE t(id INTEGER, name TEXT, price REAL);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)"
                 " INSERT INTO t SELECT i, 'n' || i, i * 1.5 FROM n;");
    TStringList rows;
    QrySampleRows(*db, "SELECT * FROM t LIMIT 100;", rows);
    // The query asks for up to 100 of the 10 rows, but the sample stops at 6, plus the heading
    // line.
    ASSERT_EQ(rows.Count(), 7);
    EXPECT_EQ(rows[0], "id,name,price");
    EXPECT_EQ(rows[6], "6,n6,9.0");
    QrySampleRows(*db, "", rows);
    // Problems are returned as a small CSV table in the same list, replacing the previous rows, so
    // the caller can show them like a result.
    EXPECT_EQ(rows.ToQStringList(), QStringList({"Query Error,SQL Error,Occured While,Requested SQL Query",
                                                 "4,No Query,Updating Sample Query,\"\""}));
    // The quoted SQL in the error is the sampled text with LIMIT 6, not the text passed in.
    QrySampleRows(*db, "SELECT \"x\" FROM nowhere;", rows);
    EXPECT_EQ(rows.ToQStringList(), QStringList({"Error,SQL Error,Occured While,Requested SQL Query",
                                                 "1,Query has No Results,Updating Sample Query,"
                                                 "\"SELECT \"\"x\"\" FROM nowhere LIMIT 6;\""}));
}

// Cells takes the column first and the row second. The first column of the select grid and the
// first row of the filter grid hold captions, so real entries start at 1.
TEST(QueryDesign, GridEdits)
{
    TStringGrid sel, filt;
    QryResetSelectGrid(sel);
    QryResetFilterGrid(filt);
    EXPECT_EQ(sel.ColCount(), 2);
    EXPECT_EQ(sel.RowCount(), 3);
    EXPECT_EQ(sel.Cells(0, 2), "SQL Function: ");
    EXPECT_EQ(filt.Rows(0).ToQStringList(), QStringList({"", "Column", "Assertion", "Comparison", "Value"}));

    // the first drop reuses the empty column, later ones add columns
    QryAddSelectColumns(sel, {"name"});
    QryAddSelectColumns(sel, {"price", "id"});
    EXPECT_EQ(sel.ColCount(), 4);
    EXPECT_EQ(sel.Cells(1, 0), "name");
    // The heading row is filled with the column's own name, which buildQuery later recognises as
    // needing no alias.
    EXPECT_EQ(sel.Cells(1, 1), "name");
    QryRemoveSelectColumn(sel, 1);
    EXPECT_EQ(sel.ColCount(), 3);
    EXPECT_EQ(sel.Cells(1, 0), "price");
    EXPECT_EQ(sel.Cells(2, 0), "id");
    QryRemoveSelectColumn(sel, 2);
    QryRemoveSelectColumn(sel, 1);
    EXPECT_EQ(sel.ColCount(), 2);
    // The last remaining column is blanked instead of removed, so the grid never falls below two
    // columns, and removing it again changes nothing.
    EXPECT_EQ(sel.Cells(1, 0), "");
    QryRemoveSelectColumn(sel, 1);
    EXPECT_EQ(sel.ColCount(), 2);

    QryAddFilterRows(filt, {"a", "b"});
    EXPECT_EQ(filt.RowCount(), 3);
    EXPECT_EQ(filt.Rows(1).ToQStringList(), QStringList({"Where", "a", "is", QryComparisonItems()[2], ""}));
    EXPECT_EQ(filt.Cells(0, 2), "and");
    // The first filter row always reads "Where", so its joining word cannot be toggled.
    EXPECT_FALSE(QryToggleFilterCell(filt, 0, 1));
    EXPECT_TRUE(QryToggleFilterCell(filt, 0, 2));
    EXPECT_EQ(filt.Cells(0, 2), "or");
    EXPECT_TRUE(QryToggleFilterCell(filt, 0, 2));
    EXPECT_EQ(filt.Cells(0, 2), "and");
    EXPECT_TRUE(QryToggleFilterCell(filt, 2, 1));
    EXPECT_EQ(filt.Cells(2, 1), "is not");
    EXPECT_TRUE(QryToggleFilterCell(filt, 2, 1));
    EXPECT_EQ(filt.Cells(2, 1), "is");
    QryRemoveFilterRow(filt, 1);
    EXPECT_EQ(filt.RowCount(), 2);
    // Row b carried "and" until it became the first one; it has to turn into "Where" when the row
    // above it goes.
    EXPECT_EQ(filt.Cells(0, 1), "Where");
    EXPECT_EQ(filt.Cells(1, 1), "b");

    TQryDesign q = Plain();
    QryReadGrids(sel, filt, q);
    // The blank select column reads as no column and gives "*". The default comparison is
    // equality, and the empty value is written as ''.
    EXPECT_EQ(buildQuery(q), "SELECT *\r\nFROM \"t\"\r\nWHERE (\"b\" = '');");
}

// Order matters here, not just content: a new filter row takes its comparison from position 2 of
// this list.
TEST(QueryDesign, ChoiceLists)
{
    const QStringList items = QryComparisonItems();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[0], "Less than        [ < ... ]");
    EXPECT_EQ(items[9], "Similar to (ignoring case)        [ LIKE \"...\" ]");
    const QStringList funcs = QryFunctionItems();
    EXPECT_EQ(funcs.size(), 26);
    EXPECT_EQ(funcs.first(), "abs(#)");
    EXPECT_TRUE(funcs.contains("strftime(\"%Y-%m-%d %H:%M:%S\", #)"));
    EXPECT_EQ(funcs.last(), "upper(#)");
}
