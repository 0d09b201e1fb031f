// Rebuild inputs from layouts, the default literal, the column-name rules, and the alter and
// add-column runs on a real connection.
#include "KvdMenuRuns.h"
#include "KvdRebuildRun.h"
#include "KvdViewLayout.h"
#include "KvdTableOps.h"
#include "StdSQLite3.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "RebuildChecks.h"
#include "SQLiteTestUtil.h"

using namespace KvdTableOps;
using RebuildChecks::Values;

namespace {

// A failed read is recorded with EXPECT and the layout is still returned, since ASSERT can only be
// used in functions that return void.
TTableLayout Read(TSQLite3Database& db, const QString& table, const QString& schema = "main")
{
    TTableLayout L;
    EXPECT_TRUE(KvdTableLayout::convDBTableToLayout(&db, schema, table, L)) << table.toStdString();
    return L;
}

const std::string kFixture = RebuildChecks::FaultFixture("NULL");

}  // namespace

TEST(RebuildInputs, FromALayout)
{
    auto db = OpenNewDB();
    RawExec(*db, kFixture.c_str());
    TTableLayout L = Read(*db, "t");
    // The number of old columns has to be taken before InsertNewColumn, which makes the list one
    // longer. RebuildInputs needs the old count, not the new one.
    const int n = int(L.Cols.size());
    L.Cols[3].fType = "NUMERIC";
    // The anchor "GROUP" finds the column "group" without regard to case, and the new column goes
    // right behind it.
    InsertNewColumn(L, "GROUP", "n", "TEXT", "it's", "");
    const TRebuildInputs in = RebuildInputs("", "t", L, n);
    ASSERT_EQ(in.Error, "");
    EXPECT_EQ(in.NewName, "");
    // Targets, Sources and SourceExprs run in parallel. An old column has a source name and no
    // expression. The new one, at index 3, has no source and takes its default as the expression,
    // already quoted: it's becomes 'it''s'.
    EXPECT_EQ(in.Targets, QStringList({"id", "order", "group", "n", "a b", "select"}));
    EXPECT_EQ(in.Sources, QStringList({"id", "order", "group", "", "a b", "select"}));
    EXPECT_EQ(in.SourceExprs, QStringList({"", "", "", "'it''s'", "", ""}));
    EXPECT_EQ(in.M, 5);
    EXPECT_EQ(in.N, 5);
    // The tail begins at the bracket of the column list and has neither the table name nor a
    // closing semicolon.
    EXPECT_TRUE(in.CreateTail.startsWith("(")) << in.CreateTail.toStdString();
    EXPECT_FALSE(in.CreateTail.endsWith(";"));
    EXPECT_TRUE(in.CreateTail.contains("\"n\" TEXT NOT NULL DEFAULT 'it''s'")) << in.CreateTail.toStdString();
    // The table's index and trigger, in its schema, no DROP statements.
    ASSERT_EQ(in.PostStatements.size(), 2);
    EXPECT_TRUE(in.PostStatements[0].startsWith("CREATE INDEX \"main\".")) << in.PostStatements[0].toStdString();
    EXPECT_TRUE(in.PostStatements[1].contains("TRIGGER")) << in.PostStatements[1].toStdString();
    // sqlite3_complete wants a closing semicolon, and for a trigger the END before it. A trigger
    // text cut at a semicolon inside its body would fail here.
    for (const QString& s : in.PostStatements) EXPECT_TRUE(sqlite3_complete(s.toUtf8().constData())) << s.toStdString();

    L.tblName = "T";
    // A change of case alone counts as a new name, while the unchanged name above gave an empty
    // NewName.
    EXPECT_EQ(RebuildInputs("", "t", L, n).NewName, "T");
    L.Cols.clear();
    EXPECT_EQ(RebuildInputs("", "t", L, n).Error, "/*  Table has Zero columns  */");
}

// Numbers, NULL, the CURRENT_ keywords and text already in quotes or brackets pass as they are.
// Other text becomes a string literal with its quotes doubled, and blank input becomes ''. The
// whole input has to fit a form: 1,000 is no number and is quoted, and so is the text that merely
// begins with "1)".
TEST(RebuildInputs, DefaultLiteral)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "''"},
        {"  ", "''"},
        {"NULL", "NULL"},
        {"null", "null"},
        {"0", "0"},
        {"-1.5", "-1.5"},
        {"+2", "+2"},
        {"abc", "'abc'"},
        {"it's", "'it''s'"},
        {"'x'", "'x'"},
        {"\"x\"", "\"x\""},
        {"(1 + 2)", "(1 + 2)"},
        {"[x]", "[x]"},
        {"`x`", "`x`"},
        {"1,000", "'1,000'"},
        {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"current_date", "current_date"},
        {"1); DROP TABLE t; --", "'1); DROP TABLE t; --'"},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultLiteral(c.in), c.out) << c.in;
}

TEST(RebuildInputs, ColumnNames)
{
    // Blanks, dots and commas become an underscore, a run of them just one, so "a . b" gives a_b.
    // Outer blanks, tabs and quote characters are dropped without a replacement.
    const struct {
        const char* in;
        const char* out;
    } adjusted[] = {
        {"My Col.1", "My_Col_1"}, {" a  b ", "a_b"}, {"a\tb", "ab"}, {"\"q'u`o\"", "quo"},
        {"x,y.z", "x_y_z"},       {"a . b", "a_b"},  {"", ""},       {"ok", "ok"},
    };
    for (const auto& c : adjusted) EXPECT_EQ(AdjustedColumnName(c.in), c.out) << c.in;
    const QStringList existing{"ID", "ID2", "Name"};
    // Names are compared without regard to case, as SQLite does for columns. "id" meets ID, id2
    // meets ID2, and id3 is free. The result keeps the case that was typed.
    EXPECT_EQ(ProposedColumnName("id", existing), "id3");
    EXPECT_EQ(ProposedColumnName("ID", existing), "ID3");
    EXPECT_EQ(ProposedColumnName("name", existing), "name2");
    EXPECT_EQ(ProposedColumnName("My Col.1", existing), "My_Col_1");
    // SQLite's CURRENT_TIMESTAMP is in UTC, so it is replaced by an expression for local time. Its
    // brackets are needed, as SQLite accepts an expression as a default only inside them.
    EXPECT_EQ(NewColumnDefault(" current_timestamp "), "(datetime('Now','localtime'))");
    EXPECT_EQ(NewColumnDefault(" 0 "), "0");
}

TEST(RebuildInputs, TheInsertedColumn)
{
    TTableLayout L;
    for (const char* n : {"a", "b"}) {
        TFieldLayout c;
        // OldName links a column to its source in the existing table. The inserted column must
        // leave it empty, which marks it as having no data to copy.
        c.fName = c.OldName = n;
        L.Cols.append(c);
    }
    // The result is the index of the new column: "A" matches a at index 0, so x lands at 1.
    EXPECT_EQ(InsertNewColumn(L, "A", "x", "INT", "NULL", "note"), 1);
    // This refers into L.Cols, and the next insertion may move the list's storage, so x must not
    // be used after it.
    const TFieldLayout& x = L.Cols[1];
    EXPECT_EQ(x.fName, "x");
    EXPECT_EQ(x.fType, "INT");
    EXPECT_EQ(x.fDefVal, "NULL");
    EXPECT_EQ(x.fComment, "note");
    // A default of NULL makes the column nullable. The empty default further down gives a NOT NULL
    // column instead.
    EXPECT_TRUE(x.allowNull);
    EXPECT_TRUE(x.isAscend);
    EXPECT_FALSE(x.isPK || x.isUnique || x.isAutoInc);
    EXPECT_TRUE(x.OldName.isEmpty());
    // An unknown anchor is no error: the column goes to the end, here at index 3 behind the three
    // others.
    EXPECT_EQ(InsertNewColumn(L, "nope", "y", "TEXT", "", ""), 3);
    EXPECT_FALSE(L.Cols[3].allowNull);
}

// The blocks share one connection, and each starts from the table the previous one left, so their
// order matters. Each takes the state first, runs one change and lets ExpectKept compare the two.
TEST(TableRebuild, AlterAndAddColumn)
{
    auto db = OpenNewDB();
    RawExec(*db, kFixture.c_str());
    // Removing the highest ids leaves a gap between the rows and the autoincrement counter, which
    // the check for id 51 below relies on.
    RawExec(*db, "DELETE FROM t WHERE id > 45;");
    RebuildChecks::TExpect e;
    e.Table = "t";
    e.Unchanged = {"c", "v"};
    e.Views = {"v"};
    e.Objects = {"t_order", "t_ins"};
    e.CascadeDelete = "DELETE FROM main.t WHERE id = 5";
    e.CascadeCheck = "SELECT count(*) FROM c WHERE tid = 5";
    TRebuildRunPorts ports;
    int asked = 0;
    // The comma expression counts the question and then answers Yes. The count must stay 0,
    // because a change that keeps the old columns loses no data.
    ports.Ask = [&](const QString&, const QString&, int) { return ++asked, true; };

    {
        SCOPED_TRACE("alter: change a type, add a column");
        const RebuildChecks::TState before = RebuildChecks::Take(*db);
        TTableLayout L = Read(*db, "t");
        L.Cols[2].fType = "INTEGER";
        InsertNewColumn(L, "select", "extra", "TEXT", "x", "");
        // The 5 is the number of columns before the insertion; L holds six by now.
        const TRebuildRunResult r = KvdRebuildRun::AlterTable(*db, "main", "t", 5, L, ports);
        EXPECT_EQ(r.Status, "Table \"t\" altered successfully.");
        EXPECT_TRUE(r.Changed);
        EXPECT_EQ(asked, 0);
        RebuildChecks::ExpectKept(*db, before, e);
        // The rows that were there before the change must have received the default too, not only
        // rows inserted later.
        EXPECT_EQ(Values(db->Handle(), "SELECT DISTINCT extra FROM t"), QStringList({"x"}));
        RawExec(*db, "INSERT INTO t(\"order\") VALUES('new');");
        // Without its counter the table would go on at 46 at most, behind the highest row left. 51
        // shows that the rebuild carried the counter over.
        EXPECT_EQ(Values(db->Handle(), "SELECT max(id) FROM t"), QStringList({"51"}));
    }
    {
        SCOPED_TRACE("add column, NOT NULL without default");
        const RebuildChecks::TState before = RebuildChecks::Take(*db);
        const TRebuildRunResult r =
            KvdRebuildRun::AddColumn(*db, "main", "t", Read(*db, "t"), "ID", "filled", "TEXT", "", "", ports);
        EXPECT_EQ(r.Status, "Success adding Column filled");
        RebuildChecks::ExpectKept(*db, before, e);
        // quote() tells an empty text from NULL: it gives '' for the first and NULL for the
        // second. A NOT NULL column without a default has to fill the old rows with the empty
        // text.
        EXPECT_EQ(Values(db->Handle(), "SELECT DISTINCT quote(filled) FROM t"), QStringList({"''"}));
        // cid counts from 0, so 1 is the place right behind id. The anchor was given as "ID", so
        // the case did not matter.
        EXPECT_EQ(Values(db->Handle(), "SELECT name FROM pragma_table_info('t') WHERE cid = 1"),
                  QStringList({"filled"}));
    }
    {
        SCOPED_TRACE("add column, CURRENT_TIMESTAMP");
        const RebuildChecks::TState before = RebuildChecks::Take(*db);
        const TRebuildRunResult r = KvdRebuildRun::AddColumn(*db, "main", "t", Read(*db, "t"), "", "stamp", "TEXT",
                                                             NewColumnDefault("CURRENT_TIMESTAMP"), "", ports);
        EXPECT_EQ(r.Status, "Success adding Column stamp");
        RebuildChecks::ExpectKept(*db, before, e);
        EXPECT_TRUE(Values(db->Handle(), "SELECT sql FROM sqlite_master WHERE name = 't'")
                        .value(0)
                        .contains("\"stamp\" TEXT NOT NULL DEFAULT (datetime('Now','localtime'))"));
        // The difference of two julianday values is in days, and times 86400 it is in seconds. The
        // query counts rows more than a minute away from local time. In a zone one hour off, a UTC
        // stamp would be 3600 seconds away.
        EXPECT_EQ(Values(db->Handle(), "SELECT count(*) FROM t WHERE abs(julianday(stamp) - "
                                       "julianday('now', 'localtime')) * 86400 > 60"),
                  QStringList({"0"}));
    }
    {
        SCOPED_TRACE("alter and rename to u");
        const RebuildChecks::TState before = RebuildChecks::Take(*db);
        TTableLayout L = Read(*db, "t");
        L.tblName = "u";
        // The schema is left empty here, where the calls above name main. No column was added, so
        // the old count is simply the size of the list.
        const TRebuildRunResult r = KvdRebuildRun::AlterTable(*db, "", "t", int(L.Cols.size()), L, ports);
        EXPECT_EQ(r.Status, "Table \"t\" altered and re-named to \"u\" successfully.");
        RebuildChecks::TExpect eu = e;
        eu.NewTable = "u";
        // The rename changes the stored SQL of c, whose key now names u, so the list of objects
        // with unchanged text cannot apply here.
        eu.Unchanged.clear();
        eu.CascadeDelete = "DELETE FROM main.u WHERE id = 10";
        eu.CascadeCheck = "SELECT count(*) FROM c WHERE tid = 10";
        RebuildChecks::ExpectKept(*db, before, eu);
        // The separate rename follows the child's key.
        EXPECT_TRUE(Values(db->Handle(), "SELECT sql FROM sqlite_master WHERE name = 'c'").value(0).contains("\"u\""));
    }
}

TEST(TableRebuild, TheDataLossQuestion)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a, b, c); INSERT INTO t VALUES(1, 2, 3);");
    const QString before = RebuildChecks::Dump(*db);
    TTableLayout L = Read(*db, "t");
    // Dropping the layout's middle column leaves two of the three old columns with a target, which
    // is what brings up the question.
    L.Cols.removeAt(1);
    QStringList asked;
    bool answer = false;
    TRebuildRunPorts ports;
    ports.Ask = [&](const QString& h, const QString& m, int s) {
        // The heading, the text and the countdown are joined into one string, so a single
        // comparison covers the three.
        asked << h + "|" + m + "|" + QString::number(s);
        return answer;
    };
    // No (and the countdown, which answers No) changes nothing and says nothing.
    const TRebuildRunResult no = KvdRebuildRun::AlterTable(*db, "main", "t", 3, L, ports);
    EXPECT_EQ(no.Status, "");
    EXPECT_FALSE(no.Changed);
    EXPECT_EQ(asked, QStringList({"WARNING: Lost Data|Only 2 of the 3 previous data columns are mapped to new "
                                  "columns.\rData loss is imminent - Continue regardless?|60"}));
    EXPECT_EQ(RebuildChecks::Dump(*db), before);
    // The lambda holds answer by reference, so the same ports now say Yes, and the same layout
    // goes through on the second call.
    answer = true;
    EXPECT_EQ(KvdRebuildRun::AlterTable(*db, "main", "t", 3, L, ports).Status, "Table \"t\" altered successfully.");
    // The values of a and c must stay in their own columns. A copy by position instead of by name
    // would give 1|2.
    EXPECT_EQ(Values(db->Handle(), "SELECT * FROM t"), QStringList({"1|3"}));
}

TEST(TableRebuild, RefusalsLeaveEverythingAsItWas)
{
    struct Case {
        const char* name;
        const char* setup;
        std::function<void(TTableLayout&)> edit;
        const char* status;
    };
    // The inner lambda keeps only the pointer to the text. That holds because the cases pass
    // string literals, which live as long as the program.
    auto addUnique = [](const char* conflict) {
        return [conflict](TTableLayout& L) {
            L.Cols[1].isUnique = true;
            L.Cols[1].fUniqueConflict = ConflictClauseIndex(conflict);
        };
    };
    // With IGNORE the second 'x' is dropped without an SQL error, and only the comparison of row
    // counts, 2 of 3, reveals the loss. The orphan goes in while foreign keys are off. It has
    // nothing to do with the rebuild, and still the check afterwards refuses the result.
    const Case cases[] = {
        {"UNIQUE over duplicates", "", addUnique(""), "Error altering table: DB Error: UNIQUE constraint failed: "},
        {"UNIQUE ON CONFLICT IGNORE over duplicates", "", addUnique("IGNORE"),
         "Error altering table: Rebuild of t: copied 2 of 3 rows"},
        {"an orphan already in c", "PRAGMA foreign_keys=OFF; INSERT INTO c VALUES(99); PRAGMA foreign_keys=ON;",
         [](TTableLayout& L) { L.Cols[1].fType = "TEXT"; },
         "Error altering table: Rebuild of t: foreign key violation in c"},
        {"inside an open transaction", "BEGIN;", [](TTableLayout& L) { L.Cols[1].fType = "TEXT"; },
         "Error altering table: A table cannot be rebuilt inside an open transaction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = OpenNewDB();
        RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, a); INSERT INTO t VALUES(1, 'x'), (2, 'x'), (3, 'y');"
                     "CREATE TABLE c(tid REFERENCES t(id)); INSERT INTO c VALUES(1);");
        // The layout is read before the case's setup, and the dump is taken after it, so the
        // orphan row belongs to the state that must be kept.
        TTableLayout L = Read(*db, "t");
        RawExec(*db, c.setup);
        const QString before = RebuildChecks::Dump(*db);
        c.edit(L);
        // The ports are empty, so a refusal has to come back through Status alone, without a
        // question or a progress window.
        const TRebuildRunResult r = KvdRebuildRun::AlterTable(*db, "main", "t", 2, L, {});
        EXPECT_TRUE(r.Status.startsWith(c.status)) << r.Status.toStdString();
        EXPECT_FALSE(r.Changed);
        EXPECT_EQ(RebuildChecks::Dump(*db), before);
    }
}

TEST(TableRebuild, CancelRollsBack)
{
    auto db = OpenNewDB();
    // The copy has to be long enough for the handler below, which fires only after 1000 steps of
    // SQLite's virtual machine. 20000 rows are far beyond that.
    RawExec(*db, "CREATE TABLE t(a, b);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                 "INSERT INTO t SELECT i, i FROM n;");
    const QString before = RebuildChecks::Dump(*db);
    TRebuildRunPorts ports;
    // The window's progress window: its Cancel interrupts the running statement.
    ports.Progress = [&](const std::function<bool()>& run) {
        // A result other than 0 makes SQLite interrupt the statement, so the first call already
        // acts as the Cancel.
        sqlite3_progress_handler(
            db->Handle(), 1000, [](void*) { return 1; }, nullptr);
        const bool ok = run();
        // The handler must be gone before the return. Left in place it would also interrupt the
        // dump that checks the result.
        sqlite3_progress_handler(db->Handle(), 0, nullptr, nullptr);
        return ok;
    };
    TTableLayout L = Read(*db, "t");
    L.Cols[0].fType = "INT";
    const TRebuildRunResult r = KvdRebuildRun::AlterTable(*db, "main", "t", 2, L, ports);
    EXPECT_EQ(r.Status, "Error altering table: DB Error: interrupted");
    EXPECT_EQ(RebuildChecks::Dump(*db), before);
    // Autocommit is on only outside a transaction, so the cancelled rebuild has closed the one it
    // opened.
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
}

TEST(TableRebuild, AnEditedViewKeepsItsInsteadOfTriggers)
{
    auto db = OpenNewDB();
    // The attached database holds a t, a v and a v_ins of its own, so a statement that does not
    // name its schema properly could touch the wrong one.
    const QByteArray attach = "ATTACH " + QuoteSQLText(NewDBPath("aux")).toUtf8() + " AS aux;";
    RawExec(*db, attach.constData());
    // Dropping a view in SQLite also drops its triggers, including one in the temp schema. Both
    // v_ins in main and v_del in temp must therefore be put back after the view is replaced.
    RawExec(*db, "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2);"
                 "CREATE VIEW v AS SELECT a, b FROM t;"
                 "CREATE TRIGGER v_ins INSTEAD OF INSERT ON v BEGIN INSERT INTO t VALUES(new.a, new.b); END;"
                 "CREATE TEMP TRIGGER v_del INSTEAD OF DELETE ON main.v BEGIN DELETE FROM t WHERE a = old.a; END;"
                 "CREATE TABLE aux.t(a); CREATE VIEW aux.v AS SELECT a FROM t;"
                 "CREATE TRIGGER aux.v_ins INSTEAD OF INSERT ON v BEGIN INSERT INTO t VALUES(new.a); END;");
    const QString auxBefore = RebuildChecks::Dump(*db, {"aux"});
    TViewLayout v;
    ASSERT_TRUE(KvdViewLayout::readView(db.get(), "v", "main", v));
    v.vSelect = "SELECT a, b, a + b AS s FROM t\r\n";
    const TMenuRunResult r = KvdMenuRuns::ReplaceView(*db, v);
    EXPECT_EQ(r.Status, "Successfuly updated View v...");
    // The third value is the new column s, 1 + 2, so the edited SELECT is in force.
    EXPECT_EQ(Values(db->Handle(), "SELECT * FROM v"), QStringList({"1|2|3"}));
    EXPECT_EQ(Values(db->Handle(), "SELECT name FROM sqlite_master WHERE type = 'trigger'"), QStringList({"v_ins"}));
    EXPECT_EQ(Values(db->Handle(), "SELECT name FROM sqlite_temp_master WHERE type = 'trigger'"),
              QStringList({"v_del"}));
    // Writing to a view works only through its INSTEAD OF triggers. v_ins adds (5, 6) to t and
    // v_del removes the row with a = 1, so 5|6 alone is left if both came back working.
    RawExec(*db, "INSERT INTO v(a, b) VALUES(5, 6); DELETE FROM v WHERE a = 1;");
    EXPECT_EQ(Values(db->Handle(), "SELECT * FROM main.t"), QStringList({"5|6"}));
    EXPECT_EQ(RebuildChecks::Dump(*db, {"aux"}), auxBefore);

    // A broken SELECT changes nothing, the triggers included.
    const QString before = RebuildChecks::Dump(*db);
    // The comma before FROM is a syntax error, so the new view cannot be created after the old one
    // has been dealt with.
    v.vSelect = "SELECT a, FROM t\r\n";
    const TMenuRunResult bad = KvdMenuRuns::ReplaceView(*db, v);
    EXPECT_TRUE(bad.Status.startsWith("Error creating View: ")) << bad.Status.toStdString();
    EXPECT_EQ(RebuildChecks::Dump(*db), before);
    // The temp trigger is counted on its own: v_del has to be the one entry left in the temp
    // schema.
    EXPECT_EQ(Values(db->Handle(), "SELECT count(*) FROM sqlite_temp_master"), QStringList({"1"}));
}
