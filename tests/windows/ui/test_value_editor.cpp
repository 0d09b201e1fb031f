// The Edit Data page driven through its controls: loading a table, typing into the grid, the
// row commands, the change script and its commit, read back through a second connection.
#include "KMessg.h"
#include "KvdMain.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

const char* const kFixture =
    "CREATE TABLE other(x INTEGER PRIMARY KEY, y TEXT);"
    "INSERT INTO other VALUES (1, 'one');"
    "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'anon', qty INTEGER, price REAL, note TEXT,"
    " pic BLOB, tag TEXT DEFAULT 'new');"
    "INSERT INTO t VALUES (1, 'Ann', 5, 2.5, 'a' || char(13, 10) || 'b', x'CAFE', 'x'),"
    " (2, 'Bob', 8, 0.1 + 0.2, NULL, NULL, 'y'), (3, 'Cy', 7, 1.0, 'c', NULL, 'z'),"
    " (4, 'Dee', 1, NULL, NULL, NULL, NULL);";

struct Editor {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;
    QList<MessgPrompt> prompts;
    // answers of the questions, in turn; none left: the countdown runs out
    QList<MessgAnswer> answers;

    explicit Editor(const QString& name, const char* setup = kFixture, const QString& openTable = "other")
    {
        file = NewDBPath(name);
        {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, setup);
        }
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (!p.modal) return MessgAnswer();
            return answers.isEmpty() ? MessgAnswer::Expire() : answers.takeFirst();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, openTable);
        w->Show();
    }
    ~Editor()
    {
        w.reset();
        setMessgResponder({});
    }

    // "Edit Table Data" of the table menu, with the table selected on the Table Structure page.
    void editTableData(const QString& table, const QString& schema = "main")
    {
        w->SelectTable(table, schema);
        TMenuItem* item = nullptr;
        for (int i = 0; i < w->puTable->Count(); ++i)
            if (w->puTable->Items(i)->Caption() == "Edit Table Data") item = w->puTable->Items(i);
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }
    QString status() const { return w->lblStatus->text(); }
    QString script() const { return w->memEditScript->Text(); }
    const TStringGrid& grid() const { return *w->sgEditor; }
    QStringList row(int r) const { return grid().RowList(r); }
    QModelIndex index(int col, int row) const { return w->sgEditorView->GridModel()->index(row - 1, col - 1); }
    void select(int col, int row) { w->sgEditorView->setCurrentIndex(index(col, row)); }
    QPlainTextEdit* cellEditor() const
    {
        for (QPlainTextEdit* e : w->sgEditorView->findChildren<QPlainTextEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // The Edit Data page by its tab, as the user brings it up.
    void showPage()
    {
        QTabBar* bar = w->PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->PageControl1->indexOf(w->tsEdit)).center());
        QCoreApplication::processEvents();
    }
    // Types Text over the cell, as the user does after a double-click; empty Text empties it.
    void type(int col, int row, const QString& text)
    {
        select(col, row);
        w->sgEditorView->edit(index(col, row));
        QPlainTextEdit* e = cellEditor();
        ASSERT_TRUE(e) << col << "," << row;
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void click(QPushButton* b)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(b->isVisible() && b->width() > 0 && b->height() > 0 && !b->visibleRegion().isEmpty())
            << b->objectName().toStdString();
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // One value read back through a second connection.
    QString value(const QString& sql) const
    {
        TSQLite3Database db;
        EXPECT_TRUE(db.Open(file, 0, true, true, false));
        QString v;
        EXPECT_TRUE(db.QuerySingleValue(v, sql)) << db.LastError().toStdString();
        return v;
    }
    // The prompts as header | message; the message window shows each CR as a line break.
    QStringList shown(bool modal) const
    {
        QStringList q;
        for (const MessgPrompt& p : prompts)
            if (p.modal == modal) q << p.header + " | " + p.message;
        return q;
    }
    QStringList questions() const { return shown(true); }
    QStringList notices() const { return shown(false); }
};

const QString kRealUseScript = "INSERT INTO t(id,name,qty,price,note) VALUES (NULL,'Eve',3,NULL,NULL); \r\n"
                               "\r\n"
                               "UPDATE t SET name = 'O''Neil' WHERE id = 1 AND name IS 'Ann'; \r\n"
                               "UPDATE t SET qty = NULL WHERE id = 2 AND qty IS 8; \r\n"
                               "UPDATE t SET price = 'n/a' WHERE id = 3 AND price IS 1.0; \r\n"
                               "\r\n"
                               "DELETE FROM t WHERE id = 4; \r\n";

// The changes of real use: three typed cells, an added row and a deleted one.
void makeRealUseChanges(Editor& e)
{
    e.type(2, 1, "O'Neil");
    e.type(3, 2, "null");
    e.type(4, 3, "n/a");
    e.click(e.w->btnEditorAddRecord);
    // an added row shows the declared defaults
    EXPECT_EQ(e.row(5), QStringList({"New", "NULL", "'anon'", "NULL", "NULL", "NULL", "'new'"}));
    e.type(2, 5, "Eve");
    e.type(3, 5, "3");
    e.select(1, 4);
    e.click(e.w->btnEditorDeleteLine);
}

} // namespace

TEST(ValueEditor, RealUseEndToEnd)
{
    Editor e("realuse");
    TfrmKvdMain& w = *e.w;
    // the window opened on "other": the editor loads nothing until its page is shown
    EXPECT_EQ(w.lblEditorTableName->text(), "");
    EXPECT_EQ(w.EditTrack().Count(), 0);
    w.SelectTable("t", "main");
    EXPECT_EQ(w.btnEditorSelectTable->text(), " Change to:  t");
    EXPECT_EQ(w.lblEditorTableName->text(), "");

    // 1. "Edit Table Data" on t
    e.editTableData("t");
    EXPECT_EQ(w.PageControl1->currentWidget(), w.tsEdit);
    EXPECT_EQ(e.row(0), QStringList({"Row", "id", "name", "qty", "price", "note", "tag"}));
    ASSERT_EQ(e.grid().RowCount(), 5);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(e.grid().Cells(0, r), QString::number(r));
    EXPECT_EQ(e.row(1), QStringList({"1", "1", "Ann", "5", "2.5", "a  b", "x"}));
    EXPECT_EQ(w.edtEditorWhere->currentText(), "1 LIMIT 200");
    EXPECT_EQ(e.status(), "Editor values loaded.");
    EXPECT_EQ(w.lblEditorTableName->text(), "t");
    EXPECT_EQ(w.btnEditorSelectTable->text(), " Refresh:  t");
    EXPECT_TRUE(w.pnlEditor->isVisible());
    EXPECT_FALSE(w.lblEditorInvalid->isVisible());
    EXPECT_FALSE(w.btnEditorCommit->isEnabled());

    // 2. the changes, each typed into its cell
    makeRealUseChanges(e);
    EXPECT_EQ(e.grid().Cells(0, 4), "Deleted");
    EXPECT_EQ(e.grid().Cells(0, 5), "New");
    EXPECT_EQ(e.row(5), QStringList({"New", "NULL", "Eve", "3", "NULL", "NULL", "'new'"}));
    EXPECT_EQ(e.script(), kRealUseScript);
    EXPECT_TRUE(w.btnEditorCommit->isEnabled());

    // 3. the commit
    e.click(w.btnEditorCommit);
    EXPECT_EQ(e.status(), "Success - 5 updates succeeded");
    EXPECT_EQ(e.script(), "");
    EXPECT_TRUE(e.questions().isEmpty()) << e.questions().join("\n").toStdString();
    EXPECT_TRUE(e.notices().isEmpty()) << e.notices().join("\n").toStdString();
    ASSERT_EQ(e.grid().RowCount(), 5);
    EXPECT_EQ(e.row(4), QStringList({"4", "5", "Eve", "3", "NULL", "NULL", "new"}));
    EXPECT_EQ(e.value("SELECT name || '|' || quote(note) || '|' || quote(pic) FROM t WHERE id = 1"),
              "O'Neil|'a\r\nb'|X'CAFE'");
    EXPECT_EQ(e.value("SELECT quote(qty) || '|' || (price = 0.1 + 0.2) FROM t WHERE id = 2"), "NULL|1");
    EXPECT_EQ(e.value("SELECT price || '|' || typeof(price) FROM t WHERE id = 3"), "n/a|text");
    EXPECT_EQ(e.value("SELECT name || '|' || qty || '|' || quote(price) || '|' || quote(note) || '|' || tag "
                      "FROM t WHERE id = 5"),
              "Eve|3|NULL|NULL|new");
    EXPECT_EQ(e.value("SELECT count(*) FROM t WHERE id = 4"), "0");
}

TEST(ValueEditor, DiscardQuestionOnRefresh)
{
    Editor e("discard");
    TfrmKvdMain& w = *e.w;
    e.editTableData("t");
    e.type(2, 1, "Zed");
    const QString script = e.script();
    ASSERT_EQ(script, "UPDATE t SET name = 'Zed' WHERE id = 1 AND name IS 'Ann'; \r\n");
    const QString question = "Refreshing Editor values | There uncommitted changes to table \"t\".\n"
                             "Discard it and continue loading new values for \"t\" now?";

    // No, and the countdown, keep grid, script and tracker
    for (const MessgAnswer& a : {MessgAnswer::No(), MessgAnswer::Expire()}) {
        e.prompts.clear();
        e.answers = {a};
        e.click(w.btnEditorRefresh);
        EXPECT_EQ(e.questions(), QStringList({question}));
        ASSERT_EQ(e.prompts.value(0).seconds, 30);
        EXPECT_EQ(e.script(), script);
        EXPECT_EQ(e.grid().Cells(2, 1), "Zed");
        EXPECT_EQ(w.EditTrack().EditFields.value(1).Recs.value(0).iChange, 2);
        EXPECT_EQ(e.status(), "Editor values loaded.");
    }
    // "Reset all Changes" asks the same; Yes reloads the rows as stored
    e.prompts.clear();
    e.answers = {MessgAnswer::Yes()};
    e.click(w.btnEditorClear);
    EXPECT_EQ(e.questions(), QStringList({question}));
    EXPECT_EQ(e.script(), "");
    EXPECT_EQ(e.grid().Cells(2, 1), "Ann");
    EXPECT_EQ(w.EditTrack().EditFields.value(1).Recs.value(0).iChange, 0);
    EXPECT_FALSE(w.btnEditorCommit->isEnabled());
    EXPECT_EQ(e.value("SELECT name FROM t WHERE id = 1"), "Ann");
}

TEST(ValueEditor, FailedLoadsAndAnEmptyBox)
{
    Editor e("failures",
             "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a');"
             "CREATE VIEW nokey AS SELECT 1 AS a;",
             "t");
    TfrmKvdMain& w = *e.w;
    e.showPage();
    EXPECT_EQ(w.lblEditorTableName->text(), "t");

    // a box without a statement
    w.memEditScript->SetText("-- nothing to run here");
    e.click(w.btnEditorCommit);
    EXPECT_EQ(e.status(), "No items to update...");
    EXPECT_EQ(e.value("SELECT v FROM t"), "a");

    // a bad WHERE text, run by Enter in its box, stays there for correction (wholly selected,
    // the box's history does not complete it)
    w.memEditScript->Clear();
    ASSERT_GT(w.edtEditorWhere->count(), 0);
    w.edtEditorWhere->setEditText("zz = 1");
    w.edtEditorWhere->setFocus();
    w.edtEditorWhere->lineEdit()->selectAll();
    QTest::keyClick(w.edtEditorWhere, Qt::Key_Return);
    EXPECT_EQ(e.status(), "Error loading Editor values: DB Error: no such column: zz");
    EXPECT_EQ(w.edtEditorWhere->currentText(), "zz = 1");
    EXPECT_FALSE(w.lblEditorInvalid->isHidden());
    EXPECT_TRUE(w.pnlEditor->isHidden());
    EXPECT_TRUE(w.pnlEditorButtons->isHidden());
    // the bad text joins no history
    for (int i = 0; i < w.edtEditorWhere->count(); ++i) EXPECT_NE(w.edtEditorWhere->itemText(i), "zz = 1");

    // a view has no rows to address: selected with nothing loaded, the page in view tries it
    // at once and quietly, the refresh says why
    w.SelectTable("nokey", "main");
    EXPECT_EQ(w.lblEditorTableName->text(), "nokey");
    EXPECT_FALSE(w.lblEditorInvalid->isHidden());
    e.click(w.btnEditorRefresh);
    EXPECT_TRUE(e.status().startsWith("Error: Could not read Table schema: ")) << e.status().toStdString();
    EXPECT_FALSE(w.lblEditorInvalid->isHidden());
    EXPECT_EQ(w.lblEditorInvalid->text(), "Live Editing is only available for Normal SQL table schemas.\n\n"
                                          "Virtual tables and Views are not currently supported.");
    EXPECT_EQ(w.EditTrack().EditFields.size(), 0);
    EXPECT_FALSE(w.btnEditorAddRecord->isVisibleTo(w.tsEdit));
}

TEST(ValueEditor, CheckFailureIsListedThenFixedInTheBox)
{
    Editor e("check", "CREATE TABLE other(x INTEGER PRIMARY KEY);"
                      "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER CHECK(qty >= 0));"
                      "INSERT INTO t VALUES (1, 'Ann', 5), (2, 'Bob', 8);");
    TfrmKvdMain& w = *e.w;
    e.editTableData("t");
    e.type(2, 1, "Ada");
    e.type(3, 2, "-1");
    e.click(w.btnEditorCommit);
    EXPECT_EQ(e.status(), "Error: One update failed and no updates succeeded");
    EXPECT_EQ(e.notices(), QStringList({"Error updating Table | There was an Error during the previous updates.\n\n"
                                        "The errors and Queries are shown in the Editor's query box. You may:\n"
                                        " - Copy them to edit/execute elsewhere, \n"
                                        " - Edit/fix them inside the same Query box and try to commit again, or \n"
                                        " - Discard them by Refreshing the Editor."}));
    EXPECT_EQ(e.prompts.value(0).seconds, 20);
    EXPECT_EQ(e.value("SELECT group_concat(name || qty, ',') FROM t"), "Ann5,Bob8");
    const QString listed = e.script();
    EXPECT_EQ(listed, "UPDATE t SET name = 'Ada' WHERE id = 1 AND name IS 'Ann';\r\n\r\n"
                      "  -- Item failed: DB Error: CHECK constraint failed: qty >= 0\r\n"
                      "UPDATE t SET qty = -1 WHERE id = 2 AND qty IS 8;\r\n\r\n");
    // the grid was loaded again: the rows as stored
    EXPECT_EQ(e.grid().Cells(2, 1), "Ann");

    // -1 mended in the box, committed again
    QString fixed = listed;
    fixed.replace("qty = -1", "qty = 1");
    w.memEditScript->SetText(fixed);
    e.prompts.clear();
    e.click(w.btnEditorCommit);
    EXPECT_EQ(e.status(), "Success - 2 updates succeeded");
    EXPECT_TRUE(e.notices().isEmpty());
    EXPECT_EQ(e.script(), "");
    EXPECT_EQ(e.value("SELECT group_concat(name || qty, ',') FROM t"), "Ada5,Bob1");
}

TEST(ValueEditor, HeadersTakeNoTypingAndTabMovesOn)
{
    Editor e("cells");
    TfrmKvdMain& w = *e.w;
    e.editTableData("t");
    TStringGridView* v = w.sgEditorView;
    const QStringList header = e.row(0);
    QStringList labels;
    for (int r = 0; r < e.grid().RowCount(); ++r) labels << e.grid().Cells(0, r);

    // the header band and the "Row" column are headers, outside the editable cells
    QTest::mouseDClick(v->horizontalHeader()->viewport(), Qt::LeftButton, {},
                       QPoint(v->horizontalHeader()->sectionPosition(1) + 4, 4));
    QTest::keyClicks(v, "zz");
    QTest::mouseDClick(v->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClicks(v, "zz");
    QCoreApplication::processEvents();
    EXPECT_EQ(e.row(0), header);
    QStringList after;
    for (int r = 0; r < e.grid().RowCount(); ++r) after << e.grid().Cells(0, r);
    EXPECT_EQ(after, labels);
    // a header click makes a data cell current, and the typing went there: load afresh
    e.answers = {MessgAnswer::Yes()};
    e.click(w.btnEditorRefresh);
    ASSERT_EQ(e.script(), "");

    // Tab takes the typed text and moves to the next cell, which is edited in turn
    e.select(2, 3);
    v->edit(e.index(2, 3));
    QPlainTextEdit* ed = e.cellEditor();
    ASSERT_TRUE(ed);
    ed->selectAll();
    QTest::keyClicks(ed, "Cyd");
    QTest::keyClick(ed, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(v->currentIndex(), e.index(3, 3));
    ed = e.cellEditor();
    ASSERT_TRUE(ed);
    ed->selectAll();
    QTest::keyClicks(ed, "70");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(e.script(), "UPDATE t SET name = 'Cyd', qty = 70 WHERE id = 3 AND name IS 'Cy' AND qty IS 7; \r\n");

    // an empty table's placeholder row takes no typing either
    RawExec(*w.Connection(), "DELETE FROM other;");
    e.editTableData("other");
    ASSERT_EQ(e.grid().RowCount(), 2);
    EXPECT_FALSE(v->model()->flags(e.index(1, 1)) & Qt::ItemIsEditable);
}

TEST(ValueEditor, RowCommandsHistoryAndCopies)
{
    Editor e("rows");
    TfrmKvdMain& w = *e.w;
    e.editTableData("t");

    // a fresh load enables only Add; a loaded row can be deleted, an edited one reset
    EXPECT_TRUE(w.btnEditorAddRecord->isEnabled());
    EXPECT_FALSE(w.btnEditorDeleteLine->isEnabled());
    e.select(1, 1);
    EXPECT_TRUE(w.btnEditorDeleteLine->isEnabled());
    EXPECT_FALSE(w.btnEditorResetLine->isEnabled());
    e.type(2, 2, "Bo");
    EXPECT_TRUE(w.btnEditorResetLine->isEnabled());
    e.click(w.btnEditorResetLine);
    EXPECT_EQ(e.grid().Cells(2, 2), "Bob");
    EXPECT_EQ(e.script(), "");

    // an added row goes again with Delete; a deleted row comes back
    e.click(w.btnEditorAddRecord);
    EXPECT_EQ(e.grid().RowCount(), 6);
    EXPECT_EQ(w.sgEditorView->currentIndex().row(), 4);
    e.click(w.btnEditorDeleteLine);
    EXPECT_EQ(e.grid().RowCount(), 5);
    EXPECT_EQ(e.script(), "");
    e.select(3, 2);
    e.click(w.btnEditorDeleteLine);
    EXPECT_EQ(e.grid().Cells(0, 2), "Deleted");
    EXPECT_EQ(e.script(), "DELETE FROM t WHERE id = 2; \r\n");
    e.click(w.btnEditorDeleteLine);
    EXPECT_EQ(e.grid().Cells(0, 2), "2");
    EXPECT_EQ(e.script(), "");

    // Copy Grid: the whole grid, tab separated
    e.click(w.btnEditorCopyGrid);
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    EXPECT_EQ(lines.value(0), "Row\tid\tname\tqty\tprice\tnote\ttag");
    EXPECT_EQ(lines.value(2), "2\t2\tBob\t8\t0.3\tNULL\ty");

    // Copy the selected SQL: the selection, else all of it with the caret kept
    e.type(2, 3, "Cyd");
    w.memEditScript->SetCaretPos(3);
    e.click(w.btnEditorCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), e.script());
    EXPECT_EQ(w.memEditScript->CaretPos(), 3);
    EXPECT_FALSE(w.memEditScript->SelAvail());
    w.memEditScript->SetSelStart(0);
    w.memEditScript->SetSelLength(6);
    e.click(w.btnEditorCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), "UPDATE");

    // the WHERE texts of a table come back when it is edited again
    e.answers = {MessgAnswer::Yes()};
    w.edtEditorWhere->setEditText("id > 2");
    e.click(w.btnEditorRefresh);
    EXPECT_EQ(e.grid().RowCount(), 3);
    e.editTableData("other");
    EXPECT_EQ(w.lblEditorTableName->text(), "other");
    e.editTableData("t");
    EXPECT_EQ(w.edtEditorWhere->currentText(), "1 LIMIT 200");
    QStringList items;
    for (int i = 0; i < w.edtEditorWhere->count(); ++i) items << w.edtEditorWhere->itemText(i);
    EXPECT_EQ(items, QStringList({"1 LIMIT 200", "id > 2"}));
}

TEST(ValueEditor, ShowInValueEditorLoadsTheRowsOfAWhereText)
{
    Editor e("show");
    TfrmKvdMain& w = *e.w;
    w.PageControl1->setCurrentWidget(w.tsResults);
    w.ShowInValueEditor("t", "main", "id=3");
    EXPECT_EQ(w.PageControl1->currentWidget(), w.tsEdit);
    EXPECT_EQ(w.lblEditorTableName->text(), "t");
    EXPECT_EQ(w.edtEditorWhere->currentText(), "id=3");
    ASSERT_EQ(e.grid().RowCount(), 2);
    EXPECT_EQ(e.row(1), QStringList({"1", "3", "Cy", "7", "1.0", "c", "z"}));
    EXPECT_EQ(e.status(), "Editor values loaded.");
}

TEST(ValueEditor, SameNameInAnotherSchemaIsAnotherTable)
{
    Editor e("aux", "CREATE TABLE t(x TEXT, y TEXT); INSERT INTO t VALUES ('mx', 'my');", "t");
    TfrmKvdMain& w = *e.w;
    const QString auxFile = NewDBPath("auxdb");
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(auxFile, 0, false, false, false));
        RawExec(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'v1');");
    }
    ASSERT_TRUE(w.Connection()->Execute("ATTACH DATABASE '" + auxFile + "' AS aux;"));
    e.showPage();
    EXPECT_EQ(e.row(0), QStringList({"Row", "x", "y"}));

    e.editTableData("t", "aux");
    EXPECT_EQ(e.status(), "Editor values loaded.");
    EXPECT_EQ(e.row(0), QStringList({"Row", "k", "v"}));
    e.type(2, 1, "w");
    EXPECT_EQ(e.script(), "UPDATE aux.t SET v = 'w' WHERE k = 1 AND v IS 'v1'; \r\n");
    e.click(w.btnEditorCommit);
    EXPECT_EQ(e.status(), "Success - one update succeeded");
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(auxFile, 0, true, true, false));
    QString v;
    ASSERT_TRUE(db.QuerySingleValue(v, "SELECT v FROM t WHERE k = 1"));
    EXPECT_EQ(v, "w");
    EXPECT_EQ(e.value("SELECT x || y FROM t"), "mxmy");
}
