// The results-cell statements, their value texts, and the column references text.
#include "KvdCellSQL.h"
#include "KvdQueryRun.h"
#include "SQLiteTestUtil.h"

#include <gtest/gtest.h>

using namespace KvdCellSQL;

TEST(CellSQL, TrimTrailingCommas)
{
    struct Case { const char* in; const char* out; };
    // Commas and blanks are taken off the end in any mixture, so "a,, ," leaves "a". Blanks in
    // front go as well, while a comma between names stays untouched.
    const Case cases[] = {{"  a, b, ", "a, b"}, {"a,, ,", "a"}, {",", ""}, {"", ""}, {"a ,b", "a ,b"}};
    for (const Case& c : cases) EXPECT_EQ(TrimTrailingCommas(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CellSQL, ColumnReferencesSentences)
{
    const TStringList fields = TStringList::FromQStringList({"id", "col", "other", "free"});
    // One text per field, in the order of the fields. Each has three parts divided by ";": the
    // indices, the triggers the column sets off, and the triggers that mention it. Every name is
    // followed by a comma, so the lists end in one that must be trimmed.
    const QStringList cells = {"; ; ", "idx1, ; ; ", "idx1, idx2, ; upd, ; t1, t2, t3, ", "; ; "};
    // by index and by name, case-blind
    EXPECT_EQ(ColumnReferences(1, QString(), fields, cells), QStringLiteral("'col' forms part of Index \"idx1\""));
    // With -1 as index the name decides. It is trimmed and compared without case, and the sentence
    // shows the spelling of the field list: " COL " gives 'col'.
    EXPECT_EQ(ColumnReferences(-1, QStringLiteral(" COL "), fields, cells),
              QStringLiteral("'col' forms part of Index \"idx1\""));
    // One sentence for each part that is not empty, parted by two CRs. Two indices turn "Index"
    // into "Indices", the single trigger stays singular, and further names each follow on a new
    // line after "and".
    EXPECT_EQ(ColumnReferences(2, QString(), fields, cells),
              QStringLiteral("'other' forms part of Indices \"idx1'\rand  idx2\".\r\r"
                             "'other' is an initiator for Trigger \"upd\".\r\r"
                             "'other' is referenced by Triggers \"t1'\rand  t2'\rand  t3\""));
    // unused, unknown, out of range, and a missing cell
    EXPECT_EQ(ColumnReferences(3, QString(), fields, cells), QString());
    EXPECT_EQ(ColumnReferences(-1, QStringLiteral("nope"), fields, cells), QString());
    EXPECT_EQ(ColumnReferences(-1, QString(), fields, cells), QString());
    EXPECT_EQ(ColumnReferences(4, QString(), fields, cells), QString());
    EXPECT_EQ(ColumnReferences(1, QString(), fields, QStringList()), QString());
}

namespace {
// orders holds (7, 'Bob', x'CAFE', 'l1' CR LF 'l2'); customers (1, 'Carla').
constexpr const char* kOrders =
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, name TEXT, pic BLOB, note TEXT, cust INT);"
    "CREATE TABLE customers(id, name);"
    "INSERT INTO orders VALUES(7, 'Bob', x'CAFE', 'l1' || char(13, 10) || 'l2', 1);"
    "INSERT INTO customers VALUES(1, 'Carla');";

// Each test gets a fresh database of its own. rowOf takes a query the whole way from result rows
// through the grid to the row a cell command works on; read then checks the outcome through a
// second connection, which sees committed changes only.
struct Orders {
    QString file;
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("cellsql");
    Orders()
    {
        RawExec(*db, kOrders);
        // The file name is kept so that read can open the same database again. The connection
        // already exists here, because member initialisers run before the constructor body.
        file = db->FileName();
    }
    // The menu's row for the cell ACol of row ARow of a query, with orders as the table.
    TCellRow rowOf(const QString& sql, int ACol, int ARow = 1, int lineNos = -1, const QString& table = "orders",
                   const QStringList& keys = {"id"})
    {
        // A lineNos of -1 leaves the line numbers out; 1 adds them as a column in front and so
        // moves the other columns one to the right.
        TQueryRows rows;
        EXPECT_TRUE(QueryRowsToCells(*db, sql, lineNos, rows, TQueryPorts())) << sql.toStdString();
        TStringGrid g;
        g.SetRowCount(int(rows.Cells.size()));
        // value(0) gives an empty row when the query returned nothing, where an index would fail.
        // Row 0 holds the headings, so the default ARow of 1 is the first data row.
        g.SetColCount(int(rows.Cells.value(0).size()));
        for (int r = 0; r < rows.Cells.size(); ++r) g.SetRowList(r, rows.Cells[r]);
        TResultsMenuCtx ctx;
        ctx.LineNos = lineNos > 0;
        ctx.Table = table;
        ctx.KeyNames = keys;
        // The facts come from the query result, not from the grid texts, so a key can keep the
        // value SQLite returned even where the cell shows a shorter one.
        ctx.Facts = ResultFactsOf(rows);
        return CellRowOf(PrepareMenuRes(g, ACol, ARow, ctx), keys);
    }
    // What a second connection reads.
    QString read(const QString& sql)
    {
        TSQLite3Database other;
        // A failed open returns a text that matches none of the expected results, so the calling
        // check fails with a readable reason.
        if (!other.Open(file, 0, false, false, false)) return "cannot open";
        return CSV(other, sql);
    }
};
}  // namespace

TEST(CellSQL, ValueTexts)
{
    struct Case { const char* in; const char* value; };
    // Blanks inside a number are removed, but a decimal comma makes it text. The word null counts
    // in any case and with blanks around it, whereas an empty input is the empty text ''. Leading
    // zeros are kept, so 007 is written as typed.
    const Case cases[] = {{"12 345", "12345"}, {"abc", "'abc'"}, {"null", "NULL"}, {" Null ", "NULL"}, {"", "''"},
                          {"O'Neil", "'O''Neil'"}, {"-", "'-'"}, {"1,5", "'1,5'"}, {"-2.5e3", "-2.5e3"},
                          {".5", ".5"}, {"007", "007"}, {"1.2.3", "'1.2.3'"}};
    for (const Case& c : cases) EXPECT_EQ(ValueText(QString::fromUtf8(c.in)), QString::fromUtf8(c.value)) << c.in;
}

TEST(CellSQL, ShownStatements)
{
    Orders o;
    // Columns count from 0, so 1 is the name cell; the key id=7 is picked up from the same row.
    const TCellRow r = o.rowOf("SELECT id, name FROM orders", 1);
    // The last argument turns on the bars, which here enclose the first value of the statement.
    EXPECT_EQ(RowUpdateSQL(r, true), "UPDATE orders SET \r\n  id = |7|\r\n, name = 'Bob'\r\n WHERE id=7\r\n;");
    // The key value is replaced by NULL, so that SQLite assigns a new id to the INTEGER PRIMARY
    // KEY instead of rejecting 7 as a duplicate.
    EXPECT_EQ(RowInsertSQL(r, true), "INSERT INTO orders \r\n (id, name) VALUES \r\n (|NULL|, 'Bob')\r\n;");
    EXPECT_EQ(RowDeleteSQL(r, false), "DELETE FROM orders WHERE id=7;");
    EXPECT_EQ(RowDeleteSQL(r, true), "DELETE FROM orders WHERE id=|7|;");
    // For a text the bars go inside the quotes, so the marked part is the value alone, with its
    // apostrophe already doubled.
    EXPECT_EQ(ValueUpdateSQL(r, "O'Neil", true), "UPDATE orders SET name = '|O''Neil|' WHERE id=7;");
    // The typed word NULL becomes the keyword, not the text 'NULL'.
    EXPECT_EQ(ValueUpdateSQL(r, "NULL", false), "UPDATE orders SET name = NULL WHERE id=7;");
    EXPECT_EQ(ValueSelectSQL(r), "SELECT id,|name|\r\n  FROM orders \r\n WHERE id=7;");
    EXPECT_EQ(ValueShowUpdateSQL(r), "UPDATE orders\r\n   SET name = |'Bob'| \r\n WHERE id=7;");
    // The limit arrives with blanks around it and is trimmed before it ends the statement.
    EXPECT_EQ(UniqueValuesSQL(r, " LIMIT 1000 ", true),
              "SELECT name, count(name) AS 'Count' \r\n  FROM orders \r\n WHERE |1|\r\n GROUP BY name\r\n"
              " ORDER BY name ASC\r\n LIMIT 1000;");
    EXPECT_EQ(TableRenameSQL(r), "ALTER TABLE orders RENAME TO orders;");
    EXPECT_EQ(TableDropSQL(r), "DROP TABLE orders;");

    // a composite key, a quoted table in another schema, and temp
    TCellRow c;
    c.Schema = "Other DB";
    c.Table = "order";
    // Built by hand, with no query behind it. The value holds its kind, then the integer, real and
    // text slots, of which the kind selects one.
    c.Keys = {{"a", TEditValue{TEditValue::evInteger, 12345, 0, {}}}, {"b", TEditValue{TEditValue::evText, 0, 0, "x y"}}};
    EXPECT_EQ(KeyCondition(c), "a=12345 AND b='x y'");
    // Schema and table are quoted separately, the schema because of its blank and the table
    // because "order" is an SQL keyword.
    EXPECT_EQ(TableDropSQL(c), "DROP TABLE \"Other DB\".\"order\";");
    // The schema is trimmed and compared without case: " TEMP" becomes the prefix temp, and "Main"
    // below gives no prefix at all.
    c.Schema = " TEMP";
    EXPECT_EQ(TableRef(c), "temp.\"order\"");
    c.Schema = "Main";
    EXPECT_EQ(TableRef(c), "\"order\"");
}

TEST(CellSQL, RowStatementsNameOnlyTheTablesColumns)
{
    Orders o;
    // line numbers shown: the "No" column is never written
    const TCellRow n = o.rowOf("SELECT id, name, note FROM orders", 2, 1, 1);
    for (const QString& s : {RowUpdateSQL(n, false), RowInsertSQL(n, false)}) {
        EXPECT_FALSE(s.isEmpty());
        EXPECT_FALSE(s.contains("No")) << s.toStdString();
    }
    EXPECT_EQ(n.Columns, QStringList({"id", "name", "note"}));
    // With line numbers shown, grid column 0 is "No", so column 2 of the grid is the second field
    // of the query.
    EXPECT_EQ(n.Field, "name");

    // a join: only orders' own columns, under their names; the customer's name is no field
    const QString join = "SELECT o.id AS k, c.name FROM orders o JOIN customers c ON c.id = o.cust";
    const TCellRow j = o.rowOf(join, 1);
    // The id is shown under the alias k but recognised by the table column it comes from, so
    // statements use its real name.
    EXPECT_EQ(j.Columns, QStringList({"id"}));
    // The cell shows the name of the customer. Since orders has a name column too, matching by
    // heading would write to the wrong table; the empty field makes the update below come out
    // empty.
    EXPECT_TRUE(j.Field.isEmpty());
    EXPECT_TRUE(ValueUpdateSQL(j, "x", false).isEmpty());
    EXPECT_EQ(RowUpdateSQL(j, false), "UPDATE orders SET \r\n  id = 7\r\n WHERE id=7\r\n;");

    // no key in the result: nothing is built
    const TCellRow none = o.rowOf("SELECT name, note FROM orders", 0);
    // Without id in the result there is no condition to limit a statement to this row, so the
    // builders return an empty text rather than one that would hit the whole table.
    EXPECT_TRUE(none.Keys.isEmpty());
    EXPECT_TRUE(RowDeleteSQL(none, false).isEmpty());
    EXPECT_TRUE(RowInsertSQL(none, false).isEmpty());
}

TEST(CellSQL, ActCommandsWriteTheRowByItsStoredKey)
{
    Orders o;
    QString err;
    const TCellRow r = o.rowOf("SELECT * FROM orders", 1);
    // The copy gets id 8, the next after 7. The blob and the line break must arrive unchanged, so
    // they are compared with hex() and char() instead of their shown texts.
    ASSERT_TRUE(RunCellAct(*o.db, TCellAct::Duplicate, r, QString(), err)) << err.toStdString();
    EXPECT_EQ(o.read("SELECT id, name, hex(pic), note = 'l1' || char(13, 10) || 'l2' FROM orders WHERE id = 8"),
              "8,Bob,CAFE,1\r\n");

    struct Case { const char* typed; const char* stored; };
    // The name column is TEXT, so the input is stored as typed: 007 keeps its zeros and " 12 345 "
    // its blanks. Only null, in any case, is turned into NULL. typeof() tells NULL from a text
    // that reads the same.
    for (const Case& c : {Case{"O'Neil", "O'Neil,text"}, Case{"null", "NULL,null"}, Case{"007", "007,text"},
                          Case{" 12 345 ", "\" 12 345 \",text"}}) {
        ASSERT_TRUE(RunCellAct(*o.db, TCellAct::EditValue, r, QString::fromUtf8(c.typed), err)) << err.toStdString();
        EXPECT_EQ(o.read("SELECT name, typeof(name) FROM orders WHERE id = 7"), QString::fromUtf8(c.stored) + "\r\n")
            << c.typed;
    }
    // an untyped column gets the number
    RawExec(*o.db, "CREATE TABLE u(k INTEGER PRIMARY KEY, v); INSERT INTO u VALUES(1, 'a');");
    // The column v is declared without a type, so "12 345" is read as the number 12345 and stored
    // as an integer, unlike in the TEXT column above.
    const TCellRow u = o.rowOf("SELECT k, v FROM u", 1, 1, -1, "u", {"k"});
    ASSERT_TRUE(RunCellAct(*o.db, TCellAct::EditValue, u, "12 345", err)) << err.toStdString();
    EXPECT_EQ(o.read("SELECT v, typeof(v) FROM u"), "12345,integer\r\n");

    // a table of an attached schema beside a same-named main table: its own column types
    RawExec(*o.db, "CREATE TABLE t(x, y);");
    // Both schemas have a table t, but only the one in aux has a column v, of type TEXT. Were the
    // type looked up in main.t, 007 would not be known to belong in a text column.
    const QString aux = NewDBPath("cellsqlaux");
    RawExec(*o.db, ("ATTACH '" + aux + "' AS aux; CREATE TABLE aux.t(k INTEGER PRIMARY KEY, v TEXT);"
                    "INSERT INTO aux.t VALUES(1, 'a');").toUtf8().constData());
    TCellRow a;
    a.Schema = "aux";
    a.Table = "t";
    a.Keys = {{"k", TEditValue{TEditValue::evInteger, 1, 0, {}}}};
    a.Field = "v";
    ASSERT_TRUE(RunCellAct(*o.db, TCellAct::EditValue, a, "007", err)) << err.toStdString();
    // Read on the same connection, because the second one opened by read has no aux attached.
    EXPECT_EQ(CSV(*o.db, "SELECT v, typeof(v) FROM aux.t"), "007,text\r\n");

    // The row captured at the start still works after the edits, since they changed the name and
    // not the key. Only the copy with id 8 remains.
    ASSERT_TRUE(RunCellAct(*o.db, TCellAct::Remove, r, QString(), err)) << err.toStdString();
    EXPECT_EQ(o.read("SELECT group_concat(id) FROM orders"), "8\r\n");
    // Autocommit is back on, so the commands left no transaction open.
    EXPECT_EQ(sqlite3_get_autocommit(o.db->Handle()), 1);
}

TEST(CellSQL, ActCommandsChangeNothingWithoutExactlyOneRow)
{
    Orders o;
    // 0.1 + 0.2 is stored as 0.30000000000000004, so a key rebuilt from the shown 0.3 would miss
    // its row. The CHECK serves the failing write at the end.
    RawExec(*o.db, "CREATE TABLE r(k REAL PRIMARY KEY, v TEXT); INSERT INTO r VALUES(0.1 + 0.2, 'v');"
                   "CREATE TABLE c(id INTEGER PRIMARY KEY, n INT CHECK(n >= 0)); INSERT INTO c VALUES(1, 1);"
                   "INSERT INTO orders VALUES(9, 'Bob', NULL, NULL, NULL);");
    // Both rows are captured before the delete below, so the first one refers to a record that no
    // longer exists when the commands run.
    const TCellRow gone = o.rowOf("SELECT id, name FROM orders", 1);
    const TCellRow real = o.rowOf("SELECT k, v FROM r", 1, 1, -1, "r", {"k"});
    RawExec(*o.db, "DELETE FROM orders WHERE id = 7;");
    // Taken after the delete, so it holds the state the refused commands must preserve.
    const QString before = o.read("SELECT * FROM orders") + o.read("SELECT * FROM r");
    QString err;
    for (TCellAct act : {TCellAct::EditValue, TCellAct::Duplicate, TCellAct::Remove}) {
        EXPECT_FALSE(RunCellAct(*o.db, act, gone, "x", err));
        EXPECT_EQ(err, "Row not found by its key values - nothing changed.");
    }
    // a key that answers twice
    TCellRow twice = gone;
    // Row 9 already has the name Bob and row 10 is about to get it, so this key finds two records.
    twice.Keys = {{"name", TEditValue{TEditValue::evText, 0, 0, "Bob"}}};
    RawExec(*o.db, "INSERT INTO orders VALUES(10, 'Bob', NULL, NULL, NULL);");
    EXPECT_FALSE(RunCellAct(*o.db, TCellAct::Remove, twice, QString(), err));
    EXPECT_EQ(err, "Key values matched 2 rows - nothing changed.");
    RawExec(*o.db, "DELETE FROM orders WHERE id = 10;");
    // Row 10 is removed by the test itself; equality then proves that the refused delete left row
    // 9 in place as well.
    EXPECT_EQ(o.read("SELECT * FROM orders") + o.read("SELECT * FROM r"), before);

    // a REAL key shown as 0.3 is found by the value SQLite returned
    ASSERT_EQ(real.Keys.value(0).Value.Kind, TEditValue::evReal);
    EXPECT_TRUE(RunCellAct(*o.db, TCellAct::EditValue, real, "x", err)) << err.toStdString();
    EXPECT_EQ(o.read("SELECT v FROM r WHERE k = 0.1 + 0.2"), "x\r\n");

    // a failing write, inside a transaction the user opened: rolled back to the savepoint only
    RawExec(*o.db, "BEGIN; INSERT INTO c VALUES(2, 2);");
    const TCellRow chk = o.rowOf("SELECT id, n FROM c", 1, 1, -1, "c", {"id"});
    EXPECT_FALSE(RunCellAct(*o.db, TCellAct::EditValue, chk, "-1", err));
    EXPECT_EQ(err, "DB Error: CHECK constraint failed: n >= 0");
    // Autocommit is still off, so the failed command did not end the outer transaction. After the
    // COMMIT, row 2 is there and row 1 keeps its old value.
    EXPECT_EQ(sqlite3_get_autocommit(o.db->Handle()), 0);
    RawExec(*o.db, "COMMIT;");
    EXPECT_EQ(o.read("SELECT * FROM c"), "1,1\r\n2,2\r\n");
}
