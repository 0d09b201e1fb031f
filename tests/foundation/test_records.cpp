/*
 * Checks the SQL text built from name=value lists, the loading of CSV lines into tables and the
 * rebuilding of a table to a new column list. The tests open a database with OpenNewDB, seed it
 * through RawExec, call the writers and then read the outcome with Rows, which goes to the SQLite
 * handle directly instead of through the class under test. Where a call is refused, cancelled or
 * finished, ExpectIdle checks that no busy state or transaction is left over. Much of the weight
 * lies on what must stay unchanged: old rows, child rows, schema text and the caller's own
 * transaction.
 */
#include <gtest/gtest.h>
#include "SQLiteTestUtil.h"

namespace {
TStringList L(const QStringList& l) { return TStringList::FromQStringList(l); }

// Runs the first statement of sql and returns one string per row, columns joined with "|". A NULL
// column has no text and so reads as an empty string, the same as '': a row of 1, three and NULL
// comes out as "1|three|".
QStringList Rows(TSQLite3Database& db, const char* sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    // The single row "error" keeps a statement that won't compile apart from a query with no rows,
    // which gives an empty list.
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &st, nullptr) != SQLITE_OK) return {"error"};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList r;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            r.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        out.append(r.join("|"));
    }
    // A statement that is never finalized keeps the connection from closing fully.
    sqlite3_finalize(st);
    return out;
}

// Asks both the class and SQLite itself, since the two can disagree: autocommit is off from BEGIN
// until COMMIT or ROLLBACK, whatever the class believes.
void ExpectIdle(TSQLite3Database& db, const char* what)
{
    EXPECT_FALSE(db.IsBusy()) << what;
    EXPECT_FALSE(db.TransactionOpen()) << what;
    EXPECT_TRUE(sqlite3_get_autocommit(db.Handle())) << what;
}
} // namespace

TEST(RecordWriters, BuiltStatements)
{
    const TStringList props = L({"id=1", "name=it's"});
    // The text is compared exactly, so quoting style counts: INSERT leaves the plain name t bare
    // and quotes "my t" further down, while UPDATE quotes t as well. A single quote inside a value
    // is doubled.
    EXPECT_EQ(BuildInsertSQL(props, "t", "INSERT"), QString("INSERT INTO t (\"id\", \"name\") VALUES ('1', 'it''s');"));
    EXPECT_EQ(BuildUpdateSQL(props, "t", "id=1"), QString("UPDATE \"t\" SET \"id\"='1', \"name\"='it''s' WHERE id=1;"));
    // A property splits at its first "=": a"b=x=y gives the name a"b, whose quote is doubled, and
    // the value x=y. An empty value becomes '' and not NULL.
    EXPECT_EQ(BuildInsertSQL(L({"a\"b=x=y", "e="}), "my t", "REPLACE"),
              QString("REPLACE INTO \"my t\" (\"a\"\"b\", \"e\") VALUES ('x=y', '');"));
    // The condition is copied into the statement as it stands, so the caller has to pass valid
    // SQL.
    EXPECT_EQ(BuildUpdateSQL(L({"a\"b=1"}), "q\"t", "1"), QString("UPDATE \"q\"\"t\" SET \"a\"\"b\"='1' WHERE 1;"));
    // No properties give no SQL, and the insert at the end of this test then fails with "Empty
    // Query".
    EXPECT_EQ(BuildInsertSQL(TStringList(), "t", "INSERT"), QString());
    EXPECT_EQ(ConflictClauseStr(chCancelConflictingItem), QString("IGNORE"));
    EXPECT_EQ(ConflictClauseStr(chUpdateItemData), QString("REPLACE"));
    // The searched name is trimmed and compared without case. A blank name is never found, even
    // though the second list holds a blank item.
    EXPECT_EQ(IndexOfItemNoCase(" NAME ", L({"id", "name"})), 1);
    EXPECT_EQ(IndexOfItemNoCase("  ", L({"id", " "})), -1);

    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, \"a\"\"b\");");
    // The third value would end the statement early if its quote were not doubled. The steps below
    // need t to be still there.
    EXPECT_TRUE(db->InsertRecFromPropList(L({"id=1", "name=it's", "a\"b=x'); DROP TABLE t; --"}), "t"));
    // REPLACE deletes row 1 and inserts it anew with only the named columns, so the third column
    // falls back to NULL. That is why the row read below ends in an empty field.
    EXPECT_TRUE(db->ReplaceRecFromPropList(L({"id=1", "name=two"}), "t"));
    EXPECT_TRUE(db->UpdateRecFromPropList(L({"name=three"}), "t", "id=1"));
    EXPECT_EQ(Rows(*db, "SELECT id, name, \"a\"\"b\" FROM t"), QStringList({"1|three|"}));
    EXPECT_FALSE(db->InsertRecFromPropList(TStringList(), "t"));
    EXPECT_EQ(db->LastError(), "Empty Query");
}

TEST(UpdateFromCSV, RefusalsLeaveNothingBehind)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER); CREATE TABLE nokey(a, b);"
                 "INSERT INTO t VALUES(1, 'old', 5);");
    struct Case { QStringList lines; const char* table; QString error; };
    const Case cases[] = {
        {{"id,name", "", "  "}, "t", "A CSV Import must contain at least a Header row and 1 row of data"},
        {{"a,b", "1,2"}, "nokey", "Table \"nokey\" has no Primary Key Index"},
        {{"id", "1"}, "t", "CSV Import data has no data Columns"},
        {{"x,y,name", "1,2,3"}, "t", "CSV Import data does not contain columns referencing valid fields in \"t\""},
        {{"name,qty", "a,1"}, "t", "CSV Import does not contain a valid Primary-Key Field for \"t\""},
        {{"id,name,qty", "2,b,1", "3,c,2", "4,d"}, "t", "Line 3 (4,d...) contained a field-count mismatch"},
        {{"id,name,qty", "2,b,1", "x,c,2"}, "t", "Line 2 (x,c,2...) contained invalid data"},
    };
    RawExec(*db, "CREATE TABLE strict_t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER) STRICT;");
    for (const Case& c : cases) {
        // UpdateFromCSV changes the list it is given (the next test finds the blank line gone), so
        // each case gets its own.
        TStringList data = L(c.lines);
        int count = -1;
        // Invalid data needs a table that refuses it.
        const QString table = c.error.contains("invalid") ? "strict_t" : c.table;
        EXPECT_FALSE(db->UpdateFromCSV(data, table, count, chUpdateItemData, u',')) << c.error.toStdString();
        EXPECT_EQ(db->LastError(), c.error) << c.error.toStdString();
        ExpectIdle(*db, c.error.toUtf8().constData());
    }
    // The mismatch case has two good rows, 2 and 3, before its short one. Neither may show up
    // here.
    EXPECT_EQ(Rows(*db, "SELECT * FROM t"), QStringList({"1|old|5"}));
    // Row 2 was valid and came before the refused row x, so a count of 0 means it was rolled back
    // too.
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM strict_t"), QStringList({"0"}));
}

TEST(UpdateFromCSV, ConflictHandlingAndQuotedKeys)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER);"
                 "INSERT INTO t VALUES(1, 'old', 5);"
                 "CREATE TABLE \"Orders\"(\"Order ID\" INTEGER PRIMARY KEY, \"Due\" TEXT);");
    int count = 0;
    // Header names match columns without regard to case, and the column "ignored", which t doesn't
    // have, is skipped. No qty is given, so the new row 2 has NULL there.
    TStringList keep = L({"ID,Name,ignored", "1,new,x", "2,\"two, three\",y", ""});
    EXPECT_TRUE(db->UpdateFromCSV(keep, "t", count, chCancelConflictingItem, u',')) << db->LastError().toStdString();
    // Row 1 conflicts and is left as it was, yet it is included in the count of 2.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(keep.Count(), 3);
    EXPECT_EQ(Rows(*db, "SELECT * FROM t ORDER BY id"), QStringList({"1|old|5", "2|two, three|"}));
    // Only name changes on row 1 and qty stays 5. A plain REPLACE of the row would have cleared
    // it.
    TStringList repl = L({"id;name", "1;new"});
    EXPECT_TRUE(db->UpdateFromCSV(repl, "t", count, chUpdateItemData, u';'));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Rows(*db, "SELECT * FROM t ORDER BY id"), QStringList({"1|new|5", "2|two, three|"}));
    ExpectIdle(*db, "after loads");

    // Key and table come from quoted names, and the key holds a space, so the load works only if
    // it quotes the key in its own SQL.
    TStringList orders = L({"Order ID,Due", "7,tomorrow"});
    EXPECT_TRUE(db->UpdateFromCSV(orders, "Orders", count, chUpdateItemData, u',')) << db->LastError().toStdString();
    EXPECT_EQ(Rows(*db, "SELECT * FROM Orders"), QStringList({"7|tomorrow"}));

    // Inside the caller's transaction rows stay in that transaction.
    RawExec(*db, "BEGIN;");
    TStringList more = L({"id,name", "3,c"});
    EXPECT_TRUE(db->UpdateFromCSV(more, "t", count, chUpdateItemData, u','));
    // Autocommit still being off proves that the load did not commit the caller's BEGIN. The
    // rollback then takes row 3 away again and leaves two rows.
    EXPECT_FALSE(sqlite3_get_autocommit(db->Handle()));
    RawExec(*db, "ROLLBACK;");
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM t"), QStringList({"2"}));
}

TEST(UpdateStructure, RebuildKeepsRowsAndChildren)
{
    auto db = OpenNewDB();
    // A unique index on a lets the child reference it before the rebuild.
    const char* setup = "CREATE TABLE t(a, b, c); CREATE UNIQUE INDEX t_a ON t(a);"
                        "INSERT INTO t VALUES(1, 'one', 'x'), (2, 'two', 'y');"
                        "CREATE TABLE child(id INTEGER PRIMARY KEY, ta REFERENCES t(a) ON DELETE CASCADE);"
                        "INSERT INTO child VALUES(10, 1), (11, 2);"
                        "CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN SELECT 1; END;";
    RawExec(*db, setup);
    // Each line gives name, type and key mark, and column c is missing on purpose. INT with PRI
    // ends up as INTEGER PRIMARY KEY in the checks below.
    const TStringList structure = L({"a,INT,PRI", "b,TEXT,"});
    int count = -1;

    // Dropping c is refused unless allowed.
    EXPECT_FALSE(db->UpdateStructure(structure, TStringList(), "t", count, false));
    ExpectIdle(*db, "remove refused");
    EXPECT_EQ(Rows(*db, "SELECT name FROM pragma_table_info('t')"), QStringList({"a", "b", "c"}));

    // The finished index is called idx_t_byname: the table name goes into it, so the "byname"
    // given here is not the name found in sqlite_master.
    const TStringList indices = L({"t,1,byname,1,b,A,2,,,BTREE"});
    ASSERT_TRUE(db->UpdateStructure(structure, indices, "t", count, true)) << db->LastError().toStdString();
    // count is not the number of rows carried over: two rows are kept and it is 0.
    EXPECT_EQ(count, 0);
    ExpectIdle(*db, "rebuilt");
    EXPECT_EQ(Rows(*db, "SELECT name, type, pk FROM pragma_table_info('t')"),
              QStringList({"a|INTEGER|1", "b|TEXT|0"}));
    EXPECT_EQ(Rows(*db, "SELECT a, b FROM t ORDER BY a"), QStringList({"1|one", "2|two"}));
    // With foreign keys enforced, SQLite deletes a table's rows before dropping it, and ON DELETE
    // CASCADE would then empty child. Both rows surviving shows that the rebuild avoids this.
    EXPECT_EQ(Rows(*db, "SELECT id, ta FROM child ORDER BY id"), QStringList({"10|1", "11|2"}));
    // Dropping a table drops its triggers and indexes too, so t_ins has to be created again. t_a
    // is gone because it was not in the index list, and an INTEGER PRIMARY KEY adds no index of
    // its own.
    EXPECT_EQ(Rows(*db, "SELECT name FROM sqlite_master WHERE type IN ('index','trigger') ORDER BY name"),
              QStringList({"idx_t_byname", "t_ins"}));
    EXPECT_EQ(Rows(*db, "PRAGMA foreign_keys"), QStringList({"1"}));
    EXPECT_EQ(Rows(*db, "PRAGMA legacy_alter_table"), QStringList({"0"}));
    EXPECT_EQ(Rows(*db, "PRAGMA foreign_key_check"), QStringList());
    EXPECT_EQ(Rows(*db, "PRAGMA integrity_check"), QStringList({"ok"}));
}

TEST(UpdateStructure, FailuresLeaveTheTableAsItWas)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 'x'), (1, 'y');");
    int count = 0;
    // Duplicate values for the new key.
    EXPECT_FALSE(db->UpdateStructure(L({"a,INT,PRI", "b,TEXT,"}), TStringList(), "t", count, true));
    ExpectIdle(*db, "duplicate keys");
    // The stored CREATE text must match to the letter, so a rebuilt copy with the same columns
    // would fail here.
    EXPECT_EQ(Rows(*db, "SELECT sql FROM sqlite_master WHERE name='t'"), QStringList({"CREATE TABLE t(a, b)"}));
    EXPECT_EQ(Rows(*db, "SELECT a, b FROM t ORDER BY b"), QStringList({"1|x", "1|y"}));
    // One schema entry means that no helper table or index stayed behind.
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM sqlite_master"), QStringList({"1"}));
    // A type that smuggles a second statement is refused.
    EXPECT_FALSE(db->UpdateStructure(L({"a,INT); DROP TABLE t; --,", "b,TEXT,"}), TStringList(), "t", count, true));
    ExpectIdle(*db, "smuggled statement");
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM t"), QStringList({"2"}));
    // Inside an open transaction nothing runs.
    RawExec(*db, "BEGIN;");
    EXPECT_FALSE(db->UpdateStructure(L({"a,INT,", "b,TEXT,"}), TStringList(), "t", count, true));
    RawExec(*db, "ROLLBACK;");
}

TEST(UpdateFromCSV, UpdatingAParentKeepsItsChildrenAndOtherColumns)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE p(id INTEGER PRIMARY KEY, name TEXT, keep TEXT);"
                 "CREATE TABLE ch(pid INTEGER REFERENCES p(id) ON DELETE CASCADE, v TEXT);"
                 "INSERT INTO p VALUES(1, 'one', 'k1'), (2, 'two', 'k2');"
                 "INSERT INTO ch VALUES(1, 'a'), (1, 'b'), (2, 'c');");
    int count = -1;
    TStringList csv = L({"id,name", "1,uno", "3,tres"});
    ASSERT_TRUE(db->UpdateFromCSV(csv, "p", count, chUpdateItemData, u',')) << db->LastError().toStdString();
    EXPECT_EQ(count, 2);
    // Row 1 keeps k1 though the CSV has no such column, row 2 is not in the CSV and stays whole,
    // and row 3 is new with NULL in keep.
    EXPECT_EQ(Rows(*db, "SELECT * FROM p ORDER BY id"), QStringList({"1|uno|k1", "2|two|k2", "3|tres|"}));
    // Had row 1 been deleted and inserted again, the cascade would have removed its two children
    // and left one row.
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM ch"), QStringList({"3"}));
    ExpectIdle(*db, "after the update");
}

TEST(UpdateFromCSV, RollbackCountsNothingAndCancelStops)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT NOT NULL);");
    int count = -1;
    // The last line has one field instead of two. The two good rows before it must neither stay
    // nor be counted.
    TStringList bad = L({"id,v", "1,a", "2,b", "3"});
    EXPECT_FALSE(db->UpdateFromCSV(bad, "t", count, chCancelAllItems, u','));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM t"), QStringList({"0"}));

    QStringList lines{"id,v"};
    for (int i = 1; i <= 3000; ++i) lines.append(QString("%1,value %1").arg(i));
    TStringList many = L(lines);
    int calls = 0;
    // Reports with done equal to total are passed over, so the cancel falls on the second report
    // made during the work. The 3000 rows have to be enough to produce two of them.
    db->SetProgressHandler([&](TSQLite3Database*, qint64 done, qint64 total, bool& cancelled) {
        if (done != total && ++calls == 2) cancelled = true;
    });
    EXPECT_FALSE(db->UpdateFromCSV(many, "t", count, chUpdateItemData, u','));
    // A cancel reaches the caller as SQLite's interrupt error, and the load is rolled back like
    // any other failure.
    EXPECT_EQ(db->LastError(), "DB Error: interrupted");
    EXPECT_GE(calls, 2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM t"), QStringList({"0"}));
    ExpectIdle(*db, "after the cancel");
}
