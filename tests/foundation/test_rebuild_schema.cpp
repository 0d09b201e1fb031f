// Table rebuilds in a named schema and with source expressions for new columns.
#include "SQLiteTestUtil.h"

namespace {

QString Rows(TSQLite3Database& db, const QString& sql)
{
    TStringList l;
    EXPECT_TRUE(db.QuerySingleColumn(l, sql, 0, false)) << db.LastError().toStdString() << " " << sql.toStdString();
    return l.ToQStringList().join("|");
}

QString Objects(TSQLite3Database& db, const char* schema)
{
    // Reads the sqlite_master of the given schema only, so each of the two tables named t can be
    // compared by itself.
    return Rows(db, QString("SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM \"%1\".sqlite_master "
                            "ORDER BY name")
                        .arg(schema));
}

// main.t and aux.t of the same name, each with an index, a trigger and an AUTOINCREMENT counter.
std::unique_ptr<TSQLite3Database> TwoSchemas()
{
    auto db = OpenNewDB();
    // The array needs a name of its own, because constData points into it while the statement
    // runs.
    const QByteArray attach = "ATTACH " + QuoteSQLText(NewDBPath("aux")).toUtf8() + " AS aux;";
    RawExec(*db, attach.constData());
    for (const char* s : {"main", "aux"}) {
        // The three inserts fire the trigger, so log has 3 rows, and the delete leaves ids 1 and 2
        // with a counter of 3. Column a holds the schema name, which would show rows taken from
        // the wrong table.
        const QByteArray sql = QString("CREATE TABLE %1.t(id INTEGER PRIMARY KEY AUTOINCREMENT, a, b);"
                                       "CREATE TABLE %1.log(x);"
                                       "CREATE INDEX %1.t_a ON t(a);"
                                       "CREATE TRIGGER %1.t_ins AFTER INSERT ON t BEGIN INSERT INTO log VALUES(new.a); END;"
                                       "INSERT INTO %1.t(a, b) VALUES('%1', 1), ('%1', 2), ('%1', 3);"
                                       "DELETE FROM %1.t WHERE id = 3;")
                                   .arg(s)
                                   .toUtf8();
        RawExec(*db, sql.constData());
    }
    return db;
}

}  // namespace

TEST(RebuildSchema, AnAttachedTableIsRebuiltInItsSchemaOnly)
{
    auto db = TwoSchemas();
    const QString mainBefore = Objects(*db, "main") + "\n" + CSV(*db, "SELECT * FROM main.t") +
                               CSV(*db, "SELECT * FROM main.log") + CSV(*db, "SELECT * FROM main.sqlite_sequence");
    TRebuildRequest r;
    r.Schema = "aux";
    r.TableName = "t";
    r.CreateTail = "(id INTEGER PRIMARY KEY AUTOINCREMENT, a)";
    r.NewColumns = r.OldColumns = {"id", "a"};
    r.CarryIndexes = r.CarryTriggers = true;
    TRebuildPlan plan;
    ASSERT_TRUE(db->PlanRebuild(r, plan)) << db->LastError().toStdString();
    // A name without a schema resolves to main.t before aux.t, so one unqualified statement could
    // touch the wrong table.
    for (const QString& s : plan.Statements)
        EXPECT_TRUE(s.contains("\"aux\".")) << s.toStdString();
    ASSERT_TRUE(db->RunRebuildPlan(plan)) << db->LastError().toStdString();

    EXPECT_EQ(Objects(*db, "main") + "\n" + CSV(*db, "SELECT * FROM main.t") + CSV(*db, "SELECT * FROM main.log") +
                  CSV(*db, "SELECT * FROM main.sqlite_sequence"),
              mainBefore);
    EXPECT_EQ(Rows(*db, "SELECT type || ' ' || name FROM aux.sqlite_master WHERE tbl_name = 't' ORDER BY name"),
              "table t|index t_a|trigger t_ins");
    EXPECT_EQ(Rows(*db, "SELECT group_concat(name) FROM pragma_table_info('t', 'aux')"), "id,a");
    // It is 3 although the highest id left is 2: the counter is carried, not derived from the
    // rows. The insert below therefore gets 4.
    EXPECT_EQ(Rows(*db, "SELECT seq FROM aux.sqlite_sequence WHERE name = 't'"), "3");
    // The trigger did not fire during the copy, and works on aux.t afterwards.
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM aux.log"), "3");
    RawExec(*db, "INSERT INTO aux.t(a) VALUES('new');");
    EXPECT_EQ(Rows(*db, "SELECT id FROM aux.t WHERE a = 'new'"), "4");
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM aux.log"), "4");
    EXPECT_EQ(Rows(*db, "PRAGMA aux.integrity_check"), "ok");
}

TEST(RebuildSchema, SourceExpressionsFillNewColumns)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 'x'), (2, 'y');");
    TRebuildRequest r;
    r.TableName = "t";
    r.CreateTail = "(a, n NOT NULL DEFAULT '', b, d DEFAULT 'it''s', e)";
    r.NewColumns = {"a", "n", "b", "d", "e"};
    // An expression takes the place of the old column, so the unknown name given for e is
    // accepted.
    r.OldColumns = {"a", "", "b", "", "no such column"};
    // Each entry is SQL text: an empty one means copy the old column, while two quotes are the
    // empty string literal.
    r.SourceExprs = {"", "''", "", "'it''s'", "a * 10"};
    ASSERT_TRUE(db->RebuildTable(r)) << db->LastError().toStdString();
    // With quote() an empty string differs from null, and text from numbers; e comes from a * 10,
    // so 10 and 20.
    EXPECT_EQ(CSV(*db, "SELECT quote(a), quote(n), quote(b), quote(d), quote(e) FROM t ORDER BY a"),
              CSV(*db, "VALUES(1, '''''', '''x''', '''it''''s''', 10), (2, '''''', '''y''', '''it''''s''', 20)"));

    struct Case { const char* name; QStringList oldCols, exprs; const char* error; };
    // The first message ends in a blank because the missing name is empty. An empty expression
    // list counts as none given, but three entries for two columns are refused.
    const Case refused[] = {
        {"an empty old column without expression", {"a", ""}, {}, "Rebuild of t: no column "},
        {"expressions of another length", {"a", "b"}, {"", "", ""}, "Rebuild of t: column lists differ in length"},
    };
    for (const Case& c : refused) {
        TRebuildRequest q;
        q.TableName = "t";
        q.CreateTail = "(a, b)";
        q.NewColumns = {"a", "b"};
        q.OldColumns = c.oldCols;
        q.SourceExprs = c.exprs;
        EXPECT_FALSE(db->RebuildTable(q)) << c.name;
        EXPECT_EQ(db->LastError(), c.error) << c.name;
    }
}

TEST(RebuildSchema, ALetterCaseRenameKeepsTheChildsKey)
{
    auto db = OpenNewDB();
    // Dropping t with foreign keys on would delete its rows first and cascade to both rows of c,
    // so the child table shows whether keys were off during the rebuild.
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1, 'a'), (2, 'b');"
                 "CREATE TABLE c(tid REFERENCES t(id) ON DELETE CASCADE); INSERT INTO c VALUES(1), (2);"
                 "CREATE TEMP TRIGGER t_del AFTER DELETE ON t BEGIN SELECT 1; END;");
    TRebuildRequest r;
    r.TableName = "t";
    r.NewName = "T";
    r.CreateTail = "(id INTEGER PRIMARY KEY, v TEXT)";
    r.NewColumns = r.OldColumns = {"id", "v"};
    r.CarryTriggers = true;
    ASSERT_TRUE(db->RebuildTable(r)) << db->LastError().toStdString();
    EXPECT_EQ(Rows(*db, "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = 't'"), "T");
    // The trigger has to return to the temp schema; recreated without TEMP it would show up in the
    // count on main below.
    EXPECT_EQ(Rows(*db, "SELECT name FROM sqlite_temp_master"), "t_del");
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "0");
    // The cascade removes only the child row 1, which shows that the key still refers to the
    // renamed table.
    RawExec(*db, "PRAGMA foreign_keys=ON; DELETE FROM T WHERE id = 1;");
    EXPECT_EQ(Rows(*db, "SELECT tid FROM c"), "2");

    r.NewName = "u";
    // The message says T, the name the table got from the rebuild above, though the request still
    // asks for t.
    EXPECT_FALSE(db->RebuildTable(r));
    EXPECT_EQ(db->LastError(), "Rebuild of T: a new name may change only the letter case");
}
