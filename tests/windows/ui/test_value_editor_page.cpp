// The Edit Data page at the window's default size: when it loads, its script pane and Commit,
// added rows of rowid tables, cells with line breaks and outer blanks, and a row another
// connection changed; every write read back through a second connection.
#include "EditPageDriver.h"
#include "KvdDesignerCalls.h"
#include "TPanel.h"

#include <QComboBox>
#include <QTextDocument>

TEST(ValueEditorPage, ScriptPaneAndCommitShowAtTheDefaultSize)
{
    auto x = DbWindow::Chinook("editpane", nullptr, "Genre");
    EditPage p(*x);
    p.show();
    ASSERT_EQ(shownTable(p.w), "Genre");
    p.type(2, 1, "Rock and Roll");
    EXPECT_EQ(p.script(), "UPDATE Genre SET Name = 'Rock and Roll' WHERE GenreId = 1 AND Name IS 'Rock'; \r\n");
    // the pane below the grid has its height, the grid keeps its minimum, Commit is in view
    const int pane = p.w.pnlEditScript->height();
    EXPECT_GE(pane, MainEditScriptMinHeight);
    EXPECT_GE(p.w.sgEditorView->height(), MainEditGridMinHeight);
    EXPECT_TRUE(EditPage::visible(p.w.memEditScript));
    for (QPushButton* b : {p.w.btnEditorCommit, p.w.btnEditorClear, p.w.btnEditorCopy})
        EXPECT_TRUE(EditPage::visible(b) && !b->visibleRegion().isEmpty()) << b->objectName().toStdString();

    // a smaller window cuts the pane; back at the default size it has its height again
    const QSize size = p.w.size();
    p.w.resize(size.width(), 640);
    p.settle();
    EXPECT_GE(p.w.sgEditorView->height(), MainEditGridMinHeight);
    p.w.resize(size);
    p.settle();
    EXPECT_EQ(p.w.pnlEditScript->height(), pane);

    p.click(p.w.btnEditorCommit);
    EXPECT_EQ(x->status(), "Success - one update succeeded");
    EXPECT_EQ(x->read("SELECT Name FROM Genre WHERE GenreId = 1"), "Rock and Roll\r\n");
}

// The editor loads when its page is shown, and only then says so on the status line.
TEST(ValueEditorPage, LoadsWhenShownAndLeavesOtherStatusesAlone)
{
    auto x = DbWindow::Chinook("editlazy", nullptr, "Album");
    TfrmKvdMain& w = *x->w;
    EXPECT_EQ(w.lblEditorTableName->text(), "");
    EXPECT_EQ(w.EditTrack().Count(), 0);
    x->run("SELECT count(*) FROM Artist");
    EXPECT_EQ(x->status(), "Query Success.");
    w.SelectTable("Track", "main");
    EXPECT_EQ(x->status(), "Query Success.");
    EXPECT_EQ(w.EditTrack().Count(), 0);

    // a table made in the designer: its selection leaves the creation's word
    KvdDesignerCalls().GetDesignerSQL = [](TSQLite3Database*, QString& newName, QString& sql, QString&,
                                           const QString&, bool, const QString&) {
        newName = "Made";
        sql = "CREATE TABLE \"Made\" (\"v\" TEXT);\r\n";
        return true;
    };
    w.mnuCreateTableFromDesigner1Click(nullptr);
    ResetDesignerCalls();
    EXPECT_EQ(x->status(), "Success Creating Table.");
    EXPECT_EQ(w.curTable, "Made");
    EXPECT_EQ(w.EditTrack().Count(), 0);

    // the page shown: the selected table loads, and says so
    EditPage p(*x);
    p.show();
    EXPECT_EQ(shownTable(w), "Made");
    EXPECT_EQ(x->status(), "Editor values loaded.");
    // another selection while the page stays in view changes only the select button
    w.SetStatus("Success - another command");
    w.SelectTable("Genre", "main");
    EXPECT_NE(x->status(), "Editor values loaded.");
    EXPECT_EQ(shownTable(w), "Made");
    EXPECT_EQ(w.btnEditorSelectTable->text(), " Change to:  Genre");
}

// Chinook's keys are INTEGER NOT NULL rowid keys: added rows leave them to SQLite.
TEST(ValueEditorPage, AddedRowsGetTheirKeysFromSQLite)
{
    auto x = DbWindow::Chinook("editadd", nullptr, "MediaType");
    EditPage p(*x);
    p.show();
    ASSERT_EQ(shownTable(p.w), "MediaType");
    for (const char* name : {"Vinyl", "Tape"}) {
        p.click(p.w.btnEditorAddRecord);
        const int row = p.w.EditTrack().Count();
        EXPECT_EQ(p.w.sgEditor->Cells(1, row), "NULL");
        p.type(2, row, name);
    }
    EXPECT_EQ(p.script(), "INSERT INTO MediaType(MediaTypeId,Name) VALUES (NULL,'Vinyl'); \r\n"
                          "INSERT INTO MediaType(MediaTypeId,Name) VALUES (NULL,'Tape'); \r\n");
    p.click(p.w.btnEditorCommit);
    EXPECT_EQ(x->status(), "Success - 2 updates succeeded");
    EXPECT_EQ(x->read("SELECT MediaTypeId, Name FROM MediaType WHERE MediaTypeId > 5"), "6,Vinyl\r\n7,Tape\r\n");
}

// A cell edits its exact text: line breaks kept in a multi-line editor and shown as blanks in
// the cell, outer blanks kept, and a cell left as it was not written.
TEST(ValueEditorPage, CellsKeepLineBreaksAndBlanks)
{
    DbWindow x("editexact",
               "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"
               "INSERT INTO t VALUES (1, 'x' || char(10) || 'y'), (2, '  padded  '), (3, 'a' || char(13, 10) || 'b');",
               "t");
    EditPage p(x);
    p.show();
    ASSERT_EQ(shownTable(p.w), "t");
    EXPECT_EQ(p.w.sgEditor->Cells(2, 1), "x y");
    EXPECT_EQ(p.w.sgEditor->Cells(2, 3), "a  b");

    // the editor shows both lines; End and one character go on the last line
    QPlainTextEdit* e = p.open(2, 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->document()->blockCount(), 2);
    EXPECT_GT(e->height(), p.w.sgEditorView->rowHeight(0));
    QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(e, "!");
    QTest::keyClick(e, Qt::Key_Return);
    p.settle();
    // outer blanks stay; Shift+Enter starts a new line in the text's own line end
    e = p.open(2, 2);
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(e, "!");
    QTest::keyClick(e, Qt::Key_Return);
    e = p.open(2, 3);
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(e, "c");
    QTest::keyClick(e, Qt::Key_Return);
    p.settle();
    EXPECT_EQ(p.w.sgEditor->Cells(2, 1), "x y!");
    EXPECT_EQ(p.w.sgEditor->Cells(2, 3), "a  b  c");
    EXPECT_EQ(p.script(), "UPDATE t SET v = 'x\ny!' WHERE id = 1 AND v IS 'x\ny'; \r\n"
                          "UPDATE t SET v = '  padded  !' WHERE id = 2 AND v IS '  padded  '; \r\n"
                          "UPDATE t SET v = 'a\r\nb\r\nc' WHERE id = 3 AND v IS 'a\r\nb'; \r\n");
    // opened, typed in and put back with Esc: the cell is as loaded
    p.click(p.w.btnEditorCommit);
    EXPECT_EQ(x.status(), "Success - 3 updates succeeded");
    e = p.open(2, 2);
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "zz");
    QTest::keyClick(e, Qt::Key_Escape);
    p.settle();
    EXPECT_EQ(p.w.sgEditor->Cells(2, 2), "  padded  !");
    EXPECT_EQ(p.script(), "");
    EXPECT_EQ(x.read("SELECT id, typeof(v) || hex(v) FROM t"),
              "1,text780A7921\r\n2,text2020706164646564202021\r\n3,text610D0A620D0A63\r\n");
}

// A row another connection changed after the load is not written over; the listing says why.
TEST(ValueEditorPage, RowChangedByAnotherConnection)
{
    DbWindow x("editlost", "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a1'), (2, 'a2');",
               "t");
    EditPage p(x);
    p.show();
    p.type(2, 1, "mine-a1");
    p.type(2, 2, "mine-a2");
    {
        TSQLite3Database other;
        ASSERT_TRUE(other.Open(x.file, 0, false, true, false));
        ASSERT_TRUE(other.Execute("UPDATE t SET v = 'theirs-a2' WHERE id = 2"));
    }
    p.click(p.w.btnEditorCommit);
    EXPECT_EQ(x.status(), "Error: One update failed and no updates succeeded");
    EXPECT_EQ(p.script(), "UPDATE t SET v = 'mine-a1' WHERE id = 1 AND v IS 'a1';\r\n\r\n"
                          "  -- Item failed: Changed 0 rows instead of 1: the row changed since it was loaded\r\n"
                          "UPDATE t SET v = 'mine-a2' WHERE id = 2 AND v IS 'a2';\r\n\r\n");
    EXPECT_EQ(x.read("SELECT id, v FROM t"), "1,a1\r\n2,theirs-a2\r\n");
    EXPECT_EQ(p.w.sgEditor->Cells(2, 2), "theirs-a2");
}
