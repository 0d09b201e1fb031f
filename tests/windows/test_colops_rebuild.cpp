// Deleting and renaming columns through the rebuild road, on small files and on Chinook: every
// case ends with the file whole, the rows kept and the dependants in place.
#include "KvdResultsTables.h"
#include "KvdRebuildRun.h"
#include "KvdTableOps.h"
#include "StdSQLite3.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "RebuildChecks.h"
#include "SQLiteTestUtil.h"

using namespace KvdTableOps;
using RebuildChecks::Values;

namespace {

// A failed read is recorded through EXPECT and the test goes on with whatever layout was filled
// in. Layouts are read anew for each call, since a rebuild changes the columns an earlier layout
// describes.
TTableLayout Read(TSQLite3Database& db, const QString& table, const QString& schema = "main")
{
    TTableLayout L;
    QString status;
    EXPECT_TRUE(ReadColumnLayout(db, schema, table, L, status)) << status.toStdString();
    return L;
}

// Gives the column names in table order. The names are spliced between single quotes, so a table
// or schema name holding a quote would break the SQL.
QStringList Columns(TSQLite3Database& db, const QString& table, const QString& schema = "main")
{
    return Values(db.Handle(), "SELECT name FROM pragma_table_info('" + table + "', '" + schema + "')");
}

// The questions asked, answered by Answer.
struct Asked {
    // One entry per question: heading, text and the number handed over, joined by bars, as in
    // "...from table \"t\" now?|30".
    QStringList texts;
    bool answer = true;
    TRebuildRunPorts ports()
    {
        TRebuildRunPorts p;
        // The lambda holds a pointer to this object, so the Asked must outlive the ports and stay
        // where it is. It reads the answer at the moment of asking, so a test can change the reply
        // between calls.
        p.Ask = [this](const QString& h, const QString& t, int s) {
            texts << h + "|" + t + "|" + QString::number(s);
            return answer;
        };
        return p;
    }
};

const std::string kFixture = RebuildChecks::FaultFixture("'s' || i", "DELETE FROM t WHERE id > 45;");

} // namespace

TEST(ColumnRebuild, RenameAndDeleteKeepEverything)
{
    auto db = OpenNewDB("colops_fixture");
    RawExec(*db, kFixture.c_str());
    Asked q;
    RebuildChecks::TExpect e;
    e.Table = "t";
    e.Unchanged = {"c", "v"};
    e.Views = {"v"};
    e.Objects = {"t_order", "t_ins"};
    e.CascadeDelete = "DELETE FROM main.t WHERE id = 5";
    e.CascadeCheck = "SELECT count(*) FROM c WHERE tid = 5";
    {
        SCOPED_TRACE("rename group to grp");
        // The state has to be taken right before the change, as ExpectKept compares against it.
        // The second block takes its own, in which the column is already called grp.
        const RebuildChecks::TState before = RebuildChecks::Take(*db);
        const TColumnRun r =
            RenameColumn(*db, "main", "t", Read(*db, "t"), "group", "grp", Columns(*db, "t"), q.ports());
        EXPECT_EQ(r.Status, "Success renaming Column grp");
        EXPECT_TRUE(r.Changed);
        // A copy, so that this rename does not carry over into what the deletion below expects.
        RebuildChecks::TExpect er = e;
        er.Renamed = {{"group", "grp"}};
        RebuildChecks::ExpectKept(*db, before, er);
    }
    {
        SCOPED_TRACE("delete a b");
        const RebuildChecks::TState before = RebuildChecks::Take(*db);
        // The name is given as "A B" while the table spells it "a b": the match ignores ASCII
        // case, and both the question and the status use the table's spelling.
        const TColumnRun r = DeleteColumn(*db, "main", "t", Read(*db, "t"), "A B", q.ports());
        // The same Asked served the rename above, so finding the removal question at index 0 also
        // shows that the rename asked nothing. With no question at all, value(0) gives an empty
        // string and the check fails without a crash.
        EXPECT_EQ(q.texts.value(0), "Confirm Remove Column|Remove column \"a b\" from table \"t\" now?|30");
        EXPECT_EQ(r.Status, "Success deleting Column a b");
        RebuildChecks::TExpect ed = e;
        ed.Dropped = {"a b"};
        // Another id than in the first check, so this one does not depend on row 5 still being
        // there.
        ed.CascadeDelete = "DELETE FROM main.t WHERE id = 10";
        ed.CascadeCheck = "SELECT count(*) FROM c WHERE tid = 10";
        RebuildChecks::ExpectKept(*db, before, ed);
        EXPECT_EQ(Columns(*db, "t"), QStringList({"id", "order", "grp", "select"}));
    }
    // the counter stays above the old one
    RawExec(*db, "INSERT INTO t(\"order\") VALUES ('next');");
    // The fixture deletes the ids above 45, so a table that had lost its counter in the rebuild
    // would hand out 46 at most. Getting 51 shows that the old high mark of 50 came across.
    EXPECT_EQ(Values(db->Handle(), "SELECT max(id) FROM t"), QStringList({"51"}));

    // the confirmation's No, a name in use and the name unchanged leave it all as it was
    const QString before = RebuildChecks::Dump(*db);
    q.answer = false;
    EXPECT_FALSE(DeleteColumn(*db, "main", "t", Read(*db, "t"), "select", q.ports()).Changed);
    // "ORDER" collides with the column "order" because names are compared without regard to ASCII
    // case; the message repeats the name as it was typed.
    EXPECT_EQ(RenameColumn(*db, "main", "t", Read(*db, "t"), "grp", "ORDER", Columns(*db, "t"), q.ports()).Status,
              "The column \"ORDER\" already exists in t");
    // a change of letter case alone is refused the same way
    EXPECT_EQ(RenameColumn(*db, "main", "t", Read(*db, "t"), "grp", "GRP", Columns(*db, "t"), q.ports()).Status,
              "The column \"GRP\" already exists in t");
    // Exactly the same name is no error: the status is empty and nothing is done.
    EXPECT_TRUE(
        RenameColumn(*db, "main", "t", Read(*db, "t"), "grp", "grp", Columns(*db, "t"), q.ports()).Status.isEmpty());
    // The answer is still No here, so the unknown column is reported whatever the user would
    // reply.
    EXPECT_EQ(DeleteColumn(*db, "main", "t", Read(*db, "t"), "nosuch", q.ports()).Status,
              "Error locating/deleting column \"nosuch\" - Please report as a bug!");
    // One comparison covers all five calls since the dump was taken.
    EXPECT_EQ(RebuildChecks::Dump(*db), before);
}

TEST(ColumnRebuild, DownToTheOnlyColumn)
{
    auto db = OpenNewDB("colops_w");
    // The columns have no declared type, so SQLite converts nothing on insert. NULL, a blob with a
    // zero byte, an empty string, a real and integers must therefore come through the copying with
    // their types intact. The view reads only a, the column that stays to the end.
    RawExec(*db, "CREATE TABLE w(a, b, c, d); CREATE VIEW wa AS SELECT a FROM w;"
                 "INSERT INTO w VALUES (1, 'x', 2.5, NULL), (X'00ff', '', -1, 'd'), ('a', 3, 4, 5);");
    Asked q;
    RebuildChecks::TExpect e;
    e.Table = "w";
    e.Unchanged = {"wa"};
    e.Views = {"wa"};
    for (const char* col : {"d", "c", "b"}) {
        SCOPED_TRACE(col);
        const RebuildChecks::TState before = RebuildChecks::Take(*db);
        EXPECT_EQ(DeleteColumn(*db, "main", "w", Read(*db, "w"), col, q.ports()).Status,
                  QString("Success deleting Column ") + col);
        // Replaced on each pass, not added to, because the state compared against is also taken
        // anew and no longer has the columns dropped earlier.
        e.Dropped = {col};
        RebuildChecks::ExpectKept(*db, before, e);
    }
    EXPECT_EQ(Columns(*db, "w"), QStringList({"a"}));
    // Emptied so that the comparison of the whole list below proves that exactly one question was
    // asked.
    q.texts.clear();
    q.answer = false;
    const QString before = RebuildChecks::Dump(*db);
    EXPECT_FALSE(DeleteColumn(*db, "main", "w", Read(*db, "w"), "a", q.ports()).Changed);
    EXPECT_EQ(q.texts, QStringList({"WARNING: Deleting Table|This is the only column left in Table \"w\".\r"
                                    "Drop the Table entirely?|30"}));
    EXPECT_EQ(RebuildChecks::Dump(*db), before);
    q.answer = true;
    // With Yes the table itself is dropped, which is why the status is that of an executed
    // statement and not "Success deleting Column a".
    const TColumnRun r = DeleteColumn(*db, "main", "w", Read(*db, "w"), "a", q.ports());
    EXPECT_EQ(r.Status, "Execution Success.");
    EXPECT_FALSE(db->TableExists("w", "main"));
}

TEST(ColumnRebuild, TheOnlyColumnOfAParentNamesItsChildren)
{
    auto db = OpenNewDB("colops_parent");
    // With foreign keys on, SQLite's DROP TABLE first deletes the table's rows, and ON DELETE
    // CASCADE would then empty kid as well. That is the loss the second question has to announce.
    RawExec(*db, "PRAGMA foreign_keys=ON; CREATE TABLE par(id INTEGER PRIMARY KEY);"
                 "CREATE TABLE kid(p REFERENCES par(id) ON DELETE CASCADE);"
                 "INSERT INTO par VALUES (1), (2); INSERT INTO kid VALUES (1), (2);");
    Asked q;
    q.answer = true;
    // Yes to the first question, the countdown's No to the second: nothing goes
    int asked = 0;
    TRebuildRunPorts p = q.ports();
    // Replaces the recording Ask, so the answer field is no longer consulted. The counter is 1 at
    // the first question, giving Yes, and 2 at the second, giving No.
    p.Ask = [&](const QString& h, const QString& t, int s) {
        q.texts << h + "|" + t + "|" + QString::number(s);
        return ++asked == 1;
    };
    EXPECT_FALSE(DeleteColumn(*db, "main", "par", Read(*db, "par"), "id", p).Changed);
    // Must be fatal: the next line indexes entry 1, which is out of range if the second question
    // never came.
    ASSERT_EQ(q.texts.size(), 2);
    EXPECT_EQ(q.texts[1], "WARNING: Deleting Table|" + ParentDropQuestion("par", "\"kid\" (2 rows)") + "|30");
    // A separate connection reads what is committed in the file, not what the first connection
    // still holds in a transaction or a cache.
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(db->FileName(), 0, false, true, false));
    EXPECT_EQ(CSV(other, "SELECT count(*) FROM kid"), "2\r\n");
    EXPECT_TRUE(other.TableExists("par", "main"));
}

TEST(ColumnRebuild, AnAttachedTable)
{
    auto db = OpenNewDB("colops_auxmain");
    const QString aux = NewDBPath("colops_aux");
    // Table t and index ix exist under the same names in both databases. SQLite looks in main
    // before an attached database, so a rebuild statement that left out the schema would hit the
    // wrong table.
    RawExec(*db, "CREATE TABLE t(a, b, c); CREATE INDEX ix ON t(a); INSERT INTO t VALUES (1, 2, 3);");
    RawExec(*db, ("ATTACH '" + aux.toUtf8() + "' AS aux;").constData());
    RawExec(*db, "CREATE TABLE aux.t(a, b, c); CREATE TABLE aux.log(x); CREATE INDEX aux.ix ON t(a);"
                 "CREATE TRIGGER aux.tr AFTER UPDATE ON t BEGIN INSERT INTO log VALUES (new.a); END;"
                 "INSERT INTO aux.t VALUES (4, 5, 6), (7, 8, 9);");
    const RebuildChecks::TState before = RebuildChecks::Take(*db, {"main", "aux"});
    Asked q;
    const TColumnRun r = DeleteColumn(*db, "aux", "t", Read(*db, "t", "aux"), "b", q.ports());
    EXPECT_EQ(r.Status, "Success deleting Column b");
    RebuildChecks::TExpect e;
    e.Schema = "aux";
    e.Table = "t";
    e.Dropped = {"b"};
    e.Objects = {"ix", "tr"};
    RebuildChecks::ExpectKept(*db, before, e);
    // The namesake in main keeps its column b, and below it still has its own index and has not
    // gained the trigger.
    EXPECT_EQ(Columns(*db, "t", "main"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Values(db->Handle(), "SELECT type || ' ' || name FROM main.sqlite_master WHERE tbl_name = 't'"),
              QStringList({"table t", "index ix"}));
}

TEST(ColumnRebuild, RenameRewritesIndexesAndTriggers)
{
    auto db = OpenNewDB("colops_rename_ab");
    RawExec(*db, "CREATE TABLE t(a, x); CREATE TABLE log(v); CREATE INDEX ia ON t(a);"
                 "CREATE TRIGGER ta AFTER UPDATE OF a ON t BEGIN INSERT INTO log VALUES (new.a); END;"
                 "INSERT INTO t VALUES (1, 2);");
    Asked q;
    EXPECT_EQ(RenameColumn(*db, "", "t", Read(*db, "t"), "a", "b", Columns(*db, "t"), q.ports()).Status,
              "Success renaming Column b");
    // If the index had been lost, value(0) would be empty and the comparison would fail.
    EXPECT_EQ(Values(db->Handle(), "SELECT sql FROM sqlite_master WHERE name = 'ia'").value(0),
              "CREATE INDEX ia ON t(b)");
    EXPECT_EQ(Values(db->Handle(), "SELECT sql FROM sqlite_master WHERE name = 'ta'").value(0),
              "CREATE TRIGGER ta AFTER UPDATE OF b ON t BEGIN INSERT INTO log VALUES (new.b); END");
    // Fires the rewritten trigger, showing that it works and does not merely read correctly: the
    // new value 7 lands in log.
    RawExec(*db, "UPDATE t SET b = 7;");
    EXPECT_EQ(Values(db->Handle(), "SELECT v FROM log"), QStringList({"7"}));
}

TEST(ColumnRebuild, RenameRefusals)
{
    // In both cases something outside the rewritten indexes and triggers still names a: the
    // child's REFERENCES t(a), or the table's own CHECK. Once the column is b that reference leads
    // nowhere, and SQLite's error becomes the refusal.
    struct Case {
        const char* name;
        const char* setup;
        const char* status;
    } cases[] = {
        {"a child names the column",
         "CREATE TABLE t(a PRIMARY KEY, x); CREATE TABLE c(ta REFERENCES t(a));"
         "INSERT INTO t VALUES (1, 2); INSERT INTO c VALUES (1);",
         "Failed to rename column: DB Error: foreign key mismatch - \"c\" referencing \"t\""},
        {"a table CHECK on the column", "CREATE TABLE t(a, x, CHECK (a > 0)); INSERT INTO t VALUES (1, 2);",
         "Failed to rename column: DB Error: no such column: a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = OpenNewDB("colops_refused");
        RawExec(*db, c.setup);
        const QString before = RebuildChecks::Dump(*db);
        Asked q;
        const TColumnRun r = RenameColumn(*db, "main", "t", Read(*db, "t"), "a", "b", Columns(*db, "t"), q.ports());
        EXPECT_FALSE(r.Changed);
        EXPECT_EQ(r.Status, c.status);
        // A refused rename must leave no half-done rebuild behind: the dump equals the one taken
        // before the attempt.
        EXPECT_EQ(RebuildChecks::Dump(*db), before);
    }
}

TEST(ColumnRebuild, ChinookTrack)
{
    const QString file = ChinookCopy("colops_chinook");
    ASSERT_FALSE(file.isEmpty());
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(file, 0, false, false, false));
    Asked q;
    RebuildChecks::TExpect e;
    e.Table = "Track";
    e.Objects = {"IFK_TrackAlbumId", "IFK_TrackGenreId", "IFK_TrackMediaTypeId"};
    // Both tables have foreign keys to Track, so rebuilding it must leave them as they are.
    e.Unchanged = {"InvoiceLine", "PlaylistTrack"};
    {
        SCOPED_TRACE("rename Composer to Writer");
        const RebuildChecks::TState before = RebuildChecks::Take(db);
        EXPECT_EQ(
            RenameColumn(db, "main", "Track", Read(db, "Track"), "Composer", "Writer", Columns(db, "Track"), q.ports())
                .Status,
            "Success renaming Column Writer");
        RebuildChecks::TExpect er = e;
        er.Renamed = {{"Composer", "Writer"}};
        RebuildChecks::ExpectKept(db, before, er);
    }
    {
        SCOPED_TRACE("delete Bytes");
        const RebuildChecks::TState before = RebuildChecks::Take(db);
        EXPECT_EQ(DeleteColumn(db, "main", "Track", Read(db, "Track"), "Bytes", q.ports()).Status,
                  "Success deleting Column Bytes");
        RebuildChecks::TExpect ed = e;
        ed.Dropped = {"Bytes"};
        RebuildChecks::ExpectKept(db, before, ed);
    }
    // Exact counts catch rows doubled as well as rows lost, in Track and in the two tables that
    // refer to it.
    EXPECT_EQ(Values(db.Handle(), "SELECT count(*) FROM Track"), QStringList({"3503"}));
    EXPECT_EQ(Values(db.Handle(), "SELECT count(*) FROM InvoiceLine"), QStringList({"2240"}));
    EXPECT_EQ(Values(db.Handle(), "SELECT count(*) FROM PlaylistTrack"), QStringList({"8715"}));
    // the children's keys still hold: a sold track cannot go
    RawExec(db, "PRAGMA foreign_keys=ON;");
    EXPECT_FALSE(db.Execute("DELETE FROM Track WHERE TrackId = 1;"));
    // The message is checked too, so that a deletion failing for another reason, such as a key
    // that no longer finds its parent, does not pass.
    EXPECT_TRUE(db.LastError().contains("FOREIGN KEY constraint failed")) << db.LastError().toStdString();
}

// Column names fold as SQLite folds them: ASCII letters only, so é and É are two columns.
TEST(ColumnRebuild, NamesFoldAsciiOnly)
{
    auto db = OpenNewDB("colops_fold");
    RawExec(*db, "CREATE TABLE n(\"É\", \"é\", x); INSERT INTO n VALUES ('cap', 'small', 1);");
    Asked q;
    // Folding all of Unicode would make é match É, which comes first in the table, and delete the
    // wrong column.
    EXPECT_EQ(DeleteColumn(*db, "main", "n", Read(*db, "n"), "é", q.ports()).Status, "Success deleting Column é");
    EXPECT_EQ(q.texts.value(0), "Confirm Remove Column|Remove column \"é\" from table \"n\" now?|30");
    EXPECT_EQ(Columns(*db, "n"), QStringList({"É", "x"}));
    // Accepted although É exists, for the same reason that "ORDER" against "order" is refused:
    // only ASCII letters fold.
    EXPECT_EQ(RenameColumn(*db, "main", "n", Read(*db, "n"), "x", "é", Columns(*db, "n"), q.ports()).Status,
              "Success renaming Column é");
    EXPECT_EQ(RenameColumn(*db, "main", "n", Read(*db, "n"), "é", "e2", Columns(*db, "n"), q.ports()).Status,
              "Success renaming Column e2");
    EXPECT_EQ(Columns(*db, "n"), QStringList({"É", "e2"}));
    // É still holds 'cap', and e2 holds the 1 that began in x, so neither rename touched the
    // neighbouring column.
    EXPECT_EQ(Values(db->Handle(), "SELECT \"É\" || '|' || e2 FROM n"), QStringList({"cap|1"}));
}
