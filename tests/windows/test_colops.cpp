// The column, index and trigger commands without a window: item hints, command lines, the
// statements, and the runs on a real connection.
#include "KvdIdxLayout.h"
#include "KvdTableLayout.h"
#include "KvdTableOps.h"
#include "KvdTrigLayout.h"
#include "StdSQLite3.h"

#include <gtest/gtest.h>

#include "SQLiteTestUtil.h"

using namespace KvdTableOps;

namespace {

// Returns the single value of a query as text. A failed query is reported with the error of the
// connection and yields an empty string, which toInt() in indexCount turns into 0.
QString scalar(TSQLite3Database& db, const QString& sql)
{
    QString v;
    EXPECT_TRUE(db.QuerySingleValue(v, sql)) << db.LastError().toStdString();
    return v;
}

// main.t and aux.t, each with an index ix on a.
std::unique_ptr<TSQLite3Database> twoSchemas(const char* Name)
{
    // Both schemas get the same table and index names, so a command that ignores its schema
    // changes the wrong one and the tests notice.
    auto db = OpenNewDB(QString::fromLatin1(Name));
    const QString aux = NewDBPath(QString::fromLatin1(Name) + "_aux");
    RawExec(*db, "CREATE TABLE t(a, b); CREATE INDEX ix ON t(a); INSERT INTO t VALUES (1, 2);");
    // For an index the schema goes before the index name; SQLite then looks for the table in that
    // same schema, so t here is aux.t.
    RawExec(
        *db,
        ("ATTACH '" + aux.toUtf8() + "' AS aux; CREATE TABLE aux.t(a, b); CREATE INDEX aux.ix ON t(a);").constData());
    return db;
}

// Index names are unique within a schema, so the result is 1 or 0. The names are put into the
// query as they are and must not contain quotes.
int indexCount(TSQLite3Database& db, const QString& Schema, const QString& Name)
{
    return scalar(db, "SELECT count(*) FROM \"" + Schema + "\".sqlite_master WHERE type = 'index' AND name = '" + Name +
                          "'")
        .toInt();
}

} // namespace

TEST(ColumnCommands, ItemHints)
{
    // The action is the first letter of the code before the first "="; everything behind it is
    // payload and may contain "=" again. The row is the Tag plus 1, because row 0 holds the
    // headings: with 3 rows, Tag 1 gives row 2, while Tag 2 would give row 3 and is refused, as is
    // -1.
    struct Case {
        const char* hint;
        int tag, rows;
        bool ok;
        char action;
        const char* payload;
        int row;
    } cases[] = {
        {"ADD=a", 0, 3, true, 'A', "a", 1},
        {"DEL=b", 1, 3, true, 'D', "b", 2},
        {"SQL=SELECT x = 1 FROM t", 0, 3, true, 'S', "SELECT x = 1 FROM t", 1},
        {"VWR=a b", 0, 2, true, 'V', "a b", 1},
        {"REN", 0, 3, false, 0, "", -1},   // no "="
        {"=a", 0, 3, false, 0, "", -1},    // no code
        {"REN=", 0, 3, false, 0, "", -1},  // no payload
        {"REN=a", 2, 3, false, 0, "", -1}, // the Tag at the last row
        {"REN=a", -1, 3, false, 0, "", -1},
    };
    for (const Case& c : cases) {
        TColumnItem it;
        EXPECT_EQ(ColumnItemOf(c.hint, c.tag, c.rows, it), c.ok) << c.hint << " tag " << c.tag;
        // After a refusal the contents of the item are not checked, so callers should rely on the
        // return value alone.
        if (!c.ok) continue;
        EXPECT_EQ(it.Action, QChar(c.action)) << c.hint;
        EXPECT_EQ(it.Payload, c.payload);
        EXPECT_EQ(it.Row, c.row);
    }
    const TNoticeText none = ColumnReferencesNotice("a", "");
    EXPECT_EQ(none.Header, "Column a References: ");
    EXPECT_EQ(none.Text, "No other table objects refer to Column a...");
    // The short message that nothing was found stays for 9 seconds, a list of references for 60.
    EXPECT_EQ(none.Seconds, 9);
    const TNoticeText some = ColumnReferencesNotice("a", "INDEX ix");
    EXPECT_EQ(some.Text, "INDEX ix");
    EXPECT_EQ(some.Seconds, 60);
}

TEST(ColumnCommands, CommandLines)
{
    // One record serves all the calls below, so each successful parse must overwrite what the
    // previous one left.
    TObjectCommand c;
    // the Table Structure page's form: a blank after each comma, then a quoted field
    ASSERT_TRUE(ObjectCommandOf("Alter, index, x'y, \"CREATE INDEX \"\"x'y\"\" ON u(a, b)\"", c));
    // The action is turned into capitals, while the kind keeps its spelling and is compared
    // without case. Doubled quotes inside a quoted field collapse into one.
    EXPECT_EQ(c.Action, "ALTER");
    EXPECT_EQ(c.Kind, "index");
    EXPECT_TRUE(c.isIndex());
    EXPECT_EQ(c.Name, "x'y");
    EXPECT_EQ(c.SQL, "CREATE INDEX \"x'y\" ON u(a, b)");
    // the menus' form
    ASSERT_TRUE(ObjectCommandOf(" remove ,TRIGGER,\"a,b\",CREATE TRIGGER x", c));
    EXPECT_EQ(c.Action, "REMOVE");
    EXPECT_FALSE(c.isIndex());
    EXPECT_EQ(c.Word(), "TRIGGER");
    // The quotes keep the comma inside the name; without them it would start the next field.
    EXPECT_EQ(c.Name, "a,b");
    ASSERT_TRUE(ObjectCommandOf("SHOWSQL,view,v,CREATE VIEW v AS SELECT 1", c));
    EXPECT_EQ(c.Word(), "TRIGGER"); // anything but INDEX counts as a trigger
    // All four fields are required: a line that ends after the name is refused, just like an empty
    // one.
    EXPECT_FALSE(ObjectCommandOf("REMOVE,INDEX,ix", c));
    EXPECT_FALSE(ObjectCommandOf("", c));
}

TEST(ColumnCommands, Statements)
{
    // The fields are action, kind, name and SQL. Dropping needs no SQL, so it stays empty.
    TObjectCommand ix{"REMOVE", "index", "ix", ""};
    EXPECT_EQ(DropObjectSQL(ix, "aux"), "DROP INDEX IF EXISTS \"aux\".\"ix\";");
    // A blank schema falls back to main, so the statement names a schema explicitly in either
    // case.
    EXPECT_EQ(DropObjectSQL(ix, " "), "DROP INDEX IF EXISTS \"main\".\"ix\";");
    // The quote inside the name is doubled, so the rest, semicolon included, stays part of one
    // identifier and cannot begin a second statement. The schema is treated the same way.
    TObjectCommand odd{"REMOVE", "trigger", "i\"; DELETE FROM keep", ""};
    EXPECT_EQ(DropObjectSQL(odd, "a\"b"), "DROP TRIGGER IF EXISTS \"a\"\"b\".\"i\"\"; DELETE FROM keep\";");

    // a name in use fails, and the rest stays as written
    for (const auto& [in, out] :
         {std::pair{"CREATE TRIGGER IF NOT EXISTS tr\r\n  AFTER UPDATE ON t BEGIN SELECT 1; END;",
                    "CREATE TRIGGER  tr\r\n  AFTER UPDATE ON t BEGIN SELECT 1; END;"},
          std::pair{"CREATE TEMP TRIGGER IF  NOT EXISTS \"if\" BEFORE DELETE ON t BEGIN SELECT 1; END;",
                    "CREATE TEMP TRIGGER  \"if\" BEFORE DELETE ON t BEGIN SELECT 1; END;"},
          std::pair{"CREATE INDEX \"IF NOT EXISTS\" ON t(a);", "CREATE INDEX \"IF NOT EXISTS\" ON t(a);"}})
        EXPECT_EQ(WithoutIfNotExists(in), out) << in;

    TIndexLayout i;
    NewIndexProposal("t", "a", i);
    // The proposed name joins table and column; the plain names appear without quotes.
    EXPECT_EQ(KvdIdxLayout::sqlFrom(i), "CREATE INDEX Idx_t_a ON t (a);");
    TTriggerLayout tr;
    NewTriggerProposal("my t", "a", tr);
    // The layout holds the bare name, blank included, whereas the proposed code is SQL already and
    // has the table quoted.
    EXPECT_EQ(tr.trigName, "Trig_my t_a");
    EXPECT_EQ(tr.trigExecTiming, 2);
    EXPECT_EQ(tr.trigEvent, 3);
    EXPECT_EQ(tr.trigFields, "a");
    EXPECT_EQ(tr.trigExecCode, "UPDATE \"my t\" SET \"< col >\" = '< new-val >' WHERE ID = NEW.ID;");
}

TEST(ColumnCommands, AddAndRemove)
{
    auto db = twoSchemas("colops_remove");
    QStringList said;
    QString asked;
    bool answer = true;
    TObjectPorts p;
    // The callbacks capture these locals by reference, so changing answer later also changes the
    // reply of the next question, and asked holds the text of the latest one.
    p.Status = [&](const QString& s) { said << s; };
    p.Ask = [&](const QString& h, const QString& t, int s) {
        asked = h + "|" + t + "|" + QString::number(s);
        return answer;
    };
    TObjectCommand c{"REMOVE", "INDEX", "ix", ""};

    answer = false;
    // Declining must leave the index alone. The question carries its header, its text and the 30
    // seconds passed with it.
    EXPECT_FALSE(RemoveObject(*db, c, "t", "aux", p).Ok);
    EXPECT_EQ(asked, "WARNING: Deleting INDEX|Remove INDEX \"ix\" on Table t now?|30");
    EXPECT_EQ(indexCount(*db, "aux", "ix"), 1);

    answer = true;
    const TObjectRun r = RemoveObject(*db, c, "t", "aux", p);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Status, "INDEX Removed Success.");
    // The Status callback receives the progress message, while the outcome comes back in the
    // returned record.
    EXPECT_EQ(said.last(), "Removing INDEX...");
    EXPECT_EQ(indexCount(*db, "aux", "ix"), 0);
    // The index of the same name in main must survive, since only aux was named.
    EXPECT_EQ(indexCount(*db, "main", "ix"), 1);

    // created in the schema the command names
    TIndexLayout i;
    NewIndexProposal("t", "b", i);
    // The generated statement names no schema, so it is the schema argument that has to steer the
    // index into aux.
    const TObjectRun a = AddObject(*db, "Index Idx_t_b", KvdIdxLayout::sqlFrom(i), "aux", p);
    EXPECT_TRUE(a.Ok);
    EXPECT_EQ(a.Status, "Success adding Index Idx_t_b.");
    EXPECT_EQ(indexCount(*db, "aux", "Idx_t_b"), 1);
    EXPECT_EQ(indexCount(*db, "main", "Idx_t_b"), 0);
    // Running the same command again collides with the name and must be reported as a failure, not
    // passed over.
    const TObjectRun again = AddObject(*db, "Index Idx_t_b", KvdIdxLayout::sqlFrom(i), "aux", p);
    EXPECT_FALSE(again.Ok);
    EXPECT_EQ(again.Status, "Error while Adding Index Idx_t_b:  DB Error: index Idx_t_b already exists");
}

TEST(ColumnCommands, ReplaceKeepsTheOldObjectOnFailure)
{
    auto db = twoSchemas("colops_replace");
    // Neither callback is set here, so the replacement has to run without them.
    TObjectPorts p;
    const TObjectCommand c{"ALTER", "INDEX", "ix", "CREATE INDEX ix ON t(a)"};

    // The new index has the name of the old one, so the old one must go before the new one can be
    // created. When the unknown column makes that fail, the drop has to be undone as well.
    const TObjectRun bad = ReplaceObject(*db, c, "CREATE INDEX ix ON t (nosuch);", "main", p);
    EXPECT_FALSE(bad.Ok);
    EXPECT_TRUE(bad.Status.startsWith("Error while Adding INDEX ix:  DB Error: ")) << bad.Status.toStdString();
    EXPECT_EQ(scalar(*db, "SELECT sql FROM sqlite_master WHERE name = 'ix'"), "CREATE INDEX ix ON t(a)");
    // The failed run must also close its transaction, or later commands would end up inside it.
    EXPECT_FALSE(db->TransactionOpen());

    const TObjectRun good = ReplaceObject(*db, c, "CREATE UNIQUE INDEX ix ON t (b);", "aux", p);
    EXPECT_TRUE(good.Ok) << good.Status.toStdString();
    EXPECT_EQ(good.Status, "Success adding INDEX ix.");
    // SQLite keeps the statement without the final semicolon and without a schema name, so the two
    // schemas are told apart by asking each sqlite_master.
    EXPECT_EQ(scalar(*db, "SELECT sql FROM aux.sqlite_master WHERE name = 'ix'"), "CREATE UNIQUE INDEX ix ON t (b)");
    EXPECT_EQ(scalar(*db, "SELECT sql FROM main.sqlite_master WHERE name = 'ix'"), "CREATE INDEX ix ON t(a)");

    // a trigger edited in place
    RawExec(*db, "CREATE TABLE log(x); CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log VALUES (1); END;");
    TTriggerLayout t;
    // The stored text is parsed into a layout, only the body is changed, and sqlFrom builds the
    // whole statement again, so timing, event and table must survive the round trip.
    ASSERT_TRUE(KvdTrigLayout::parseTrigger(scalar(*db, "SELECT sql FROM sqlite_master WHERE name = 'tr'"), t));
    t.trigExecCode = "INSERT INTO log VALUES (2);";
    const TObjectCommand tc{"ALTER", "TRIGGER", "tr", ""};
    ASSERT_TRUE(ReplaceObject(*db, tc, KvdTrigLayout::sqlFrom(t), "main", p).Ok);
    RawExec(*db, "INSERT INTO t VALUES (5, 6);");
    // The insert fires the trigger once. A lone 2 shows that the new body ran and that the old
    // trigger, which wrote 1, is gone.
    EXPECT_EQ(scalar(*db, "SELECT group_concat(x) FROM log"), "2");
}

TEST(ColumnCommands, LayoutEdits)
{
    auto db = OpenNewDB("colops_layout");
    RawExec(*db, "CREATE TABLE t(a, \"B c\", d, CHECK (d > 0)); CREATE TABLE log(x);"
                 "CREATE INDEX ia ON t(a); CREATE INDEX id ON t(d, a);"
                 "CREATE TRIGGER tr AFTER UPDATE OF a ON t BEGIN INSERT INTO log VALUES (NEW.a); END;");
    TTableLayout L;
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayout(db.get(), "main", "t", L));
    // Column names match without regard to case, but as a whole: "b" does not find "B c".
    EXPECT_EQ(LayoutColumnOf(L, "b C"), 1);
    EXPECT_EQ(LayoutColumnOf(L, "b"), -1);

    // The edits work on copies, so the layout as read from the database stays available for
    // comparison.
    TTableLayout R = L;
    QString why;
    ASSERT_TRUE(RenameLayoutColumn(R, "A", "z", why)) << why.toStdString();
    EXPECT_EQ(R.Cols[0].fName, "z");
    // OldName keeps the name the column has in the database, so the renamed column can still be
    // matched with its existing data.
    EXPECT_EQ(R.Cols[0].OldName, "a");
    EXPECT_EQ(R.Idxs[0].IdxFields, "z");
    // The rename reaches into lists and code: "d, a" becomes "d, z", and NEW.a in the trigger body
    // becomes NEW.z.
    EXPECT_EQ(R.Idxs[1].IdxFields, "d, z");
    EXPECT_EQ(R.Trigs[0].trigFields, "z");
    EXPECT_EQ(R.Trigs[0].trigExecCode, "INSERT INTO log VALUES (NEW.z);");
    // table constraints are left as they stand
    EXPECT_EQ(R.FKeys.value(0).FKFields, L.FKeys.value(0).FKFields);
    TTableLayout none = L;
    EXPECT_FALSE(RenameLayoutColumn(none, "nosuch", "z", why));
    // An unknown column fails without a reason text, so callers cannot take an empty reason for
    // success.
    EXPECT_TRUE(why.isEmpty());

    TTableLayout D = L;
    QString removed;
    ASSERT_TRUE(RemoveLayoutColumn(D, "b c", removed));
    // The name comes back as the table spells it, not as it was typed.
    EXPECT_EQ(removed, "B c");
    ASSERT_EQ(D.Cols.size(), 2);
    // The remaining columns close the gap, so d moves from position 2 to 1 and positions noted
    // earlier are no longer valid.
    EXPECT_EQ(D.Cols[1].fName, "d");
    EXPECT_FALSE(RemoveLayoutColumn(D, "B c", removed));
}
