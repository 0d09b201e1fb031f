// The comparison window reached from a database window: the compare command, the pages, the fix
// buttons and the script, the questions and notices, and the connection's end.
#include "../../windows/ui/DbWindowFixture.h"
#include "../../windows/ui/ProjectTestProgram.h"
#include "CompTestUtil.h"
#include "ImportWindows.h"
#include "KvdComp.h"
#include "KvdTableRuns.h"
#include "KvdToolHooks.h"
#include "KvdTools.h"
#include "SynSQLLexer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Seen from t1, table t2 lacks row 3 and has other values in rows 2 ('b' against 'x') and 4 (NULL
// against 'd'). That makes one missing row and two differing values. The table same is a full copy
// of t1.
const char* const kStar =
    "CREATE TABLE t1(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t1 VALUES (1,'a'),(2,'b'),(3,'c'),(4,NULL);"
    "CREATE TABLE t2(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t2 VALUES (1,'a'),(2,'x'),(4,'d');"
    "CREATE TABLE same(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO same SELECT * FROM t1;";

// The hooks as the program installs them at start, and the comparison window gone with the test.
struct Hooks {
    // Tests declare this ahead of their DbWindow, so the database window is destroyed first, while
    // the hooks are still in place.
    Hooks()
    {
        // The order matters: CreateComp is itself one of the hooks and can be called once they are
        // installed.
        InstallToolHooks();
        KvdToolHooks().CreateComp();
    }
    ~Hooks()
    {
        // The window goes before the hooks are emptied. Both sets of hooks are reset, as a test
        // that expects the compare command to be disabled relies on finding none.
        delete frmKvdComp.data();
        KvdToolHooks() = TKvdToolHooks();
        KvdTableCompare() = TKvdTableCompare();
    }
};

// Clicks the grid cell of that grid row and column.
void clickCell(TStringGridView* View, int Row, int Col)
{
    // Row and Col count the grid's fixed rows and columns, which the model's indexes do not. With
    // one fixed row, grid row 1 is model row 0.
    TStringGridModel* m = View->GridModel();
    const QModelIndex i = m->index(Row - m->RowOffset(), Col - m->ColOffset());
    ASSERT_TRUE(i.isValid()) << Row << "," << Col;
    // A cell outside the visible part has no place in the viewport to click, so it is scrolled
    // into view first.
    View->scrollTo(i);
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, View->visualRect(i).center());
}

// The comparison from x's window through the seam.
bool compareIn(DbWindow& x, const QString& T1, const QString& T2)
{
    QString error;
    // The result is returned besides being checked, so a caller can stop its own test with
    // ASSERT_TRUE. The EXPECT here would let it run on without a comparison.
    const bool ok = KvdTableCompare().compare(x.w->Connection(), T1, T2, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// The data grid's row whose key reads Key.
int rowOf(TfrmKvdComp* c, const QString& Key)
{
    return DataRowOf(c->core, Key);
}

// Shown with a size, and the whole text fits.
void expectReadable(QWidget* W)
{
    SCOPED_TRACE(W->objectName().toStdString());
    EXPECT_TRUE(W->isVisible());
    EXPECT_GT(W->width(), 0);
    EXPECT_GT(W->height(), 0);
    // The caption's width in pixels is held against the button's, so a caption that is cut off
    // fails even though the button itself is visible.
    if (auto* b = qobject_cast<QPushButton*>(W)) {
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
    }
    // A label that wraps may be narrower than its text on one line, so it is left out here.
    if (auto* l = qobject_cast<QLabel*>(W); l && !l->wordWrap()) {
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
    }
}

QStringList notices(const DbWindow& x)
{
    // The notices stay in the order they were shown, so last() is the latest. Questions and inputs
    // are left out.
    QStringList l;
    for (const MessgPrompt& p : x.prompts)
        if (p.routine == "ShowNotice") l << p.header + "|" + p.message;
    return l;
}

}  // namespace

TEST(CompWindow, CompareCommandWaitsForTheHooks)
{
    {
        // This window is made and closed while no hooks are installed. The same command is looked
        // at again below in a window made after them.
        DbWindow x("compnohooks", kStar, "t1");
        EXPECT_FALSE(x.w->btnTableCompare->isEnabled());
        EXPECT_FALSE(MenuItemOf(x.w->puTable, "Compare to another Table...")->isEnabled());
    }
    Hooks hooks;
    DbWindow x("comphooks", kStar, "t1");
    EXPECT_TRUE(x.w->btnTableCompare->isEnabled());
    EXPECT_TRUE(MenuItemOf(x.w->puTable, "Compare to another Table...")->isEnabled());
}

TEST(CompWindow, EndToEndFromTheCompareCommand)
{
    LanguageSupport language;
    Hooks hooks;
    DbWindow x("compwinstar", kStar, "t1");
    x.w->SelectTable("t1", "main");
    // The answer to the prompt for the other table has to be ready before the click, as the prompt
    // comes up during it.
    x.inputs = {"t2"};
    QTest::mouseClick(x.w->btnTableCompare, Qt::LeftButton);
    TfrmKvdComp* c = frmKvdComp;
    ASSERT_TRUE(c);
    EXPECT_TRUE(notices(x).isEmpty()) << notices(x).join("\n");
    ASSERT_TRUE(c->isVisible());
    EXPECT_EQ(c->windowTitle(), "DB Comparison:   [ t1 ]   vs.  [ t2 ]");
    // The two columns id and v are alike in both tables. The layout page compares columns, so the
    // differing rows do not count here.
    EXPECT_EQ(c->lblTableObjecSames->text(), "2");
    EXPECT_EQ(c->lblTableObjMissing->text(), "0");
    EXPECT_EQ(c->lblTablePropDiffs->text(), "0");
    EXPECT_EQ(c->lblTableEquivalent->text(), " --   These Table layouts are exactly the same   -- ");
    for (QWidget* w : std::initializer_list<QWidget*>{c->lblTableObjecSames, c->lblTableEquivalent, c->btnCompareContent,
                                                      c->btnClose, c->sgTableComp, c->imgHelpTableDiffs})
        expectReadable(w);
    EXPECT_FALSE(c->lblTableUnequivalent->isVisible());
    // The data page and the fixes page stay hidden until there is a data comparison or a requested
    // fix to show.
    EXPECT_FALSE(c->PageControl1->isTabVisible(1));
    EXPECT_FALSE(c->PageControl1->isTabVisible(2));

    QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
    ASSERT_EQ(c->PageControl1->currentWidget(), c->tsCompData);
    EXPECT_EQ(c->lblCompDataCountNote->text(), "  (Showing All) ");
    // Row 3 is the missing one, and the values of v in rows 2 and 4 are the two differences.
    EXPECT_EQ(c->lblTotRowDiffs->text(), "1");
    EXPECT_EQ(c->lblTotDataDiffs->text(), "2");
    // Row 1 is equal in both tables and is not listed, which leaves 2, 3 and 4.
    EXPECT_EQ(c->sgDataComp->model()->rowCount(), 3);
    QStringList keys;
    for (int r = 0; r < 3; ++r) keys << c->sgDataComp->model()->headerData(r, Qt::Vertical).toString();
    EXPECT_EQ(keys, QStringList({"2", "3", "4"}));
    for (QWidget* w : std::initializer_list<QWidget*>{c->lblCompDataHeader, c->lblCompDataCountNote, c->sgDataComp,
                                                      c->sgRowData, c->btnRDFixLeft, c->btnRDFixRight, c->btnRDFixInsert,
                                                      c->btnRDViewFixes, c->cbViewField, c->rgViewStyle[0],
                                                      c->rgViewStyle[1], c->rgViewStyle[2]})
        expectReadable(w);
    // the wait notice came and went
    EXPECT_EQ(notices(x), QStringList({"Calculating Data Differences|Please wait - This may take a while..."}));

    // 2/v, the missing row 3, 4/v
    clickCell(c->sgDataComp, rowOf(c, "2"), 2);
    // Row 1 of the detail grid is v: the key column gets no row of its own there.
    clickCell(c->sgRowData, 1, 1);
    ASSERT_TRUE(c->btnRDFixRight->isEnabled());
    QTest::mouseClick(c->btnRDFixRight, Qt::LeftButton);
    // Requesting a fix stays on the data page, so that further rows can be dealt with one after
    // the other.
    EXPECT_EQ(c->PageControl1->currentWidget(), c->tsCompData);
    clickCell(c->sgDataComp, rowOf(c, "3"), 2);
    // t2 has no row 3 that an UPDATE could change, so inserting is offered and fixing a single
    // value is not.
    EXPECT_EQ(c->lblTotDataSelDiffs->text(), "Missing Row");
    ASSERT_TRUE(c->btnRDFixInsert->isEnabled());
    EXPECT_FALSE(c->btnRDFixRight->isEnabled());
    QTest::mouseClick(c->btnRDFixInsert, Qt::LeftButton);
    clickCell(c->sgDataComp, rowOf(c, "4"), 3);
    clickCell(c->sgRowData, 1, 2);
    QTest::mouseClick(c->btnRDFixRight, Qt::LeftButton);
    ASSERT_TRUE(c->PageControl1->isTabVisible(2));
    ASSERT_TRUE(c->btnRDViewFixes->isEnabled());
    QTest::mouseClick(c->btnRDViewFixes, Qt::LeftButton);
    ASSERT_EQ(c->PageControl1->currentWidget(), c->tsFixes);
    // A fix to the right writes into t2 and reads the value from t1 by a subquery. No value is
    // written out as text, so the NULL of row 4 is copied as NULL. The fixes stand in the order
    // they were requested, in one transaction.
    const QStringList script = {"BEGIN TRANSACTION;", "",
                                "  UPDATE \"t2\" SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"id\"=2) WHERE \"id\"=2;",
                                "  INSERT INTO t2 (id, v) SELECT id, v FROM t1 WHERE \"id\"=3;",
                                "  UPDATE \"t2\" SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"id\"=4) WHERE \"id\"=4;", "",
                                "END TRANSACTION;"};
    // The editor's lines end in CR LF, and the clipboard below has to hold the same text.
    EXPECT_EQ(c->memFixSQL->Text(), script.join("\r\n"));
    EXPECT_EQ(c->lbFixes->count(), 3);
    // the editor shows the script through the database window's highlighter
    EXPECT_NE(dynamic_cast<TSynSQLLexer*>(c->memFixSQL->lexer()), nullptr);
    EXPECT_TRUE(c->memFixSQL->ReadOnly());
    for (QWidget* w : std::initializer_list<QWidget*>{c->lbFixes, c->memFixSQL, c->btnFixRemove, c->btnFixClearAll,
                                                      c->btnFixCopySQL, c->btnFixFixNow})
        expectReadable(w);

    QTest::mouseClick(c->btnFixCopySQL, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), script.join("\r\n"));

    // Has to be set before the click, because the question is asked and answered while the click
    // is handled.
    x.lastAnswer = MessgAnswer::Yes();
    QTest::mouseClick(c->btnFixFixNow, Qt::LeftButton);
    EXPECT_EQ(x.questions().last(), "Fixing Data differences...Are you sure? - this will make permanent changes to "
                                    "the Data. Apply now?");
    EXPECT_EQ(notices(x).last(), "Success Fixing Data|All Fixes applied.");
    // The differences found before no longer hold once the fixes are applied. The list is emptied,
    // both pages are hidden again and the layout page is current.
    EXPECT_EQ(c->lbFixes->count(), 0);
    EXPECT_EQ(c->PageControl1->currentWidget(), c->tsCompTable);
    EXPECT_FALSE(c->PageControl1->isTabVisible(1));
    EXPECT_FALSE(c->PageControl1->isTabVisible(2));
    // Checks the file itself and not the window: t1 and t2 have to hold the same rows by now.
    EXPECT_EQ(SqldiffCheck(x.file, "t1", "t2", "id"), "");
}

TEST(CompWindow, FailuresKeepTheFixesAndSayWhy)
{
    Hooks hooks;
    DbWindow x("compwinfail", kStar, "t1");
    x.w->SelectTable("t1", "main");
    ASSERT_TRUE(compareIn(x, "t1", "t2"));
    TfrmKvdComp* c = frmKvdComp;
    QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
    clickCell(c->sgDataComp, rowOf(c, "2"), 2);
    // No detail cell is clicked first: after a row is chosen its first detail row is current,
    // which is v here.
    QTest::mouseClick(c->btnRDFixRight, Qt::LeftButton);
    clickCell(c->sgDataComp, rowOf(c, "4"), 2);
    QTest::mouseClick(c->btnRDFixRight, Qt::LeftButton);
    // a fix requested twice is listed once
    QTest::mouseClick(c->btnRDFixRight, Qt::LeftButton);
    EXPECT_EQ(c->lbFixes->count(), 2);
    // BEGIN, an empty line, the two updates, an empty line and END.
    EXPECT_EQ(c->memFixSQL->LineCount(), 6);
    // Takes row 4 out of t2 after its fix was requested, so that this fix will find no row to
    // change.
    ASSERT_EQ(Shell(x.file, "DELETE FROM t2 WHERE id = 4;"), "");
    x.lastAnswer = MessgAnswer::Yes();
    QTest::mouseClick(c->btnRDViewFixes, Qt::LeftButton);
    QTest::mouseClick(c->btnFixFixNow, Qt::LeftButton);
    // To SQLite an UPDATE that matches no row is no error. The failure comes from the rule that a
    // fix changes exactly one row, and the notice names the statement that broke it.
    EXPECT_EQ(notices(x).last(),
              "Error Fixing Data|DB Error while loading transaction: Fix did not change exactly one row: UPDATE \"t2\" "
              "SET \"v\"=(SELECT \"v\" FROM t1 WHERE \"id\"=4) WHERE \"id\"=4;");
    // After a failure the requested fixes stay listed, unlike after a success.
    EXPECT_EQ(c->lbFixes->count(), 2);
    // Row 2 still reads 'x' although its fix stands first in the script and could be carried out:
    // the failure of the second one undid it too. The quotes come from the comma in the value.
    EXPECT_EQ(x.read("SELECT group_concat(id || v) FROM t2").trimmed(), "\"1a,2x\"");

    // No: nothing runs
    x.lastAnswer = MessgAnswer::No();
    // One more prompt is the question alone. A notice of success or failure would make it two.
    const int before = int(x.prompts.size());
    QTest::mouseClick(c->btnFixFixNow, Qt::LeftButton);
    EXPECT_EQ(x.prompts.size(), before + 1);

    // remove one, clear the rest
    c->lbFixes->setCurrentRow(0);
    QTest::mouseClick(c->btnFixRemove, Qt::LeftButton);
    EXPECT_EQ(c->lbFixes->count(), 1);
    // The script is made again from what is left in the list, and the fix for row 2 was the one
    // removed.
    EXPECT_TRUE(c->memFixSQL->Text().contains("\"id\"=4"));
    QTest::mouseClick(c->btnFixClearAll, Qt::LeftButton);
    EXPECT_EQ(c->lbFixes->count(), 0);
    // With no fixes left the text is empty, not a transaction without statements.
    EXPECT_EQ(c->memFixSQL->Text(), "");

    // equal tables: the notice says so
    ASSERT_TRUE(compareIn(x, "t1", "same"));
    QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
    EXPECT_EQ(notices(x).last(), "Unable to Compare Data|Error: Could not find a single Discrepancy in the Data.");
    EXPECT_EQ(c->PageControl1->currentWidget(), c->tsCompTable);
    EXPECT_FALSE(c->PageControl1->isTabVisible(1));
}

TEST(CompWindow, AnAttachedTableIsComparedInItsSchema)
{
    Hooks hooks;
    // This t1 has the name of the main one but other rows, so a comparison that dropped the schema
    // would show in the result.
    const QString aux = ShellFile("compwinaux", "CREATE TABLE t1(id INTEGER PRIMARY KEY, v TEXT);"
                                                "INSERT INTO t1 VALUES (1,'a'), (2,'q');");
    DbWindow x("compwinschema", kStar, "t1");
    ASSERT_TRUE(x.w->Connection()->Execute("ATTACH DATABASE " + QuoteSQLText(aux) + " AS aux"));
    // The window has to read the schema again before a table of the newly attached database can be
    // selected.
    x.w->RefreshSchema();
    x.w->SelectTable("t1", "aux");
    ASSERT_EQ(x.w->curSchema, "aux");
    x.inputs = {"t2"};
    QTest::mouseClick(x.w->btnTableCompare, Qt::LeftButton);
    EXPECT_TRUE(notices(x).isEmpty()) << notices(x).join("\n");
    TfrmKvdComp* c = frmKvdComp;
    ASSERT_TRUE(c->isVisible());
    // The attached table is named with its schema, the one in main without.
    EXPECT_EQ(c->windowTitle(), "DB Comparison:   [ aux.t1 ]   vs.  [ t2 ]");
    QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
    ASSERT_EQ(c->PageControl1->currentWidget(), c->tsCompData);
    EXPECT_EQ(rowOf(c, "2"), 1);
    // Row 1 is equal, row 2 differs ('q' against 'x'), and row 4 is in t2 alone and not listed.
    // With main's t1 there would be three rows.
    EXPECT_EQ(c->sgDataComp->model()->rowCount(), 1);
}

// Tables with no shared key, one without a rowid: Data Comparison is off before the click, and its
// hint and the help say why.
TEST(CompWindow, NoDataComparisonWithoutAKeyOrRowid)
{
    Hooks hooks;
    // The tables a and b have a key of two columns and no rowid, so nothing single is left to
    // match their rows by. c and d have no rowid either but share the key p.
    DbWindow x("compwinnokey",
               "CREATE TABLE a(p, q, v, PRIMARY KEY(p, q)) WITHOUT ROWID; INSERT INTO a VALUES (1, 1, 'x');"
               "CREATE TABLE b(p, q, v, PRIMARY KEY(p, q)) WITHOUT ROWID; INSERT INTO b VALUES (1, 1, 'y');"
               "CREATE TABLE c(p PRIMARY KEY, v) WITHOUT ROWID; CREATE TABLE d(p PRIMARY KEY, v) WITHOUT ROWID;",
               "a");
    ASSERT_TRUE(compareIn(x, "a", "b"));
    TfrmKvdComp* c = frmKvdComp;
    const QString why = "These tables share no single-column key and one has no rowid";
    EXPECT_FALSE(c->btnCompareContent->isEnabled());
    EXPECT_EQ(c->btnCompareContent->toolTip(), why);
    // Sent straight to the help picture, so the test does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(c->imgHelpTableDiffs, &enter);
    EXPECT_TRUE(c->lblHelp->text().endsWith("\n\n" + why)) << c->lblHelp->text().toStdString();
    // a pair that shares a key compares again, with the usual hint
    ASSERT_TRUE(compareIn(x, "c", "d"));
    // It is the same window as before, so the disabled state and the reason of the first pair must
    // not remain.
    EXPECT_TRUE(c->btnCompareContent->isEnabled());
    EXPECT_EQ(c->btnCompareContent->toolTip(), "List DATA differences between these Tables");
}

// The fix buttons follow the detail grid's current cell from row to row; a request that cannot be
// made says why.
TEST(CompWindow, FixButtonsFollowTheDetailGrid)
{
    Hooks hooks;
    // Both tables start with rows 1 to 12, from ('n1', 1000) to ('n12', 12000). In b, row 5 then
    // differs in name alone and row 10 in ms alone, so the differing value sits in another detail
    // row each time.
    DbWindow x("compwinfollow",
               "CREATE TABLE a(id INTEGER PRIMARY KEY, name TEXT, ms INTEGER);"
               "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 12) "
               "INSERT INTO a SELECT i, 'n' || i, i * 1000 FROM c;"
               "CREATE TABLE b(id INTEGER PRIMARY KEY, name TEXT, ms INTEGER); INSERT INTO b SELECT * FROM a;"
               "UPDATE b SET name = 'other' WHERE id = 5; UPDATE b SET ms = 1 WHERE id = 10;",
               "a");
    ASSERT_TRUE(compareIn(x, "a", "b"));
    TfrmKvdComp* c = frmKvdComp;
    QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
    clickCell(c->sgDataComp, rowOf(c, "5"), 2);
    clickCell(c->sgRowData, 1, 2);
    ASSERT_TRUE(c->btnRDFixLeft->isEnabled());
    // A fix to the left takes b's value over into a.
    QTest::mouseClick(c->btnRDFixLeft, Qt::LeftButton);
    clickCell(c->sgDataComp, rowOf(c, "10"), 3);
    // the first detail row, name, is current again and does not differ here
    EXPECT_FALSE(c->btnRDFixLeft->isEnabled());
    clickCell(c->sgRowData, 2, 2);
    ASSERT_TRUE(c->btnRDFixLeft->isEnabled());
    QTest::mouseClick(c->btnRDFixLeft, Qt::LeftButton);
    EXPECT_EQ(c->lbFixes->count(), 2);
    EXPECT_EQ(c->PageControl1->currentWidget(), c->tsCompData);

    // a value that does not differ: the request is refused with the reason, on the same page
    clickCell(c->sgRowData, 1, 2);
    // The handler is called directly because the button is disabled for this value and would
    // ignore a mouse click.
    c->btnRDFixesClick(c->btnRDFixLeft);
    EXPECT_EQ(notices(x).last(), "No Fix requested|Select a differing value first");
    EXPECT_EQ(c->lbFixes->count(), 2);
    EXPECT_EQ(c->PageControl1->currentWidget(), c->tsCompData);

    x.lastAnswer = MessgAnswer::Yes();
    QTest::mouseClick(c->btnRDViewFixes, Qt::LeftButton);
    QTest::mouseClick(c->btnFixFixNow, Qt::LeftButton);
    EXPECT_EQ(notices(x).last(), "Success Fixing Data|All Fixes applied.");
    // Each row took over the one value that was requested: row 5 keeps its 5000 and row 10 its
    // name.
    EXPECT_EQ(x.read("SELECT name, ms FROM a WHERE id IN (5, 10) ORDER BY id").trimmed(), "other,5000\r\nn10,1");
}

TEST(CompWindow, TheWindowForgetsAConnectionItsWindowGaveUp)
{
    Hooks hooks;
    {
        // the file switches
        DbWindow x("compwinswitch", kStar, "t1");
        const QString other = ShellFile("compwinother", "CREATE TABLE z(a);");
        ASSERT_TRUE(compareIn(x, "t1", "t2"));
        ASSERT_TRUE(frmKvdComp->isVisible());
        // Opening another file ends the connection the comparison was made on. The comparison
        // window has to hide, drop its pointer to it and disable the button that would use it.
        x.w->SetSqlFile(other);
        ASSERT_TRUE(x.w->OpenDB());
        EXPECT_FALSE(frmKvdComp->isVisible());
        EXPECT_EQ(frmKvdComp->core.fdb, nullptr);
        EXPECT_FALSE(frmKvdComp->btnCompareContent->isEnabled());
    }
    // the window closes through its project window
    const QString file = ShellFile("compwinfree", kStar);
    projecttest::Responder r;
    projecttest::Program p({file});
    p.o->openDB(file);
    // The guarded pointer turns null when the window is destroyed, which is what the wait below
    // looks for.
    QPointer<TfrmKvdMain> w = p.o->DBWindowOf(file);
    ASSERT_TRUE(w);
    QString error;
    ASSERT_TRUE(KvdTableCompare().compare(w->Connection(), "t1", "t2", error)) << error;
    TfrmKvdComp* c = frmKvdComp;
    QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
    // Leaves a fix requested at the time the connection goes away.
    c->core.showRowDetail(1);
    ASSERT_TRUE(c->core.requestFix(1));
    p.o->freeDBWindow(w);
    // The window may be destroyed a while after the call, so events are processed for up to five
    // seconds until it is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(c->core.fdb, nullptr);
    // what is left of the old comparison touches nothing
    c->btnFixFixNowClick();
    // Called as functions, since the buttons of a hidden window cannot be clicked. Without a
    // connection they have to come back and do nothing.
    c->btnCompareContentClick();
    EXPECT_FALSE(c->core.applyFixes());
    EXPECT_EQ(c->lastError, "Null DB Reference");
}

TEST(CompWindow, ViewStylesAndHelpPanel)
{
    Hooks hooks;
    // One row, in which v differs and w is the same, so that the view styles have a column of each
    // kind to treat.
    DbWindow x("compwinstyle", "CREATE TABLE a(id INTEGER PRIMARY KEY, v, w); INSERT INTO a VALUES (1, 'p', 's');"
                               "CREATE TABLE b(id INTEGER PRIMARY KEY, v, w); INSERT INTO b VALUES (1, 'q', 's');",
               "a");
    ASSERT_TRUE(compareIn(x, "a", "b"));
    TfrmKvdComp* c = frmKvdComp;
    QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
    // model columns: v, v, w, w
    auto shown = [c] {
        // A hidden column has the width 0, so a width above that means it is shown.
        QList<bool> l;
        for (int i = 0; i < c->sgDataComp->model()->columnCount(); ++i) l << (c->sgDataComp->columnWidth(i) > 0);
        return l;
    };
    // At the start the differing v shows twice, once for each table, and the equal w once. The
    // first style below leaves w out, the last shows both of its columns.
    EXPECT_EQ(shown(), QList<bool>({true, true, true, false}));
    // The click goes near the left edge, onto the round mark, because the middle of a wide radio
    // button can lie beside its text and do nothing.
    QTest::mouseClick(c->rgViewStyle[0], Qt::LeftButton, {}, QPoint(5, c->rgViewStyle[0]->height() / 2));
    EXPECT_EQ(shown(), QList<bool>({true, true, false, false}));
    QTest::mouseClick(c->rgViewStyle[2], Qt::LeftButton, {}, QPoint(5, c->rgViewStyle[2]->height() / 2));
    EXPECT_EQ(shown(), QList<bool>({true, true, true, true}));

    // hovering a help picture shows its text with the table names; leaving hides it
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(c->imgHelpDataDiffs, &enter);
    ASSERT_TRUE(c->pnlHelp->isVisible());
    EXPECT_EQ(c->lblHelpHeader->text(), "- Missing Data Rows -");
    EXPECT_TRUE(c->lblHelp->text().contains("rows in the active table (a) which are not present in the compared table (b)"));
    QApplication::sendEvent(c->imgHelpDataDiffs, &leave);
    EXPECT_FALSE(c->pnlHelp->isVisible());
}

// Each help panel shows whole inside the window at its default size; over tables that share no
// key the layout page's panel ends with the reason, and "Data Comparison" is disabled.
TEST(CompWindow, HelpPanelsWhole)
{
    Hooks hooks;
    // The text made by toUtf8 lives until this declaration is complete, so constData stays valid
    // while the window is being built.
    DbWindow x("comphelp",
               (QString(kStar) + "CREATE TABLE nk1(a, b, PRIMARY KEY (a, b)) WITHOUT ROWID;"
                                 "CREATE TABLE nk2(a, b, PRIMARY KEY (a, b)) WITHOUT ROWID;")
                   .toUtf8()
                   .constData(),
               "t1");
    ASSERT_TRUE(compareIn(x, "nk1", "nk2"));
    TfrmKvdComp* c = frmKvdComp;
    EXPECT_FALSE(c->btnCompareContent->isEnabled());
    // One window is used for both pairs, so its help has to change from the reason to the
    // invitation to click once the tables share a key.
    EXPECT_TRUE(HelpOver(c, c->imgHelpTableDiffs)
                    .endsWith("page. (This view may remain open as a reference).\n\nThese tables share no single-column "
                              "key and one has no rowid"));
    ASSERT_TRUE(compareIn(x, "t1", "t2"));
    EXPECT_TRUE(c->btnCompareContent->isEnabled());
    EXPECT_TRUE(HelpOver(c, c->imgHelpTableDiffs)
                    .endsWith("\n\nClick [Data Comparison] to view differences in Data-values between these Tables."));
    QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
    // The data page has to be current: HelpOver refuses a control that is not visible, and those
    // below are on this page.
    ASSERT_EQ(c->PageControl1->currentWidget(), c->tsCompData);
    const struct {
        QWidget* over;
        const char* header;
    } helps[] = {{c->imgHelpDataMain, "- Data Differences -"},  {c->imgHelpDataDiffs, "- Missing Data Rows -"},
                 {c->imgHelpDataSelRow, "- Row Information -"},  {c->btnRDFixLeft, "- Fix a differing Value -"},
                 {c->btnRDFixRight, "- Fix a differing Value -"}, {c->btnRDFixInsert, "- Add a Missing Row -"}};
    // HelpOver joins title and text with "|", so including it compares the whole title. A panel
    // that did not show gives an empty string and fails too.
    for (const auto& h : helps) EXPECT_TRUE(HelpOver(c, h.over).startsWith(QString(h.header) + "|")) << h.header;
}
