// The schema tree's menus in a database window: items built from the specs, the dispatcher and
// the view commands run through real menu items, with every prompt answered.
#include "KMessg.h"
#include "KvdMain.h"
#include "KvdToolHooks.h"
#include "KvdViewLayout.h"
#include "KvdWindowServices.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QtTest/QTest>

#include "../../designers/ui/DesignerDialogTest.h"
#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

TMenuItem* itemOf(TMenuItem* Root, const QString& Caption)
{
    // Searches depth first and returns the first exact match, an item before its submenu and that
    // before its next sibling. Trailing blanks in a caption count, and the root itself isn't
    // compared.
    for (int i = 0; i < Root->Count(); ++i) {
        TMenuItem* m = Root->Items(i);
        if (m->Caption() == Caption) return m;
        if (TMenuItem* c = itemOf(m, Caption)) return c;
    }
    return nullptr;
}

// A click as the user gives it: nothing when the item is disabled.
void click(TMenuItem* Root, const QString& Caption)
{
    TMenuItem* m = itemOf(Root, Caption);
    // A fatal check in a helper leaves only the helper, so the test goes on after a missing item.
    ASSERT_TRUE(m) << Caption.toStdString();
    m->trigger();
}

TDBObjRec rec(int NodeKind, TDBObjKind Kind, const QString& Name, const QString& Table = {},
              const QString& Schema = QStringLiteral("main"), const QString& Type = {})
{
    TDBObjRec r;
    r.NodeKind = NodeKind;
    r.dbObjKind = Kind;
    r.sName = Name;
    r.sTableName = Table;
    r.sDataBase = Schema;
    r.sType = Type;
    // The affinity follows from the type, and a record without a type keeps it empty. The menus
    // that quote a value by column type depend on it.
    r.sAffinity = Type.isEmpty() ? QString() : KvdSQLTemplates::ColumnAffinity(Type);
    return r;
}

// The tree's own record of a node (the first of that name, under Table when given).
TDBObjRec treeRec(const TfrmKvdMain& w, const QString& Name, const QString& Table = {})
{
    for (const TDBObjRec& r : w.SchemaNodes())
        if (r.sName == Name && (Table.isEmpty() || r.sTableName == Table)) return r;
    // Marks the test as failed but still returns an empty record, so the caller can go on.
    ADD_FAILURE() << "no node " << Name.toStdString();
    return {};
}

QString scalar(TSQLite3Database& db, const QString& sql)
{
    QString v;
    EXPECT_TRUE(db.QuerySingleValue(v, sql)) << db.LastError().toStdString();
    return v;
}

// A database window on a copy of file (or on a new file made by SetupSQL), prompts answered by Answer.
struct Window {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;
    // Says Ok until a test puts in its own answer. It is read at the time of the prompt, so it can
    // be changed between two clicks.
    std::function<MessgAnswer(const MessgPrompt&)> Answer = [](const MessgPrompt&) { return MessgAnswer::Ok(); };
    // Header and message of the prompts in order, joined with nothing between them, as the texts
    // the tests look for must be.
    QStringList asked;

    Window(const char* Name, const char* SetupSQL, bool Chinook)
    {
        file = Chinook ? ChinookCopy(Name) : NewTestFolder(Name) + "/menus.db";
        EXPECT_FALSE(file.isEmpty());
        {
            // The setup has its own connection in its own block, so that it is done before the
            // window opens the file.
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            if (SetupSQL) RawExec(db, SetupSQL);
        }
        // Set before the window is made, so a prompt during its start is answered as well.
        setMessgResponder([this](const MessgPrompt& p) {
            asked << p.header + p.message;
            // A message that doesn't wait gets Ok without asking Answer, which is meant for real
            // questions.
            return p.modal ? Answer(p) : MessgAnswer::Ok();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
    }
    ~Window()
    {
        // The window goes first, while its prompts can still be answered. The responder uses this
        // object and must be gone before it is.
        w.reset();
        setMessgResponder({});
    }
    TSQLite3Database& db() { return *w->Connection(); }
    void select(const QString& Table, const QString& Schema = QStringLiteral("main")) { w->SelectTable(Table, Schema); }
    QString status() const { return w->lblStatus->text(); }
    // The first grid row holds the captions and isn't counted.
    int resultRows() const { return w->sgResults->RowCount() - 1; }
};

// The view joins its names with two "||", which the test counts later to see that the CREATE text
// arrived whole.
const char* kChinookExtras =
    "CREATE TRIGGER trk_price BEFORE UPDATE OF UnitPrice ON Track WHEN NEW.UnitPrice < 0 "
    "BEGIN SELECT RAISE(ABORT, 'negative price'); END;"
    "CREATE VIEW CustomerNames AS SELECT CustomerId, FirstName || ' ' || LastName AS FullName, Country FROM Customer;";

struct HooksReset {
    ~HooksReset()
    {
        // The hooks are shared by the whole program and refer to a test's locals, so they are
        // cleared even when a check ends the test early.
        KvdToolHooks() = TKvdToolHooks();
        KvdWindowServices().QueryPopOut = nullptr;
    }
};

}  // namespace

TEST(SchemaMenus, DispatcherReadsCodeAndPayload)
{
    Window x("dispatch", "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2);", false);
    TMenuItem probe;
    // The click handler reads its command from the sender's hint, as a code, an equals sign and a
    // payload. One loose item can thus try hints no menu contains.
    auto run = [&](const QString& Hint) {
        probe.SetHint(Hint);
        x.w->mmnuDatabaseAttached1Click(&probe);
    };
    // The payload has an equals sign of its own, so the hint must be split at the first one only.
    // The caption "a=1" shows that the rest arrived uncut.
    run("QRY=SELECT a=1 FROM t");
    EXPECT_EQ(x.w->sgResults->Cells(0, 0), "a=1");
    EXPECT_EQ(x.resultRows(), 2);
    for (const char* h : {"Q=SELECT 1 AS q", "QUERY=SELECT 1 AS q"}) {
        // Puts a known result in the grid first, so that a code which did nothing would leave
        // "before" standing.
        run("QRY=SELECT 0 AS before");
        run(QString::fromLatin1(h));
        EXPECT_EQ(x.w->sgResults->Cells(0, 0), "q") << h;
    }
    run("QRY=SELECT 0 AS before");
    // No code, no equals sign, an empty payload and an unknown code: the grid must keep its
    // earlier result.
    for (const char* h : {"=SELECT 1", "QRY", "QRY=", "Z=1"}) {
        run(QString::fromLatin1(h));
        EXPECT_EQ(x.w->sgResults->Cells(0, 0), "before") << h;
    }
    TMenuItem* attached = itemOf(x.w->mmnuDatabase, "Attached Databases");
    ASSERT_TRUE(attached);
    attached->trigger();
    EXPECT_EQ(x.w->sgResults->Cells(0, 0), "before");
    // A call without a sender has nothing to read and only has to return.
    x.w->mmnuDatabaseAttached1Click(nullptr);

    run("EXC=CREATE TABLE z(a)");
    EXPECT_EQ(x.status(), "Success.");
    EXPECT_TRUE(x.db().TableExists("z", ""));
    run("EXC=DROP TABLE nosuch");
    // The status takes its reason from the connection's last error, so the two are compared before
    // another statement can change it.
    EXPECT_EQ(x.status(), "Failed: " + x.db().LastError());
    EXPECT_TRUE(x.status().endsWith("no such table: nosuch"));
    EXPECT_TRUE(x.db().TableExists("t", ""));
}

TEST(SchemaMenus, ToolCodesReachTheirHooks)
{
    // Declared first and so destroyed last: the hooks stay set until the window is gone.
    HooksReset reset;
    QStringList got;
    Window x("dispatchhooks", "CREATE TABLE t(a);", false);
    // Moves the window off the screen's corner, so the offsets checked at the end can tell window
    // from screen.
    x.w->move(100, 50);
    // the documentation and script items stay disabled while their tool is missing
    x.w->BuildDatabaseMenu(rec(0, okTable, "main"));
    EXPECT_FALSE(itemOf(x.w->puDB, "Show Schema Documentation")->isEnabled());
    EXPECT_FALSE(itemOf(x.w->puDB, "Open Database Script Editor")->isEnabled());

    KvdToolHooks().ShowDoc = [&](const QString& f) { got << "doc " + f; };
    KvdToolHooks().OpenScriptEditor = [&](const QString& f, const QString& s, const QString& t) {
        got << "script " + f + "|" + s + "|" + t;
    };
    // Stands in the owner's place and only records, so no folder or file is opened. The checks
    // below expect kind 2 for the folder and kind 1 for another database.
    x.w->fSysCallback = [&](TForm*, int kind, const QString& p1, const QString&, int, int) {
        got << QString("sys %1 %2").arg(kind).arg(p1);
        return 0;
    };
    int left = -1, top = -1;
    KvdWindowServices().QueryPopOut = [&](int l, int t, TSQLite3Database* db, const QString& sql, const TStringList* rows,
                                          bool) {
        left = l;
        top = t;
        // The last figure is 1 only when the window's own connection was handed over and no ready
        // rows came with it.
        got << QString("pop %1 %2").arg(sql).arg(db == x.w->Connection() && !rows);
    };
    // Built anew now that the hooks are set, since the earlier menu had both items disabled.
    x.w->BuildDatabaseMenu(rec(0, okTable, "main"));
    click(x.w->puDB, "Show Schema Documentation");
    click(x.w->puDB, "Open Database Script Editor");
    click(x.w->puDB, "Open in folder");
    TMenuItem probe;
    probe.SetHint("OPN=/x/other.db");
    x.w->mmnuDatabaseAttached1Click(&probe);
    probe.SetHint("POP=SELECT 1");
    x.w->mmnuDatabaseAttached1Click(&probe);
    EXPECT_EQ(got, QStringList({"doc " + x.file, "script " + x.file + "||", "sys 2 " + x.file, "sys 1 /x/other.db",
                                "pop SELECT 1 1"}));
    // The two offsets have different bases: 16 to the right of the window's left edge, but 12
    // below the top of the screen.
    EXPECT_EQ(left, x.w->geometry().left() + 16);
    EXPECT_EQ(top, x.w->screen()->geometry().top() + 12);
}

TEST(SchemaMenus, ChinookMenusDispatched)
{
    Window x("chinookmenus", kChinookExtras, true);
    x.select("Track", "main");

    x.w->BuildNodeMenu(treeRec(*x.w, "main"));
    EXPECT_EQ(x.w->puDB->Items(0)->Caption(), "[ Main Schema in Chinook_Sqlite.sqlite ]");
    click(x.w->puDB, "Show Schema for main");
    EXPECT_EQ(x.resultRows(), 25);

    x.w->BuildNodeMenu(treeRec(*x.w, "Name", "Track"));
    click(x.w->puColumn, "Show SELECT filtered on Name");
    EXPECT_EQ(x.w->memQry->Text(), "SELECT * FROM Track WHERE Name = '';");
    // The caret lands between the quotes, ready for a value: "SELECT * FROM Track WHERE Name = "
    // has 33 characters and the opening quote is the 34th.
    EXPECT_EQ(x.w->memQry->SelStart(), 34);
    EXPECT_EQ(x.w->memQry->SelLength(), 0);
    // the column operations' own codes
    EXPECT_TRUE(itemOf(x.w->puColumn, "Rename Column \"Name\"...   ")->isEnabled());

    // the table menu: generated submenus, and the title
    x.w->BuildNodeMenu(treeRec(*x.w, "Track", "Track"));
    EXPECT_EQ(x.w->mnuTableSelect1->Caption(), "[Track]");
    EXPECT_EQ(x.w->mnuTableColumns1->Count(), 9);
    TMenuItem* price = itemOf(x.w->mnuTableColumns1, "UnitPrice");
    ASSERT_TRUE(price);
    // The tag is the column's place counted from zero, so the ninth and last column of Track has
    // 8.
    EXPECT_EQ(price->Tag(), 8);
    EXPECT_TRUE(itemOf(x.w->mnuTableTriggers1, "\"trk_price\""));
    // "Show full Table-Menu" of the results menu's "Table actions" opens what was built last
    click(x.w->mnuTableActions1, "Show full Table-Menu");
    QMenu* shown = x.w->puTable->SubMenu();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    // The popup must hold as many entries as the table menu built above, which shows that it is
    // that menu.
    EXPECT_EQ(shown->actions().size(), x.w->puTable->Count());
    shown->close();

    x.w->BuildNodeMenu(treeRec(*x.w, "CustomerNames", "CustomerNames"));
    click(x.w->puView, "Show View Result-set");
    EXPECT_EQ(x.resultRows(), 59);
    EXPECT_EQ(x.w->memQry->Text(), "SELECT * FROM CustomerNames;");
    click(x.w->puView, "Show CREATE VIEW SQL");
    EXPECT_EQ(x.w->memQry->Text().count("||"), 2);
    EXPECT_EQ(x.w->memQry->SelStart(), 0);

    x.Answer = [](const MessgPrompt&) { return MessgAnswer::No(); };
    // A known status, so that a refused removal can be seen to leave it alone.
    x.w->SetStatus("before");
    click(x.w->puView, "Remove View (Drop)...");
    // A prompt that runs out of time must count as a refusal, just like No.
    x.Answer = [](const MessgPrompt&) { return MessgAnswer::Expire(); };
    click(x.w->puView, "Remove View (Drop)...");
    EXPECT_TRUE(x.db().ViewExists("CustomerNames", ""));
    EXPECT_EQ(x.status(), "before");
    EXPECT_TRUE(x.asked.contains("WARNING: You are about to Remove a View...  Continue?"));
    x.Answer = [](const MessgPrompt&) { return MessgAnswer::Yes(); };
    click(x.w->puView, "Remove View (Drop)...");
    EXPECT_EQ(x.status(), "Success, Views updated.");
    EXPECT_FALSE(x.db().ViewExists("CustomerNames", ""));
}

TEST(SchemaMenus, HostileNamesInTheWindow)
{
    const QString folder = NewTestFolder("hostilemenus");
    // The quote and the blank in the file name have to survive the ATTACH below, where the quote
    // must be doubled.
    const QString other = folder + "/it's other.db";
    {
        TSQLite3Database o;
        ASSERT_TRUE(o.Open(other, 0, false, false, false));
        RawExec(o, "CREATE TABLE t(p, q, r); INSERT INTO t VALUES (1,2,3),(4,5,6); CREATE VIEW v AS SELECT 2 AS two;");
    }
    // The names hold a quote, a semicolon and a DROP. Put into a statement without doubling the
    // quote, the name would end early and the rest would run as SQL.
    Window x("hostilewin",
             "CREATE TABLE t(z); INSERT INTO t VALUES (1),(2),(3),(4),(5);"
             "CREATE TABLE \"x\"\"; DROP TABLE t; --\"(c TEXT); INSERT INTO \"x\"\"; DROP TABLE t; --\" VALUES ('k');"
             "CREATE VIEW \"v'; DROP TABLE t; --\" AS SELECT 1 AS one;"
             "CREATE VIEW \"a b.v\" AS SELECT 3 AS three; CREATE VIEW v AS SELECT 1 AS one;",
             false);
    ASSERT_TRUE(x.db().Execute("ATTACH DATABASE " + QuoteSQLText(other) + " AS \"a b\""));
    const QString hostile = "x\"; DROP TABLE t; --";
    // Counts main's t, which has five rows. Were it dropped, the name would find the attached t
    // with two rows, so the count would change and not just fail.
    auto canary = [&] { return scalar(x.db(), "SELECT count(*) FROM t"); };

    x.select(hostile, "main");
    x.w->BuildColumnMenu(rec(2, okColumn, "c", hostile, "main", "TEXT"));
    click(x.w->puColumn, "Show SELECT filtered on c");
    EXPECT_EQ(x.w->memQry->Text(), "SELECT * FROM \"x\"\"; DROP TABLE t; --\" WHERE c = '';");
    // Runs the text the menu wrote, because a statement that looks right must also work against
    // this name.
    x.w->btnQryClick(x.w->btnQry);
    EXPECT_EQ(x.status(), "Query Success.");
    EXPECT_EQ(canary(), "5");

    x.Answer = [](const MessgPrompt&) { return MessgAnswer::Yes(); };
    x.w->BuildViewMenu(rec(1, okView, "v'; DROP TABLE t; --", "v'; DROP TABLE t; --"));
    click(x.w->puView, "Remove View (Drop)...");
    EXPECT_EQ(x.status(), "Success, Views updated.");
    EXPECT_FALSE(x.db().ViewExists("v'; DROP TABLE t; --", ""));
    // The view named "a b.v" in main and the view v in schema "a b" read alike once joined by a
    // dot. Removing one must leave the other.
    EXPECT_TRUE(x.db().ViewExists("a b.v", ""));
    EXPECT_EQ(canary(), "5");

    x.w->BuildViewMenu(rec(1, okView, "a b.v", "a b.v"));
    click(x.w->puView, "Remove View (Drop)...");
    EXPECT_FALSE(x.db().ViewExists("a b.v", ""));
    EXPECT_TRUE(x.db().ViewExists("v", "a b"));

    // the attached view edited in the designer: main's v stays
    x.w->BuildViewMenu(rec(1, okView, "v", "v", "a b"));
    // Set up before the click, since the click doesn't return until the designer is closed.
    WhenModal([](QWidget* d) {
        Find<TSynEdit>(d, "memSelect")->SetText("SELECT 4 AS four");
        Click(d, "btnAccept");
    });
    click(x.w->puView, "Edit View...        ");
    EXPECT_EQ(x.status(), "Successfuly updated View v...");
    // The attached view went from 2 to 4, while main's view of the same name still gives 1.
    EXPECT_EQ(scalar(x.db(), "SELECT * FROM \"a b\".v"), "4");
    EXPECT_EQ(scalar(x.db(), "SELECT * FROM main.v"), "1");

    x.w->BuildDatabaseMenu(rec(0, okTable, "a b", {}, "a b"));
    click(x.w->puDB, "Detach Database a b");
    EXPECT_EQ(x.status(), "Success.");
    TStringList names;
    x.db().QuerySingleColumn(names, "SELECT name FROM pragma_database_list", 0, false);
    // -1 means the name isn't in the list, so the schema is really gone from the connection.
    EXPECT_EQ(names.IndexOf("a b"), -1);
    EXPECT_EQ(canary(), "5");
}

TEST(SchemaMenus, RefusedTableKeepsItsDesignersOff)
{
    Window x("refusedmenus", "CREATE TABLE st(a INTEGER, b TEXT) STRICT; CREATE TABLE ok(a INTEGER, b TEXT);", false);
    x.select("st", "main");
    x.w->BuildTableMenu(rec(1, okTable, "st", "st"));
    // The three designer items must be off for the STRICT table, while the column commands checked
    // below keep working.
    for (TMenuItem* m : {x.w->mnuTableEditLayout1, x.w->mnuTableDesignNew1, x.w->mnuTableDesignEdit1})
        EXPECT_FALSE(m->isEnabled()) << m->Caption().toStdString();
    TMenuItem* a = itemOf(x.w->mnuTableColumns1, "a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(itemOf(a, "Show SELECT filtered on a")->isEnabled());
    click(a, "Show SELECT filtered on a");
    // A number column gets no quotes, where the text columns above got ''. The value is left for
    // the user to type.
    EXPECT_EQ(x.w->memQry->Text(), "SELECT * FROM st WHERE a = ;");
}
