// The column, index and trigger commands in a database window: the column items, the index and
// trigger buttons and menu items, with the designers faked and every prompt answered.
#include "KMessg.h"
#include "KvdDesignerCalls.h"
#include "KvdIdxLayout.h"
#include "KvdMain.h"
#include "SynCompletion.h"
#include "KvdTrigLayout.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TStringGrid.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include "../../designers/ui/DesignerDialogTest.h"
#include "DbWindowFixture.h"
#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

// Depth-first search by exact caption, trailing spaces included, so "Drop Index... " needs its
// last blank. In a menu with a submenu for each column it finds the first column's item. Root must
// not be null.
TMenuItem* itemOf(TMenuItem* Root, const QString& Caption)
{
    for (int i = 0; i < Root->Count(); ++i) {
        TMenuItem* m = Root->Items(i);
        if (m->Caption() == Caption) return m;
        if (TMenuItem* c = itemOf(m, Caption)) return c;
    }
    return nullptr;
}

// Returns the first value of a query. A failed query is recorded with the database's error and
// gives whatever v then holds, so the comparison in the caller runs as well.
QString scalar(TSQLite3Database& db, const QString& sql)
{
    QString v;
    EXPECT_TRUE(db.QuerySingleValue(v, sql)) << db.LastError().toStdString();
    return v;
}

// The designer calls are shared by the whole program, and the fakes capture a test's locals by
// reference. Resetting in a destructor also covers a test that an ASSERT leaves early; otherwise a
// later test could call into locals that are gone.
struct DesignersReset {
    ~DesignersReset() { ResetDesignerCalls(); }
};

// A database window on a new file made by SetupSQL; Answer answers the modal prompts.
struct Window {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;
    // Tests replace this in mid-run to change the answer. The responder reads it at each prompt,
    // so the new function counts from the next one on.
    std::function<MessgAnswer(const MessgPrompt&)> Answer = [](const MessgPrompt&) { return MessgAnswer::Yes(); };
    // Header and message of each prompt, modal or not, joined by a bar and in the order shown.
    QStringList asked;

    Window(const char* Name, const char* SetupSQL, bool OnChinook = false)
    {
        file = OnChinook ? ChinookCopy(Name) : NewTestFolder(Name) + "/colops.db";
        {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, SetupSQL);
        }
        setMessgResponder([this](const MessgPrompt& p) {
            asked << p.header + "|" + p.message;
            // Notices that are not modal are noted in asked but go past Answer, so a test's own
            // function sees questions alone.
            return p.modal ? Answer(p) : MessgAnswer::Ok();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
    }
    ~Window()
    {
        w.reset();
        setMessgResponder({});
    }
    TSQLite3Database& db() { return *w->Connection(); }
    QString status() const { return w->lblStatus->text(); }
    // The page on Table of Schema, its column Column current.
    void select(const QString& Table, const QString& Column, const QString& Schema = QStringLiteral("main"))
    {
        w->SelectTable(Table, Schema);
        // A cell holds the column's name, a semicolon and more text. Including the semicolon in
        // the comparison keeps column a from matching one called ab.
        for (int r = 1; r < w->sgFields->RowCount(); ++r)
            if (w->sgFields->Cells(1, r).startsWith(Column + ";")) w->sgFieldsSelectCell(1, r);
        // Checks that the selection took, since the commands below act on CurCol. A failure here
        // leaves this helper, not the test.
        ASSERT_EQ(w->CurCol, Column);
    }
    // Asks the named schema's own sqlite_master, which keeps apart objects of the same name in
    // main and in an attached database. The arguments are pasted into the SQL, so they must not
    // contain quotes.
    int count(const QString& Schema, const QString& Type, const QString& Name)
    {
        return scalar(db(), "SELECT count(*) FROM \"" + Schema + "\".sqlite_master WHERE type = '" + Type +
                                "' AND name = '" + Name + "'")
            .toInt();
    }
};

// The index text, with no blank before the bracket, matters: the window writes "ON t (b)" with
// one, so the tests can tell the original index from a recreated one.
const char* kTable = "CREATE TABLE t(a, b); CREATE INDEX ix ON t(a); INSERT INTO t VALUES (1, 2), (3, 4);";

// Builds the record a tree node hands to the menu builders. The tests also pass it to
// BuildTableMenu, with the table's name as Name and no Table.
TDBObjRec indexNode(const QString& Name, const QString& Table, const QString& Schema)
{
    TDBObjRec r;
    r.NodeKind = 2;
    r.dbObjKind = okIndex;
    r.sName = Name;
    r.sTableName = Table;
    r.sDataBase = Schema;
    return r;
}

// The trigger button's real dialog, its statement Body, accepted.
void addTrigger(Window& x, const QString& Body)
{
    // The click opens a modal dialog and does not return until it closes, so the second function
    // is what works on the dialog in the meantime. Name, timing and event stay as proposed.
    RunModal(
        [&] {
            QTest::mouseClick(x.w->btnTableTrigAdd, Qt::LeftButton);
            return true;
        },
        [&](QWidget* d) {
            Find<TSynEdit>(d, "memTrigStmt")->SetText(Body);
            Accept(d);
        });
}

} // namespace

TEST(ColumnCommandsWindow, ColumnItemsDispatchByHintAndTag)
{
    Window x("colops_items", kTable);
    x.select("t", "b");
    // Column b is current while the item found below belongs to a, the first column, so the test
    // can tell whether the item or the page decides.
    x.w->BuildTableMenu(indexNode("t", "", "main"));
    TMenuItem* show = itemOf(x.w->mnuTableColumns1, "Show SQL to SELECT this Column");
    ASSERT_TRUE(show && show->isEnabled());
    show->trigger();
    // the first column's item makes it the page's current column
    EXPECT_EQ(x.w->CurCol, "a");
    EXPECT_TRUE(x.w->memQry->Text().startsWith("SELECT a FROM t")) << x.w->memQry->Text().toStdString();

    x.w->memQry->SetText("kept");
    TMenuItem probe;
    // Four items to ignore: a hint without an equals sign, tag 2 in a table whose columns are 0
    // and 1, a hint with nothing before the equals sign, and a negative tag. Neither the editor
    // nor the current column may change.
    for (const auto& [hint, tag] : {std::pair{"SQL", 1}, std::pair{"SQL=SELECT 2", 2}, std::pair{"=SELECT 2", 1},
                                    std::pair{"SQL=SELECT 2", -1}}) {
        probe.SetHint(hint);
        probe.SetTag(tag);
        x.w->mnuTableColumnItem1Click(&probe);
        EXPECT_EQ(x.w->memQry->Text(), "kept") << hint << " " << tag;
        EXPECT_EQ(x.w->CurCol, "a");
    }
    probe.SetHint("SQL=SELECT 2");
    // Tag 1 is the second column, counted from 0, so b becomes current and the text after the
    // equals sign goes to the editor.
    probe.SetTag(1);
    x.w->mnuTableColumnItem1Click(&probe);
    EXPECT_EQ(x.w->CurCol, "b");
    EXPECT_EQ(x.w->memQry->Text(), "SELECT 2");
}

TEST(ColumnCommandsWindow, AddIndexAndTrigger)
{
    DesignersReset reset;
    Window x("colops_add", kTable);
    x.select("t", "a");
    TIndexLayout proposed;
    bool accept = true;
    // Stands in for the index dialog: it keeps the proposal for the checks below and returns
    // accept as the user's OK or Cancel. The column check runs on each call.
    KvdDesignerCalls().editIndex = [&](TIndexLayout& i, const TStringList& cols) {
        proposed = i;
        EXPECT_EQ(cols.ToQStringList(), QStringList({"a", "b"}));
        return accept;
    };
    QTest::mouseClick(x.w->btnTableIndAdd, Qt::LeftButton);
    // The proposed name joins Idx, the table and the current column: t and a give Idx_t_a.
    EXPECT_EQ(proposed.IdxName, "Idx_t_a");
    EXPECT_EQ(proposed.IdxTable, "t");
    EXPECT_EQ(proposed.IdxFields, "a");
    EXPECT_EQ(x.status(), "Success adding Index Idx_t_a.");
    EXPECT_EQ(x.count("main", "index", "Idx_t_a"), 1);

    // show mode runs nothing and keeps the old text for the history buttons
    x.w->memQry->SetText("SELECT 1;");
    x.select("t", "b");
    QTest::mouseClick(x.w->btnTableSQLAddIndex, Qt::LeftButton);
    EXPECT_EQ(x.w->memQry->Text(), "CREATE INDEX Idx_t_b ON t (b);");
    EXPECT_EQ(x.count("main", "index", "Idx_t_b"), 0);
    ASSERT_TRUE(x.w->btnQryHistPrev->isEnabled());
    QTest::mouseClick(x.w->btnQryHistPrev, Qt::LeftButton);
    EXPECT_EQ(x.w->memQry->Text(), "SELECT 1;");

    // the designer's Cancel, and no current column, change nothing
    accept = false;
    // The status is remembered because a cancelled dialog must leave even the message of the
    // command before it.
    const QString before = x.status();
    QTest::mouseClick(x.w->btnTableIndAdd, Qt::LeftButton);
    EXPECT_EQ(x.status(), before);
    EXPECT_EQ(x.count("main", "index", "Idx_t_b"), 0);
    x.w->CurCol.clear();
    // Emptied so that a name appearing here again would betray a call to the designer, which must
    // not happen without a current column. accept is true, so a Cancel cannot be what stops the
    // command.
    proposed = TIndexLayout();
    accept = true;
    // Called directly, as a mouse click on a disabled button would do nothing and prove nothing
    // about the handler.
    x.w->btnTableIndAddClick(x.w->btnTableIndAdd);
    EXPECT_TRUE(proposed.IdxName.isEmpty());

    RawExec(x.db(), "CREATE TABLE log(x);");
    // Needed again because the current column was cleared above.
    x.select("t", "b");
    TTriggerLayout trig;
    // Keeps the proposal before adding a body, so trig shows what the window suggested and the
    // rest of the trigger is created from it unchanged.
    KvdDesignerCalls().editTrigger = [&](TTriggerLayout& t, const TStringList&,
                                         const std::function<QString(const TTriggerLayout&)>&) {
        trig = t;
        t.trigExecCode = "INSERT INTO log VALUES (NEW.b);";
        return true;
    };
    QTest::mouseClick(x.w->btnTableTrigAdd, Qt::LeftButton);
    EXPECT_EQ(trig.trigName, "Trig_t_b");
    EXPECT_EQ(trig.trigExecTiming, 2);
    EXPECT_EQ(trig.trigEvent, 3);
    EXPECT_EQ(x.status(), "Success adding Trigger Trig_t_b.");
    // One row has a = 1, so the trigger fires once and log holds the single value 9. A second
    // firing would show as 9,9.
    RawExec(x.db(), "UPDATE t SET b = 9 WHERE a = 1;");
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(x) FROM log"), "9");
    // a name in use is the database's error, not a success
    x.select("t", "b");
    QTest::mouseClick(x.w->btnTableTrigAdd, Qt::LeftButton);
    EXPECT_EQ(x.status(), "Error while Adding Trigger Trig_t_b:  DB Error: trigger Trig_t_b already exists");
    x.select("t", "b");
    x.w->memQry->SetText("");
    QTest::mouseClick(x.w->btnTableSQLAddTrigger, Qt::LeftButton);
    // The shown text has IF NOT EXISTS, under which SQLite passes over a name in use without an
    // error; the add above has to report that same case.
    EXPECT_TRUE(x.w->memQry->Text().startsWith("CREATE TRIGGER IF NOT EXISTS Trig_t_b"))
        << x.w->memQry->Text().toStdString();
}

TEST(ColumnCommandsWindow, RemoveFromAnAttachedSchemaNode)
{
    Window x("colops_remove", kTable);
    // SQLite creates the attached file itself, so the folder is all that is needed.
    const QString aux = NewTestFolder("colops_remove_aux") + "/aux.db";
    ASSERT_TRUE(x.db().Execute("ATTACH '" + aux + "' AS aux;"));
    // Gives aux a table and an index named exactly as in main. An unqualified DROP INDEX would
    // find main's ix first, which the last check of this test would catch.
    RawExec(x.db(), "CREATE TABLE aux.t(a, b); CREATE INDEX aux.ix ON t(a);");
    // The schema was changed directly on the connection, past the window, so the window has to
    // read it again before aux.t can be selected.
    x.w->RefreshSchema();
    x.select("t", "a", "aux");

    x.Answer = [](const MessgPrompt&) { return MessgAnswer::No(); };
    x.w->BuildIndexMenu(indexNode("ix", "t", "aux"));
    TMenuItem* drop = itemOf(x.w->puIndex, "Drop Index... ");
    ASSERT_TRUE(drop && drop->isEnabled());
    drop->trigger();
    // value(0) gives an empty string when nothing was asked, so a missing prompt fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(x.asked.value(0), "WARNING: Deleting INDEX|Remove INDEX \"ix\" on Table t now?");
    EXPECT_EQ(x.count("aux", "index", "ix"), 1);

    x.Answer = [](const MessgPrompt&) { return MessgAnswer::Yes(); };
    x.w->BuildIndexMenu(indexNode("ix", "t", "aux"));
    itemOf(x.w->puIndex, "Drop Index... ")->trigger();
    EXPECT_EQ(x.status(), "INDEX Removed Success.");
    EXPECT_EQ(x.count("aux", "index", "ix"), 0);
    EXPECT_EQ(x.count("main", "index", "ix"), 1);
}

TEST(ColumnCommandsWindow, EditKeepsTheOldIndexOnFailure)
{
    DesignersReset reset;
    Window x("colops_alter", kTable);
    x.select("t", "a");
    // The designer returns a column the table lacks, so creating the replacement fails. The old
    // index must come through that.
    KvdDesignerCalls().editIndex = [&](TIndexLayout& i, const TStringList&) {
        i.IdxFields = "nosuch";
        return true;
    };
    x.w->BuildIndexMenu(indexNode("ix", "t", "main"));
    TMenuItem* edit = itemOf(x.w->puIndex, "Edit Index... ");
    ASSERT_TRUE(edit && edit->isEnabled());
    edit->trigger();
    EXPECT_EQ(x.status(), "Error while Adding INDEX ix:  DB Error: no such column: nosuch");
    // Exactly the text from the setup, without the blank the window would write, so this is the
    // first index and not one built anew.
    EXPECT_EQ(scalar(x.db(), "SELECT sql FROM sqlite_master WHERE name = 'ix'"), "CREATE INDEX ix ON t(a)");

    // nothing at all while a transaction is open
    ASSERT_TRUE(x.db().BeginTransaction());
    x.w->SetStatus("before");
    x.w->BuildIndexMenu(indexNode("ix", "t", "main"));
    itemOf(x.w->puIndex, "Drop Index... ")->trigger();
    itemOf(x.w->puIndex, "Edit Index... ")->trigger();
    EXPECT_EQ(x.status(), "before");
    // Not even a question may be asked: a confirmation that then did nothing would mislead the
    // user.
    EXPECT_TRUE(x.asked.isEmpty());
    ASSERT_TRUE(x.db().Rollback());
    EXPECT_EQ(x.count("main", "index", "ix"), 1);

    // the page's buttons carry the same lines; the edit replaces the index
    KvdDesignerCalls().editIndex = [&](TIndexLayout& i, const TStringList&) {
        i.IdxFields = "b";
        return true;
    };
    x.select("t", "a");
    // Stays -1 when ix is not listed, and the assert then stops the test before a wrong row is
    // selected. Row 0 is the header.
    int row = -1;
    for (int r = 1; r < x.w->sgIndices->RowCount(); ++r)
        if (x.w->sgIndices->Cells(1, r) == "ix") row = r;
    ASSERT_GT(row, 0);
    x.w->sgIndicesSelectCell(1, row);
    ASSERT_TRUE(x.w->btnTableIndAlter->isEnabled());
    QTest::mouseClick(x.w->btnTableIndAlter, Qt::LeftButton);
    EXPECT_EQ(x.status(), "Success adding index ix.");
    // The blank before the bracket and column b show that the window's own statement replaced the
    // index.
    EXPECT_EQ(scalar(x.db(), "SELECT sql FROM sqlite_master WHERE name = 'ix'"), "CREATE INDEX ix ON t (b)");

    x.w->memQry->SetText("old");
    TMenuItem* show = nullptr;
    x.w->BuildIndexMenu(indexNode("ix", "t", "main"));
    show = itemOf(x.w->puIndex, "Show SQL to create ix");
    ASSERT_TRUE(show);
    show->trigger();
    EXPECT_EQ(x.w->memQry->Text(), "CREATE INDEX ix ON t (b);");

    // ix is the sole entry for t, so the row found before the replacement still points at it.
    x.w->sgIndicesSelectCell(1, row);
    QTest::mouseClick(x.w->btnTableIndRemove, Qt::LeftButton);
    EXPECT_EQ(x.asked.last(), "WARNING: Deleting index|Remove index \"ix\" on Table t now?");
    EXPECT_EQ(x.count("main", "index", "ix"), 0);
}

TEST(ColumnCommandsWindow, RealDesigners)
{
    DesignersReset reset;
    // Resets at the start too, so the real dialogs open whatever the calls held before this test.
    ResetDesignerCalls();
    Window x("colops_dialog", kTable);
    x.select("t", "b");
    RunModal(
        [&] {
            QTest::mouseClick(x.w->btnTableIndAdd, Qt::LeftButton);
            return true;
        },
        [](QWidget* d) { Accept(d); });
    EXPECT_EQ(x.status(), "Success adding Index Idx_t_b.");
    EXPECT_EQ(x.count("main", "index", "Idx_t_b"), 1);

    x.select("t", "a");
    addTrigger(x, "UPDATE \"t\" SET b = NEW.a WHERE rowid = NEW.rowid;");
    EXPECT_EQ(x.status(), "Success adding Trigger Trig_t_a.");
    // The quotes around t must reach the stored trigger as typed; a body that was reformatted on
    // the way would lose them.
    EXPECT_TRUE(scalar(x.db(), "SELECT sql FROM sqlite_master WHERE name = 'Trig_t_a'").contains("UPDATE \"t\" SET"));
}

// Accept tries the trigger before it is kept: a body or condition that does not compile (the
// template's own placeholders too) keeps the dialog open with SQLite's error and creates nothing.
TEST(ColumnCommandsWindow, TriggerAcceptTriesTheTrigger)
{
    DesignersReset reset;
    ResetDesignerCalls();
    Window x("colops_trigtest", "", true);
    // One rejected trigger for each row: event is the index chosen in the dialog's event box, and
    // error is the exact text the open dialog must show.
    struct Case {
        const char* what;
        int event;  // -1: the proposal as it comes
        const char* when;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"the template unchanged", -1, "", "", "no such column: < col >"},
        {"UPDATE OF Name setting a column the table lacks", 4, "", "UPDATE Track SET Nope = 1 WHERE TrackId = NEW.TrackId;",
         "no such column: Nope"},
        {"INSERT with a condition on no column", 2, "NEW.Nope > 1", "SELECT 1;", "no such column: NEW.Nope"},
        {"DELETE from a table that is not there", 1, "", "DELETE FROM NoSuchTable;", "no such table: main.NoSuchTable"},
    };
    // The row as it was before any attempt. Each round compares with it, so a trial that changed
    // data and left the change behind would show.
    const QString trackBefore = CSV(x.db(), "SELECT * FROM Track WHERE TrackId = 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x.select("Track", "Name");
        x.w->SetStatus("before");
        // Both are filled while the dialog is alive, as its widgets cannot be read once RunModal
        // is over.
        QString shown;
        bool open = false;
        RunModal(
            [&] {
                QTest::mouseClick(x.w->btnTableTrigAdd, Qt::LeftButton);
                return true;
            },
            [&](QWidget* d) {
                if (c.event >= 0) {
                    Find<QComboBox>(d, "cbTrigSensor")->setCurrentIndex(c.event);
                    Find<QLineEdit>(d, "edtTrigActionWhen")->setText(c.when);
                    Find<TSynEdit>(d, "memTrigStmt")->SetText(c.body);
                    // Event 4 is limited to chosen columns, so Name has to be ticked or the case
                    // would not be the UPDATE OF it describes.
                    if (c.event == 4) Find<QListWidget>(d, "clbFields")->findItems("Name", Qt::MatchExactly)[0]->setCheckState(Qt::Checked);
                }
                Accept(d);
                auto* e = Find<QLabel>(d, "lblTestError");
                // The text counts if the label can be seen: a hidden or zero-width label gives an
                // empty string and fails the comparison.
                shown = e->isVisible() && e->width() > 0 ? e->text() : QString();
                open = d->isVisible();
            });
        EXPECT_EQ(shown, c.error);
        EXPECT_TRUE(open);
        EXPECT_EQ(x.status(), "before");
        // A second connection sees what was really committed, so a trigger left over from the
        // trial would be counted here.
        TSQLite3Database other;
        ASSERT_TRUE(other.Open(x.file, 0, false, false, false));
        EXPECT_EQ(CSV(other, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'").trimmed(), "0");
        // Writes the name back unchanged. It would fail if the trial had left a write lock, and a
        // leftover trigger would fire, so the row must come out equal to trackBefore.
        EXPECT_TRUE(other.Execute("UPDATE Track SET Name = Name WHERE TrackId = 1;")) << other.LastError().toStdString();
        EXPECT_EQ(CSV(other, "SELECT * FROM Track WHERE TrackId = 1"), trackBefore);
    }
    // one that compiles is kept
    x.select("Track", "Name");
    addTrigger(x, "UPDATE Track SET Composer = 'changed' WHERE TrackId = NEW.TrackId;");
    EXPECT_EQ(x.status(), "Success adding Trigger Trig_Track_Name.");
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(x.file, 0, false, false, false));
    // The same harmless update as in the loop, now made from another connection: Composer turns to
    // changed because the accepted trigger is stored in the file.
    EXPECT_TRUE(other.Execute("UPDATE Track SET Name = Name WHERE TrackId = 1;")) << other.LastError().toStdString();
    EXPECT_EQ(CSV(other, "SELECT Composer FROM Track WHERE TrackId = 1").trimmed(), "changed");
    EXPECT_EQ(CSV(other, "PRAGMA integrity_check").trimmed(), "ok");
}

// A trigger added or removed through the window reaches the Pragma page and the completion.
TEST(ColumnCommandsWindow, SchemaChangesReachPragmasAndCompletion)
{
    LanguageSupport ls;
    Window x("colops_refresh", "SELECT 1;", true);
    TSynCompletionProposal* p = ls.form->SynCompletion;
    // SQLite raises schema_version with each schema change. Reading it through a new connection
    // gives the file's number, independent of what the window displays.
    auto fileVersion = [&] {
        TSQLite3Database other;
        EXPECT_TRUE(other.Open(x.file, 0, false, false, false));
        return CSV(other, "PRAGMA schema_version").trimmed();
    };
    // Rows and controls run in parallel, so the index of the named row also finds its control. The
    // fallback text is no number and so fails any comparison with a version.
    auto shownVersion = [&] {
        for (int i = 0; i < x.w->PragmaRows().size(); ++i)
            if (x.w->PragmaRows()[i].sName == "schema_version") return x.w->PragmaControls()[i].xCbVal->currentText();
        return QString("no row");
    };
    // what Ctrl+Space offers after the typed text
    auto offered = [&](const QString& Typed) {
        x.w->activateWindow();
        // Key events need an active window with the editor in focus, otherwise the shortcut would
        // not open the list.
        EXPECT_TRUE(QTest::qWaitForWindowActive(x.w.get()));
        x.w->memQry->SetText(QString());
        x.w->memQry->setFocus();
        QTest::keyClicks(x.w->memQry, Typed);
        QTest::keyClick(x.w->memQry, Qt::Key_Space, Qt::ControlModifier);
        QStringList l;
        // The shown entries are positions in the full list, so each is looked up there to get the
        // text. Cancel then closes the list, so the next call starts afresh.
        for (int i : p->ShownIndexes()) l << p->InsertList()[i];
        p->Cancel();
        return l;
    };
    const QString before = fileVersion();
    EXPECT_EQ(shownVersion(), before);
    x.select("Track", "Name");
    addTrigger(x, "SELECT 1;");
    EXPECT_EQ(x.status(), "Success adding Trigger Trig_Track_Name.");
    EXPECT_NE(fileVersion(), before);
    // The page must have reread the number after the trigger was added: the line above shows that
    // it changed, this one that the page followed.
    EXPECT_EQ(shownVersion(), fileVersion());
    EXPECT_GE(p->InsertList().IndexOf("Trig_Track_Name"), 0);
    EXPECT_EQ(offered("DROP TRIGGER Trig_T"), QStringList({"Trig_Track_Name"}));
    // The refresh must not lose the table the user was on.
    EXPECT_EQ(x.w->curTable, "Track");

    // removed through the trigger list's button
    int row = -1;
    for (int r = 1; r < x.w->sgIndices->RowCount(); ++r)
        if (x.w->sgIndices->Cells(1, r) == "Trig_Track_Name") row = r;
    ASSERT_GT(row, 0);
    // Taken after the add, so the comparison below proves that the removal itself raised the
    // number again.
    const QString added = fileVersion();
    x.w->sgIndicesSelectCell(1, row);
    QTest::mouseClick(x.w->btnTableIndRemove, Qt::LeftButton);
    EXPECT_EQ(x.count("main", "trigger", "Trig_Track_Name"), 0);
    EXPECT_NE(fileVersion(), added);
    EXPECT_EQ(shownVersion(), fileVersion());
    EXPECT_EQ(p->InsertList().IndexOf("Trig_Track_Name"), -1);
    EXPECT_FALSE(offered("DROP TRIGGER Trig_T").contains("Trig_Track_Name"));
}

TEST(ColumnCommandsWindow, RenameThroughTheColumnMenu)
{
    // Index ia and trigger ta both name column a, so the rename must carry through to each of
    // them. Column x is there to show that the others keep their place.
    Window x("colops_rename", "CREATE TABLE t(a, x); CREATE TABLE log(v); CREATE INDEX ia ON t(a);"
                              "CREATE TRIGGER ta AFTER UPDATE OF a ON t BEGIN INSERT INTO log VALUES (new.a); END;"
                              "INSERT INTO t VALUES (1, 2);");
    x.select("t", "x");
    QStringList prompts;
    x.Answer = [&](const MessgPrompt& p) {
        prompts << p.message + "|" + p.defaultText;
        // the first answer is adjusted, the adjusted proposal is accepted
        return prompts.size() == 1 ? MessgAnswer::Accept(" b c ") : MessgAnswer::Ok();
    };
    x.w->BuildTableMenu(indexNode("t", "", "main"));
    TMenuItem* ren = itemOf(x.w->mnuTableColumns1, "Rename Column...   ");
    ASSERT_TRUE(ren && ren->isEnabled());
    ren->trigger();
    EXPECT_EQ(prompts, QStringList({"Rename column a to: |a", "Please confirm/change the adjusted name:|b_c"}));
    EXPECT_EQ(x.status(), "Success renaming Column b_c");
    EXPECT_EQ(scalar(x.db(), "SELECT sql FROM sqlite_master WHERE name = 'ia'"), "CREATE INDEX ia ON t(b_c)");
    // Fires if the trigger's column list and its body were both renamed; with a left in either,
    // log would not receive the 5.
    RawExec(x.db(), "UPDATE t SET b_c = 5;");
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(v) FROM log"), "5");
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(name) FROM pragma_table_info('t')"), "b_c,x");

    // an empty answer ends without a word; the add item starts with its type prompt
    x.select("t", "x");
    x.Answer = [](const MessgPrompt&) { return MessgAnswer::Cancel(); };
    x.w->SetStatus("before");
    // Called without a sender, so it works on the page's current column, x, instead of a menu
    // item's.
    x.w->mnuTableColRename1Click();
    EXPECT_EQ(x.status(), "before");
    x.asked.clear();
    x.w->BuildTableMenu(indexNode("t", "", "main"));
    itemOf(x.w->mnuTableColumns1, "Add a New Column after this one...")->trigger();
    EXPECT_EQ(x.asked.value(0), "Add Column to t|New column type: ");
    // The cancelled type prompt adds nothing: b_c and x are still the two columns.
    EXPECT_EQ(scalar(x.db(), "SELECT count(*) FROM pragma_table_info('t')"), "2");
}

// Takes three kinds of column in turn: one an index uses, which is refused; a free one, which is
// removed; and a table's only column, where the question becomes whether to drop the table.
TEST(ColumnCommandsWindow, DeleteAndReferences)
{
    Window x("colops_delete", "CREATE TABLE t(a, x, y); CREATE INDEX ia ON t(a); INSERT INTO t VALUES (1, 2, 3);"
                              "CREATE TABLE w(a); INSERT INTO w VALUES (1);");
    x.select("t", "x");
    x.w->BuildTableMenu(indexNode("t", "", "main"));
    // the first column's items: it is indexed
    itemOf(x.w->mnuTableColumns1, "View references    ")->trigger();
    EXPECT_EQ(x.asked.value(0), "Column a References: |'a' forms part of Index \"ia\"");
    itemOf(x.w->mnuTableColumns1, "Remove Column...   ")->trigger();
    EXPECT_EQ(x.asked.value(1), "WARNING: Column has external references...|'a' forms part of Index \"ia\".\n\n"
                                "Please drop any external references before deleting a column.");
    // One notice for the references and one for the refusal. A third entry would mean that the
    // removal went on to ask for confirmation.
    EXPECT_EQ(x.asked.size(), 2);
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(name) FROM pragma_table_info('t')"), "a,x,y");

    // a column without references: its notice, then the confirmed rebuild
    TMenuItem probe;
    // Tag 1 is x, the second column of t. The probe stands in for that column's menu items, and
    // its hint names the action and the column.
    probe.SetTag(1);
    probe.SetHint("VWR=x");
    x.w->mnuTableColumnItem1Click(&probe);
    EXPECT_EQ(x.asked.value(2), "Column x References: |No other table objects refer to Column x...");
    probe.SetHint("DEL=x");
    x.w->mnuTableColumnItem1Click(&probe);
    EXPECT_EQ(x.asked.value(3), "Confirm Remove Column|Remove column \"x\" from table \"t\" now?");
    EXPECT_EQ(x.status(), "Success deleting Column x");
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(name) FROM pragma_table_info('t')"), "a,y");
    // 1 joined to 3 gives 13, so the values stayed with their columns when x and its 2 were taken
    // out.
    EXPECT_EQ(scalar(x.db(), "SELECT group_concat(a || y) FROM t"), "13");
    // The index on a has to survive the removal with its text unchanged.
    EXPECT_EQ(scalar(x.db(), "SELECT sql FROM sqlite_master WHERE name = 'ia'"), "CREATE INDEX ia ON t(a)");

    // the only column: No keeps the table
    x.select("w", "a");
    x.Answer = [](const MessgPrompt&) { return MessgAnswer::No(); };
    // the message window shows each CR as a line break
    x.w->mnuTableColDelete1Click();
    EXPECT_EQ(x.asked.last(),
              "WARNING: Deleting Table|This is the only column left in Table \"w\".\nDrop the Table entirely?");
    EXPECT_TRUE(x.db().TableExists("w", "main"));
}
