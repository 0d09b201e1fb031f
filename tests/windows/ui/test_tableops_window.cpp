// Table copy, drop, empty, rename and compare, and new tables from the table designer, run in a
// database window through its buttons and menus with every prompt answered.
#include "KMessg.h"
#include "KProgress.h"
#include "KvdDesignerCalls.h"
#include "KvdMain.h"
#include "KvdTableRuns.h"
#include "StdSQLite3Schema.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTabWidget>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "../../designers/ui/DesignerDialogTest.h"
#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

// Depth-first search by exact caption: an item is compared before its own submenu is entered, and
// the first match wins. Root's own caption is not compared, and a null Root gives nullptr, which
// callers must check.
TMenuItem* itemOf(TMenuItem* Root, const QString& Caption)
{
    for (int i = 0; Root && i < Root->Count(); ++i) {
        TMenuItem* m = Root->Items(i);
        if (m->Caption() == Caption) return m;
        if (TMenuItem* c = itemOf(m, Caption)) return c;
    }
    return nullptr;
}

// A failed query is recorded with the database's message, but the test goes on with whatever v
// then holds, so a wrong-value failure right after it is usually a consequence.
QString scalar(TSQLite3Database& db, const QString& sql)
{
    QString v;
    EXPECT_TRUE(db.QuerySingleValue(v, sql)) << db.LastError();
    return v;
}

// The names are chosen to collide. "order" is a keyword and works only when quoted; orders and
// orders_2 leave orders_3 as the next free name; by_date occupies an index name on another table;
// and main's table "a.b" reads like table b of the attached schema a.
const char* const kFixture =
    "CREATE TABLE t(id INTEGER PRIMARY KEY, \"order\" TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"
    "CREATE INDEX t_order ON t(\"order\");"
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, d TEXT); INSERT INTO orders VALUES (1, '2024-01-01');"
    "CREATE TABLE orders_2(x); INSERT INTO orders_2 VALUES (1), (2);"
    "CREATE TABLE other(d); CREATE INDEX by_date ON other(d);"
    "CREATE TABLE \"a.b\"(v); INSERT INTO \"a.b\" VALUES ('main');";

// A database window on kFixture with an attached file "a" holding a table b and a table t.
// InputText takes the next of inputs ("" accepts the proposal), questions are answered Yes.
struct Window {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;
    // Holds modal questions and plain notices alike, in the order shown, so comparing the whole
    // list also proves that nothing else was asked.
    QList<MessgPrompt> prompts;
    QStringList inputs;

    // The order matters: the files are filled first, the responder is set next so that prompts
    // during start-up are answered too, and the window comes last. The responder captures this, so
    // a Window must stay where it was built.
    explicit Window(const char* Name)
    {
        const QString folder = NewTestFolder(Name);
        file = folder + "/ops.db";
        {
            // The inner scope ends both set-up connections before the window opens the file.
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, kFixture);
            TSQLite3Database a;
            EXPECT_TRUE(a.Open(folder + "/a.db", 0, false, false, false));
            RawExec(a, "CREATE TABLE b(v); INSERT INTO b VALUES ('attached');"
                       "CREATE TABLE t(k TEXT, \"a b\"); INSERT INTO t VALUES ('x', 1), ('y', 2);");
        }
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            // Notices are recorded but take nothing from inputs, so a test lists answers for its
            // InputText questions alone.
            if (!p.modal) return MessgAnswer::Ok();
            if (p.routine == "InputText") {
                // An empty list cancels, whereas an entry "" accepts the proposal. A test that
                // forgets an answer therefore sees a cancelled command and not a hang.
                if (inputs.isEmpty()) return MessgAnswer::Cancel();
                const QString a = inputs.takeFirst();
                return a.isEmpty() ? MessgAnswer::Yes() : MessgAnswer::Accept(a);
            }
            return MessgAnswer::Yes();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
        // An attachment belongs to one SQLite connection, so it has to be made on the window's own
        // one, after Init has opened it.
        EXPECT_TRUE(db().Execute("ATTACH DATABASE " + QuoteSQLText(folder + "/a.db") + " AS \"a\""));
    }
    // The window is destroyed while prompts and inputs still exist, as closing it may still call
    // the responder. The responder is cleared afterwards because it points into this object.
    ~Window()
    {
        w.reset();
        setMessgResponder({});
    }
    TSQLite3Database& db() { return *w->Connection(); }
    QString status() const { return w->lblStatus->text(); }
    // The table menu of a table as the tree builds it, the table selected as a tree click does.
    TMenuItem* tableMenu(const QString& Table, const QString& Schema = "main")
    {
        w->SelectTable(Table, Schema);
        TDBObjRec r;
        r.NodeKind = 1;
        r.dbObjKind = okTable;
        r.sName = r.sTableName = Table;
        r.sDataBase = Schema;
        return w->BuildTableMenu(r);
    }
    // ASSERT_TRUE leaves only this helper: with a missing caption the calling test carries on,
    // with nothing triggered. A disabled item is reported as a failure, but trigger is still
    // called.
    void click(TMenuItem* Root, const QString& Caption)
    {
        TMenuItem* m = itemOf(Root, Caption);
        ASSERT_TRUE(m) << Caption.toStdString();
        EXPECT_TRUE(m->isEnabled()) << Caption.toStdString();
        m->trigger();
    }
    // One line per prompt as header | message | proposed text; a prompt without a proposal ends in
    // " | ".
    QStringList asked() const
    {
        QStringList r;
        for (const MessgPrompt& p : prompts) r << p.header + " | " + p.message + " | " + p.defaultText;
        return r;
    }
};

// The designer's calls replaced for a test.
struct DesignerFake {
    struct Call {
        QString name, fromTable, fromDB;
        bool allowOther = false;
    };
    QList<Call> calls;
    QString script, finalName;
    // The hook reads script and finalName when it is called, so a test can change them between two
    // designs. An empty FinalName leaves the name proposed by the window in place.
    explicit DesignerFake(const QString& Script, const QString& FinalName = {}) : script(Script), finalName(FinalName)
    {
        KvdDesignerCalls().GetDesignerSQL = [this](TSQLite3Database*, QString& newName, QString& sql, QString&,
                                                   const QString& fromTable, bool allowOther, const QString& fromDB) {
            // Recorded before newName is overwritten, so Call::name is what the window proposed,
            // not what the designer returned.
            calls << Call{newName, fromTable, fromDB, allowOther};
            if (!finalName.isEmpty()) newName = finalName;
            sql = script;
            return true;
        };
    }
    // The hook captured this, so it must be gone before the fake is. Tests declare the fake ahead
    // of the Window, which makes the window go first.
    ~DesignerFake() { ResetDesignerCalls(); }
};

struct CompareFake {
    QStringList calls;
    // With Ok false the error text is given without a full stop; the window adds one when it
    // builds its message. Calls are kept as table|other, for example "t|orders".
    explicit CompareFake(bool Ok)
    {
        KvdTableCompare().compare = [this, Ok](TSQLite3Database*, const QString& t, const QString& o, QString& e) {
            calls << t + "|" + o;
            if (!Ok) e = "Table not found";
            return Ok;
        };
    }
    // A default-constructed value replaces the lambda, which would otherwise keep a pointer to the
    // destroyed fake.
    ~CompareFake() { KvdTableCompare() = TKvdTableCompare(); }
};

// Unqualified sqlite_master is that of main, so an index in the attached schema is not found here.
QString indexTable(TSQLite3Database& db, const QString& Index)
{
    return scalar(db, "SELECT tbl_name FROM sqlite_master WHERE type='index' AND name=" + QuoteSQLText(Index));
}

}  // namespace

TEST(TableOpsWindow, CopyFromTheButtonAndFromTheResultsMenu)
{
    Window x("tableopscopy");
    x.w->SelectTable("t", "main");
    ASSERT_TRUE(x.w->btnTableCopy->isEnabled());
    // The empty entry accepts the proposal, "CopyOf" followed by the table name: t gives CopyOft.
    x.inputs = {""};
    QTest::mouseClick(x.w->btnTableCopy, Qt::LeftButton);
    EXPECT_EQ(x.asked(), QStringList({"Copy Table \"t\" | New Table Name: | CopyOft"}));
    EXPECT_EQ(x.status(), "Success Copying Table \"t\" to \"CopyOft\".");
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(id || \"order\") FROM main.CopyOft"), "1a,2b,3c");
    // The copy takes the rows but not the index t_order that t has.
    EXPECT_EQ(scalar(x.db(), "SELECT count(*) FROM sqlite_master WHERE tbl_name='CopyOft' AND type='index'"), "0");
    EXPECT_EQ(x.w->curTable, "CopyOft");

    // aux's t from the results menu: its CREATE text comes from the attached schema
    x.w->SelectTable("t", "a");
    // The new name contains spaces and a dot, so it works only if quoted throughout. The source is
    // in schema a, yet the copy is expected in main.
    x.inputs = {"copy of a.t"};
    x.click(x.w->mnuTableActions1, "Copy this Table...");
    EXPECT_EQ(x.status(), "Success Copying Table \"t\" to \"copy of a.t\".");
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(k || \"a b\") FROM main.\"copy of a.t\""), "x1,y2");

    // the name unchanged or no name: nothing happens
    for (const char* answer : {"t", "#cancel"}) {
        // "#cancel" is a marker of this loop: it leaves inputs empty, which the responder answers
        // with Cancel. "t" is typed as the new name of t itself.
        x.w->SelectTable("t", "main");
        x.inputs = {answer == QString("#cancel") ? QStringList() : QStringList{answer}};
        // Counting the schema's objects before and after catches a new table under whatever name.
        const QString before = scalar(x.db(), "SELECT count(*) FROM sqlite_master");
        QTest::mouseClick(x.w->btnTableCopy, Qt::LeftButton);
        EXPECT_EQ(scalar(x.db(), "SELECT count(*) FROM sqlite_master"), before) << answer;
    }
}

TEST(TableOpsWindow, DropAndEmptyTouchOnlyTheirSchemasTable)
{
    Window x("tableopsdrop");
    TMenuItem* m = x.tableMenu("a.b");
    x.click(m, "Clear...               (Empty Table)");
    EXPECT_EQ(x.asked().last(), "WARNING: Deleting Data | Clear the contents of Table a.b now? | ");
    EXPECT_EQ(x.prompts.last().seconds, 30);
    EXPECT_EQ(x.status(), "Execution Success.");
    // Quoted, main."a.b" is main's table; unquoted, a.b in the next check is table b of schema a.
    // An unquoted name in the command would empty the wrong one.
    EXPECT_EQ(scalar(x.db(), "SELECT count(*) FROM main.\"a.b\""), "0");
    EXPECT_EQ(scalar(x.db(), "SELECT count(*) FROM a.b"), "1");

    m = x.tableMenu("a.b");
    x.click(m, "Delete...             (Drop Table)");
    EXPECT_EQ(x.asked().last(), "WARNING: Deleting Table | Do you really want to Drop Table a.b? | ");
    EXPECT_EQ(x.status(), "Execution Success.");
    EXPECT_FALSE(x.db().TableExists("a.b", "main"));
    // The value tells the two tables apart: main's row held 'main', the attached one holds
    // 'attached'.
    EXPECT_EQ(scalar(x.db(), "SELECT v FROM a.b"), "attached");

    // the results menu's and the page's commands: No keeps the table
    x.w->SelectTable("orders_2", "main");
    x.click(x.w->mnuTableActions1, "Empty Table Data...");
    EXPECT_EQ(scalar(x.db(), "SELECT count(*) FROM orders_2"), "0");
    // Replaces the fixture's responder, so from here on prompts are no longer recorded and each
    // question gets No. The destructor of x clears this one as well.
    setMessgResponder([](const MessgPrompt&) { return MessgAnswer::No(); });
    x.w->SelectTable("orders_2", "main");
    QTest::mouseClick(x.w->btnTableDrop, Qt::LeftButton);
    EXPECT_TRUE(x.db().TableExists("orders_2", "main"));
}

TEST(TableOpsWindow, RenameTakesTheCorrectedName)
{
    Window x("tableopsrename");
    // SQLite compares table names without regard to case, so orders has to go before Orders can be
    // created.
    ASSERT_TRUE(x.db().Execute("DROP TABLE orders"));
    ASSERT_TRUE(x.db().Execute("CREATE TABLE Orders(x)"));
    TMenuItem* m = x.tableMenu("t");
    // "Orders" is taken, which brings a second prompt proposing Orders2; the empty entry accepts
    // that.
    x.inputs = {"Orders", ""};
    x.click(m, "Rename...");
    EXPECT_EQ(x.asked(), QStringList({"Rename Table \"t\" | New Table Name:  | t",
                                      "Rename Table \"t\" | This table already exists - Please accept or edit the "
                                      "correction:  | Orders2"}));
    EXPECT_EQ(x.status(), "Success Renaming Table \"t\" to \"Orders2\".");
    EXPECT_EQ(scalar(x.db(), "SELECT count(*) FROM Orders2"), "3");
    // The index must follow its table through the rename, so its tbl_name changes from t to
    // Orders2.
    EXPECT_EQ(indexTable(x.db(), "t_order"), "Orders2");
    EXPECT_EQ(x.w->curTable, "Orders2");

    // the attached t is renamed inside its own schema
    x.w->SelectTable("t", "a");
    x.inputs = {"t2"};
    x.click(x.w->mnuTableActions1, "Rename this Table...");
    EXPECT_TRUE(x.db().TableExists("t2", "a"));
    EXPECT_FALSE(x.db().TableExists("t2", "main"));

    x.w->SelectTable("Orders", "main");
    // No answer left means Cancel, and the status must then name the table that was kept.
    x.inputs = {};
    QTest::mouseClick(x.w->btnTableRename, Qt::LeftButton);
    EXPECT_EQ(x.status(), "Table Rename for Orders cancelled.");
    EXPECT_TRUE(x.db().TableExists("Orders", "main"));
}

TEST(TableOpsWindow, CompareWaitsForTheComparisonAndRefusesTheTableItself)
{
    {
        // No fake is installed in this block, so there is no comparison to run and both the button
        // and the menu item must be disabled.
        Window x("tableopsnocompare");
        TMenuItem* m = x.tableMenu("t");
        EXPECT_FALSE(x.w->btnTableCompare->isEnabled());
        EXPECT_FALSE(itemOf(m, "Compare to another Table...")->isEnabled());
    }
    CompareFake fake(false);
    Window x("tableopscompare");
    TMenuItem* m = x.tableMenu("t");
    ASSERT_TRUE(x.w->btnTableCompare->isEnabled());
    EXPECT_TRUE(itemOf(m, "Compare to another Table...")->isEnabled());
    // Blanks and case must be ignored in recognising t itself, while the message still quotes the
    // text as typed.
    x.inputs = {" T "};
    QTest::mouseClick(x.w->btnTableCompare, Qt::LeftButton);
    const QString self = "Comparing \"t\" to \" T \":\rComparing a table to itself yields very predictable results..";
    EXPECT_EQ(x.prompts.last().header, "Compare Tables Error:");
    // the notice shows each CR as a line break
    EXPECT_EQ(x.prompts.last().message, QString(self).replace('\r', '\n'));
    EXPECT_EQ(x.status(), self);
    EXPECT_TRUE(fake.calls.isEmpty());

    x.inputs = {"orders"};
    x.click(m, "Compare to another Table...");
    EXPECT_EQ(fake.calls, QStringList({"t|orders"}));
    EXPECT_EQ(x.prompts.last().message, "Comparing \"t\" to \"orders\":\nTable not found.");
}

// The prompt names the active table's schema, lists every schema's tables and proposes the
// same-named table of the other schema.
TEST(TableOpsWindow, CompareOffersEverySchemasTables)
{
    CompareFake fake(true);
    Window x("tableopscompareschemas");
    // Called for its selection of a's t; the menu it returns is not needed.
    x.tableMenu("t", "a");
    // The button can be visible only while its page is the current one, which the next check
    // relies on.
    x.w->PageControl1->setCurrentWidget(x.w->tsTable);
    ASSERT_TRUE(x.w->btnTableCompare->isVisible() && x.w->btnTableCompare->width() > 0);
    x.inputs = {""};
    QTest::mouseClick(x.w->btnTableCompare, Qt::LeftButton);
    // A reference into x.prompts: it is valid only until the list changes, so p must not be used
    // after the clear below.
    const MessgPrompt& p = x.prompts.last();
    EXPECT_EQ(p.header, "Compare \"a\".\"t\" to...");
    EXPECT_EQ(p.defaultText, "main.t");
    // a's b is written so that main's table "a.b" is not taken for it
    EXPECT_EQ(p.items, QStringList({"t", "orders", "orders_2", "other", "a.b", "\"a\".b"}));
    EXPECT_EQ(fake.calls, QStringList({"a.t|main.t"}));

    // from main's t: the attached t is the partner, main's t itself is not offered
    x.prompts.clear();
    // The roles are now swapped: main's tables are listed bare and without t, and the attached t
    // appears as a.t.
    x.w->SelectTable("t", "main");
    x.inputs = {""};
    QTest::mouseClick(x.w->btnTableCompare, Qt::LeftButton);
    EXPECT_EQ(x.prompts.first().header, "Compare \"t\" to...");
    EXPECT_EQ(x.prompts.first().defaultText, "a.t");
    EXPECT_EQ(x.prompts.first().items, QStringList({"orders", "orders_2", "other", "a.b", "\"a\".b", "a.t"}));
    EXPECT_EQ(fake.calls.last(), "t|a.t");
    // main.t typed for main's t is the table itself
    x.inputs = {"main.t"};
    QTest::mouseClick(x.w->btnTableCompare, Qt::LeftButton);
    EXPECT_EQ(x.status(),
              "Comparing \"t\" to \"main.t\":\rComparing a table to itself yields very predictable results..");
    // Still the two earlier comparisons: the refusal comes before the comparison is called.
    EXPECT_EQ(fake.calls.size(), 2);
}

TEST(TableOpsWindow, NewTableFromTheTemplate)
{
    // The trigger body has a semicolon of its own inside BEGIN ... END, so cutting the script at
    // each semicolon would break this statement.
    DesignerFake fake("CREATE TABLE \"orders_3\" (\r\n  \"id\" INTEGER PRIMARY KEY,\r\n  \"d\" TEXT\r\n);\r\n"
                      "DROP INDEX IF EXISTS \"o3_d\";\r\nCREATE INDEX \"o3_d\" ON \"orders_3\" (\"d\");\r\n"
                      "DROP TRIGGER IF EXISTS \"o3_ins\";\r\n"
                      "CREATE TRIGGER \"o3_ins\" AFTER INSERT ON \"orders_3\" BEGIN SELECT 1; END;\r\n");
    Window x("tableopsnew");
    x.click(x.tableMenu("orders"), "Design New Table (based on this)...");
    ASSERT_EQ(fake.calls.size(), 1);
    // orders_2 exists, so the name proposed from orders goes on to orders_3.
    EXPECT_EQ(fake.calls[0].name, "orders_3");
    EXPECT_EQ(fake.calls[0].fromTable, "orders");
    EXPECT_EQ(fake.calls[0].fromDB, "main");
    EXPECT_TRUE(fake.calls[0].allowOther);
    EXPECT_EQ(x.status(), "Success Creating Table.");
    EXPECT_EQ(indexTable(x.db(), "o3_d"), "orders_3");
    EXPECT_EQ(scalar(x.db(), "SELECT tbl_name FROM sqlite_master WHERE name='o3_ins'"), "orders_3");
    EXPECT_EQ(x.w->curTable, "orders_3");

    // the main menu's item starts without a template; the DROP option replaces orders_2
    fake.script = "DROP TABLE IF EXISTS \"orders_2\";\r\nCREATE TABLE \"orders_2\" (\"y\" TEXT);\r\n";
    fake.finalName = "orders_2";
    x.click(x.w->mmnuDatabase, "from the current Table ( using it as a Template )");
    ASSERT_EQ(fake.calls.size(), 2);
    EXPECT_EQ(fake.calls[1].name, "");
    EXPECT_EQ(fake.calls[1].fromTable, "");
    EXPECT_EQ(x.status(), "Success Creating Table. The former table \"orders_2\" was dropped and replaced.");
    // Only the new column y is left and the two old rows are gone, so the table was really
    // replaced and not merely kept.
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(name) FROM pragma_table_info('orders_2')"), "y");
    EXPECT_EQ(scalar(x.db(), "SELECT count(*) FROM orders_2"), "0");
}

TEST(TableOpsWindow, TemplateIndexNameUsedElsewhereFails)
{
    // Run as plain SQL, the DROP INDEX would take by_date away from the table other. The expected
    // outcome is instead a name clash, with the index still on other.
    const QString script = "CREATE TABLE \"orders_3\" (\r\n  \"d\" TEXT\r\n);\r\nDROP INDEX IF EXISTS \"by_date\";\r\n"
                           "CREATE INDEX \"by_date\" ON \"orders_3\" (\"d\");";
    DesignerFake fake(script);
    Window x("tableopsclash");
    x.click(x.tableMenu("orders"), "Design New Table (based on this)...");
    EXPECT_EQ(x.status(), "Error while Creating Table \"orders_3\":  DB Error: index by_date already exists");
    EXPECT_EQ(indexTable(x.db(), "by_date"), "other");
    // CREATE TABLE comes first in the script, so its absence shows that the failure undid the
    // earlier statement too.
    EXPECT_FALSE(x.db().TableExists("orders_3", "main"));
    // After the failure the script stands unchanged in the query box with the table name selected,
    // ready to be corrected.
    EXPECT_EQ(x.w->memQry->Text(), script);
    EXPECT_EQ(x.w->memQry->SelText(), "orders_3");
}

TEST(TableOpsWindow, DesignerSQLIsShownNotRun)
{
    // a "|" and a "#...#" of the script are SQL, kept as written
    const QString script = "CREATE TABLE \"new_table_1\" (\r\n  \"a\" TEXT CHECK (a || 'x' <> '#TBL#')\r\n);";
    DesignerFake fake(script, "new_table_1");
    Window x("tableopsshow");
    QTest::mouseClick(x.w->btnSQLNewTable, Qt::LeftButton);
    ASSERT_EQ(fake.calls.size(), 1);
    EXPECT_EQ(fake.calls[0].name, "");
    EXPECT_EQ(x.w->memQry->Text(), script);
    EXPECT_EQ(x.w->memQry->SelText(), "new_table_1");
    EXPECT_FALSE(x.db().TableExists("new_table_1", "main"));

    // the main menu's item and the database node's item do the same
    x.w->memQry->SetText("");
    // The box was emptied first, so the text compared next cannot be left over from the button
    // click.
    x.click(x.w->mmnuDatabase, "Empty Table ( Show SQL from Table-Designer )");
    EXPECT_EQ(x.w->memQry->Text(), script);
    TDBObjRec node;
    node.NodeKind = 0;
    node.sDataBase = "main";
    x.w->memQry->SetText("");
    x.click(x.w->BuildDatabaseMenu(node), "using Designer (Show SQL only)...");
    EXPECT_EQ(x.w->memQry->Text(), script);
    EXPECT_EQ(fake.calls.size(), 3);
}

TEST(TableOpsWindow, TheRealDesignerGivesTheScript)
{
    // Puts the real designer in place, whatever was hooked in before.
    ResetDesignerCalls();
    Window x("tableopsdialog");
    // Has to be arranged before the click, because the click does not return until the modal
    // dialog is closed.
    WhenModal([](QWidget* d) { Accept(d); });
    QTest::mouseClick(x.w->btnSQLNewTable, Qt::LeftButton);
    EXPECT_TRUE(x.w->memQry->Text().startsWith("CREATE TABLE \"new_table_1\"")) << x.w->memQry->Text();
    EXPECT_EQ(x.w->memQry->SelText(), "new_table_1");
    EXPECT_FALSE(x.db().TableExists("new_table_1", "main"));
}

TEST(TableOpsWindow, CancelledCopyRollsBack)
{
    Window x("tableopscancel");
    // Large enough for the copy to last until a progress window shows and can be cancelled.
    ASSERT_TRUE(x.db().Execute("CREATE TABLE big AS " + QString::fromLatin1(RecursiveQuery(400000, "x, hex(x)"))));
    x.w->SelectTable("big", "main");
    // Cancel on every progress window that shows
    bool cancelled = false;
    // The copy runs inside the mouse click below, so Cancel has to come from a timer that fires
    // while the copy lets events through.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The copy creates the progress window itself, so it is searched for among the top-level
        // widgets. Testing isCancelled avoids a second click on the same window.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TKProgress*>(t); p && p->isVisible() && !p->isCancelled()) {
                cancelled = true;
                p->btnCancel->click();
            }
    });
    poll.start();
    x.inputs = {""};
    QTest::mouseClick(x.w->btnTableCopy, Qt::LeftButton);
    poll.stop();
    // Without a cancel having happened, the checks for an interrupted copy would say nothing about
    // the rollback.
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(x.status(), "Error while Copying Table Data:  DB Error: interrupted - Changes rolled back.");
    EXPECT_FALSE(x.db().TableExists("CopyOfbig", "main"));
    EXPECT_FALSE(x.db().TransactionOpen());
}

// "DROP TABLE first" on Chinook's InvoiceLine through the real designer: No to the loss runs nothing.
TEST(TableOpsWindow, ReplacingAnExistingTableAsksAboutTheLoss)
{
    const QString file = ChinookCopy("tableops-invoiceline");
    const auto bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QList<MessgPrompt> prompts;
    bool replace = false;
    // ConfirmYesNoCancel gets No, which keeps the typed name; AskYesNo is the question about the
    // loss and follows replace. The lambda refers to locals of this test, so it is removed at the
    // end.
    setMessgResponder([&](const MessgPrompt& p) {
        prompts << p;
        if (p.routine == "ConfirmYesNoCancel") return MessgAnswer::No();  // keep the name
        if (p.routine == "AskYesNo") return replace ? MessgAnswer::Yes() : MessgAnswer::No();
        return MessgAnswer::Ok();
    });
    ResetDesignerCalls();
    auto w = std::make_unique<TfrmKvdMain>();
    w->Init(file, "");
    w->Show();
    const QByteArray before = bytes();
    // One pass through the designer: type an existing table's name, tick the drop option, accept.
    // The handler runs within the menu call at the end, so its references to lossAnswer and the
    // locals stay valid.
    const auto design = [&](bool lossAnswer) {
        replace = lossAnswer;
        WhenModal([&](QWidget* d) {
            auto* name = Find<QLineEdit>(d, "edtTableName");
            auto* drop = Find<QCheckBox>(d, "cbTableCreateDropped");
            ASSERT_TRUE(name && drop);
            name->setFocus();
            // Selecting the proposed name first makes the typed one replace it and not join it.
            name->selectAll();
            QTest::keyClicks(name, "InvoiceLine");
            drop->click();
            Accept(d);
            if (!lossAnswer) {
                EXPECT_TRUE(d->isVisible());  // No to the loss: back in the designer
                // After No the dialog is still open and must be closed here, or the menu call
                // would not return.
                Click(d, "btnCancel");
            }
        });
        w->mnuCreateTableFromDesigner1Click(nullptr);
    };
    const auto asked = [&](const QString& routine) {
        QStringList l;
        for (const MessgPrompt& p : prompts)
            if (p.routine == routine) l << p.header;
        return l;
    };

    // A marker text: finding it unchanged afterwards proves that the refused design reported
    // nothing.
    w->SetStatus("before");
    design(false);
    EXPECT_EQ(asked("ConfirmYesNoCancel").size(), 1);
    EXPECT_EQ(asked("AskYesNo"), QStringList({"WARNING: Dropping Table \"InvoiceLine\""}));
    EXPECT_EQ(w->lblStatus->text(), "before");
    EXPECT_EQ(scalar(*w->Connection(), "SELECT count(*) FROM InvoiceLine"), "2240");
    // Closes the window before the file is read again, so the comparison covers whatever closing
    // might write.
    w.reset();
    EXPECT_EQ(bytes(), before);

    // The second pass starts with a new window and an empty prompt list, so its one question is
    // not mixed with the first pass.
    prompts.clear();
    w = std::make_unique<TfrmKvdMain>();
    w->Init(file, "");
    w->Show();
    design(true);
    EXPECT_EQ(asked("AskYesNo"), QStringList({"WARNING: Dropping Table \"InvoiceLine\""}));
    EXPECT_EQ(w->lblStatus->text(), "Success Creating Table. The former table \"InvoiceLine\" was dropped and replaced.");
    // Replacing does not carry the 2240 rows over, which is the loss the question warns about; the
    // old table's indexes are gone as well.
    EXPECT_EQ(scalar(*w->Connection(), "SELECT count(*) FROM InvoiceLine"), "0");
    EXPECT_EQ(scalar(*w->Connection(), "SELECT count(*) FROM pragma_index_list('InvoiceLine')"), "0");
    EXPECT_EQ(scalar(*w->Connection(), "PRAGMA integrity_check"), "ok");
    w.reset();
    setMessgResponder({});
}
