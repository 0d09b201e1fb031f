// The results menu's cell and row commands driven through the window, read back by a
// second connection.
#include "KMessg.h"
#include "KvdMain.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {
// The row is built to expose shortcuts: key 7 differs from its row number 1, pic is a blob, note
// holds a CR LF, and both tables have a column called name, so a join can show a name that is not
// from orders.
constexpr const char* kSchema =
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, name TEXT, pic BLOB, note TEXT, cust INT);"
    "CREATE TABLE customers(id, name);"
    "INSERT INTO orders VALUES(7, 'Bob', x'CAFE', 'l1' || char(13, 10) || 'l2', 1);"
    "INSERT INTO customers VALUES(1, 'Carla');";

// Looks at the direct children of parent, not deeper. A missing item or a null parent is recorded
// as a failure here, so callers need no message of their own.
TMenuItem* itemOf(TMenuItem* parent, const QString& caption)
{
    for (int i = 0; parent && i < parent->Count(); ++i)
        if (parent->Items(i)->Caption() == caption) return parent->Items(i);
    ADD_FAILURE() << "no item " << caption.toStdString();
    return nullptr;
}

// A window on a fresh database with scripted prompts. The responder is global and captures this
// object, so it is installed in the constructor and taken away in the destructor.
struct Window {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;
    QList<MessgPrompt> prompts;
    QList<MessgAnswer> answers;   // in order; none left: Cancel

    Window()
    {
        file = NewTestFolder("cellactions") + "/t.db";
        {
            // The inner block ends this connection's scope before the window opens the same file.
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, kSchema);
        }
        // Prompts that are not modal get a default answer and are not recorded, so prompts.size()
        // counts questions alone and no entry of answers is spent on a notice. It is set before
        // the window exists, to cover Init as well.
        setMessgResponder([this](const MessgPrompt& p) {
            if (!p.modal) return MessgAnswer();
            prompts << p;
            return answers.isEmpty() ? MessgAnswer::Cancel() : answers.takeFirst();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "orders");
        w->Show();
        w->curTable = "orders";
        w->curSchema = "";
        // The results page has to be the current one: Qt gives cells on a hidden page no usable
        // geometry for the mouse events below.
        w->PageControl1->setCurrentWidget(w->tsResults);
    }
    ~Window()
    {
        // The window goes first, while the responder is still there for a prompt raised during
        // closing.
        w.reset();
        setMessgResponder({});
    }
    void run(const QString& sql)
    {
        w->memQry->SetText(sql);
        QTest::mouseClick(w->btnQry, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Row 0 of the grid holds the headers. With two equal headers the first is returned, and -1
    // means there is none.
    int col(const QString& header) const
    {
        for (int c = 0; c < w->sgResults->ColCount(); ++c)
            if (w->sgResults->Cells(c, 0) == header) return c;
        return -1;
    }
    // r counts as the grid does, with the header as row 0, while the model starts at the first
    // data row: r = 1 becomes model row 0.
    QPoint cellPoint(int c, int r)
    {
        TStringGridView* v = w->sgResultsView;
        return v->visualRect(v->model()->index(r - 1, c)).center();
    }
    // The menu prepared for a cell by a right click, closed again.
    void rightClick(const QString& header, int row = 1)
    {
        QWidget* vp = w->sgResultsView->viewport();
        const QPoint p = cellPoint(col(header), row);
        // Qt's buttons value describes the state after the event, so the press carries RightButton
        // and the release carries none.
        for (auto [t, b] : {std::pair{QEvent::MouseButtonPress, Qt::RightButton}, {QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent e(t, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::RightButton, b, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        }
        // An open popup would grab the input that follows. Hiding it leaves the items as they were
        // prepared for the cell, ready for trigger.
        if (QMenu* m = w->puQResults->SubMenu()) m->hide();
    }
    void trigger(TMenuItem* parent, const QString& caption)
    {
        TMenuItem* m = itemOf(parent, caption);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->isEnabled()) << caption.toStdString();
        m->trigger();
        QApplication::processEvents();
    }
    QString status() const { return w->lblStatus->text(); }
    // Uses a connection of its own, which sees committed data only; a change still pending in the
    // window's transaction would not show.
    QString read(const QString& sql) const
    {
        TSQLite3Database other;
        if (!other.Open(file, 0, false, false, false)) return "cannot open";
        return CSV(other, sql);
    }
};
}  // namespace

TEST(CellActions, DuplicateCopiesTheStoredRowAndShowsIt)
{
    Window x;
    x.run("SELECT * FROM orders");
    x.rightClick("name");
    ASSERT_TRUE(x.w->mnuRowActions1->isEnabled());
    x.trigger(x.w->mnuRowActions1, "Duplicate this Row");
    // SQLite gives the copy the highest key plus one, 7 + 1 = 8. hex shows the blob's bytes, and
    // the note is compared inside SQL, giving 1, so that its line break does not split the CSV
    // output.
    EXPECT_EQ(x.read("SELECT id, name, hex(pic), note = 'l1' || char(13, 10) || 'l2' FROM orders ORDER BY id"),
              "7,Bob,CAFE,1\r\n8,Bob,CAFE,1\r\n");
    // The copy appears as the second data row without a new query by the test, so the command
    // refreshed the grid.
    EXPECT_EQ(x.w->sgResults->Cells(x.col("id"), 2), "8");

    // a join: only orders' own columns are copied; the customer's name is no value of orders
    x.run("SELECT o.id, c.name FROM orders o JOIN customers c ON c.id = o.cust WHERE o.id = 7");
    x.rightClick("name");
    EXPECT_FALSE(x.w->mnuCellValueActions1->isEnabled());
    x.trigger(x.w->mnuRowActions1, "Duplicate this Row");
    // The join returned nothing but id from orders, so the new row has its fresh key 9 and NULL in
    // the other columns. Carla must not land in orders.name.
    EXPECT_EQ(x.read("SELECT id, name, pic FROM orders WHERE id = 9"), "9,NULL,NULL\r\n");
    x.rightClick("id");
    EXPECT_TRUE(x.w->mnuCellValueActions1->isEnabled());

    // the row gone meanwhile: nothing changes
    x.run("SELECT * FROM orders WHERE id = 7");
    // The right click comes before the delete, so the menu has been prepared for a key that is
    // gone by the time the command runs.
    x.rightClick("name");
    {
        TSQLite3Database other;
        ASSERT_TRUE(other.Open(x.file, 0, false, false, false));
        RawExec(other, "DELETE FROM orders WHERE id = 7;");
    }
    x.trigger(x.w->mnuRowActions1, "Duplicate this Row");
    EXPECT_EQ(x.status(), "Error: Row not found by its key values - nothing changed.");
    // Rows 8 and 9 are left of the earlier three; a blind insert would have made it 3.
    EXPECT_EQ(x.read("SELECT count(*) FROM orders"), "2\r\n");
}

TEST(CellActions, EditValueAsksAndStoresAsTyped)
{
    Window x;
    x.run("SELECT * FROM orders");
    QWidget* vp = x.w->sgResultsView->viewport();
    x.answers = {MessgAnswer::Accept("O'Neil")};
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, x.cellPoint(x.col("name"), 1));
    // Must hold before takeFirst, which may not be called on an empty list. Taking the prompt out
    // also leaves the list empty.
    ASSERT_EQ(x.prompts.size(), 1);
    const MessgPrompt p = x.prompts.takeFirst();
    EXPECT_EQ(p.routine, "InputText");
    EXPECT_EQ(p.header, "Update Field Value");
    EXPECT_EQ(p.message, "New Value for \"name\": ");
    EXPECT_EQ(p.defaultText, "Bob");
    EXPECT_EQ(p.seconds, 20);
    EXPECT_EQ(p.items, QStringList({"Bob", "name"}));
    // The status shows the SQL literal, with its quote doubled, while the stored text checked next
    // has a single one.
    EXPECT_EQ(x.status(), "Value for \"name\" Updated to: 'O''Neil'");
    EXPECT_EQ(x.read("SELECT name FROM orders"), "O'Neil\r\n");
    EXPECT_EQ(x.w->sgResults->Cells(x.col("name"), 1), "O'Neil");

    // the same text runs nothing; Enter edits too
    x.answers = {MessgAnswer::Accept("O'Neil")};
    x.rightClick("name");
    x.trigger(x.w->mnuCellValueActions1, "Edit Value");
    EXPECT_EQ(x.status(), "No Change in value...");
    struct Case { const char* typed; const char* stored; };
    // The typed word null becomes SQL NULL, whose typeof is null. 007 stays text with its zeros;
    // stored by way of a number it would read 7.
    for (const Case& c : {Case{"null", "NULL,null"}, Case{"007", "007,text"}}) {
        x.answers = {MessgAnswer::Accept(c.typed)};
        x.w->sgResultsView->setFocus();
        // Return acts on the current cell, so focus and index are set by hand. Model row 0 is the
        // first data row.
        x.w->sgResultsView->setCurrentIndex(x.w->sgResultsView->model()->index(0, x.col("name")));
        QTest::keyClick(x.w->sgResultsView, Qt::Key_Return);
        EXPECT_EQ(x.read("SELECT name, typeof(name) FROM orders"), QString(c.stored) + "\r\n") << c.typed;
    }

    // shown instead of run
    x.answers = {MessgAnswer::Accept("x")};
    x.rightClick("name");
    x.trigger(x.w->mnuCellValueActions1, "Show SQL to Edit this Value");
    EXPECT_EQ(x.w->memQry->Text(), "UPDATE orders SET name = 'x' WHERE id=7;");
    // The value is selected without its quotes, so typing replaces it and leaves a valid literal.
    EXPECT_EQ(x.w->memQry->SelText(), "x");
    // Still the value from the last round of the loop above, so the statement was shown and not
    // run.
    EXPECT_EQ(x.read("SELECT name FROM orders"), "007\r\n");
}

TEST(CellActions, RemoveAsksFirst)
{
    Window x;
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(x.file, 0, false, false, false));
        // A second row makes a delete that hits too much, or the wrong row, visible.
        RawExec(db, "INSERT INTO orders(id, name) VALUES(8, 'Ann');");
    }
    x.run("SELECT id, name FROM orders");
    x.rightClick("name");
    // Neither No nor Expire may delete anything. Each round asks once, which makes the two prompts
    // asserted after the loop.
    for (const MessgAnswer& a : {MessgAnswer::No(), MessgAnswer::Expire()}) {
        x.answers = {a};
        x.trigger(x.w->mnuRowActions1, "Remove this Row");
        EXPECT_EQ(x.read("SELECT count(*) FROM orders"), "2\r\n");
    }
    ASSERT_EQ(x.prompts.size(), 2);
    EXPECT_EQ(x.prompts[0].header, "Delete current Row...");
    EXPECT_EQ(x.prompts[0].message, "Permanently remove Row with key values \"id=7\" now?");
    EXPECT_EQ(x.prompts[0].seconds, 30);

    // the Delete key asks twice; Yes to both removes row 7 alone
    x.prompts.clear();
    // Two answers are queued because an empty queue cancels: with one Yes the second question
    // would keep the row.
    x.answers = {MessgAnswer::Yes(), MessgAnswer::Yes()};
    x.w->sgResultsView->setFocus();
    x.w->sgResultsView->setCurrentIndex(x.w->sgResultsView->model()->index(0, x.col("name")));
    QTest::keyClick(x.w->sgResultsView, Qt::Key_Delete);
    ASSERT_EQ(x.prompts.size(), 2);
    EXPECT_EQ(x.prompts[0].header, "Remove Data Row");
    EXPECT_EQ(x.read("SELECT id FROM orders"), "8\r\n");
    // Row 8 has moved up to the first data row, so the grid was refreshed after the delete.
    EXPECT_EQ(x.w->sgResults->Cells(x.col("id"), 1), "8");
}

TEST(CellActions, ShownStatementsAndTheUniqueValues)
{
    Window x;
    x.run("SELECT id, name FROM orders");
    // One right click serves all the commands below: they work on the cell the menu was prepared
    // for, not on the changing text of the editor.
    x.rightClick("name");
    x.trigger(x.w->mnuRowActions1, "Show UPDATE SQL for this Row");
    EXPECT_EQ(x.w->memQry->Text(), "UPDATE orders SET \r\n  id = 7\r\n, name = 'Bob'\r\n WHERE id=7\r\n;");
    // The first value of the SET list is selected, ready to be overtyped; it is the key here
    // because id is the first column.
    EXPECT_EQ(x.w->memQry->SelText(), "7");
    x.trigger(x.w->mnuCellValueActions1, "Show SELECT SQL");
    EXPECT_EQ(x.w->memQry->Text(), "SELECT id,name\r\n  FROM orders \r\n WHERE id=7;");
    EXPECT_EQ(x.w->memQry->SelText(), "name");
    x.trigger(x.w->mnuTableActions1, "Show DROP SQL for this Table");
    EXPECT_EQ(x.w->memQry->Text(), "DROP TABLE orders;");

    // Unlike the items before it, this one runs its query: the grid now has a Count column, with
    // Bob found once. The table itself keeps its single row.
    x.trigger(x.w->mnuCellValueActions1, "List Unique column values");
    EXPECT_EQ(x.w->sgResults->Cells(x.col("name"), 1), "Bob");
    EXPECT_EQ(x.w->sgResults->Cells(x.col("Count"), 1), "1");
    EXPECT_EQ(x.read("SELECT count(*) FROM orders"), "1\r\n");
}
