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
    QStringList row(int r) const { return grid().RowCells(r); }
    QModelIndex index(int col, int row) const { return w->sgEditorView->GridModel()->index(row - 1, col - 1); }
    void select(int col, int row) { w->sgEditorView->setCurrentIndex(index(col, row)); }
    QLineEdit* cellEditor() const
    {
        for (QLineEdit* e : w->sgEditorView->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Types Text over the cell, as the user does after a double-click; empty Text empties it.
    void type(int col, int row, const QString& text)
    {
        select(col, row);
        w->sgEditorView->edit(index(col, row));
        QLineEdit* e = cellEditor();
        ASSERT_TRUE(e) << col << "," << row;
        e->selectAll();
        if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
        else QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void click(QPushButton* b)
    {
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
    QStringList questions() const
    {
        QStringList q;
        for (const MessgPrompt& p : prompts)
            if (p.modal) q << p.header + " | " + p.message;
        return q;
    }
    QStringList notices() const
    {
        QStringList q;
        for (const MessgPrompt& p : prompts)
            if (!p.modal) q << p.header + " | " + p.message;
        return q;
    }
};

const QString kRealUseScript = "INSERT INTO t(id,name,qty,price,note) VALUES (NULL,'Eve',3,NULL,NULL); \r\n"
                               "\r\n"
                               "UPDATE t SET name = 'O''Neil' WHERE id = 1; \r\n"
                               "UPDATE t SET qty = NULL WHERE id = 2; \r\n"
                               "UPDATE t SET price = 'n/a' WHERE id = 3; \r\n"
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

}  // namespace

TEST(ValueEditor, RealUseEndToEnd)
{
    Editor e("realuse");
    TfrmKvdMain& w = *e.w;
    // the window opened on "other": the editor holds it until t is asked for
    EXPECT_EQ(w.lblEditorTableName->text(), "other");
    w.SelectTable("t", "main");
    EXPECT_EQ(w.btnEditorSelectTable->text(), " Change to:  t");
    EXPECT_EQ(w.lblEditorTableName->text(), "other");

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
