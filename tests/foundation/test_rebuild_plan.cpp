// Table rebuilds: the planner's statement lists, and runs that keep every row and object or
// leave the table as it was.
#include "SQLiteTestUtil.h"

namespace {

// Fills in by hand what the planner has to know about an existing table, so PlanTableRebuild runs
// with no database. TempName and CheckName turn up in the expected statements.
TRebuildFacts Facts(const QString& name, const QStringList& columns)
{
    TRebuildFacts f;
    f.Found = true;
    f.StoredName = name;
    f.StoredSQL = "CREATE TABLE " + name + "(...)";
    f.Columns = columns;
    f.TempName = "lodestaff_rebuild_1_" + name;
    f.CheckName = "lodestaff_check_1_" + name;
    return f;
}

// New and old columns are the same list, so each column is copied from itself. Both carry flags
// are on, and a test that wants one off clears it afterwards.
TRebuildRequest Request(const QString& table, const QString& tail, const QStringList& cols)
{
    TRebuildRequest r;
    r.TableName = table;
    r.CreateTail = tail;
    r.NewColumns = r.OldColumns = cols;
    r.CarryIndexes = r.CarryTriggers = true;
    return r;
}

// One line per check: kind, object, statements. The count and schema checks have no object, which
// leaves two blanks after their number.
QStringList CheckLines(const TRebuildPlan& p)
{
    QStringList out;
    for (const TRebuildCheck& c : p.Checks)
        out << QString::number(int(c.Kind)) + " " + c.Object + " " + c.Statements.join(" | ");
    return out;
}

// With legacy_alter_table off, SQLite parses the schema's views and triggers when a table is
// renamed and fails if one names something that is gone. Renaming a scratch table therefore tests
// the whole schema; the table is then dropped and the setting turned on again for the rest of the
// run.
const QStringList kSchemaCheck = {"PRAGMA legacy_alter_table=OFF;",
                                  "CREATE TABLE \"main\".\"lodestaff_check_1_%1\"(x);",
                                  "ALTER TABLE \"main\".\"lodestaff_check_1_%1\" RENAME TO \"lodestaff_check_1_%1_2\";",
                                  "DROP TABLE \"main\".\"lodestaff_check_1_%1_2\";", "PRAGMA legacy_alter_table=ON;"};

QString SchemaCheck(const QString& t) { return "1  " + kSchemaCheck.join(" | ").arg(t); }

// Joins one column of the result with bars. A failed query is reported but the test goes on; no
// rows and a single empty value both give an empty string.
QString Rows(TSQLite3Database& db, const QString& sql)
{
    TStringList l;
    EXPECT_TRUE(db.QuerySingleColumn(l, sql, 0, false)) << db.LastError().toStdString();
    return l.ToQStringList().join("|");
}

// Everything a rebuild may touch, to compare before and after a refusal.
QString Snapshot(TSQLite3Database& db, const QString& table)
{
    // Automatic indexes have a null sql, and without coalesce the whole concatenated value would
    // be null and lose their names. Ordering by name keeps the text comparable after objects are
    // created again.
    return Rows(db, "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name") + "\n" +
           Rows(db, "SELECT type || ' ' || name FROM sqlite_temp_master ORDER BY name") + "\n" +
           CSV(db, "SELECT * FROM " + QuoteIdent(table, false, true));
}

}  // namespace

TEST(RebuildPlan, PlainTable)
{
    // The request says T and the facts say t: the plan uses the stored spelling throughout.
    const TRebuildPlan p = PlanTableRebuild(Request("T", "(id INTEGER PRIMARY KEY, v TEXT)", {"id", "v"}),
                                            Facts("t", {"id", "v"}));
    ASSERT_EQ(p.Error, "");
    EXPECT_EQ(p.Table, "t");
    // Both settings come before the transaction, since SQLite ignores a change of foreign_keys
    // inside one. With keys off, dropping the table does not cascade into child rows; the legacy
    // setting keeps the rename from rewriting references in views and triggers.
    EXPECT_EQ(p.Before, QStringList({"PRAGMA foreign_keys=OFF;", "PRAGMA legacy_alter_table=ON;"}));
    EXPECT_EQ(p.CountSQL, "SELECT count(*) FROM \"main\".\"t\";");
    // The new table is built beside the old one, filled, and takes its name only after the old one
    // is dropped. Copying rowid explicitly keeps the row numbers, which could otherwise be given
    // out afresh.
    EXPECT_EQ(
        p.Statements,
        QStringList(
            {"CREATE TABLE \"main\".\"lodestaff_rebuild_1_t\" (id INTEGER PRIMARY KEY, v TEXT)",
             "INSERT INTO \"main\".\"lodestaff_rebuild_1_t\" (rowid,\"id\",\"v\") SELECT rowid,\"id\",\"v\" FROM \"main\".\"t\";",
             "DROP TABLE \"main\".\"t\";", "ALTER TABLE \"main\".\"lodestaff_rebuild_1_t\" RENAME TO \"t\";"}));
    // Kind 0 counts the rows to compare with the count from before, 1 parses the schema, 2 looks
    // for broken foreign keys.
    EXPECT_EQ(CheckLines(p), QStringList({"0  SELECT count(*) FROM \"main\".\"t\";", SchemaCheck("t"),
                                          "2 t SELECT \"table\" FROM pragma_foreign_key_check('t','main');"}));
    // These are the values from the facts, not fixed ones: when the facts say foreign keys were
    // off, as in the next test, the last statement sets 0.
    EXPECT_EQ(p.Restore, QStringList({"PRAGMA legacy_alter_table=0;", "PRAGMA foreign_keys=1;"}));
    const QStringList script = p.Script();
    EXPECT_EQ(script.front(), "PRAGMA foreign_keys=OFF;");
    EXPECT_EQ(script[2], "BEGIN IMMEDIATE TRANSACTION;");
    // The two Restore statements follow the commit, which puts COMMIT third from the end.
    EXPECT_EQ(script[script.size() - 3], "COMMIT;");
}

TEST(RebuildPlan, ChildKeysViewAndTrigger)
{
    TRebuildFacts f = Facts("p", {"id", "name", "old"});
    f.Indexes = {"CREATE INDEX p_name ON p(name)"};
    f.Triggers = {"CREATE TRIGGER p_ins AFTER INSERT ON P BEGIN SELECT 1; END", "CREATE TEMP TRIGGER p_t AFTER DELETE ON p BEGIN SELECT 2; END"};
    // Here p refers to itself. Its own check already covers that, so no second one is planned for
    // it, while ch is checked only for keys that point to p.
    f.ChildTables = {"ch", "p"};
    f.ForeignKeys = "0";
    TRebuildRequest r = Request("p", "(id INTEGER PRIMARY KEY, name TEXT)", {"id", "name"});
    r.PostStatements = {"CREATE INDEX p_id2 ON p(id);"};
    r.CarryIndexes = false;
    const TRebuildPlan p = PlanTableRebuild(r, f);
    ASSERT_EQ(p.Error, "");
    // Post statements run after the rename, when p is the new table, and before the triggers
    // exist, so they cannot set them off. The stored trigger gets its schema added; the temporary
    // one is repeated as it stands. The index p_name is absent because CarryIndexes is off.
    EXPECT_EQ(
        p.Statements,
        QStringList({"CREATE TABLE \"main\".\"lodestaff_rebuild_1_p\" (id INTEGER PRIMARY KEY, name TEXT)",
                     "INSERT INTO \"main\".\"lodestaff_rebuild_1_p\" (rowid,\"id\",\"name\") SELECT rowid,\"id\",\"name\" FROM "
                     "\"main\".\"p\";",
                     "DROP TABLE \"main\".\"p\";", "ALTER TABLE \"main\".\"lodestaff_rebuild_1_p\" RENAME TO \"p\";",
                     "CREATE INDEX p_id2 ON p(id);",
                     "CREATE TRIGGER \"main\".p_ins AFTER INSERT ON P BEGIN SELECT 1; END", f.Triggers[1]}));
    // The view is not dropped: the schema check parses it; the child's keys are checked.
    EXPECT_EQ(
        CheckLines(p),
        QStringList(
            {"0  SELECT count(*) FROM \"main\".\"p\";", SchemaCheck("p"),
             "2 p SELECT \"table\" FROM pragma_foreign_key_check('p','main');",
             "2 ch SELECT \"table\" FROM pragma_foreign_key_check('ch','main') WHERE lower(\"parent\")=lower('p');"}));
    EXPECT_EQ(p.Restore, QStringList({"PRAGMA legacy_alter_table=0;", "PRAGMA foreign_keys=0;"}));
}

TEST(RebuildPlan, AutoincrementCarriesTheCounter)
{
    TRebuildFacts f = Facts("a", {"id", "v"});
    f.HasSequenceTable = true;
    const TRebuildPlan p =
        PlanTableRebuild(Request("a", "(id INTEGER PRIMARY KEY AUTOINCREMENT, v)", {"id", "v"}), f);
    ASSERT_EQ(p.Error, "");
    // The counter is saved under the temporary name: the insert makes an entry if the copy left
    // none, and the update raises it to the old value if that is higher. The rename later carries
    // the entry to the final name.
    EXPECT_EQ(p.Statements.mid(2, 2),
              QStringList(
                  {"INSERT INTO \"main\".\"sqlite_sequence\"(\"name\",\"seq\") SELECT 'lodestaff_rebuild_1_a', \"seq\" "
                   "FROM \"main\".\"sqlite_sequence\" WHERE \"name\"='a' AND NOT EXISTS (SELECT 1 FROM "
                   "\"main\".\"sqlite_sequence\" WHERE \"name\"='lodestaff_rebuild_1_a');",
                   "UPDATE \"main\".\"sqlite_sequence\" SET \"seq\"=max(\"seq\", (SELECT \"seq\" FROM "
                   "\"main\".\"sqlite_sequence\" "
                   "WHERE \"name\"='a')) WHERE \"name\"='lodestaff_rebuild_1_a';"}));
    // The drop has to come after the two statements above, because SQLite deletes the table's
    // sqlite_sequence row together with the table.
    EXPECT_EQ(p.Statements[4], "DROP TABLE \"main\".\"a\";");
    // Without AUTOINCREMENT in the new layout nothing is written there.
    EXPECT_EQ(PlanTableRebuild(Request("a", "(id INTEGER PRIMARY KEY, v)", {"id", "v"}), f).Statements.size(), 4);
}

TEST(RebuildPlan, Refusals)
{
    TRebuildFacts virt = Facts("doc", {"body"});
    virt.StoredSQL = "create virtual table doc using fts5(body)";
    TRebuildFacts shadow = Facts("doc_data", {"id", "block"});
    shadow.VirtualTables = {"DOC"};
    struct Case { const char* name; TRebuildRequest r; TRebuildFacts f; QString error; };
    const Case cases[] = {
        {"virtual", Request("doc", "(body)", {"body"}), virt, "Rebuild of doc: a virtual table cannot be rebuilt"},
        {"shadow", Request("doc_data", "(id, block)", {"id"}), shadow,
         "Rebuild of doc_data: the table belongs to the virtual table DOC and cannot be rebuilt"},
        {"missing", Request("nope", "(x)", {"x"}), TRebuildFacts(), "Rebuild of nope: no such table"},
        {"unknown column", Request("t", "(x)", {"y"}), Facts("t", {"x"}), "Rebuild of t: no column y"},
    };
    for (const Case& c : cases) {
        // A refusal yields a message and an empty script, so there is nothing left that could be
        // run.
        const TRebuildPlan p = PlanTableRebuild(c.r, c.f);
        EXPECT_EQ(p.Error, c.error) << c.name;
        EXPECT_TRUE(p.Script().isEmpty()) << c.name;
    }
}

TEST(RebuildRun, KeepsEveryRowAndObjectOrLeavesTheTableAsItWas)
{
    struct Case {
        const char* name;
        const char* setup;
        QString table, tail;
        QStringList cols;
        const char* error;        // '' for a rebuild that succeeds
        const char* after;        // a query whose value after a success is checked
        const char* expected;
    };
    // In the first case the copy itself succeeds, but the row (1, 'y') replaces (1, 'x'), so only
    // the row count, 2 of 3, gives it away. In the last, ids 4 and 5 are gone and the copy alone
    // would leave a counter of 3, yet it must stay 5 so that old ids are not used again.
    const Case cases[] = {
        {"ON CONFLICT REPLACE over a duplicate",
         "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 'x'), (1, 'y'), (2, 'z');", "t",
         "(a UNIQUE ON CONFLICT REPLACE, b)", {"a", "b"}, "Rebuild of t: copied 2 of 3 rows", "", ""},
        {"no column kept", "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2);", "t", "(c)", {},
         "Rebuild of t: copied 0 of 1 rows", "", ""},
        {"the name in another case and an ON T trigger",
         "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2); CREATE INDEX t_b ON T(b);"
         "CREATE TABLE log(x); CREATE TRIGGER t_ins AFTER INSERT ON T BEGIN INSERT INTO log VALUES(new.a); END;"
         "CREATE TEMP TRIGGER t_tmp AFTER DELETE ON t BEGIN INSERT INTO log VALUES(-old.a); END;",
         "T", "(a, b, c)", {"a", "b"}, "",
         "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type IN ('index','trigger') UNION ALL "
         "SELECT name FROM sqlite_temp_master ORDER BY 1)",
         "t_b,t_ins,t_tmp"},
        {"FTS5", "CREATE VIRTUAL TABLE doc USING fts5(body); INSERT INTO doc VALUES('hello');", "doc", "(body)",
         {"body"}, "Rebuild of doc: a virtual table cannot be rebuilt", "", ""},
        {"a view naming a dropped column",
         "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2); CREATE VIEW v AS SELECT b FROM t;", "t", "(a)", {"a"},
         "Rebuild of t: view v breaks: no such column: b", "", ""},
        {"a child's trigger naming a dropped column",
         "CREATE TABLE t(a PRIMARY KEY, b); INSERT INTO t VALUES(1, 2);"
         "CREATE TABLE ch(x REFERENCES t(a)); CREATE TRIGGER ch_ins AFTER INSERT ON ch BEGIN "
         "UPDATE t SET b = b + 1 WHERE a = new.x; END;",
         "t", "(a PRIMARY KEY)", {"a"}, "Rebuild of t: trigger ch_ins breaks: no such column: b", "", ""},
        {"AUTOINCREMENT after deleting the last rows",
         "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
         "INSERT INTO t(v) VALUES(1), (2), (3), (4), (5); DELETE FROM t WHERE id > 3;",
         "t", "(id INTEGER PRIMARY KEY AUTOINCREMENT, v, w)", {"id", "v"}, "",
         "SELECT seq FROM sqlite_sequence WHERE name = 't'", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = OpenNewDB();
        RawExec(*db, c.setup);
        const QString stored = c.table.toLower();
        const QString before = Snapshot(*db, stored);
        const bool ok = db->RebuildTable(c.table, c.tail, c.cols, c.cols, {}, true, true);
        const QString error = db->LastError();   // the queries below have errors of their own
        // These hold after success and refusal alike: no transaction is left open and both
        // settings are back, which a rollback alone would not do.
        EXPECT_FALSE(db->IsBusy());
        EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
        EXPECT_EQ(Rows(*db, "PRAGMA foreign_keys"), "1");
        EXPECT_EQ(Rows(*db, "PRAGMA legacy_alter_table"), "0");
        // An empty error text marks a case that must succeed; otherwise the refusal must leave
        // schema and rows exactly as in the snapshot.
        if (*c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(Snapshot(*db, stored), before);
        } else {
            ASSERT_TRUE(ok) << error.toStdString();
            EXPECT_EQ(Rows(*db, c.after), c.expected);
            EXPECT_EQ(Rows(*db, "PRAGMA integrity_check"), "ok");
        }
    }
}

TEST(RebuildRun, APlanRunsAsShownAndAFailedCheckRollsBack)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a PRIMARY KEY, b); INSERT INTO t VALUES(1, 2), (3, 4);"
                 "CREATE TABLE ch(x REFERENCES t(a)); INSERT INTO ch VALUES(3);");
    TRebuildRequest r = Request("t", "(a PRIMARY KEY, b)", {"a", "b"});
    // Moves the parent key 3 to 103 and leaves the row in ch without a parent. The update itself
    // passes because foreign keys are off during the run, so the check afterwards has to find it
    // and have everything undone.
    r.PostStatements = {"UPDATE t SET a = a + 100;"};
    TRebuildPlan plan;
    ASSERT_TRUE(db->PlanRebuild(r, plan)) << db->LastError().toStdString();
    EXPECT_TRUE(plan.Script().contains("UPDATE t SET a = a + 100;"));
    EXPECT_FALSE(db->RunRebuildPlan(plan));
    EXPECT_EQ(db->LastError(), "Rebuild of t: foreign key violation in ch");
    EXPECT_EQ(Rows(*db, "SELECT count(*) FROM t"), "2");

    r.PostStatements = {"UPDATE t SET b = b * 10;"};
    ASSERT_TRUE(db->PlanRebuild(r, plan));
    ASSERT_TRUE(db->RunRebuildPlan(plan)) << db->LastError().toStdString();
    EXPECT_EQ(Rows(*db, "SELECT b FROM t ORDER BY a"), "20|40");
}

TEST(RebuildRun, RowidsAreKeptWhereSomethingNamesRowsByThem)
{
    auto db = OpenNewDB();
    // The gaps between 5, 10 and 20 would vanish if rows were numbered afresh as 1, 2, 3. The
    // index ft finds rows by rowid and reads body from docs, so new numbers would lead it to the
    // wrong rows or none.
    RawExec(*db, "CREATE TABLE docs(body TEXT);"
                 "INSERT INTO docs(rowid, body) VALUES (5, 'apple pie'), (10, 'banana split'), (20, 'cherry tart');"
                 "CREATE VIRTUAL TABLE ft USING fts5(body, content='docs', content_rowid='rowid');"
                 "INSERT INTO ft(rowid, body) SELECT rowid, body FROM docs;"
                 "CREATE TABLE \"\"(x); INSERT INTO \"\"(rowid, x) VALUES (7, 'e');"
                 "CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO w VALUES ('a', 1);"
                 "CREATE TABLE ipk(id INTEGER PRIMARY KEY, n INTEGER); INSERT INTO ipk VALUES (3, 30), (9, 90);");
    // a new column, then the rows found again by rowid through the index
    ASSERT_TRUE(db->RebuildTable("docs", "(body TEXT, extra TEXT)", {"body"}, {"body"}, {}, true, true))
        << db->LastError().toStdString();
    EXPECT_EQ(Rows(*db, "SELECT rowid || ':' || body FROM docs ORDER BY rowid"),
              "5:apple pie|10:banana split|20:cherry tart");
    EXPECT_EQ(Rows(*db, "SELECT rowid FROM ft WHERE ft MATCH 'banana'"), "10");
    EXPECT_EQ(Rows(*db, "PRAGMA integrity_check"), "ok");
    RawExec(*db, "INSERT INTO ft(ft, rank) VALUES('integrity-check', 0);");
    {
        // and so a second connection finds them
        TSQLite3Database other;
        ASSERT_TRUE(other.Open(db->FileName(), 0, false, true, false));
        EXPECT_EQ(Rows(other, "SELECT group_concat(rowid, ',') FROM (SELECT rowid FROM docs ORDER BY rowid)"), "5,10,20");
        EXPECT_EQ(Rows(other, "SELECT rowid || ':' || body FROM ft WHERE ft MATCH 'banana'"), "10:banana split");
    }

    // a table named '' is a table; a WITHOUT ROWID table has no rowid to carry; an INTEGER PRIMARY
    // KEY comes after the rowid and decides
    ASSERT_TRUE(db->RebuildTable("", "(x, y)", {"x"}, {"x"}, {}, true, true)) << db->LastError().toStdString();
    EXPECT_EQ(Rows(*db, "SELECT rowid || x FROM \"\""), "7e");
    ASSERT_TRUE(db->RebuildTable("w", "(k PRIMARY KEY, v, z) WITHOUT ROWID", {"k", "v"}, {"k", "v"}, {}, true, true))
        << db->LastError().toStdString();
    ASSERT_TRUE(db->RebuildTable("ipk", "(id INTEGER PRIMARY KEY, n INTEGER)", {"id", "n"}, {"n", "id"}, {}, true, true))
        << db->LastError().toStdString();
    // The columns were swapped on the way: the row 3, 30 gets id 30 and n 3. An INTEGER PRIMARY
    // KEY is the rowid itself, so rowid reads 30 too.
    EXPECT_EQ(Rows(*db, "SELECT rowid || '=' || id || '/' || n FROM ipk ORDER BY id"), "30=30/3|90=90/9");
    EXPECT_FALSE(db->RebuildTable("nope", "(x)", {"x"}, {"x"}, {}, true, true));
    EXPECT_EQ(db->LastError(), "Rebuild of nope: no such table");
}
