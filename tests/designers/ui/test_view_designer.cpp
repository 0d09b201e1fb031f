// The view designer dialog, driven offscreen through editView with every prompt answered.
#include "DesignerDialogTest.h"
#include "KvdDryRun.h"
#include "KvdView.h"
#include "KvdWindowServices.h"
#include "Dialogs.h"
#include "SQLiteTestUtil.h"
#include "SynEdit.h"
#include "TStringList.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
// Gives each test its own database and dialog and records what the dialog sends out: prompts in
// prompts, query windows in popOuts. Both lists grow through a test, so the expected sizes are
// running totals. The database is declared before the dialog and so outlives it on destruction.
struct ViewDesigner : ::testing::Test {
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("viewdlg");
    TfrmKvdView dlg;
    QList<MessgPrompt> prompts;
    // The order of the fields matters: the QueryPopOut callback fills the struct by position.
    struct PopOut {
        int Left = -1, Top = -1;
        TSQLite3Database* DB = nullptr;
        QString SQL;
        QStringList Rows;
        bool ShowHints = false;
    };
    QList<PopOut> popOuts;

    void SetUp() override
    {
        RawExec(*db, "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);"
                     "CREATE VIEW v AS SELECT a FROM t; CREATE TABLE tv(x);");
        // Starts from default services so that nothing set by an earlier test remains. The
        // callback copies the rows into its own list, and a null Rows becomes an empty one.
        KvdWindowServices() = TKvdWindowServices();
        KvdWindowServices().QueryPopOut = [this](int Left, int Top, TSQLite3Database* DB, const QString& SQL,
                                                 const TStringList* Rows, bool ShowHints) {
            popOuts.append({Left, Top, DB, SQL, Rows ? Rows->ToQStringList() : QStringList(), ShowHints});
        };
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            // Yes to the question after a successful creation test is what makes the dialog go on
            // to the SELECT test.
            return p.routine == "AskYesNo" ? MessgAnswer::Yes() : MessgAnswer::Ok();
        });
    }
    // Both callbacks hold a pointer to this fixture but are stored outside it, so they must be
    // removed before the fixture is destroyed.
    void TearDown() override
    {
        setMessgResponder({});
        KvdWindowServices() = TKvdWindowServices();
    }
    TViewLayout readV()
    {
        TViewLayout k;
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(TfrmKvdView::readView(db.get(), "v", "main", k));
        return k;
    }
    // The stored text of v in the main schema; comparing it before and after shows whether a test
    // run left the view changed.
    QString storedV() { return CSV(*db, "SELECT sql FROM sqlite_master WHERE name = 'v'"); }
};

void setSelect(QWidget* w, const QString& text) { Find<TSynEdit>(w, "memSelect")->SetText(text); }
QString preview(QWidget* w) { return Find<TSynEdit>(w, "memQry")->Text(); }
} // namespace

TEST_F(ViewDesigner, TestViewCreatesSelectsAndOpensTheRowsWithoutChangingTheDatabase)
{
    TViewLayout k = readV();
    const QString before = storedV();
    WhenModal([&](QWidget* w) {
        EXPECT_EQ(dlg.Caption(), "SQL View: v");
        TViewLayout copy = k;
        EXPECT_EQ(preview(w), TfrmKvdView::sqlFrom(copy));
        // Places the window so that the expected left edge is not clamped: 700 less 500 is 200.
        // The top comes from the screen plus 12 and does not depend on the 40 given here.
        w->move(700, 40);
        setSelect(w, "SELECT a * 10 AS b FROM t;");
        EXPECT_TRUE(preview(w).contains("SELECT a * 10 AS b FROM t;")) << preview(w);
        Click(w, "btnTestViewQuery");
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].routine, "AskYesNo");
        // the message window shows each CR as a line break
        EXPECT_EQ(prompts[0].header, "View-CREATE Test");
        EXPECT_EQ(prompts[0].message, "Success\nWould you like to test the View Query?");
        EXPECT_EQ(prompts[0].seconds, 10);
        ASSERT_EQ(popOuts.size(), 1);
        EXPECT_EQ(popOuts[0].Left, std::clamp(w->frameGeometry().left() - 500, 0, 9000));
        EXPECT_EQ(popOuts[0].Left, 200);
        EXPECT_EQ(popOuts[0].Top, w->screen()->geometry().top() + 12);
        EXPECT_EQ(popOuts[0].DB, db.get());
        // The closing semicolon has to go before the limit is appended, or the LIMIT would fall
        // outside the statement.
        EXPECT_EQ(popOuts[0].SQL, "SELECT a * 10 AS b FROM t LIMIT 50;");
        // The first entry is the column name, followed by the three values of t times ten.
        EXPECT_EQ(popOuts[0].Rows, QStringList({"b", "10", "20", "30"}));
        EXPECT_TRUE(popOuts[0].ShowHints);
        Click(w, "btnCancel");
    });
    EXPECT_FALSE(dlg.editView(db.get(), k));
    EXPECT_EQ(storedV(), before);
    // Autocommit is on again only when no transaction is open, so the creation test has ended the
    // one it worked in.
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
    EXPECT_EQ(k.vSelect.trimmed(), "SELECT a FROM t");
}

TEST_F(ViewDesigner, FailedTestsAreShownAsWarnings)
{
    TViewLayout k = readV();
    WhenModal([&](QWidget* w) {
        // a table of that name: the DROP fails, SQLite's text on a line of its own
        Find<QLineEdit>(w, "edtName")->setText("tv");
        Click(w, "btnTestViewQuery");
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].header, "WARNING: View-CREATE Test Failed");
        EXPECT_TRUE(prompts[0].message.startsWith("Failed to DROP previous instance\n ")) << prompts[0].message;
        EXPECT_TRUE(prompts[0].message.contains("use DROP TABLE")) << prompts[0].message;
        EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));

        // a SELECT without rows passes the creation test and fails the SELECT test
        Find<QLineEdit>(w, "edtName")->setText("v");
        setSelect(w, "SELECT a FROM t WHERE a > 9");
        Click(w, "btnTestViewQuery");
        ASSERT_EQ(prompts.size(), 3);
        EXPECT_EQ(prompts[1].header, "View-CREATE Test");
        EXPECT_EQ(prompts[2].header, "WARNING: View-SELECT Test Failed");
        EXPECT_EQ(prompts[2].message, "SELECT query is valid SQL, but produces no results.");

        // a rollback that fails
        KvdDryRun::RollbackHook() = [](TSQLite3Database& d) { return d.Rollback() && false; };
        Click(w, "btnTestViewQuery");
        // TearDown does not clear this hook, so it is removed straight after the click, ahead of
        // any ASSERT that could leave the callback early.
        KvdDryRun::RollbackHook() = nullptr;
        // Just one more prompt: after a failed rollback the dialog does not offer the SELECT test,
        // although the creation itself would have passed.
        ASSERT_EQ(prompts.size(), 4);
        EXPECT_EQ(prompts[3].header, "WARNING: View-CREATE Test Failed");
        EXPECT_EQ(prompts[3].message, "WARNING\n Transaction did not roll back, possible corruption might set in.\n"
                                      "Back-up and check this database.");
        EXPECT_TRUE(popOuts.isEmpty());
        Click(w, "btnCancel");
    });
    EXPECT_FALSE(dlg.editView(db.get(), k));
}

TEST_F(ViewDesigner, PreviewFollowsTheControlsAndAcceptReturnsTrimmedFields)
{
    TViewLayout k = readV();
    const TViewLayout original = k;
    WhenModal([&](QWidget* w) {
        Find<QLineEdit>(w, "edtName")->setText("");
        EXPECT_EQ(preview(w), "-- No valid statement...");
        Find<QLineEdit>(w, "edtName")->setText("v");
        // A SELECT of blanks counts as missing, just like the empty name above.
        setSelect(w, "   ");
        EXPECT_EQ(preview(w), "-- No valid statement...");
        setSelect(w, "SELECT a FROM t");
        // A check box reacts only to clicks on its box and label, and the widget can be wider than
        // both, so the click is aimed near the left edge instead of the centre.
        QTest::mouseClick(Find<QCheckBox>(w, "cbIsTemp"), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(preview(w).startsWith("CREATE TEMPORARY VIEW")) << preview(w);
        Click(w, "btnCancel");
    });
    EXPECT_FALSE(dlg.editView(db.get(), k));
    EXPECT_EQ(k.vName, original.vName);
    EXPECT_EQ(k.vSelect, original.vSelect);
    EXPECT_EQ(k.isTemp, original.isTemp);

    // The same dialog and record are used again. The box ticked in the cancelled run must not
    // carry over, which the preview shows by starting with a plain CREATE VIEW.
    WhenModal([&](QWidget* w) {
        Find<QLineEdit>(w, "edtName")->setText("  v2 ");
        Find<QLineEdit>(w, "edtComment")->setText(" note ");
        // Line breaks are trimmed along with spaces, at both ends; the preview already uses the
        // trimmed name and comment before Accept returns them.
        setSelect(w, "\r\n  SELECT a + 1 FROM t  \r\n");
        EXPECT_TRUE(preview(w).startsWith("CREATE VIEW v2 /* note */ AS")) << preview(w);
        Click(w, "btnAccept");
    });
    ASSERT_TRUE(dlg.editView(db.get(), k));
    EXPECT_EQ(k.vName, "v2");
    EXPECT_EQ(k.Comment, "note");
    EXPECT_EQ(k.vSelect, "SELECT a + 1 FROM t");
    EXPECT_FALSE(k.isTemp);
}

TEST_F(ViewDesigner, TempSchemaViewPreviewsAsTemporaryWithTheBoxUnticked)
{
    RawExec(*db, "CREATE TEMP VIEW tw AS SELECT 1 AS one;");
    TViewLayout k;
    ASSERT_TRUE(TfrmKvdView::readView(db.get(), "tw", "temp", k));
    // With the flag cleared, the schema that readView was given is all that still marks the view
    // as temporary. The preview has to follow it even though the box is unticked.
    k.isTemp = false;
    WhenModal([&](QWidget* w) {
        EXPECT_FALSE(Find<QCheckBox>(w, "cbIsTemp")->isChecked());
        EXPECT_TRUE(preview(w).startsWith("CREATE TEMPORARY VIEW")) << preview(w);
        Click(w, "btnCancel");
    });
    EXPECT_FALSE(dlg.editView(db.get(), k));
}
