// The table comparison without a window: layouts, the data query, the marks, the fixes and their run.
#include "CompTestUtil.h"
#include "KvdCompCore.h"
#include "SQLiteTestUtil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <tuple>

using namespace KvdCompCore;

namespace {

// Four left rows for four outcomes: 1 is equal, 2 differs ('b' against 'x'), 3 is missing from t2
// and 4 has NULL against 'd'. A comparison of t1 with t2 must therefore list keys 2, 3 and 4,
// count one missing row and two differing values, and leave row 1 out.
const char* const kStar =
    "CREATE TABLE t1(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t1 VALUES (1,'a'),(2,'b'),(3,'c'),(4,NULL);"
    "CREATE TABLE t2(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t2 VALUES (1,'a'),(2,'x'),(4,'d');";

// A failed open is reported but does not stop the test, as EXPECT carries on and the object is
// returned either way. The caller owns the connection, which lets a test close it with reset()
// before another program reads the file.
std::unique_ptr<TSQLite3Database> openFile(const QString& File)
{
    auto db = std::make_unique<TSQLite3Database>();
    EXPECT_TRUE(db->Open(File, 0, false, false, false)) << db->LastError();
    return db;
}

// On a failed query the failure is recorded and v is returned as it stands, so the caller's own
// comparison usually fails as well.
QString scalar(TSQLite3Database& db, const QString& sql)
{
    QString v;
    EXPECT_TRUE(db.QuerySingleValue(v, sql)) << db.LastError();
    return v;
}

// Starts at row 1 because row 0 holds the headings. Cells takes the column first and the row
// second, the reverse of what many grids do.
QStringList column(const TStringGrid& g, int Col)
{
    QStringList l;
    for (int r = 1; r < g.RowCount(); ++r) l << g.Cells(Col, r);
    return l;
}

}  // namespace

// Walks one comparison through its whole life in the order the core needs: compare,
// buildDataCompare, showRowDetail and requestFix for the rows, then applyFixes. The later steps
// work on state the earlier ones left in the object, so the steps that others depend on use ASSERT
// and stop the test.
TEST(CompCore, EndToEndFromLayoutToAppliedFixes)
{
    const QString file = ShellFile("compstar", kStar);
    auto db = openFile(file);
    TKvdCompCore c;
    ASSERT_TRUE(c.compare(db.get(), "t1", "t2")) << c.lastError;
    EXPECT_EQ(c.Caption, "DB Comparison:   [ t1 ]   vs.  [ t2 ]");
    // Both columns, id and v, pair up with equal properties, which gives 2 the same, 0 missing and
    // 0 property differences. The layout counts say nothing about the rows, which do differ.
    EXPECT_EQ(std::tuple(c.Sames, c.Missing, c.PropDiffs), std::tuple(2, 0, 0));
    EXPECT_TRUE(c.Equivalent);
    EXPECT_TRUE(c.CanCompareData);
    EXPECT_EQ(c.sgTableComp.RowList(0), QStringList({"Item", "Property", "t1 properties", "t2 properties", ""}));
    EXPECT_EQ(c.sgTableComp.Cells(2, 1), "id");
    EXPECT_EQ(c.sgTableComp.Cells(2, 3), "P/K");
    // The first row of a column's group is taller than the rows below it, which sets the groups
    // apart.
    EXPECT_EQ(c.sgTableComp.RowHeights(1), 27);
    EXPECT_EQ(c.sgTableComp.RowHeights(2), 18);

    ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
    // The LEFT JOIN keeps left rows without a partner, and ifNull turns their absent right key
    // into a marker the grid can recognise. IS NOT is used instead of <> because it also holds for
    // NULL against a value; with <> row 4 would drop out. The last column carries the key as an
    // SQL literal, and hex keeps quotes and line breaks in it from disturbing the result. LIMIT
    // caps the list at 1000 rows.
    EXPECT_EQ(c.DataQuery, "SELECT A.\"id\", ifNull(B.\"id\",'<#NULLROW>') AS TableB, A.\"v\",B.\"v\", hex(quote(A.\"id\"))\r\n"
                           "FROM t1 AS A LEFT JOIN t2 AS B ON A.\"id\"=B.\"id\"\r\n"
                           "WHERE (B.\"id\" IS NULL) OR (A.\"id\" IS NOT B.\"id\") OR (A.\"v\" IS NOT B.\"v\")\r\n"
                           "LIMIT 1000;");
    EXPECT_EQ(column(c.sgDataComp, 0), QStringList({"2", "3", "4"}));
    EXPECT_EQ(c.sgDataComp.Cells(0, 0), "PK");
    // Three rows are below the limit of 1000, so the list is known to be complete.
    EXPECT_EQ(c.CountNote, "  (Showing All) ");
    // Missing rows and differing values are counted apart: key 3 is the one missing row, while v
    // in rows 2 and 4 makes the two differences. The missing row adds nothing to the second count.
    EXPECT_EQ(c.TotRowDiffs, 1);
    EXPECT_EQ(c.TotDataDiffs, 2);
    EXPECT_EQ(c.DataHeader, "Data discrepancies between \"t1\" and \"t2\"");
    // NULL against a value is marked as any other difference
    EXPECT_EQ(c.sgDataComp.Cells(2, 3), DiffMarker + "NULL");
    EXPECT_EQ(c.sgDataComp.Cells(3, 3), DiffMarker + "d");
    // Grid row 2 is key 3. Its right key column holds the marker that the query put in place of
    // the NULL from the join.
    EXPECT_EQ(c.sgDataComp.Cells(1, 2), NullRowMarker);
    EXPECT_TRUE(c.DataPageVisible);
    EXPECT_EQ(c.ActivePage, 1);

    // the first row is shown: one differing value
    EXPECT_EQ(c.SelDataRow, 1);
    EXPECT_EQ(c.SelRowKeyField, "2");
    EXPECT_EQ(c.TotDataSelDiffs, "1");
    EXPECT_EQ(c.DiscrepIdx, "1  of  3");
    EXPECT_EQ(c.sgRowData.RowList(0), QStringList({"Columns", "in \"t1\"", "in \"t2\""}));
    // The row exists on both sides, so the value may be copied either way, and there is nothing to
    // insert.
    EXPECT_TRUE(c.FixRightEnabled);
    EXPECT_TRUE(c.FixLeftEnabled);
    EXPECT_FALSE(c.FixInsertEnabled);
    // Tag 1 copies the left value into the right table, and tag 3 inserts the missing row there.
    // The request works on the row shown at that moment, which is why showRowDetail comes before
    // the later ones.
    ASSERT_TRUE(c.requestFix(1));
    c.showRowDetail(2);
    EXPECT_EQ(c.TotDataSelDiffs, "Missing Row");
    // With no right row there are no right values to show, so the detail grid shrinks from three
    // columns to two.
    EXPECT_EQ(c.sgRowData.ColCount(), 2);
    ASSERT_TRUE(c.FixInsertEnabled);
    ASSERT_TRUE(c.requestFix(3));
    c.showRowDetail(3);
    // NULL on the left: the right value may go left, not the other way
    EXPECT_TRUE(c.FixRightEnabled);
    // Row 4 has NULL in t1 and 'd' in t2. Tag 1 is accepted here too, and its UPDATE writes the
    // NULL over 'd'.
    ASSERT_TRUE(c.requestFix(1));
    // The fixes stand in the order of the requests, between the lines that open and close the
    // transaction. Values are fetched by a subselect from the source table rather than written
    // into the script, so they keep their exact type and precision; only the key appears as a
    // literal.
    EXPECT_EQ(c.fixScript(), QStringList({"BEGIN TRANSACTION;", "",
                                          "  UPDATE \"t2\" SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"id\"=2) WHERE \"id\"=2;",
                                          "  INSERT INTO t2 (id, v) SELECT id, v FROM t1 WHERE \"id\"=3;",
                                          "  UPDATE \"t2\" SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"id\"=4) WHERE \"id\"=4;",
                                          "", "END TRANSACTION;"}));
    // a fix requested twice is listed once
    EXPECT_FALSE(c.requestFix(1));
    EXPECT_EQ(c.Fixes.size(), 3);
    EXPECT_TRUE(c.FixesPageVisible);

    // Success empties the list, and with it the script, hides the data and fixes pages and goes
    // back to page 0, since the grid no longer matches the tables.
    ASSERT_TRUE(c.applyFixes()) << c.lastError;
    EXPECT_TRUE(c.Fixes.isEmpty());
    EXPECT_TRUE(c.fixScript().isEmpty());
    EXPECT_EQ(c.ActivePage, 0);
    EXPECT_FALSE(c.DataPageVisible);
    EXPECT_FALSE(c.FixesPageVisible);
    EXPECT_FALSE(db->TransactionOpen());
    // The connection is closed first, so sqldiff reads from the file what was really committed. An
    // empty answer means it found no difference between the tables.
    db.reset();
    EXPECT_EQ(SqldiffCheck(file, "t1", "t2", "id"), "");
}

// Every fixture gets a fix for each marked value and missing row; after Apply sqldiff sees nothing.
TEST(CompCore, FixturesAreMadeEqual)
{
    // The expected missing and diffs also give the number of fixes, as each missing row takes one
    // INSERT and each differing value one UPDATE. The name also goes into the file name, which
    // gives each case a database of its own.
    struct Case {
        const char* name;
        const char* sql;
        const char* t1;
        const char* t2;
        int missing, diffs;
        QStringList fixes;  // lines the script must hold
        const char* order;
        bool withRowid;
    };
    // In "road" each condition id % 50 = n hits 4 of the 200 rows: five kinds of UPDATE give 20
    // differences and the DELETE gives 4 missing rows. "textkeys" needs '007' and '7' kept apart
    // as text, and survives a quote and a line break in a key. "realkeys" uses 0.1 + 0.2, which
    // equals no short decimal, so a rounded key literal would find no row. "names" needs quoting
    // for a keyword, a space and an embedded quote. "rowidkey" has no declared key and matches by
    // rowid.
    const Case cases[] = {
        {"road",
         "CREATE TABLE t1(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, note TEXT);"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200) "
         "INSERT INTO t1 SELECT i, 'n' || i, i * 3, i / 7.0, CASE WHEN i % 2 = 0 THEN NULL ELSE 'note ' || i END FROM c;"
         "CREATE TABLE t2(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, note TEXT);"
         "INSERT INTO t2 SELECT * FROM t1;"
         "UPDATE t2 SET name = name || 'x' WHERE id % 50 = 1;"
         "UPDATE t2 SET price = price + 0.5 WHERE id % 50 = 2;"
         "UPDATE t2 SET note = NULL WHERE id % 50 = 3;"
         "UPDATE t2 SET note = 'given' WHERE id % 50 = 4;"
         "DELETE FROM t2 WHERE id % 50 = 5;"
         "UPDATE t2 SET qty = qty + 1 WHERE id % 50 = 6;",
         "t1", "t2", 4, 20,
         {"  UPDATE \"t2\" SET \"note\"=(SELECT \"note\" FROM t1 WHERE \"id\"=3) WHERE \"id\"=3;",
          "  INSERT INTO t2 (id, name, qty, price, note) SELECT id, name, qty, price, note FROM t1 WHERE \"id\"=5;"},
         "id", false},
        {"textkeys",
         "CREATE TABLE t1(code TEXT PRIMARY KEY, v TEXT);"
         "INSERT INTO t1 VALUES ('007','a'), ('it''s','b'), ('l' || char(10) || 'b','c'), ('7', 'seven');"
         "CREATE TABLE t2(code TEXT PRIMARY KEY, v TEXT);"
         "INSERT INTO t2 VALUES ('007','x'), ('it''s','y'), ('l' || char(10) || 'b','z');",
         "t1", "t2", 1, 3,
         {"  UPDATE \"t2\" SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"code\"='007') WHERE \"code\"='007';",
          "  UPDATE \"t2\" SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"code\"='it''s') WHERE \"code\"='it''s';",
          "  INSERT INTO t2 (code, v) SELECT code, v FROM t1 WHERE \"code\"='7';"},
         "code", false},
        {"realkeys",
         "CREATE TABLE r1(k REAL PRIMARY KEY, v TEXT); INSERT INTO r1 VALUES (0.1 + 0.2, 'a'), (2.5, 'b');"
         "CREATE TABLE r2(k REAL PRIMARY KEY, v TEXT); INSERT INTO r2 VALUES (0.1 + 0.2, 'x');",
         "r1", "r2", 1, 1, {}, "k", false},
        {"names",
         "CREATE TABLE \"order\"(code TEXT PRIMARY KEY, \"my col\" TEXT, \"a\"\"b\" TEXT, n INTEGER);"
         "INSERT INTO \"order\" VALUES ('it''s', 'm', 'q1', 1), ('k5', 'm5', 'q5', 5);"
         "CREATE TABLE \"my table\"(code TEXT PRIMARY KEY, \"my col\" TEXT, \"a\"\"b\" TEXT, n INTEGER);"
         "INSERT INTO \"my table\" VALUES ('it''s', 'm', 'other', 1);",
         "order", "my table", 1, 1,
         {"  UPDATE \"my table\" SET \"a\"\"b\"=(SELECT \"a\"\"b\" FROM \"order\" WHERE \"code\"='it''s') WHERE "
          "\"code\"='it''s';",
          "  INSERT INTO \"my table\" (code, \"my col\", \"a\"\"b\", n) SELECT code, \"my col\", \"a\"\"b\", n FROM "
          "\"order\" WHERE \"code\"='k5';"},
         "code", false},
        {"rowidkey",
         "CREATE TABLE t1(a TEXT, b INTEGER); INSERT INTO t1(rowid, a, b) VALUES (1,'x',1), (5,'y',2), (9,'z',3);"
         "CREATE TABLE t2(a TEXT, b INTEGER); INSERT INTO t2(rowid, a, b) VALUES (1,'x',1), (9,'z',4);",
         "t1", "t2", 1, 1,
         {"  INSERT INTO t2 (rowid, a, b) SELECT rowid, a, b FROM t1 WHERE \"rowid\"=5;",
          "  UPDATE \"t2\" SET \"b\"=(SELECT \"b\" FROM t1 WHERE \"rowid\"=9) WHERE \"rowid\"=9;"},
         "rowid", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString file = ShellFile(QString("compfix") + k.name, k.sql);
        auto db = openFile(file);
        TKvdCompCore c;
        ASSERT_TRUE(c.compare(db.get(), k.t1, k.t2)) << c.lastError;
        ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
        EXPECT_EQ(c.TotRowDiffs, k.missing);
        EXPECT_EQ(c.TotDataDiffs, k.diffs);
        // Without a shared key column the heading names the rowid in use; a real key is headed
        // "PK", as in the first test.
        if (QString(k.name) == "rowidkey") {
            EXPECT_EQ(c.sgDataComp.Cells(0, 0), "rowid");
        }
        // The helper returns how many fixes it got accepted. For "road" that must be 4 + 20 = 24;
        // fewer would mean that a listed difference could not be fixed.
        EXPECT_EQ(RequestEveryFix(c), k.missing + k.diffs);
        // Only membership is checked here, so a case may list a few telling lines instead of its
        // full script. Completeness rests on the count above and on sqldiff below.
        for (const QString& f : k.fixes) EXPECT_TRUE(c.Fixes.contains(f)) << f << "\n" << c.Fixes.join("\n");
        ASSERT_TRUE(c.applyFixes()) << c.lastError;
        db.reset();
        // This is the independent proof: another program compares the tables, so a mistake shared
        // by the comparison and its fixes would still show up.
        EXPECT_EQ(SqldiffCheck(file, k.t1, k.t2, k.order, k.withRowid), "");
    }
}

// A failing fix applies nothing, says why and keeps the list for another try.
TEST(CompCore, FailingFixesApplyNothing)
{
    // The cases differ in what goes wrong between the comparison and Apply: a constraint, a change
    // made by another connection, or a transaction that is already open. The order of keys
    // matters, because where two are given the first fix would succeed alone and must be undone
    // when the second fails.
    struct Case {
        const char* name;
        const char* sql;      // made by the shell, foreign keys off
        const char* t1;
        const char* t2;
        QStringList keys;     // the rows whose fixes are requested, in turn
        const char* after;    // run on a second connection after the comparison
        bool userBegin;       // a BEGIN left open on the comparison's connection
        const char* error;    // lastError begins so
        const char* check;    // a query of the right table and its answer before and after
    };
    // "fkey" inserts a row whose pid 99 has no parent in p. "gone" loses its target row 4, so the
    // UPDATE hits no row after row 2 was already changed. In "unique" row 2 takes 'z' without
    // trouble, then row 1 asks for 'a', which row 3 of t2 already holds. "usertxn" fails at the
    // BEGIN of the script itself, because SQLite does not nest transactions.
    const Case cases[] = {
        {"fkey",
         "CREATE TABLE p(id INTEGER PRIMARY KEY);"
         "CREATE TABLE c1(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p(id)); INSERT INTO c1 VALUES (1, 99);"
         "CREATE TABLE c2(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p(id));",
         "c1", "c2", {"1"}, nullptr, false, "DB Error: FOREIGN KEY constraint failed",
         "SELECT count(*) FROM c2"},
        {"gone", kStar, "t1", "t2", {"2", "4"}, "DELETE FROM t2 WHERE id = 4", false,
         "Fix did not change exactly one row: UPDATE \"t2\" SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"id\"=4) WHERE \"id\"=4;",
         "SELECT group_concat(id || v) FROM t2"},
        {"unique",
         "CREATE TABLE t1(id INTEGER PRIMARY KEY, u TEXT); INSERT INTO t1 VALUES (1,'a'), (2,'z');"
         "CREATE TABLE t2(id INTEGER PRIMARY KEY, u TEXT UNIQUE); INSERT INTO t2 VALUES (1,'x'), (2,'y'), (3,'a');",
         "t1", "t2", {"2", "1"}, nullptr, false, "DB Error: UNIQUE constraint failed",
         "SELECT group_concat(id || u) FROM t2"},
        {"usertxn", kStar, "t1", "t2", {"2"}, nullptr, true, "DB Error: cannot start a transaction within a transaction",
         "SELECT group_concat(id || v) FROM t2"},
        // the source row went away before Apply: its value would have been NULL
        {"sourcegone", kStar, "t1", "t2", {"4", "2"}, "DELETE FROM t1 WHERE id = 2", false,
         "Source row not found: UPDATE \"t2\" SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"id\"=2) WHERE \"id\"=2;",
         "SELECT group_concat(id || ':' || ifnull(v, 'NULL')) FROM t2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString file = ShellFile(QString("compfail") + k.name, QString("PRAGMA foreign_keys=OFF;") + k.sql);
        auto db = openFile(file);
        TKvdCompCore c;
        ASSERT_TRUE(c.compare(db.get(), k.t1, k.t2)) << c.lastError;
        ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
        for (const QString& key : k.keys) {
            c.showRowDetail(DataRowOf(c, key));
            // The shown row decides the kind of fix: when an insert is offered the row is missing
            // on the right, as in "fkey", and otherwise the left value is copied over.
            ASSERT_TRUE(c.requestFix(c.FixInsertEnabled ? 3 : 1)) << key;
        }
        if (k.after) {
            // Runs after the fixes were requested, so the list in c now describes rows that may no
            // longer exist. The shell's empty answer shows that the change went through without a
            // message.
            ASSERT_EQ(Shell(file, k.after), "");
        }
        // Taken after the outside change but before Apply, so that the comparison below sees only
        // what applyFixes did.
        const QString before = CSV(*db, k.check);
        // The BEGIN goes through the connection that applyFixes uses; on another connection it
        // would lead to a lock instead of the nested transaction wanted here.
        if (k.userBegin) {
            ASSERT_TRUE(db->Execute("BEGIN"));
        }
        EXPECT_FALSE(c.applyFixes());
        // Only the beginning is compared, because SQLite adds the table and column to some
        // messages, such as the one for UNIQUE.
        EXPECT_TRUE(c.lastError.startsWith(k.error)) << c.lastError;
        EXPECT_EQ(c.Fixes.size(), k.keys.size());
        EXPECT_TRUE(c.FixesPageVisible);
        // the user's transaction is still open, and only it
        EXPECT_EQ(sqlite3_get_autocommit(db->Handle()) == 0, k.userBegin);
        if (k.userBegin) {
            // ROLLBACK fails when no transaction is open, so its success also proves that the
            // user's BEGIN outlived the failed Apply.
            ASSERT_TRUE(db->Execute("ROLLBACK"));
        }
        // Read twice on purpose: here through the connection that failed, and below through a new
        // one, which sees only what was committed to the file.
        EXPECT_EQ(CSV(*db, k.check), before);
        EXPECT_EQ(CSV(*openFile(file), k.check), before);
    }
}

// SQLite lets a key that is not an INTEGER PRIMARY KEY hold several NULLs: such a row matches
// nothing and no key literal names it, so it is listed as such and offers no fix.
TEST(CompCore, NullKeysAreListedWithoutAFix)
{
    // Two NULL keys on the left and one on the right, where (NULL,'a') even has the same value on
    // both sides. NULL = NULL is not true in SQL, so the join still pairs none of them. Row k
    // differs in v, and row m is missing from t2.
    const QString file = ShellFile("compnullkey",
                                   "CREATE TABLE t1(code TEXT PRIMARY KEY, v TEXT);"
                                   "INSERT INTO t1 VALUES (NULL,'a'), (NULL,'b'), ('k','x'), ('m','y');"
                                   "CREATE TABLE t2(code TEXT PRIMARY KEY, v TEXT);"
                                   "INSERT INTO t2 VALUES (NULL,'a'), ('k','z');");
    auto db = openFile(file);
    TKvdCompCore c;
    ASSERT_TRUE(c.compare(db.get(), "t1", "t2")) << c.lastError;
    ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
    ASSERT_EQ(c.keyField, "code");
    EXPECT_EQ(column(c.sgDataComp, 0), QStringList({"NULL", "NULL", "k", "m"}));
    // The right key column tells the two kinds of unmatched row apart: NullKeyText where the left
    // key is NULL, NullRowMarker where a real key has no partner. The totals that follow count
    // only m as missing and only k as different.
    EXPECT_EQ(column(c.sgDataComp, 1), QStringList({NullKeyText, NullKeyText, "k", NullRowMarker}));
    EXPECT_EQ(c.TotRowDiffs, 1);
    EXPECT_EQ(c.TotDataDiffs, 1);
    // Grid rows 1 and 2 are the two NULL keys, as the first column above shows.
    for (int r : {1, 2}) {
        SCOPED_TRACE(r);
        c.showRowDetail(r);
        EXPECT_EQ(c.TotDataSelDiffs, NullKeyText);
        // Selecting a value in the detail list might switch the fix buttons back on, so they are
        // checked after the selection.
        c.selectDetailRow(1);
        EXPECT_FALSE(c.FixRightEnabled || c.FixLeftEnabled || c.FixInsertEnabled);
        // Calling requestFix directly goes past the disabled buttons. It has to refuse by itself
        // and leave the reason in FixRefused.
        for (int tag : {1, 2, 3}) {
            EXPECT_FALSE(c.requestFix(tag));
            EXPECT_EQ(c.FixRefused, NullKeyText);
        }
    }
    // Four rows are listed but only two fixes are accepted: the UPDATE for k and the INSERT for m.
    EXPECT_EQ(RequestEveryFix(c), 2);
    ASSERT_TRUE(c.applyFixes()) << c.lastError;
    db.reset();
    auto second = openFile(file);
    // The NULL row of t2 is untouched, and the left row (NULL,'b') was not added: only kx and my
    // are new. The outer quotes come from the CSV form, because the value contains commas.
    EXPECT_EQ(CSV(*second, "SELECT group_concat(ifnull(code, 'NULL') || v, ',') FROM (SELECT * FROM t2 ORDER BY code, v)"),
              "\"NULLa,kx,my\"\r\n");
}

// Separates two levels of failure. compare refuses when there is no connection or a table cannot
// be found; buildDataCompare refuses when the layouts could be read but there are no rows to show.
// In both cases the text is left in lastError.
TEST(CompCore, CompareAndDataComparisonFailures)
{
    const QString file = ShellFile("compcalls", QString(kStar) +
                                                    "CREATE TABLE same(id INTEGER PRIMARY KEY, v TEXT);"
                                                    "INSERT INTO same SELECT * FROM t1;"
                                                    "CREATE TABLE other(q, r);"
                                                    "CREATE TABLE n1(id INTEGER PRIMARY KEY, v); INSERT INTO n1 VALUES (1, NULL);"
                                                    "CREATE TABLE n2(id INTEGER PRIMARY KEY, v); INSERT INTO n2 VALUES (1, 'a');");
    const QString aux = ShellFile("compcallsaux", "CREATE TABLE t(x);");
    auto db = openFile(file);
    // With aux attached, "aux.nosuch" is a missing table in a schema that exists, while "nosuch.t"
    // names a schema that does not. Both must end in the same message.
    ASSERT_TRUE(db->Execute("ATTACH DATABASE " + QuoteSQLText(aux) + " AS aux"));
    struct Call {
        TSQLite3Database* db;
        const char* t1;
        const char* t2;
        const char* error;
    };
    const Call calls[] = {{nullptr, "t1", "t2", "Null DB Reference"},
                          {db.get(), "t1", "nosuch", "Table not found"},
                          {db.get(), "aux.nosuch", "t1", "Table not found"},
                          {db.get(), "t1", "nosuch.t", "Table not found"}};
    for (const Call& k : calls) {
        TKvdCompCore c;
        EXPECT_FALSE(c.compare(k.db, k.t1, k.t2));
        EXPECT_EQ(c.lastError, k.error);
    }
    struct Data {
        const char* t1;
        const char* t2;
        const char* error;  // empty: compared
    };
    // "other" shares no column name with t1, and "same" is an exact copy. n1 and n2 differ only by
    // NULL against 'a', which must count as a discrepancy and not be taken for equal.
    const Data data[] = {
        {"t1", "other", "These Tables have nothing in common - Only tables with some similar columns are comparable"},
        {"t1", "same", "Could not find a single Discrepancy in the Data"},
        {"n1", "n2", ""},
    };
    for (const Data& k : data) {
        SCOPED_TRACE(k.t2);
        TKvdCompCore c;
        // Comparing the layouts succeeds even for tables without a common column; only the data
        // step turns them down.
        ASSERT_TRUE(c.compare(db.get(), k.t1, k.t2)) << c.lastError;
        // The return value, lastError and the visibility of the data page have to agree: success
        // leaves the error empty and shows the page, and a refusal leaves the page hidden.
        EXPECT_EQ(c.buildDataCompare(), QString(k.error).isEmpty());
        EXPECT_EQ(c.lastError, k.error);
        EXPECT_EQ(c.DataPageVisible, QString(k.error).isEmpty());
    }
}

// A table of an attached database, named "schema.table" on either side, is read, compared and
// fixed in its own schema.
TEST(CompCore, TablesOfAnAttachedDatabase)
{
    const QString table = "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);";
    const QString file = ShellFile("compattmain", table + "INSERT INTO t VALUES (1,'a'), (2,'b'), (3,'c');");
    const QString aux = ShellFile("compattaux", table + "INSERT INTO t VALUES (1,'a'), (2,'x');");
    // Compares table t across the two files, so it looks at the databases without any attaching.
    // Error output is joined to the normal output, so that a complaint from sqldiff is not
    // mistaken for an empty, equal result.
    auto sqldiff = [&] {
        QProcess p;
        p.start("sqldiff", {"--table", "t", file, aux});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    struct Case {
        const char* t1;
        const char* t2;
        const char* change;  // run on the aux file first
        QStringList fixes;
    };
    // The cases build on each other. The first makes aux equal to the main file, with rows a, b
    // and c. The second then changes row 1 in aux to 'y' and adds row 9, and compares with aux on
    // the left, so the fixes go into the main table. Swapping the cases would change what each one
    // finds.
    const Case cases[] = {
        {"t", "aux.t", "",
         {"  UPDATE \"aux\".\"t\" SET \"v\"=(SELECT \"v\" FROM t WHERE \"id\"=2) WHERE \"id\"=2;",
          "  INSERT INTO \"aux\".t (id, v) SELECT id, v FROM t WHERE \"id\"=3;"}},
        {"\"aux\".\"t\"", "t", "UPDATE t SET v = 'y' WHERE id = 1; INSERT INTO t VALUES (9, 'n');",
         {"  UPDATE \"t\" SET \"v\"=(SELECT \"v\" FROM \"aux\".t WHERE \"id\"=1) WHERE \"id\"=1;",
          "  INSERT INTO t (id, v) SELECT id, v FROM \"aux\".t WHERE \"id\"=9;"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t1);
        // Changes the aux file before any connection of this round is opened. The first case has
        // nothing to run.
        ASSERT_EQ(Shell(aux, k.change), "");
        auto db = openFile(file);
        ASSERT_TRUE(db->Execute("ATTACH DATABASE " + QuoteSQLText(aux) + " AS aux"));
        TKvdCompCore c;
        ASSERT_TRUE(c.compare(db.get(), k.t1, k.t2)) << c.lastError;
        // The caption repeats the names as they were passed in, quotes included, although both
        // spellings lead to the same table.
        EXPECT_EQ(c.Caption, QString("DB Comparison:   [ ") + k.t1 + " ]   vs.  [ " + k.t2 + " ]");
        ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
        EXPECT_EQ(std::tuple(c.TotRowDiffs, c.TotDataDiffs), std::tuple(1, 1));
        EXPECT_EQ(RequestEveryFix(c), 2);
        // The whole list is compared, order included, so a fix that named the wrong schema or an
        // additional one would be noticed.
        EXPECT_EQ(c.Fixes, k.fixes);
        ASSERT_TRUE(c.applyFixes()) << c.lastError;
        db.reset();
        EXPECT_EQ(sqldiff(), "");
    }
}

// Table a is compared with four others, each departing from it in one way: an additional column,
// another type, another case in a name, or nothing shared. The expected row numbers follow from
// the grid's shape, with one heading row and then a group of RowsPerColumn rows for each column
// pair.
TEST(CompCore, LayoutPairingAndCounts)
{
    const QString file = ShellFile("complayout",
                                   "CREATE TABLE a(id INTEGER PRIMARY KEY, name TEXT);"
                                   "CREATE TABLE b(id INTEGER PRIMARY KEY, name TEXT, extra);"
                                   "CREATE TABLE c(id INTEGER PRIMARY KEY, name INTEGER);"
                                   "CREATE TABLE d(ID INTEGER PRIMARY KEY, name TEXT);"
                                   "CREATE TABLE e(q, r);");
    auto db = openFile(file);
    struct Case {
        const char* t2;
        int s, m, d;
        bool canData, same, nothing;
        int markedRow;  // a row whose mark column reads " ! " (0: none)
    };
    // A column that pairs by name counts in Sames even if a property differs, so c gives 2 the
    // same and 1 property difference. Names pair without regard to case, but id against ID is
    // still a difference, marked in the name row. Against e nothing pairs, so id, name, q and r
    // all count as missing, 4 in total.
    const Case cases[] = {
        {"b", 2, 1, 0, true, false, false, 17},
        {"c", 2, 0, 1, true, false, false, 10},
        {"d", 2, 0, 1, true, false, false, 1},
        {"e", 0, 4, 0, false, false, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t2);
        TKvdCompCore c;
        ASSERT_TRUE(c.compare(db.get(), "a", k.t2)) << c.lastError;
        EXPECT_EQ(std::tuple(c.Sames, c.Missing, c.PropDiffs), std::tuple(k.s, k.m, k.d));
        EXPECT_EQ(c.CanCompareData, k.canData);
        EXPECT_EQ(c.Equivalent, k.same);
        EXPECT_EQ(c.Unequivalent, k.nothing);
        if (k.markedRow) {
            EXPECT_EQ(c.sgTableComp.Cells(4, k.markedRow), " ! ");
            // Integer division finds the first row of the group that holds the marked row. With
            // groups of 8, row 10 gives 9 / 8 * 8 + 1 = 9, the start of the second group, and row
            // 17 gives 17 itself.
            const int group = (k.markedRow - 1) / RowsPerColumn * RowsPerColumn + 1;
            EXPECT_EQ(c.sgTableComp.Cells(0, group), "Column");
            // One difference is marked at three levels: in its own row, beside its group and in
            // the heading row.
            EXPECT_EQ(c.sgTableComp.Cells(0, group + 1), "  !  ");
            EXPECT_EQ(c.sgTableComp.Cells(4, 0), " ! ");
        }
    }
    // the unpaired right column gets a group of its own
    TKvdCompCore c;
    ASSERT_TRUE(c.compare(db.get(), "a", "b"));
    EXPECT_EQ(c.sgTableComp.Cells(2, 17), "");
    EXPECT_EQ(c.sgTableComp.Cells(3, 17), "extra");
    // One heading row and three groups of 8 rows: id, name and the unpaired extra.
    EXPECT_EQ(c.sgTableComp.RowCount(), 25);
}

// Some tables set layoutRefused: here one with a generated column, a STRICT one and a virtual one.
// They must still be compared, and fixed where there is data, so the flag may not be treated as a
// failure of compare.
TEST(CompCore, RefusedTablesStillCompare)
{
    const QString file = ShellFile("comprefused",
                                   "CREATE TABLE g1(a INT, c INT); INSERT INTO g1 VALUES (1, 5), (2, 3);"
                                   "CREATE TABLE g2(a INT, c INT GENERATED ALWAYS AS (a + 1)); INSERT INTO g2(rowid, a) VALUES (2, 2);"
                                   "CREATE TABLE s1(a INTEGER PRIMARY KEY, b TEXT COLLATE NOCASE) STRICT;"
                                   "CREATE TABLE p1(a INTEGER PRIMARY KEY, b TEXT COLLATE NOCASE);"
                                   "CREATE VIRTUAL TABLE f1 USING fts5(a, tokenize = 'porter ascii');"
                                   "CREATE TABLE f2(a);"
                                   "CREATE TABLE k1(a, b, v, PRIMARY KEY(a, b)); INSERT INTO k1 VALUES (1, 1, 'x');"
                                   "CREATE TABLE k2(a, b, v, PRIMARY KEY(a, b)); INSERT INTO k2 VALUES (1, 1, 'y');");
    auto db = openFile(file);
    {
        TKvdCompCore c;
        ASSERT_TRUE(c.compare(db.get(), "g1", "g2")) << c.lastError;
        EXPECT_TRUE(c.ftbl2.layoutRefused);
        // g1 and g2 declare no key, so their rows are matched by rowid. Only rowid 1 is listed,
        // because rowid 2 holds a = 2 and c = 3 on both sides.
        ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
        EXPECT_EQ(c.keyField, "rowid");
        // row 2: c is 3 on the left and generated 3 on the right; row 1 is missing
        c.showRowDetail(DataRowOf(c, "1"));
        ASSERT_TRUE(c.FixInsertEnabled);
        ASSERT_TRUE(c.requestFix(3));
        // c is left out of the INSERT because SQLite does not accept a value for a generated
        // column. The new row computes its own: a = 1 gives c = 2, not the 5 of the left table.
        EXPECT_EQ(c.Fixes.last(), "  INSERT INTO g2 (rowid, a) SELECT rowid, a FROM g1 WHERE \"rowid\"=1;");
        ASSERT_TRUE(c.applyFixes()) << c.lastError;
        EXPECT_EQ(scalar(*db, "SELECT group_concat(rowid || ':' || a || ':' || c) FROM g2"), "1:1:2,2:2:3");
        // now only c differs in row 1, and the right side is generated
        ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
        c.showRowDetail(1);
        c.selectDetailRow(2);
        EXPECT_EQ(c.sgRowData.Cells(0, 2), "c");
        // Copying to the right would have to write the generated column, so only the direction
        // into the plain column of g1 is offered.
        EXPECT_FALSE(c.FixRightEnabled);
        EXPECT_TRUE(c.FixLeftEnabled);
    }
    // The refused table is on the left here, with an ordinary one of the same columns on the
    // right. STRICT, or being an fts5 table, must not count as a property difference.
    for (const auto& [t1, t2] : {std::pair("s1", "p1"), std::pair("f1", "f2")}) {
        SCOPED_TRACE(t1);
        TKvdCompCore c;
        ASSERT_TRUE(c.compare(db.get(), t1, t2)) << c.lastError;
        EXPECT_TRUE(c.ftbl1.layoutRefused);
        EXPECT_FALSE(c.ftbl2.layoutRefused);
        EXPECT_TRUE(c.Equivalent) << c.PropDiffs;
    }
    // A key over two columns is not used for matching, so the rowid takes its place. The key
    // columns a and b are then compared like ordinary values, beside v.
    TKvdCompCore c;
    ASSERT_TRUE(c.compare(db.get(), "k1", "k2"));
    ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
    EXPECT_EQ(c.keyField, "rowid");
    EXPECT_EQ(c.comparedColumns(), QStringList({"a", "b", "v"}));
}

// With no shared key the rows are matched by the first rowid name no column shadows; when there is
// none, or a table has no rowid, the data comparison is refused before it is asked for.
TEST(CompCore, RowidNamesAndTablesWithoutRowid)
{
    // One text serves every refusal in this test. It is expected in NoKeyReason, at the end of the
    // help text and in lastError.
    const QString why = "These tables share no single-column key and one has no rowid";
    struct Case {
        const char* name;
        const char* sql;
        const char* key;  // nullptr: refused
        int missing, diffs;
        QStringList fixes;
    };
    // A column named like a rowid alias hides it, whatever its case. "rowid" therefore falls back
    // to _rowid_ and "two" to oid, while "all" has no alias left. "composite" has neither a rowid
    // nor a single-column key. In "oneside" a is a key in x1 only, and x1 has no rowid to use
    // instead. "sharedkey" has no rowids either but can be compared, as both tables have the key
    // a.
    const Case cases[] = {
        {"rowid",
         "CREATE TABLE x1(rowid TEXT, v TEXT); INSERT INTO x1(_rowid_, rowid, v) VALUES (1,'r1','a'), (2,'r2','b'), (3,'r3','c');"
         "CREATE TABLE x2(rowid TEXT, v TEXT); INSERT INTO x2(_rowid_, rowid, v) VALUES (1,'r1','a'), (2,'q2','x');",
         "_rowid_", 1, 2,
         {"  UPDATE \"x2\" SET \"rowid\"=(SELECT \"rowid\" FROM x1 WHERE \"_rowid_\"=2) WHERE \"_rowid_\"=2;",
          "  UPDATE \"x2\" SET \"v\"=(SELECT \"v\" FROM x1 WHERE \"_rowid_\"=2) WHERE \"_rowid_\"=2;",
          "  INSERT INTO x2 (_rowid_, \"rowid\", v) SELECT _rowid_, \"rowid\", v FROM x1 WHERE \"_rowid_\"=3;"}},
        {"two",
         "CREATE TABLE x1(rowid, _ROWID_, v); INSERT INTO x1(oid, rowid, _rowid_, v) VALUES (5, 1, 1, 'a'), (7, 2, 2, 'c');"
         "CREATE TABLE x2(rowid, _rowid_, v); INSERT INTO x2(oid, rowid, _rowid_, v) VALUES (5, 1, 1, 'b');",
         "oid", 1, 1,
         {"  UPDATE \"x2\" SET \"v\"=(SELECT \"v\" FROM x1 WHERE \"oid\"=5) WHERE \"oid\"=5;",
          "  INSERT INTO x2 (oid, \"rowid\", _ROWID_, v) SELECT oid, \"rowid\", _ROWID_, v FROM x1 WHERE \"oid\"=7;"}},
        {"all", "CREATE TABLE x1(rowid, _rowid_, oid, v); CREATE TABLE x2(rowid, _rowid_, OID, v);", nullptr, 0, 0, {}},
        {"composite",
         "CREATE TABLE x1(a, b, v, PRIMARY KEY(a, b)) WITHOUT ROWID; INSERT INTO x1 VALUES (1, 1, 'x');"
         "CREATE TABLE x2(a, b, v, PRIMARY KEY(a, b)) WITHOUT ROWID; INSERT INTO x2 VALUES (1, 1, 'y');",
         nullptr, 0, 0, {}},
        {"oneside",
         "CREATE TABLE x1(a PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO x1 VALUES (1, 'x');"
         "CREATE TABLE x2(a, v); INSERT INTO x2 VALUES (1, 'y');",
         nullptr, 0, 0, {}},
        {"sharedkey",
         "CREATE TABLE x1(a TEXT PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO x1 VALUES ('k', 'x'), ('m', 'z');"
         "CREATE TABLE x2(a TEXT PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO x2 VALUES ('k', 'y');",
         "a", 1, 1,
         {"  UPDATE \"x2\" SET \"v\"=(SELECT \"v\" FROM x1 WHERE \"a\"='k') WHERE \"a\"='k';",
          "  INSERT INTO x2 (a, v) SELECT a, v FROM x1 WHERE \"a\"='m';"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString file = ShellFile(QString("compkey") + k.name, k.sql);
        auto db = openFile(file);
        TKvdCompCore c;
        ASSERT_TRUE(c.compare(db.get(), "x1", "x2")) << c.lastError;
        // compare has succeeded, and the refusal is already known at this point, so a window can
        // disable the data step and explain why. Calling buildDataCompare regardless must fail
        // with the same text.
        if (!k.key) {
            EXPECT_FALSE(c.CanCompareData);
            EXPECT_EQ(c.NoKeyReason, why);
            EXPECT_TRUE(c.help(chTableDiffs).Text.endsWith("\r\r" + why)) << c.help(chTableDiffs).Text;
            EXPECT_FALSE(c.buildDataCompare());
            EXPECT_EQ(c.lastError, why);
            continue;
        }
        EXPECT_TRUE(c.CanCompareData);
        EXPECT_EQ(c.NoKeyReason, "");
        ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
        EXPECT_EQ(c.keyField, k.key);
        // Among the keys that are expected to work, only "a" is a real column; the others are
        // rowid aliases and appear under their own name in the heading instead of "PK".
        const bool byRowid = QString(k.key) != "a";
        EXPECT_EQ(c.sgDataComp.Cells(0, 0), byRowid ? k.key : "PK");
        EXPECT_EQ(std::tuple(c.TotRowDiffs, c.TotDataDiffs), std::tuple(k.missing, k.diffs));
        EXPECT_EQ(RequestEveryFix(c), k.missing + k.diffs);
        // The full list is compared because the name used for the key matters in each line: an
        // INSERT by rowid has to carry the alias as its first column, or the new row would get
        // another rowid and match nothing.
        EXPECT_EQ(c.Fixes, k.fixes);
        ASSERT_TRUE(c.applyFixes()) << c.lastError;
        db.reset();
        EXPECT_EQ(SqldiffCheck(file, "x1", "x2", k.key, byRowid, k.key), "");
    }
}

// Covers three edges of the data grid: the note at the row limit, values that differ only in upper
// and lower case, and which grid columns each view style leaves visible.
TEST(CompCore, RowLimitCaseOnlyDifferencesAndViewStyles)
{
    const QString file = ShellFile("compedges",
                                   "CREATE TABLE big1(id INTEGER PRIMARY KEY, v);"
                                   "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1001) "
                                   "INSERT INTO big1 SELECT i, i FROM c;"
                                   "CREATE TABLE big2(id INTEGER PRIMARY KEY, v); INSERT INTO big2 SELECT id, v FROM big1;"
                                   "CREATE TABLE ci1(id INTEGER PRIMARY KEY, v, w); INSERT INTO ci1 VALUES (1, 'abc', 'same');"
                                   "CREATE TABLE ci2(id INTEGER PRIMARY KEY, v, w); INSERT INTO ci2 VALUES (1, 'ABC', 'same');");
    auto db = openFile(file);
    struct Limit {
        const char* changed;
        const char* note;
        int rows;
    };
    // Tests just below, at and above the limit. With exactly 1000 differences the note already
    // says "first 1000", because a full result cannot show whether more rows would follow. All
    // 1001 changed rows still give only 1000 listed.
    for (const Limit& k : {Limit{"id <= 999", "  (Showing All) ", 999}, Limit{"id <= 1000", "  (Showing first 1000) ", 1000},
                           Limit{"1", "  (Showing first 1000) ", 1000}}) {
        SCOPED_TRACE(k.changed);
        // Sets v anew in all rows, so one round does not depend on the last. The changed rows get
        // -id, which differs from the left value because the ids start at 1.
        ASSERT_TRUE(db->Execute("UPDATE big2 SET v = CASE WHEN " + QString(k.changed) + " THEN -id ELSE id END"));
        TKvdCompCore c;
        ASSERT_TRUE(c.compare(db.get(), "big1", "big2"));
        ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
        EXPECT_EQ(c.CountNote, k.note);
        EXPECT_EQ(c.sgDataComp.RowCount() - 1, k.rows);
    }

    TKvdCompCore c;
    ASSERT_TRUE(c.compare(db.get(), "ci1", "ci2"));
    ASSERT_TRUE(c.buildDataCompare()) << c.lastError;
    // The data query compares exactly, so 'abc' against 'ABC' is listed and marked. The lines
    // below show that no fix is offered or accepted for it.
    EXPECT_EQ(c.sgDataComp.Cells(2, 1), DiffMarker + "abc");
    EXPECT_FALSE(c.FixRightEnabled || c.FixLeftEnabled || c.FixInsertEnabled);
    EXPECT_FALSE(c.requestFix(1));
    EXPECT_TRUE(c.Fixes.isEmpty());

    // widths: key, right key, v left/right (differ), w left/right (same)
    struct Style {
        int style;
        const char* ref;
        QList<bool> shown;
    };
    // The right key column stays hidden in all four cases. cvsDiffAndLeft adds the left key and
    // the left w to the differing pair, and cvsAll adds the right w as well. In the last case
    // naming w brings back both of its columns although they are equal, while the keys stay
    // hidden.
    const Style styles[] = {
        {cvsDiffOnly, "", {false, false, true, true, false, false}},
        {cvsDiffAndLeft, "", {true, false, true, true, true, false}},
        {cvsAll, "", {true, false, true, true, true, true}},
        {cvsDiffOnly, "w", {false, false, true, true, true, true}},
    };
    // The styles are applied to the same grid one after another, so each one must also bring back
    // columns that the style before it had hidden, such as the key after cvsDiffOnly.
    for (const Style& s : styles) {
        SCOPED_TRACE(std::to_string(s.style) + s.ref);
        c.ViewStyle = s.style;
        // AlwaysExpand is the entry that stands for no particular column; it is also the first one
        // in ViewFields.
        c.ViewField = QString(s.ref).isEmpty() ? AlwaysExpand : QString(s.ref);
        c.applyViewStyle();
        QList<bool> shown;
        // A hidden column keeps its place in the grid with a width of 0, so the column numbers are
        // the same in every style.
        for (int col = 0; col < c.sgDataComp.ColCount(); ++col) shown << (c.sgDataComp.ColWidths(col) > 0);
        EXPECT_EQ(shown, s.shown);
    }
    EXPECT_EQ(c.ViewFields, QStringList({AlwaysExpand, "id", "v", "w"}));
}

// The texts are compared in full, so a change of wording has to be made here as well. No database
// is opened: help needs only the two table names and CanCompareData, which are set by hand.
TEST(CompCore, HelpTexts)
{
    TKvdCompCore c;
    c.stbl1 = "L";
    c.stbl2 = "R";
    // The three topics about requesting a fix end with the same paragraph.
    const QString fixTail = "\r\rOnce added, Click [View requested Fixes] to see the complete list from where you may "
                            "choose to Apply or Remove them as needed. ";
    struct Case {
        TCompHelpTopic topic;
        bool canData;
        const char* header;
        QString text;
    };
    // chTableDiffs appears twice because its last paragraph depends on CanCompareData. No compare
    // has run, so there is no key reason to follow it here. Paragraphs are separated by "\r\r",
    // without a line feed.
    const Case cases[] = {
        {chTableDiffs, true, "- Table Differences -",
         "The display on the left shows the columns found in the selected Tables, marking differing items in shades of "
         "red as shown in the legend to the right.\r\rThis view's only function is to point out differences. To change "
         "the Schema, click the [Alter] button from the main interface's \"Table Structure\" page. (This view may "
         "remain open as a reference).\r\rClick [Data Comparison] to view differences in Data-values between these "
         "Tables."},
        {chTableDiffs, false, "- Table Differences -",
         "The display on the left shows the columns found in the selected Tables, marking differing items in shades of "
         "red as shown in the legend to the right.\r\rThis view's only function is to point out differences. To change "
         "the Schema, click the [Alter] button from the main interface's \"Table Structure\" page. (This view may "
         "remain open as a reference).\r\rData can only be compared for Tables with relatively similar structures."},
        {chDataMain, true, "- Data Differences -",
         "This display lists the rows in the selected Tables with the same Primary Key or RowID (whichever is "
         "available) where any shared fields have differing values.\r\rSelect rows in the bottom section to see the "
         "details (middle section). \rOnce some requests are added, the list will become available for actioning."},
        {chDataDiffs, true, "- Missing Data Rows -",
         "Note that the indicated \"Missing Rows\" are specifically rows in the active table (L) which are not present "
         "in the compared table (R). \r\rThere may well be Rows in the compared table which do not exist in the active "
         "table, but they are not shown.\rTo see those, swap the active and compared tables by changing which table is "
         "active in the main interface (by simply selecting it) and then choosing the opposing table to compare "
         "against."},
        {chDataSelRow, true, "- Row Information -",
         "This section shows the currently selected Row (from the discrepancy list at the bottom).\r\rThe list to the "
         "right contains the field-values for it, which can be selected and requested to fix using the buttons on the "
         "far right (if they are different).\r\rClick [View requested Fixes] to see the complete list (if any were "
         "added) from where you may choose to Apply or Remove them as needed. "},
        {chFixLeft, true, "- Fix a differing Value -",
         "Click this button to request updating the selected field in the currently active table  (L - on the LEFT) "
         "within the selected Row, using the Value from the corresponding Row in the compared table (R - on the "
         "RIGHT)." + fixTail},
        {chFixRight, true, "- Fix a differing Value -",
         "Click this button to request updating the selected field in the compared table (R - on the RIGHT) within "
         "the selected Row, using the Value from the corresponding Row in the currently active table  (L - on the "
         "LEFT)." + fixTail},
        {chFixInsert, true, "- Add a Missing Row -",
         "Click this button to request adding the currently selected Row, which is present in the active table (L) "
         "but, according to the Primary Key or Rowid (whichever is available), is NOT present in the compared table "
         "(R)." + fixTail},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.header);
        // Set in each round, because the object is shared and would otherwise keep the value of
        // the case before.
        c.CanCompareData = k.canData;
        const TCompHelp h = c.help(k.topic);
        EXPECT_EQ(h.Header, k.header);
        EXPECT_EQ(h.Text, k.text);
    }
}
