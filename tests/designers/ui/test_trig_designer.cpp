// The trigger designer dialog, driven offscreen through its modal call.
#include "DesignerDialogTest.h"
#include "KvdTrig.h"
#include "SQLiteTestUtil.h"
#include "SynEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {
// The starting record for the tests here: event 4 is the one that shows the column list, and
// timing 2 previews as AFTER. The body has no closing semicolon, so a test can see whether
// accepting adds one.
TTriggerLayout updateOfAB()
{
    TTriggerLayout t;
    t.trigName = "tr";
    t.trigTable = "t";
    t.trigExecTiming = 2;
    t.trigEvent = 4;
    t.trigFields = "a, b";
    t.trigExecCode = "UPDATE log SET n = n + 1";
    return t;
}

// Flattens the record so that one comparison covers it and a failure prints the values. A field
// added to TTriggerLayout must be added here too, or the Cancel checks will not notice it
// changing.
QStringList fields(const TTriggerLayout& t)
{
    return {QString::number(t.isTemp), QString::number(t.trigExecTiming), QString::number(t.trigEvent), t.trigName,
            t.trigTable, t.trigFields, t.trigWhen, t.trigExecCode, t.Comment};
}

// Rows follow the order of the column list passed to editTrigger. A row past the end gives a null
// item, so callers must stay within that list.
Qt::CheckState tick(QWidget* w, int row) { return Find<QListWidget>(w, "clbFields")->item(row)->checkState(); }
} // namespace

TEST(TrigDesigner, UpdateOfColumnsAcceptedAndRun)
{
    TfrmKvdTrig dlg;
    TTriggerLayout t = updateOfAB();
    QString preview;
    // Set up before editTrigger because that call returns only once the dialog has closed; the
    // callback therefore has to end with a click that closes it.
    WhenModal([&](QWidget* w) {
        EXPECT_EQ(w, &dlg);
        EXPECT_EQ(dlg.Caption(), "Trigger on t");
        EXPECT_EQ(Find<QLabel>(w, "lblTableName")->text(), "t.");
        EXPECT_EQ(tick(w, 0), Qt::Checked);
        EXPECT_EQ(tick(w, 1), Qt::Checked);
        EXPECT_EQ(tick(w, 2), Qt::Unchecked);
        EXPECT_TRUE(Find<QListWidget>(w, "clbFields")->isVisible());
        EXPECT_EQ(Find<QLabel>(w, "lblEachRowKind")->text(), "updated row");
        preview = Find<TSynEdit>(w, "memQry")->Text();
        Click(w, "btnAccept");
    });
    ASSERT_TRUE(dlg.editTrigger(t, Lines({"a", "b", "c"})));
    EXPECT_EQ(t.trigExecCode, "UPDATE log SET n = n + 1;");
    // The preview was read before Accept, so this shows that the statement the user saw is the one
    // built from the returned record, added semicolon included.
    EXPECT_EQ(preview, TfrmKvdTrig::sqlFrom(t));

    auto db = OpenNewDB("trig");
    // Both tables need a row: without one in t the row trigger would not fire, and without one in
    // log its UPDATE would change nothing.
    RawExec(*db, "CREATE TABLE t(a, b, c); CREATE TABLE log(n); INSERT INTO log VALUES (0); INSERT INTO t VALUES (0, 0, 0);");
    ASSERT_TRUE(db->Execute(TfrmKvdTrig::sqlFrom(t))) << db->LastError().toStdString();
    ASSERT_TRUE(db->Execute("UPDATE t SET a = 1"));
    EXPECT_EQ(CSV(*db, "SELECT n FROM log").trimmed(), "1");
    // Column c is not in the UPDATE OF list, so the count stays at the 1 left by the update of a.
    ASSERT_TRUE(db->Execute("UPDATE t SET c = 1"));
    EXPECT_EQ(CSV(*db, "SELECT n FROM log").trimmed(), "1");
}

TEST(TrigDesigner, EventShowsItsRowKindAndCancelKeepsTheRecord)
{
    TfrmKvdTrig dlg;
    TTriggerLayout t = updateOfAB();
    const QStringList before = fields(t);
    WhenModal([&](QWidget* w) {
        auto* sensor = Find<QComboBox>(w, "cbTrigSensor");
        auto* clb = Find<QListWidget>(w, "clbFields");
        auto* memQry = Find<TSynEdit>(w, "memQry");
        // Changing the event must hide the column list, reword the row kind and rebuild the
        // preview at once, with no further action by the user.
        sensor->setCurrentIndex(1);
        EXPECT_EQ(sensor->currentText(), "Delete");
        EXPECT_FALSE(clb->isVisible());
        EXPECT_EQ(Find<QLabel>(w, "lblEachRowKind")->text(), "deleted row");
        EXPECT_TRUE(memQry->Text().contains("  AFTER DELETE\r\n"));
        sensor->setCurrentIndex(2);
        EXPECT_EQ(sensor->currentText(), "Insert");
        EXPECT_FALSE(clb->isVisible());
        EXPECT_EQ(Find<QLabel>(w, "lblEachRowKind")->text(), "inserted row");
        // The typed character lands after the existing name, turning tr into tr2. The edited name
        // and event must then be dropped by Cancel.
        QTest::keyClicks(Find<QLineEdit>(w, "edtName"), "2");
        EXPECT_TRUE(memQry->Text().startsWith("CREATE TRIGGER IF NOT EXISTS tr2\r\n"));
        Click(w, "btnCancel");
    });
    EXPECT_FALSE(dlg.editTrigger(t, Lines({"a", "b", "c"})));
    EXPECT_EQ(fields(t), before);

    // closing the window is a Cancel too
    WhenModal([&](QWidget* w) {
        QTest::keyClicks(Find<QLineEdit>(w, "edtName"), "3");
        w->close();
    });
    EXPECT_FALSE(dlg.editTrigger(t, Lines({"a", "b", "c"})));
    EXPECT_EQ(fields(t), before);
}

TEST(TrigDesigner, BodyEndAndUntickedColumns)
{
    // The body is trimmed and gets a semicolon unless it is empty or already ends in a semicolon
    // or a slash. So the padded SELECT 1 loses its spaces and line break and gains a semicolon,
    // while a body ending in a comment is left as it is.
    struct Case {
        const char* body, *accepted;
    } cases[] = {
        {"SELECT 1;", "SELECT 1;"},
        {"SELECT 1 /", "SELECT 1 /"},
        {"SELECT 1 /* done */", "SELECT 1 /* done */"},
        {"  SELECT 1\r\n", "SELECT 1;"},
        {"", ""},
    };
    TfrmKvdTrig dlg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new record for each case starts with a and b ticked again, so the unticking below has
        // something to clear and the empty trigFields is a real change.
        TTriggerLayout t = updateOfAB();
        WhenModal([&](QWidget* w) {
            Find<TSynEdit>(w, "memTrigStmt")->SetText(c.body);
            auto* clb = Find<QListWidget>(w, "clbFields");
            for (int i = 0; i < clb->count(); ++i) clb->item(i)->setCheckState(Qt::Unchecked);
            Click(w, "btnAccept");
        });
        ASSERT_TRUE(dlg.editTrigger(t, Lines({"a", "b", "c"})));
        EXPECT_EQ(t.trigExecCode, c.accepted);
        EXPECT_EQ(t.trigFields, "");
    }
}

TEST(TrigDesigner, ColumnsFoundWhateverTheirCaseAndQuoting)
{
    TfrmKvdTrig dlg;
    TTriggerLayout t = updateOfAB();
    // The comma inside the quotes belongs to the name, so this is two columns, not three. A has to
    // match a despite its case, which ticks rows 0 and 2.
    t.trigFields = "A,\"my, col\"";
    WhenModal([&](QWidget* w) {
        EXPECT_EQ(tick(w, 0), Qt::Checked);
        EXPECT_EQ(tick(w, 1), Qt::Unchecked);
        EXPECT_EQ(tick(w, 2), Qt::Checked);
        Click(w, "btnAccept");
    });
    ASSERT_TRUE(dlg.editTrigger(t, Lines({"a", "b", "my, col"})));
    // Accept writes the list anew from the ticked rows: the spelling comes from the table's
    // columns, the separator is a comma and a space, and quotes appear just where the name needs
    // them.
    EXPECT_EQ(t.trigFields, "a, \"my, col\"");
    auto db = OpenNewDB("trigq");
    // Creating the trigger on a table that really has such a column shows that SQLite accepts the
    // quoting as written.
    RawExec(*db, "CREATE TABLE t(a, b, \"my, col\"); CREATE TABLE log(n);");
    EXPECT_TRUE(db->Execute(TfrmKvdTrig::sqlFrom(t))) << db->LastError().toStdString();
}
