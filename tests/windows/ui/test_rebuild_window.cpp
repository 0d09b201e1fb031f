// The database window's table rebuilds end to end: the designer through replaceable calls (and
// once the real dialog), the prompts through the responder, the result checked on the file.
#include "KMessg.h"
#include "KProgress.h"
#include "KvdDesignerCalls.h"
#include "KvdMain.h"
#include "KvdTableLayout.h"
#include "KvdTblDesign.h"
#include "KvdViewLayout.h"
#include "StdSQLite3.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "../../designers/ui/DesignerDialogTest.h"
#include "RebuildChecks.h"
#include "SQLiteTestUtil.h"
#include "testmain.h"

using RebuildChecks::Values;

namespace {

using TEdit = std::function<void(TTableLayout&)>;

// Holds one database file and a window on it for the length of a test. The constructor builds the
// file, installs the responder and opens the window; the helpers then drive alter and add column
// as a user would, and the tests read the status line, the recorded prompts and the file. The
// responder captures this, so an instance has to stay where it was built.
struct RebuildWindow {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;
    QList<MessgPrompt> prompts;
    QStringList answers; // the InputText answers, in order ("" accepts the proposal)
    // The answer to modal prompts other than InputText. Yes by default, so a question about lost
    // data does not stop a test that isn't about it.
    MessgAnswer question = MessgAnswer::Yes();
    int designerCalls = 0;

    RebuildWindow(const QString& path, const char* setup)
    {
        file = path;
        {
            // The inner scope closes this connection before the window opens the same file, so the
            // window meets a finished file and no second connection.
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            if (setup) RawExec(db, setup);
        }
        // Installed before the window exists, so that a prompt raised while it loads is recorded
        // and answered here as well. Prompts that aren't modal are recorded too, and get an empty
        // answer.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (!p.modal) return MessgAnswer();
            if (p.routine == "InputText") {
                // Running out of answers cancels. A test can therefore stop the add-column
                // dialogue at a chosen prompt by supplying fewer answers.
                if (answers.isEmpty()) return MessgAnswer::Cancel();
                const QString a = answers.takeFirst();
                // "=" presses Yes and keeps the proposed text, as where My_Col_1 is confirmed.
                // Other strings are entered as typed, and an empty string enters empty text.
                return a == "=" ? MessgAnswer::Yes() : MessgAnswer::Accept(a);
            }
            return question;
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
    }
    // The window goes first, while the responder can still answer what it may ask on closing. The
    // replaced designer calls and the responder hold references into the test and this object, so
    // they are dropped before either is gone.
    ~RebuildWindow()
    {
        w.reset();
        ResetDesignerCalls();
        setMessgResponder({});
    }
    TSQLite3Database& db() { return *w->Connection(); }
    QString status() const { return w->lblStatus->text(); }
    // A failed assertion leaves only this helper, not the test that called it. The schema matters
    // once a second database is attached, where the same table name can exist twice.
    void select(const QString& table, const QString& schema = "main")
    {
        w->SelectTable(table, schema);
        ASSERT_EQ(w->curTable, table);
    }
    // Alter in the designer: edit changes the layout as the user would.
    void alter(const QString& table, TEdit edit, const QString& schema = "main")
    {
        // The selection comes first because it decides whether the Alter button is enabled: a
        // table whose layout can't be read leaves it disabled.
        select(table, schema);
        // Stands in for the dialog: it applies edit to the layout it is handed and returns true,
        // as an accepted dialog does. It stays installed after this call, until another test step
        // replaces it or the fixture resets it.
        KvdDesignerCalls().GetDesignerTableLayout = [this, edit](TTableLayout& L, TSQLite3Database*, bool) {
            ++designerCalls;
            edit(L);
            return true;
        };
        ASSERT_TRUE(w->btnTableAlter->isEnabled());
        // A real click and not a call of the handler, so the button's enabled state and its
        // connection are tested along with the rebuild.
        QTest::mouseClick(w->btnTableAlter, Qt::LeftButton);
    }
    // Add a column after `after` through the four prompts.
    void addColumn(const QString& table, const QString& after, const QStringList& prompted,
                   const QString& schema = "main")
    {
        select(table, schema);
        // The new column goes right after CurCol: with "a" current in a table (a, b), adding mid
        // gives a, mid, b.
        w->CurCol = after;
        // Replaces the whole list, so answers left over from an earlier call can't slip into this
        // dialogue.
        answers = prompted;
        w->btnTableColAddClick();
    }
    // Puts header, message and proposed text of one routine's prompts into single strings, in the
    // order they were asked, so a test can compare a whole prompt at once.
    QStringList headers(const QString& routine) const
    {
        QStringList l;
        for (const MessgPrompt& p : prompts)
            if (p.routine == routine) l << p.header + "|" + p.message + "|" + p.defaultText;
        return l;
    }
};

// The default is SQL text, not a plain value: the caller passes "'d'" with its quotes to have rows
// filled with d. Without def the column gets no default text.
TFieldLayout newColumn(const QString& name, const QString& type, const QString& def = QString())
{
    TFieldLayout c;
    c.fName = name;
    c.fType = type;
    c.fDefVal = def;
    c.allowNull = true;
    c.isAscend = true;
    return c;
}

// The expression gives a two-byte blob that starts with a zero byte for odd i and NULL for even i,
// values that a copy by way of text would damage. Deleting the ids above 47 leaves the highest
// stored id below the table's counter, so a rebuild that lost the counter would hand out 48 next.
const std::string kT = RebuildChecks::FaultFixture("CASE WHEN i % 2 THEN x'00ff' ELSE NULL END",
                                                   "DELETE FROM t WHERE id > 47;");

// What has to survive each rebuild of t, whatever the step changed. An empty newName means the
// table keeps its name. The cascade pair deletes a parent row and counts its children, to show
// that the foreign key still acts; it can go on saying main.t after the change to T, since SQLite
// ignores case in table names.
RebuildChecks::TExpect expectT(const QString& newName = QString())
{
    RebuildChecks::TExpect e;
    e.Table = "t";
    e.NewTable = newName;
    e.Unchanged = {"c", "v"};
    e.Views = {"v"};
    e.Objects = {"t_order", "t_ins"};
    e.CascadeDelete = "DELETE FROM main.t WHERE id = 10";
    e.CascadeCheck = "SELECT count(*) FROM c WHERE tid = 10";
    return e;
}

}  // namespace

TEST(RebuildWindow, FaultSuiteOnTheHostileTable)
{
    // One window serves all the steps, so each rebuild starts from the result of the one before.
    RebuildWindow k(NewTestFolder("rebuild_t") + "/t.db", kT.c_str());
    struct Step {
        const char* name;
        std::function<void()> run;
        const char* status;
        QString newName;
    };
    // The order counts. Cols[2] is "group" only while "added" has not yet been put in after
    // "order"; with the second step first, the type change would land on the new column.
    const Step steps[] = {
        {"alter: a type changed, a column added",
         [&] {
             k.alter("t", [](TTableLayout& L) {
                 L.Cols[2].fType = "INTEGER";
                 L.Cols.append(newColumn("new col", "TEXT", "n/a"));
             });
         },
         "Table \"t\" altered successfully.", QString()},
        {"add column",
         [&] {
             k.addColumn("t", "order", {"TEXT", "added", "=", "=", ""});
         },
         "Success adding Column added", QString()},
        {"case-only rename in the designer", [&] { k.alter("t", [](TTableLayout& L) { L.tblName = "T"; }); },
         "Table \"t\" altered successfully.", "T"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const RebuildChecks::TState before = RebuildChecks::Take(k.db());
        // The rebuild moves rows of t about but must not look like user inserts or deletes, so the
        // row count of audit has to be the same afterwards.
        const QString audit = Values(k.db().Handle(), "SELECT count(*) FROM audit").value(0);
        s.run();
        EXPECT_EQ(k.status(), s.status);
        RebuildChecks::TExpect e = expectT(s.newName);
        RebuildChecks::ExpectKept(k.db(), before, e);
        EXPECT_EQ(Values(k.db().Handle(), "SELECT count(*) FROM audit").value(0), audit);
    }
    // The child's REFERENCES t still holds after the case change; the next id stays above
    // the old counter (rows above 47 were deleted before).
    EXPECT_EQ(Values(k.db().Handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = 't'"),
              QStringList({"T"}));
    RawExec(k.db(), "INSERT INTO T(\"order\", added) VALUES('next', '');");
    EXPECT_EQ(Values(k.db().Handle(), "SELECT max(id) FROM T"), QStringList({"51"}));
    // "added" stands behind "order", which was the current column, while "new col" stays at the
    // end where the designer appended it. The last step only changed the case of the table name
    // and must keep this order.
    EXPECT_EQ(Values(k.db().Handle(), "SELECT name FROM pragma_table_info('T')"),
              QStringList({"id", "order", "added", "group", "a b", "select", "new col"}));
}

TEST(RebuildWindow, FaultSuiteOnOtherFixtures)
{
    {
        SCOPED_TRACE("WITHOUT ROWID");
        // This table has no rowid that a copy could rely on, and its key is text inserted out of
        // order. The untyped v holds an integer, a blob and a NULL, so a change of storage class
        // would show.
        RebuildWindow k(NewTestFolder("rebuild_k") + "/k.db",
                        "CREATE TABLE k(code TEXT PRIMARY KEY, v) WITHOUT ROWID;"
                        "INSERT INTO k VALUES('b', 1), ('a', x'01'), ('c', NULL);");
        const RebuildChecks::TState before = RebuildChecks::Take(k.db());
        k.addColumn("k", "v", {"INTEGER", "n", "0", ""});
        EXPECT_EQ(k.status(), "Success adding Column n");
        RebuildChecks::TExpect e;
        e.Table = "k";
        RebuildChecks::ExpectKept(k.db(), before, e);
        // wr is 1 for a WITHOUT ROWID table. A rebuild that dropped the clause would still hold
        // the right rows, and only this check would tell.
        EXPECT_EQ(Values(k.db().Handle(), "SELECT wr FROM pragma_table_list('k')"), QStringList({"1"}));
        // The default has to reach the three rows that were there before, not just later inserts.
        // DISTINCT gives a single "0" only if they agree.
        EXPECT_EQ(Values(k.db().Handle(), "SELECT DISTINCT n FROM k"), QStringList({"0"}));
    }
    {
        SCOPED_TRACE("aux.t beside main.t");
        const QString folder = NewTestFolder("rebuild_aux");
        {
            // The second file is filled and closed on its own connection before the window
            // attaches it.
            TSQLite3Database aux;
            ASSERT_TRUE(aux.Open(folder + "/aux.db", 0, false, false, false));
            RawExec(
                aux,
                "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2), (3, 4); CREATE INDEX t_a ON t(a);"
                "CREATE TABLE log(x); CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN INSERT INTO log VALUES(1); END;");
        }
        // main has a table t and an index t_a as well, the index on the other column. A statement
        // in the rebuild that left out the schema would resolve to these and change the wrong
        // table.
        RebuildWindow k(folder + "/main.db",
                        "CREATE TABLE t(a, b); INSERT INTO t VALUES(9, 9); CREATE INDEX t_a ON t(b);");
        RawExec(k.db(), ("ATTACH " + QuoteSQLText(folder + "/aux.db") + " AS aux;").toUtf8().constData());
        const QString mainBefore = RebuildChecks::Dump(k.db());
        const RebuildChecks::TState before = RebuildChecks::Take(k.db(), {"aux"});
        k.addColumn("t", "a", {"TEXT", "mid", "=", "="}, "aux");
        EXPECT_EQ(k.status(), "Success adding Column mid");
        RebuildChecks::TExpect e;
        e.Schema = "aux";
        e.Table = "t";
        e.Objects = {"t_a", "t_ins"};
        RebuildChecks::ExpectKept(k.db(), before, e);
        EXPECT_EQ(Values(k.db().Handle(), "SELECT name FROM pragma_table_info('t', 'aux')"),
                  QStringList({"a", "mid", "b"}));
        // The rows, the columns and the index of main.t must be untouched by the rebuild of its
        // namesake.
        EXPECT_EQ(RebuildChecks::Dump(k.db()), mainBefore);
    }
    {
        SCOPED_TRACE("TempAlteringTable, a hostile index name, a line break in a name");
        // Each object here catches one way of building the SQL carelessly. A fixed scratch name
        // would collide with the user's TempAlteringTable and its 2 rows, an index name pasted in
        // without quotes would empty keep, and the line break tests names that run over two lines.
        RebuildWindow k(NewTestFolder("rebuild_names") + "/n.db",
                        "CREATE TABLE TempAlteringTable(x); INSERT INTO TempAlteringTable VALUES(1), (2);"
                        "CREATE TABLE keep(x); INSERT INTO keep VALUES('kept');"
                        "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2);"
                        "CREATE INDEX \"i; DELETE FROM keep\" ON t(a);"
                        "CREATE TABLE \"two\nlines\"(a); INSERT INTO \"two\nlines\" VALUES(5);");
        for (const QString& table : {QString("t"), QString("two\nlines")}) {
            const RebuildChecks::TState before = RebuildChecks::Take(k.db());
            k.alter(table, [](TTableLayout& L) { L.Cols[0].fType = "INTEGER"; });
            EXPECT_EQ(k.status(), "Table \"" + table + "\" altered successfully.");
            RebuildChecks::TExpect e;
            e.Table = table;
            // Only t has an index; the second table has no further objects to look for.
            if (table == "t") e.Objects = {"i; DELETE FROM keep"};
            RebuildChecks::ExpectKept(k.db(), before, e);
        }
        EXPECT_EQ(Values(k.db().Handle(), "SELECT * FROM keep"), QStringList({"kept"}));
        EXPECT_EQ(Values(k.db().Handle(), "SELECT count(*) FROM TempAlteringTable"), QStringList({"2"}));
    }
}

TEST(RebuildWindow, FaultSuiteOnChinook)
{
    // No setup: the copied sample database is used as it stands.
    RebuildWindow k(ChinookCopy("rebuild_chinook"), nullptr);
    {
        SCOPED_TRACE("Track: add Rating INTEGER default 0");
        const RebuildChecks::TState before = RebuildChecks::Take(k.db());
        k.addColumn("Track", "UnitPrice", {"INTEGER", "Rating", "0", ""});
        EXPECT_EQ(k.status(), "Success adding Column Rating");
        RebuildChecks::TExpect e;
        e.Table = "Track";
        e.Unchanged = {"InvoiceLine", "PlaylistTrack", "Album", "Genre", "MediaType"};
        e.Objects = {"IFK_TrackAlbumId", "IFK_TrackGenreId", "IFK_TrackMediaTypeId"};
        RebuildChecks::ExpectKept(k.db(), before, e);
        // A sum over NULLs would be NULL, so 0 shows that the 3503 existing rows took the default
        // and not just that the column exists.
        EXPECT_EQ(Values(k.db().Handle(), "SELECT count(*), sum(Rating) FROM Track"), QStringList({"3503|0"}));
        // InvoiceLine and PlaylistTrack refer to Track, so they are the tables that would lose
        // rows if taking the old Track away counted as deleting its rows.
        EXPECT_EQ(Values(k.db().Handle(), "SELECT count(*) FROM InvoiceLine"), QStringList({"2240"}));
        EXPECT_EQ(Values(k.db().Handle(), "SELECT count(*) FROM PlaylistTrack"), QStringList({"8715"}));
    }
    {
        SCOPED_TRACE("Employee: alter a type");
        const RebuildChecks::TState before = RebuildChecks::Take(k.db());
        // Only the length in brackets is replaced. The type name stays apart from it, which is why
        // the stored SQL is expected to read NVARCHAR(60). Employee also refers to itself through
        // ReportsTo, so the table being replaced is its own parent.
        k.alter("Employee", [](TTableLayout& L) {
            for (TFieldLayout& c : L.Cols)
                if (c.fName == "Title") c.fVarSpec = "(60)";
        });
        EXPECT_EQ(k.status(), "Table \"Employee\" altered successfully.");
        RebuildChecks::TExpect e;
        e.Table = "Employee";
        e.Unchanged = {"Customer"};
        e.Objects = {"IFK_EmployeeReportsTo"};
        RebuildChecks::ExpectKept(k.db(), before, e);
        EXPECT_TRUE(Values(k.db().Handle(), "SELECT sql FROM sqlite_master WHERE name = 'Employee'")
                        .value(0)
                        .contains("NVARCHAR(60)"));
    }
}

TEST(RebuildWindow, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        const char* setup;
        TEdit edit;
        const char* status;
    };
    // Makes an edit that sets UNIQUE on the second column, with the given index of a conflict
    // clause. The index is captured by value because the edit runs later, when the designer is
    // called.
    auto unique = [](int conflict) {
        return [conflict](TTableLayout& L) {
            L.Cols[1].isUnique = true;
            L.Cols[1].fUniqueConflict = conflict;
        };
    };
    // Column a holds x, x, y. Plain UNIQUE fails on the second x. With ON CONFLICT IGNORE SQLite
    // skips that row without an error, so only the comparison of row counts, 2 against 3, stops
    // the rebuild. In the last case 77 matches no id in t, and the foreign key check refuses
    // although the edit has nothing to do with it.
    const Case cases[] = {
        {"UNIQUE over duplicates", nullptr, unique(0), "Error altering table: DB Error: UNIQUE constraint failed: "},
        {"UNIQUE ON CONFLICT IGNORE", nullptr, unique(ConflictClauseIndex("IGNORE")),
         "Error altering table: Rebuild of t: copied 2 of 3 rows"},
        {"an orphan in c", "PRAGMA foreign_keys=OFF; INSERT INTO c VALUES(77);",
         [](TTableLayout& L) { L.Cols[1].fType = "TEXT"; },
         "Error altering table: Rebuild of t: foreign key violation in c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildWindow k(NewTestFolder("rebuild_refused") + "/r.db",
                        "CREATE TABLE t(id INTEGER PRIMARY KEY, a); INSERT INTO t VALUES(1, 'x'), (2, 'x'), (3, 'y');"
                        "CREATE TABLE c(tid REFERENCES t(id)); INSERT INTO c VALUES(1);");
        // Runs on the window's own connection because foreign_keys is a setting of the connection,
        // not of the file; with it off the orphan row can be inserted. The dump is taken
        // afterwards, so it includes that row.
        if (c.setup) RawExec(k.db(), c.setup);
        const QString before = RebuildChecks::Dump(k.db());
        k.alter("t", c.edit);
        // Only the start is compared, since the SQLite message goes on to name the column.
        EXPECT_TRUE(k.status().startsWith(c.status)) << k.status().toStdString();
        EXPECT_EQ(RebuildChecks::Dump(k.db()), before);
    }
    {
        SCOPED_TRACE("inside BeginTransaction");
        RebuildWindow k(NewTestFolder("rebuild_tx") + "/r.db", "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2);");
        const QString before = RebuildChecks::Dump(k.db());
        // The transaction is opened on the window's own connection, the one the rebuild uses.
        ASSERT_TRUE(k.db().BeginTransaction());
        k.alter("t", [](TTableLayout& L) { L.Cols[0].fType = "INT"; });
        EXPECT_EQ(k.status(), "Error altering table: A table cannot be rebuilt inside an open transaction");
        // That Rollback still succeeds shows that the refused alter did not end the transaction,
        // which belongs to the caller.
        ASSERT_TRUE(k.db().Rollback());
        EXPECT_EQ(RebuildChecks::Dump(k.db()), before);
    }
}

TEST(RebuildWindow, TablesTheLayoutReaderRefusesAreNotRebuilt)
{
    // g has a generated column, s is STRICT and f has a foreign key that names no parent column. p
    // is the plain table: it is the parent of f and, at the end, proof that the button comes back
    // once a readable table is selected.
    RebuildWindow k(NewTestFolder("rebuild_g") + "/g.db",
                    "CREATE TABLE p(id INTEGER PRIMARY KEY, name TEXT);"
                    "CREATE TABLE g(a INT, b INT GENERATED ALWAYS AS (a * 2)); INSERT INTO g(a) VALUES(1);"
                    "CREATE TABLE s(a INT, b TEXT) STRICT; INSERT INTO s VALUES(1, 'x');"
                    "CREATE TABLE f(a INT, FOREIGN KEY(a) REFERENCES p); INSERT INTO f VALUES(NULL);");
    const QString before = RebuildChecks::Dump(k.db());
    // Would count and accept if it were reached. The count has to stay 0, so the refusal must come
    // before the designer opens.
    KvdDesignerCalls().GetDesignerTableLayout = [&](TTableLayout&, TSQLite3Database*, bool) {
        return ++k.designerCalls, true;
    };
    for (const QString& t : {QString("g"), QString("s"), QString("f")}) {
        SCOPED_TRACE(t.toStdString());
        k.select(t);
        EXPECT_FALSE(k.w->btnTableAlter->isEnabled());
        // Describes the table as a node, so that BuildTableMenu sets the state of the menu items
        // without a click in the tree.
        TDBObjRec rec;
        rec.NodeKind = 1;
        rec.dbObjKind = okTable;
        rec.sName = rec.sTableName = t;
        rec.sDataBase = "main";
        k.w->BuildTableMenu(rec);
        EXPECT_FALSE(k.w->mnuTableEditLayout1->isEnabled());
        EXPECT_FALSE(k.w->mnuTableDesignEdit1->isEnabled());
        // The handlers check again.
        k.w->btnTableAlterClick();
        EXPECT_EQ(k.status(), "Failed to read table layout for: " + t);
        k.w->CurCol = "a";
        // One answer is enough for the type prompt. If the handler went on to ask for a name it
        // would get Cancel, and the expected status would not appear.
        k.answers = {"TEXT"};
        k.w->btnTableColAddClick();
        EXPECT_EQ(k.status(), "Failed to read Table Layout for: " + t);
    }
    EXPECT_EQ(k.designerCalls, 0);
    EXPECT_EQ(RebuildChecks::Dump(k.db()), before);
    k.select("p");
    EXPECT_TRUE(k.w->btnTableAlter->isEnabled());
}

TEST(RebuildWindow, TheDataLossQuestion)
{
    RebuildWindow k(NewTestFolder("rebuild_loss") + "/l.db", "CREATE TABLE t(a, b, c); INSERT INTO t VALUES(1, 2, 3);");
    const QString before = RebuildChecks::Dump(k.db());
    // Removing b from a, b, c leaves 2 of 3 columns mapped, the numbers the warning has to name.
    const TEdit dropB = [](TTableLayout& L) { L.Cols.removeAt(1); };
    // the first selection loads the value editor, which says so on the status line
    k.select("t");
    // An expired prompt has to count as a refusal: nobody at the screen must not mean that data is
    // dropped.
    for (const MessgAnswer& a : {MessgAnswer::Expire(), MessgAnswer::No()}) {
        k.prompts.clear();
        k.question = a;
        // A marker text. Declining leaves the status line alone, so the marker must still be
        // there; an unexpected success or error message would replace it.
        k.w->SetStatus("before");
        k.alter("t", dropB);
        ASSERT_EQ(k.prompts.size(), 1);
        EXPECT_EQ(k.prompts[0].header, "WARNING: Lost Data");
        EXPECT_EQ(k.prompts[0].message, "Only 2 of the 3 previous data columns are mapped to new columns.\n"
                                        "Data loss is imminent - Continue regardless?");
        EXPECT_EQ(k.prompts[0].seconds, 60);
        EXPECT_EQ(k.status(), "before");
        EXPECT_EQ(RebuildChecks::Dump(k.db()), before);
    }
    k.prompts.clear();
    // All three columns stay mapped, so no question is due. The answer is still No from the loop,
    // so a question asked here would also stop the alter and fail the status check.
    k.alter("t", [](TTableLayout& L) { L.Cols[1].fType = "INT"; });
    EXPECT_TRUE(k.headers("AskYesNo").isEmpty());
    EXPECT_EQ(k.status(), "Table \"t\" altered successfully.");
    k.question = MessgAnswer::Yes();
    k.alter("t", dropB);
    EXPECT_EQ(Values(k.db().Handle(), "SELECT * FROM t"), QStringList({"1|3"}));
}

TEST(RebuildWindow, AlterAndAddColumnTexts)
{
    RebuildWindow k(NewTestFolder("rebuild_ops") + "/o.db",
                    "CREATE TABLE t(ID INTEGER PRIMARY KEY, ID2 TEXT); INSERT INTO t VALUES(1, 'a'), (2, 'b');"
                    "CREATE TABLE c(tid REFERENCES t(ID) ON DELETE CASCADE); INSERT INTO c VALUES(1), (2);");
    {
        SCOPED_TRACE("add: names adjusted and counted up, the prompts");
        // The space and the dot become underscores, and because the name was adjusted an extra
        // prompt asks to confirm it. That makes five answers: type, name, confirmation, default,
        // comment. A name that needs no change takes four.
        k.addColumn("t", "ID", {"TEXT", "My Col.1", "=", "", ""});
        EXPECT_EQ(k.status(), "Success adding Column My_Col_1");
        const QStringList inputs = k.headers("InputText");
        ASSERT_GE(inputs.size(), 5);
        EXPECT_EQ(inputs[0], "Add Column to t|New column type: |TEXT");
        EXPECT_EQ(inputs[1], "Add TEXT Column to t|New Column Name:|");
        EXPECT_EQ(inputs[2], "Add TEXT Column to t|Please confirm/change the adjusted Column Name:|My_Col_1");
        EXPECT_EQ(inputs[3], "Adding Column My_Col_1 to t|Default value for TEXT column My_Col_1?|");
        EXPECT_EQ(inputs[4], "Confirm Adding TEXT Column My_Col_1: |Supply a comment if needed, then click [ Accept ] "
                             "to add column \"My_Col_1\" to table \"t\".|");
        // the type list is the table designer's, sorted
        ASSERT_FALSE(k.prompts.isEmpty());
        QStringList types = k.prompts[0].items;
        EXPECT_TRUE(types.contains("VARCHAR") && types.contains("BLOB") && types.contains("INTEGER"));
        // The comparison ignores case and is strict, as std::is_sorted requires; equal neighbours
        // would still count as sorted.
        EXPECT_TRUE(std::is_sorted(types.begin(), types.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }));

        k.prompts.clear();
        // ID is taken and so is ID2, so the proposal counts on to ID3. "=" keeps it.
        k.addColumn("t", "ID2", {"INTEGER", "ID", "=", "", ""});
        EXPECT_EQ(k.status(), "Success adding Column ID3");
        EXPECT_EQ(k.headers("InputText").value(2),
                  "Add INTEGER Column to t|Please confirm/change the adjusted Column Name:|ID3");
    }
    {
        SCOPED_TRACE("add: NOT NULL without default, CURRENT_TIMESTAMP");
        // The empty default makes the column NOT NULL. The two existing rows then need a value,
        // and they get the empty string; quote() shows it as '' and so tells it from NULL.
        k.addColumn("t", "ID3", {"TEXT", "nn", "", ""});
        EXPECT_EQ(k.status(), "Success adding Column nn");
        EXPECT_EQ(Values(k.db().Handle(), "SELECT DISTINCT quote(nn) FROM t"), QStringList({"''"}));
        EXPECT_EQ(Values(k.db().Handle(), "SELECT \"notnull\" FROM pragma_table_info('t') WHERE name = 'nn'"),
                  QStringList({"1"}));
        // The keyword is stored as an expression for local time, whereas SQLite's own
        // CURRENT_TIMESTAMP gives UTC.
        k.addColumn("t", "nn", {"DATETIME", "stamp", "current_timestamp", ""});
        EXPECT_EQ(k.status(), "Success adding Column stamp");
        EXPECT_TRUE(Values(k.db().Handle(), "SELECT sql FROM sqlite_master WHERE name = 't'")
                        .value(0)
                        .contains("DEFAULT (datetime('Now','localtime'))"));
        // julianday counts in days, so the difference times 86400 is in seconds: 0.0001 days is
        // 8.64 seconds. Both rows must have been stamped within the last minute, local time.
        EXPECT_EQ(Values(k.db().Handle(), "SELECT count(*) FROM t WHERE abs(julianday(stamp) - "
                                          "julianday('now', 'localtime')) * 86400 < 60"),
                  QStringList({"2"}));
    }
    {
        SCOPED_TRACE("add: the prompts' Cancel changes nothing");
        const QString before = RebuildChecks::Dump(k.db());
        // The lists end at different prompts: no answer cancels at the type, one at the name, and
        // three at the comment, after the default was accepted. None of them may leave a trace in
        // the file or on the status line.
        for (const QStringList& a : {QStringList{}, QStringList{"TEXT"}, QStringList{"TEXT", "x", "="}}) {
            k.w->SetStatus("before");
            k.addColumn("t", "ID", a);
            EXPECT_EQ(k.status(), "before");
            EXPECT_EQ(RebuildChecks::Dump(k.db()), before);
        }
    }
    {
        SCOPED_TRACE("alter with a rename");
        // The child table c names t as its parent, so its stored SQL has to follow to the new
        // name; otherwise it would refer to a table that is gone.
        k.alter("t", [](TTableLayout& L) { L.tblName = "u"; });
        EXPECT_EQ(k.status(), "Table \"t\" altered and re-named to \"u\" successfully.");
        EXPECT_TRUE(
            Values(k.db().Handle(), "SELECT sql FROM sqlite_master WHERE name = 'c'").value(0).contains("\"u\""));
        // Enforcement is switched on explicitly because the cascade acts only then. Deleting
        // parent 1 takes its child along and leaves 2, which shows that the rewritten reference
        // works and doesn't merely read well.
        RawExec(k.db(), "PRAGMA foreign_keys=ON; DELETE FROM u WHERE ID = 1;");
        EXPECT_EQ(Values(k.db().Handle(), "SELECT tid FROM c"), QStringList({"2"}));
        EXPECT_EQ(Values(k.db().Handle(), "PRAGMA foreign_key_check"), QStringList());
    }
    {
        SCOPED_TRACE("the designer's Cancel");
        const QString before = RebuildChecks::Dump(k.db());
        k.select("u");
        // Empties the layout before it returns false, so the test shows that the result of a
        // cancelled designer is ignored even where it was changed.
        KvdDesignerCalls().GetDesignerTableLayout = [](TTableLayout& L, TSQLite3Database*, bool) {
            L.Cols.clear();
            return false;
        };
        k.w->SetStatus("before");
        QTest::mouseClick(k.w->btnTableAlter, Qt::LeftButton);
        EXPECT_EQ(k.status(), "before");
        EXPECT_EQ(RebuildChecks::Dump(k.db()), before);
    }
}

TEST(RebuildWindow, MenuItemsReachTheAlter)
{
    RebuildWindow k(NewTestFolder("rebuild_menus") + "/m.db", "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2);");
    int calls = 0;
    // Returns false, so both clicks reach the designer but the table stays as it is. Two calls for
    // two clicks also rule out an item that fires twice.
    KvdDesignerCalls().GetDesignerTableLayout = [&](TTableLayout&, TSQLite3Database*, bool) { return ++calls, false; };
    k.select("t");
    ASSERT_TRUE(k.w->mnuTableEditLayout1->isEnabled());
    k.w->mnuTableEditLayout1->Click();
    k.w->mnuTableDesignEdit1->Click();
    EXPECT_EQ(calls, 2);
}

TEST(RebuildWindow, EditAViewWithAnInsteadOfTrigger)
{
    RebuildWindow k(NewTestFolder("rebuild_view") + "/v.db",
                    "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2);"
                    "CREATE VIEW v AS SELECT a, b FROM t;"
                    "CREATE TRIGGER v_ins INSTEAD OF INSERT ON v BEGIN INSERT INTO t VALUES(new.a, new.b); END;");
    QString select = "SELECT a, b, a * 10 AS c FROM t\r\n";
    // select is captured by reference, so a later assignment changes what this designer delivers
    // without installing it again.
    KvdDesignerCalls().editView = [&](TSQLite3Database*, TViewLayout& v) {
        v.vSelect = select;
        return true;
    };
    k.select("v");
    k.w->btnTableAlterClick();
    EXPECT_EQ(k.status(), "Successfuly updated View v...");
    EXPECT_EQ(Values(k.db().Handle(), "SELECT * FROM v"), QStringList({"1|2|10"}));
    // SQLite drops a view's triggers together with the view, so replacing v means that v_ins has
    // to be created again.
    EXPECT_EQ(Values(k.db().Handle(), "SELECT name FROM sqlite_master WHERE type = 'trigger'"), QStringList({"v_ins"}));

    const QString before = RebuildChecks::Dump(k.db());
    // The comma before FROM is a syntax error. By then the old view may already have been dropped,
    // so the equal dumps show that view and trigger are both back.
    select = "SELECT a, FROM t\r\n";
    k.select("v");
    k.w->btnTableAlterClick();
    EXPECT_TRUE(k.status().startsWith("Error creating View: ")) << k.status().toStdString();
    EXPECT_EQ(RebuildChecks::Dump(k.db()), before);

    // Unlike a cancelled table alter, which leaves the status line alone, a cancelled view edit
    // reports itself.
    KvdDesignerCalls().editView = [](TSQLite3Database*, TViewLayout&) { return false; };
    k.w->btnTableAlterClick();
    EXPECT_EQ(k.status(), "Changes discarded by User");

    // an edit of the comment alone keeps the rest of the stored text, comments and layout too
    const QString stored = "CREATE VIEW vc /* note */ AS\n  SELECT a,   b -- both\n  FROM t /* all */";
    RawExec(k.db(), (stored + ";").toUtf8().constData());
    KvdDesignerCalls().editView = [](TSQLite3Database*, TViewLayout& v) {
        v.Comment = "renote";
        return true;
    };
    k.select("vc");
    k.w->btnTableAlterClick();
    EXPECT_EQ(k.status(), "Successfuly updated View vc...");
    EXPECT_EQ(Values(k.db().Handle(), "SELECT sql FROM sqlite_master WHERE name = 'vc'"),
              QStringList({QString(stored).replace("note", "renote")}));
}

TEST(RebuildWindow, CancelInTheProgressWindowRollsBack)
{
    // 300000 rows keep the copy running long enough for the progress window to appear and be
    // clicked.
    RebuildWindow k(NewTestFolder("rebuild_cancel") + "/c.db",
                    "CREATE TABLE t(a, b);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                    "INSERT INTO t SELECT i, hex(randomblob(16)) FROM n;");
    const QString before = RebuildChecks::Dump(k.db());
    bool seen = false;
    QTimer inside;
    inside.setInterval(20);
    // alter() does not return until the rebuild is over, so Cancel has to be pressed from a timer
    // that fires while the progress window lets events through. It looks again every 20 ms until
    // it finds the window visible.
    QObject::connect(&inside, &QTimer::timeout, [&] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TKProgress*>(t); p && p->isVisible()) {
                seen = true;
                p->btnCancel->click();
            }
    });
    // Ends a rebuild whose progress window never shows, after 20 seconds. The interrupt leads to
    // the same status text as Cancel, so only seen tells the two apart.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { sqlite3_interrupt(k.db().Handle()); });
    guard.start(20000);
    inside.start();
    k.alter("t", [](TTableLayout& L) { L.Cols[1].fType = "TEXT"; });
    inside.stop();
    guard.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(k.status(), "Error altering table: DB Error: interrupted");
    EXPECT_EQ(RebuildChecks::Dump(k.db()), before);
}

// Another table's trigger that sets a column of the altered table: a rename rewrites it, a
// removal is refused naming it, the file as it was.
TEST(RebuildWindow, OtherTablesTriggersFollowARenameAndStopARemoval)
{
    RebuildWindow k(ChinookCopy("rebuild_othertrigger"),
                    "CREATE TABLE lg(x); CREATE TRIGGER tg AFTER INSERT ON lg BEGIN "
                    "UPDATE Track SET Composer = 'q' WHERE TrackId = new.x; END;");
    // Compares the bytes of the file and not a dump: the refusal has to come without a single
    // change left in it.
    QFile f(k.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Removing a column raises the data loss question, which the fixture answers with Yes. What
    // stops the alter is therefore the trigger and not the prompt.
    k.alter("Track", [](TTableLayout& L) {
        // i-- steps back after a removal, so the column that moves into the gap is looked at too:
        // removing at 5 sets i to 4, and the loop goes on at 5.
        for (int i = 0; i < L.Cols.size(); ++i)
            if (L.Cols[i].fName == "Composer") L.Cols.removeAt(i--);
    });
    EXPECT_EQ(k.status(), "Error altering table: Trigger tg names the removed column Composer");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    k.alter("Track", [](TTableLayout& L) {
        for (TFieldLayout& c : L.Cols)
            if (c.fName == "Composer") c.fName = "Writer";
    });
    EXPECT_EQ(k.status(), "Table \"Track\" altered successfully.");
    EXPECT_EQ(Values(k.db().Handle(), "SELECT sql FROM sqlite_master WHERE name = 'tg'"),
              QStringList({"CREATE TRIGGER tg AFTER INSERT ON lg BEGIN UPDATE Track SET Writer = 'q' WHERE TrackId = new.x; END"}));
    // A second connection reads what was really committed. Inserting 1 into lg fires the rewritten
    // trigger for TrackId 1, which would fail if it still named Composer.
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(k.file, 0, false, false, false));
    EXPECT_TRUE(db.Execute("INSERT INTO lg VALUES (1);")) << db.LastError().toStdString();
    EXPECT_EQ(CSV(db, "SELECT Writer FROM Track WHERE TrackId = 1").trimmed(), "q");
    EXPECT_EQ(CSV(db, "SELECT count(*) FROM Track").trimmed(), "3503");
    EXPECT_EQ(CSV(db, "PRAGMA integrity_check").trimmed(), "ok");
}

TEST(RebuildWindow, TheRealDesignerOffscreen)
{
    RebuildWindow k(NewTestFolder("rebuild_dialog") + "/d.db",
                    "CREATE TABLE t(a TEXT, b INT); INSERT INTO t VALUES('x', 1);");
    // Puts the real dialog back in place of a replaced call.
    ResetDesignerCalls();
    k.select("t");
    // Has to be set up before the click, because the click does not return until the modal dialog
    // is closed.
    WhenModal([](QWidget* w) {
        auto* name = Find<QLineEdit>(w, "edtTableName");
        ASSERT_NE(name, nullptr);
        name->setText("T2");
        Accept(w);
    });
    QTest::mouseClick(k.w->btnTableAlter, Qt::LeftButton);
    EXPECT_EQ(k.status(), "Table \"t\" altered and re-named to \"T2\" successfully.");
    EXPECT_EQ(Values(k.db().Handle(), "SELECT * FROM T2"), QStringList({"x|1"}));
}

TEST(RebuildWindow, AlterOnTablesNamedEmptyAndPadded)
{
    // The table "padded" is the trap: code that trims " padded " would find it and alter the wrong
    // table without an error.
    RebuildWindow k(NewTestFolder("rebuild_odd_names") + "/n.db",
                    "CREATE TABLE \"\"(a INTEGER, b TEXT); INSERT INTO \"\" VALUES(1, 'x'), (2, 'y');"
                    "CREATE TABLE \" padded \"(a INTEGER, b TEXT); INSERT INTO \" padded \" VALUES(3, 'z');"
                    "CREATE TABLE padded(a); INSERT INTO padded VALUES(9);");
    EXPECT_TRUE(k.db().TableExists("", "main"));
    EXPECT_TRUE(k.db().TableExists(" padded ", "main"));
    EXPECT_FALSE(k.db().ViewExists("", "main"));
    for (const QString& name : {QString(""), QString(" padded ")}) {
        SCOPED_TRACE(name.toStdString());
        k.alter(name, [](TTableLayout& L) { L.Cols.append(newColumn("c", "TEXT", "'d'")); });
        EXPECT_EQ(k.designerCalls, 1);
        // Reset so that each pass checks for exactly one designer call of its own.
        k.designerCalls = 0;
        const QString quoted = "\"" + name + "\"";
        EXPECT_EQ(Values(k.db().Handle(), "SELECT group_concat(name) FROM pragma_table_info('" + name + "')"),
                  QStringList({"a,b,c"}));
        // The new column's default must have reached the old rows: 2 rows with d in the table with
        // the empty name, 1 in " padded ".
        EXPECT_EQ(Values(k.db().Handle(), "SELECT count(*), min(c) FROM " + quoted).join(""),
                  name.isEmpty() ? "2|d" : "1|d");
    }
    EXPECT_EQ(Values(k.db().Handle(), "SELECT group_concat(name) FROM pragma_table_info('padded')"),
              QStringList({"a"}));
    EXPECT_EQ(Values(k.db().Handle(), "PRAGMA integrity_check"), QStringList({"ok"}));

    SCOPED_TRACE("the real designer shows the name as stored");
    ResetDesignerCalls();
    k.select(" padded ");
    QString shown;
    // Reads the name and then cancels, so the dialog's display is checked without another rebuild.
    WhenModal([&](QWidget* w) {
        auto* name = Find<QLineEdit>(w, "edtTableName");
        ASSERT_NE(name, nullptr);
        shown = name->text();
        Click(w, "btnCancel");
    });
    QTest::mouseClick(k.w->btnTableAlter, Qt::LeftButton);
    EXPECT_EQ(shown, " padded ");
}
