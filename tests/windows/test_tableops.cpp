// Table copy, drop, empty and rename statements, the rename prompt's steps, new-table names and
// the runs of a copy and of a designed table's script on real connections.
#include "KvdTableOps.h"
#include "KvdTableRuns.h"
#include "StdSQLite3Schema.h"

#include <gtest/gtest.h>

#include "SQLiteTestUtil.h"

using namespace KvdTableOps;

namespace {
// Reports a failed query with the connection's error but lets the test go on, so a failure can
// show up again in the caller's comparison.
QString scalar(TSQLite3Database& db, const QString& sql)
{
    QString v;
    EXPECT_TRUE(db.QuerySingleValue(v, sql)) << db.LastError();
    return v;
}
// Looks only at the main schema and returns the number as text, which is why callers compare with
// "0" and "1".
QString count(TSQLite3Database& db, const QString& what, const QString& name)
{
    return scalar(db, "SELECT count(*) FROM sqlite_master WHERE type='" + what + "' AND name=" + QuoteSQLText(name));
}
}  // namespace

TEST(TableOpsStatements, EveryNameQuotedAndQualified)
{
    struct Case {
        QString got, want;
    };
    // An empty schema becomes "main", and blanks around a schema are trimmed. A dot stays inside
    // the quotes and a double quote is doubled. The new name of a rename has no schema, as
    // SQLite's syntax takes none there. The copy lists its columns on both sides, so values are
    // paired by name and not by position.
    const Case cases[] = {
        {DropTableSQL("main", "t"), R"(DROP TABLE IF EXISTS "main"."t";)"},
        {DropTableSQL("", "a.b"), R"(DROP TABLE IF EXISTS "main"."a.b";)"},
        {EmptyTableSQL("main", "t"), R"(DELETE FROM "main"."t";)"},
        {EmptyTableSQL(" aux ", "x\"y"), R"(DELETE FROM "aux"."x""y";)"},
        {RenameTableSQL("main", "t", "new"), R"(ALTER TABLE "main"."t" RENAME TO "new";)"},
        {RenameTableSQL("aux", "t", "a.b"), R"(ALTER TABLE "aux"."t" RENAME TO "a.b";)"},
        {CopyInsertSQL("CopyOft", {"id", "order"}, "main", "t"),
         R"(INSERT INTO "CopyOft" ("id","order") SELECT "id","order" FROM "main"."t";)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TableOpsStatements, CopyRewritesTheTableNameOnly)
{
    struct Case {
        const char *create, *table, *name, *want;
    };
    // Only the name after CREATE TABLE is exchanged; a column also called t stays. The old name is
    // found in any of SQLite's quoting styles and regardless of case, and the new one is always
    // quoted. If the statement creates a different table, the result is empty.
    const Case cases[] = {
        {"CREATE TABLE t(id, \"order\")", "t", "CopyOft", "CREATE TABLE \"CopyOft\"(id, \"order\")"},
        {"CREATE TABLE T (t TEXT, tt)", "t", "u", "CREATE TABLE \"u\" (t TEXT, tt)"},
        {"CREATE TABLE \"my t\" (a)", "my t", "x y", "CREATE TABLE \"x y\" (a)"},
        {"CREATE TABLE [t] (a)", "t", "u", "CREATE TABLE \"u\" (a)"},
        {"CREATE TABLE `t` (a)", "t", "u", "CREATE TABLE \"u\" (a)"},
        {"CREATE TABLE \"table\"(a)", "table", "u", "CREATE TABLE \"u\"(a)"},
        {"CREATE TABLE \"a\"\"b\"(x)", "a\"b", "c", "CREATE TABLE \"c\"(x)"},
        {"CREATE TABLE \" t \"(x)", " t ", "u", "CREATE TABLE \"u\"(x)"},
        {"CREATE TABLE t(x)", "t", "u\"; DROP TABLE keep; --", "CREATE TABLE \"u\"\"; DROP TABLE keep; --\"(x)"},
        {"CREATE TABLE other(x)", "t", "u", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CopyCreateSQL(c.create, c.table, c.name), c.want) << c.create;
}

TEST(TableOpsNames, NewTableProposalAndScriptPosition)
{
    // Counts up from 2 to the first free suffix.
    EXPECT_EQ(NewTableProposal("orders", {"orders", "orders_2"}), "orders_3");
    // SQLite ignores case in table names, so ORDERS_2 and Orders_3 are taken as well.
    EXPECT_EQ(NewTableProposal("orders", {"orders", "ORDERS_2", "Orders_3"}), "orders_4");
    // The suffix is added even when the name itself is free.
    EXPECT_EQ(NewTableProposal("t", {}), "t_2");

    // Positions count from 1, so 0 can mean not found. CREATE TABLE with its blank has 13
    // characters, the quote is the 14th, and the name starts at 15.
    EXPECT_EQ(ScriptNamePos("CREATE TABLE \"orders_3\" (\r\n  \"id\" INTEGER\r\n);", "orders_3"), 15);
    // The first mention counts, here the one in DROP TABLE, and case is ignored.
    EXPECT_EQ(ScriptNamePos("DROP TABLE IF EXISTS \"x\";\r\nCREATE TABLE \"x\" (a);", "X"), 23);
    // only near the start: a name further on is not selected
    EXPECT_EQ(ScriptNamePos("CREATE TEMPORARY TABLE IF NOT EXISTS \"new_table_1\" (a);", "new_table_1"), 0);
    EXPECT_EQ(ScriptNamePos("CREATE TABLE \"a\" (x);", "b"), 0);
}

TEST(TableOpsNames, SkippedScriptStatements)
{
    struct Case {
        const char* statement;
        bool skipped;
    };
    // Only a DROP INDEX or DROP TRIGGER with IF EXISTS at the start of the statement is skipped;
    // comments and blanks before it do not matter. DROP TABLE must run, since it carries out the
    // replace option, and a DROP inside a trigger body belongs to that body.
    const Case cases[] = {
        {"DROP INDEX IF EXISTS \"by_date\";", true},
        {"  drop\r\n trigger  if exists \"main\".\"trg\";", true},
        {"-- the index\r\nDROP INDEX IF EXISTS x;", true},
        {"/* c */ DROP TRIGGER IF EXISTS x;", true},
        {"DROP TABLE IF EXISTS \"orders_3\";", false},
        {"DROP INDEX by_date;", false},
        {"CREATE INDEX \"by_date\" ON t(d);", false},
        {"CREATE TRIGGER x AFTER INSERT ON t BEGIN DROP INDEX IF EXISTS y; END;", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SkippedScriptStatement(c.statement), c.skipped) << c.statement;
}

TEST(TableOpsNames, RenamePromptSteps)
{
    const QString plain = "New Table Name: ";
    const QString taken = "This table already exists - Please accept or edit the correction: ";
    const QString refused = "This table-name is not allowed - Please accept or edit the correction: ";
    // answer, valid, free -> prompt, proposal, done, name
    struct Step {
        QString answer, valid, free, prompt, proposal;
        bool done;
        QString name;
    };
    // In the first run "Orders" is allowed but taken, so "Orders2" is proposed and accepted in the
    // next step. An empty answer ends the prompt with an empty name, which means no rename. The
    // current name "t" ends it too, but only while no correction is pending.
    const QList<QList<Step>> runs = {
        {{"Orders", "Orders", "Orders2", taken, "Orders2", false, ""},
         {"Orders2", "Orders2", "Orders2", plain, "Orders2", true, "Orders2"}},
        {{"my table", "mytable", "mytable", refused, "mytable", false, ""}, {"", "", "", refused, "mytable", true, ""}},
        {{"t", "", "", plain, "t", true, "t"}},
        {{"new", "new", "new", plain, "new", true, "new"}},
        // the current name typed again after a correction asks again
        {{"Orders", "Orders", "Orders2", taken, "Orders2", false, ""}, {"t", "", "", taken, "Orders2", false, ""}},
    };
    for (const QList<Step>& run : runs) {
        // One prompt for the whole run: the steps build on the text and proposal left by the step
        // before.
        TRenamePrompt p;
        p.Proposal = "t";
        for (const Step& s : run) {
            RenameAnswered(p, s.answer, "t", s.valid, s.free);
            EXPECT_EQ(p.Prompt, s.prompt) << s.answer;
            EXPECT_EQ(p.Proposal, s.proposal) << s.answer;
            EXPECT_EQ(p.Done, s.done) << s.answer;
            EXPECT_EQ(p.Name, s.name) << s.answer;
        }
    }
}

namespace {
struct TableRuns : ::testing::Test {
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("tableops");
    QStringList steps;
    // Each progress text of a run lands in steps, so tests can check which stages were reached and
    // in what order.
    TTableRunPorts ports{[this](const QString& s) { steps << s; }};

    void SetUp() override
    {
        // The rows go in before the trigger exists, so audit starts empty and a later row there
        // would show that t_ins fired. The index by_date belongs to other and serves the name
        // clash in the last test.
        RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, \"order\" TEXT);"
                     "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                     "CREATE INDEX t_order ON t(\"order\");"
                     "CREATE TABLE audit(n);"
                     "CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN INSERT INTO audit VALUES (new.id); END;"
                     "CREATE TABLE other(d); CREATE INDEX by_date ON other(d);");
    }
    // Takes the CREATE text from the database as it is stored. The columns are used for the INSERT
    // only, so a wrong one lets the CREATE succeed and fails the second step.
    TTableRunResult copy(const QString& name, const QStringList& cols = {"id", "order"})
    {
        const QString create = scalar(*db, "SELECT sql FROM sqlite_master WHERE name='t'");
        return KvdTableRuns::CopyTable(*db, "main", "t", create, cols, name, ports);
    }
};
}  // namespace

TEST_F(TableRuns, CopyTakesTheRowsWithoutIndexesOrTriggers)
{
    const TTableRunResult r = copy("CopyOft");
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Status, "Success Copying Table \"t\" to \"CopyOft\".");
    EXPECT_EQ(steps, QStringList({"Creating Table \"CopyOft\"...", "Copying Table Data..."}));
    EXPECT_EQ(scalar(*db, "SELECT group_concat(id || \"order\") FROM CopyOft"), "1a,2b,3c");
    // Counts whatever belongs to the copy apart from the table itself, so an index or trigger
    // taken along would show.
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sqlite_master WHERE tbl_name='CopyOft' AND type<>'table'"), "0");
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM audit"), "0");
    EXPECT_FALSE(db->TransactionOpen());
}

TEST_F(TableRuns, CopyOfAnAttachedTableAndAHostileName)
{
    // Both schemas now have a table t with different columns, so the value "x1" can only come from
    // aux.t.
    RawExec(*db, "ATTACH ':memory:' AS aux; CREATE TABLE aux.t(k TEXT, \"a b\"); INSERT INTO aux.t VALUES ('x', 1);");
    const QString create = scalar(*db, "SELECT sql FROM \"aux\".sqlite_master WHERE name='t'");
    const QString name = "u\"; DROP TABLE other; --";
    const TTableRunResult r = KvdTableRuns::CopyTable(*db, "aux", "t", create, {"k", "a b"}, name, ports);
    EXPECT_TRUE(r.Ok) << r.Status;
    EXPECT_EQ(scalar(*db, "SELECT k || \"a b\" FROM main." + QuoteIdent(name, false, true)), "x1");
    // The name contains a DROP of this table; it is still there because the name was quoted in
    // both statements.
    EXPECT_EQ(count(*db, "table", "other"), "1");
}

TEST_F(TableRuns, FailedCopyRollsBackAndNamesTheStep)
{
    // the CREATE fails: the name is taken
    TTableRunResult r = copy("other");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Status, "Error while Creating Table \"other\":  DB Error: table \"other\" already exists - Changes "
                        "rolled back.");
    // the INSERT fails after the CREATE ran: the new table goes too
    r = copy("u", {"id", "nosuch"});
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Status.startsWith("Error while Copying Table Data:  DB Error: ")) << r.Status;
    EXPECT_TRUE(r.Status.endsWith(" - Changes rolled back.")) << r.Status;
    // SQLite rolls back CREATE TABLE like any other change, so no empty copy is left behind.
    EXPECT_EQ(count(*db, "table", "u"), "0");
    EXPECT_FALSE(db->TransactionOpen());
}

TEST_F(TableRuns, NothingRunsInsideAnOpenTransaction)
{
    ASSERT_TRUE(db->BeginTransaction());
    // An uncommitted change of the caller, which a rollback by the refused runs would destroy.
    ASSERT_TRUE(db->Execute("INSERT INTO other VALUES ('pending')"));
    TTableRunResult r = copy("u");
    // Refused before any statement runs, and the message does not speak of a rollback, because the
    // open transaction belongs to the caller.
    EXPECT_EQ(r.Status, "Error while Creating Table \"u\":  Transaction is already opened.");
    r = KvdTableRuns::CreateTableFromScript(*db, "CREATE TABLE v(a);", "v", ports);
    EXPECT_EQ(r.Status, "Error while Creating Table \"v\":  Transaction is already opened.");
    EXPECT_TRUE(r.ShowScript);
    // the caller's transaction and its change are still there
    EXPECT_TRUE(db->TransactionOpen());
    // The commit succeeds and the single row arrives, which shows that the transaction was neither
    // ended nor replaced.
    EXPECT_TRUE(db->Commit());
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM other"), "1");
    EXPECT_EQ(count(*db, "table", "u"), "0");
    EXPECT_EQ(count(*db, "table", "v"), "0");
}

TEST_F(TableRuns, DesignedScriptRunsWhole)
{
    // The trigger body contains a ";" of its own, so the script cannot simply be cut at each one.
    // Neither object exists yet, so skipping the two DROP lines makes no difference here.
    const QString script = "CREATE TABLE \"orders_3\" (\r\n  \"id\" INTEGER PRIMARY KEY,\r\n  \"d\" TEXT\r\n);\r\n"
                           "DROP INDEX IF EXISTS \"o3_d\";\r\nCREATE INDEX \"o3_d\" ON \"orders_3\" (\"d\");\r\n"
                           "DROP TRIGGER IF EXISTS \"o3_ins\";\r\n"
                           "CREATE TRIGGER \"o3_ins\" AFTER INSERT ON \"orders_3\" BEGIN SELECT 1; END;\r\n";
    const TTableRunResult r = KvdTableRuns::CreateTableFromScript(*db, script, "orders_3", ports);
    EXPECT_TRUE(r.Ok);
    EXPECT_FALSE(r.ShowScript);
    EXPECT_EQ(r.Status, "Success Creating Table.");
    EXPECT_EQ(steps, QStringList({"Creating Table \"orders_3\"..."}));
    EXPECT_EQ(count(*db, "table", "orders_3"), "1");
    EXPECT_EQ(count(*db, "index", "o3_d"), "1");
    EXPECT_EQ(count(*db, "trigger", "o3_ins"), "1");
}

TEST_F(TableRuns, DesignedScriptWithTheDropOptionReplacesTheTable)
{
    // The old t has three rows, an index and a trigger. DROP TABLE is not skipped, so the new t
    // starts with its single column and no rows.
    const TTableRunResult r = KvdTableRuns::CreateTableFromScript(
        *db, "DROP TABLE IF EXISTS \"t\";\r\nCREATE TABLE \"t\" (\"x\" TEXT);\r\n", "t", ports);
    EXPECT_TRUE(r.Ok) << r.Status;
    EXPECT_EQ(scalar(*db, "SELECT group_concat(name) FROM pragma_table_info('t')"), "x");
    EXPECT_EQ(scalar(*db, "SELECT count(*) FROM t"), "0");
}

TEST_F(TableRuns, DesignedScriptLeavesOtherTablesIndexes)
{
    // Index names are unique within a schema, and by_date already belongs to other. Running the
    // DROP would take that index away from its table; as it is skipped, the CREATE INDEX fails and
    // the run ends in an error.
    const QString script = "CREATE TABLE \"orders_3\" (\"d\" TEXT);\r\nDROP INDEX IF EXISTS \"by_date\";\r\n"
                           "CREATE INDEX \"by_date\" ON \"orders_3\" (\"d\");\r\n";
    const TTableRunResult r = KvdTableRuns::CreateTableFromScript(*db, script, "orders_3", ports);
    EXPECT_FALSE(r.Ok);
    // The script is offered again with its table name marked, so that the user can change it and
    // retry.
    EXPECT_TRUE(r.ShowScript && r.MarkName);
    EXPECT_EQ(r.Status, "Error while Creating Table \"orders_3\":  DB Error: index by_date already exists");
    EXPECT_EQ(scalar(*db, "SELECT tbl_name FROM sqlite_master WHERE name='by_date'"), "other");
    // The table was created before the index failed; it is gone again, as the script runs in one
    // transaction.
    EXPECT_EQ(count(*db, "table", "orders_3"), "0");
    EXPECT_FALSE(db->TransactionOpen());
}
