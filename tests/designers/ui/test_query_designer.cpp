// The query designer dialog, driven offscreen inside its modal loop on a real table.
#include "KvdQryDesign.h"
#include "KvdWindowServices.h"
#include "SQLiteTestUtil.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TStringGridView.h"
#include "WindowWait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {
// Runs f on the dialog once it shows, then closes it.
void onDesigner(std::function<void(TfrmKvdQryDesign*)> f)
{
    // This has to be set up before designQuery, which blocks until the dialog closes. f is copied
    // into the lambda because the window appears after this function has returned. An ASSERT that
    // fails in f merely returns from f, so Close still runs and the modal loop ends.
    OnVisibleWindow<TfrmKvdQryDesign>([f](TfrmKvdQryDesign* d) {
        f(d);
        d->Close();
    }, 20000);
}

void selectNames(TfrmKvdQryDesign* d, const QStringList& names)
{
    // Items are set either way, so an earlier selection is dropped and an empty names list
    // deselects everything.
    for (int i = 0; i < d->clbQBFields->count(); ++i)
        d->clbQBFields->item(i)->setSelected(names.contains(d->clbQBFields->item(i)->text()));
}

std::unique_ptr<TSQLite3Database> tenRows()
{
    auto db = OpenNewDB("qry_designer");
    // The recursive query numbers the rows 1 to 10; row 6, for example, is 6, n6, 9.0.
    RawExec(*db, "CREATE TABLE t(id INTEGER, name TEXT, price REAL);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)"
                 " INSERT INTO t SELECT i, 'n' || i, i * 1.5 FROM n;");
    return db;
}

// The text expected for t while no column, filter or sort order is chosen. The CRLF line ends are
// part of the comparison.
const QString Plain = "SELECT *\r\nFROM \"t\"\r\nWHERE 1\r\nLIMIT 100;";
}

TEST(QueryDesigner, BuildsSamplesCopiesAndPopsOut)
{
    auto db = tenRows();
    struct PopOut { int left, top; TSQLite3Database* db; QString sql; const TStringList* rows; };
    QList<PopOut> popOuts;
    KvdWindowServices().QueryPopOut = [&](int l, int t, TSQLite3Database* d, const QString& s, const TStringList* r, bool) {
        popOuts << PopOut{l, t, d, s, r};
    };
    TfrmKvdQryDesign dlg;
    // Set at the end of the drive function. It stays false if the window never showed or an ASSERT
    // left the function early, so the check after designQuery catches both.
    bool ran = false;
    onDesigner([&](TfrmKvdQryDesign* d) {
        EXPECT_EQ(d->memQBQry->Text(), Plain);
        EXPECT_EQ(d->lblQBTable->text(), "t");
        // The sample may arrive after the dialog shows, so the test waits up to 5 seconds. Seven
        // rows are the heading row plus six records, which puts n6 in row 6.
        ASSERT_TRUE(QTest::qWaitFor([d] { return d->sgQBSample.RowCount() == 7; }, 5000));
        EXPECT_EQ(d->sgQBSample.Rows(0).ToQStringList().mid(0, 3), QStringList({"id", "name", "price"}));
        EXPECT_EQ(d->sgQBSample.Cells(1, 6), "n6");

        selectNames(d, {"name", "price"});
        d->btnQBAddCols->click();
        const QString two = "SELECT \"name\",\"price\"\r\nFROM \"t\"\r\nWHERE 1\r\nLIMIT 100;";
        EXPECT_EQ(d->memQBQry->Text(), two);
        d->btnQBCopy->click();
        EXPECT_EQ(GetClipboardText(true), two);
        d->btnQBPopOut->click();
        ASSERT_EQ(popOuts.size(), 1);
        // The new window starts at the middle of the dialog: with a left edge of 200 and a width
        // of 800 that is 600.
        EXPECT_EQ(popOuts[0].left, d->frameGeometry().left() + d->frameGeometry().width() / 2);
        EXPECT_EQ(popOuts[0].top, d->screen()->geometry().top() + 10);
        EXPECT_EQ(popOuts[0].db, db.get());
        EXPECT_EQ(popOuts[0].sql, two);
        EXPECT_EQ(popOuts[0].rows, nullptr);
        ran = true;
    });
    dlg.designQuery(db.get(), "t");
    EXPECT_TRUE(ran);
    // The stub refers to the local popOuts, so it must not stay installed after this test ends.
    KvdWindowServices().QueryPopOut = nullptr;
}

TEST(QueryDesigner, GridEditsAndNewQuery)
{
    auto db = tenRows();
    TfrmKvdQryDesign dlg;
    bool ran = false;
    onDesigner([&](TfrmKvdQryDesign* d) {
        // resting on a help picture shows its panel; leaving a grid hides it
        const QString titles[] = {"- Column list Actions -", "- Query Columns/Fields Actions -", "- Filter list Actions -"};
        for (int i = 0; i < 3; ++i) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(d->imgHelp[i], &enter);
            EXPECT_TRUE(d->pnlHelp->isVisible()) << i;
            EXPECT_EQ(d->lblHelpTitle->text(), titles[i]);
            QEvent leave(QEvent::Leave);
            // Rounds 0 and 1 leave the column list and round 2 leaves the filter grid, so hiding
            // is checked from both widgets.
            QCoreApplication::sendEvent(i == 2 ? static_cast<QWidget*>(d->sgQBFilterView) : d->clbQBFields, &leave);
            EXPECT_FALSE(d->pnlHelp->isVisible()) << i;
        }

        // Delete on the only result column leaves two grid columns
        selectNames(d, {"id"});
        d->btnQBAddCols->click();
        d->sgQBSelectView->setFocus();
        // The view's model leaves out the fixed caption column, so model column 0 is column 1 of
        // sgQBSelect.
        d->sgQBSelectView->setCurrentIndex(d->sgQBSelectView->model()->index(0, 0));
        QTest::keyClick(d->sgQBSelectView, Qt::Key_Delete);
        EXPECT_EQ(d->sgQBSelect.ColCount(), 2);
        EXPECT_EQ(d->memQBQry->Text(), Plain);

        // two conditions; link and assertion cells toggle on a click
        selectNames(d, {"id", "name"});
        d->btnQBAddFilter->click();
        ASSERT_EQ(d->sgQBFilter.RowCount(), 3);
        auto click = [d](int col, int row) {
            // The filter model leaves out the heading row but keeps the columns, so grid row r is
            // model row r - 1: click(0, 2) hits model row 1.
            const QRect r = d->sgQBFilterView->visualRect(d->sgQBFilterView->model()->index(row - 1, col));
            QTest::mouseClick(d->sgQBFilterView->viewport(), Qt::LeftButton, {}, r.center());
        };
        click(0, 2);
        EXPECT_EQ(d->sgQBFilter.Cells(0, 2), "or");
        click(2, 1);
        EXPECT_EQ(d->sgQBFilter.Cells(2, 1), "is not");
        // the value editor writes comparison and value
        click(4, 2);
        ASSERT_TRUE(d->pnlFilterEdit->isVisible());
        // Entry 6 of the comparison list is a "starts with" match: the typed n1 comes out as LIKE
        // 'n1%'.
        d->cbxFilterComparison->setCurrentIndex(6);
        d->edtFilterValue->setText("n1");
        QTest::keyClick(d->edtFilterValue, Qt::Key_Return);
        EXPECT_FALSE(d->pnlFilterEdit->isVisible());
        // Row 1 shows the toggled assertion as NOT and, with no value typed, compares with ''. Row
        // 2 shows the toggled link as OR.
        EXPECT_EQ(d->memQBQry->Text(), "SELECT *\r\nFROM \"t\"\r\nWHERE (NOT \"id\" = '')\r\n  OR (\"name\" LIKE 'n1%')\r\nLIMIT 100;");
        // removing the first condition leaves the other in row 1 with "Where"
        d->sgQBFilterView->setCurrentIndex(d->sgQBFilterView->model()->index(0, 1));
        QTest::keyClick(d->sgQBFilterView, Qt::Key_Delete);
        EXPECT_EQ(d->sgQBFilter.RowCount(), 2);
        EXPECT_EQ(d->sgQBFilter.Cells(0, 1), "Where");
        EXPECT_EQ(d->sgQBFilter.Cells(1, 1), "name");

        d->cbxQBSort[0]->setCurrentIndex(1);
        // Qt sends activated for a user's choice and not for setCurrentIndex, so the signal is
        // emitted by hand to run the dialog's handler.
        emit d->cbxQBSort[0]->activated(1);
        EXPECT_TRUE(d->cbQBSort[0]->isChecked());
        EXPECT_TRUE(d->cbxQBSort[1]->isEnabled());
        d->btnQBRefresh->click();
        // The remaining condition matches n1 and n10, so with the heading row three rows are
        // expected.
        ASSERT_TRUE(QTest::qWaitFor([d] { return d->sgQBSample.RowCount() > 2; }, 5000));

        d->btnQBNewQuery->click();
        EXPECT_EQ(d->sgQBSelect.ColCount(), 2);
        EXPECT_EQ(d->sgQBSelect.Cells(1, 0), "");
        EXPECT_EQ(d->sgQBFilter.RowCount(), 2);
        EXPECT_EQ(d->sgQBFilter.Cells(1, 1), "");
        EXPECT_EQ(d->sgQBSample.Cells(0, 0), "");
        EXPECT_FALSE(d->cbQBSort[0]->isChecked());
        // The second sort box is usable only after the first is set, so clearing the first must
        // disable it again.
        EXPECT_FALSE(d->cbxQBSort[1]->isEnabled());
        EXPECT_EQ(d->memQBQry->Text(), Plain);

        // a failing query shows its error rows and keeps the text
        d->memQBQry->SetText("SELECT nope FROM t;");
        // Refresh has to run the text as typed, not a rebuilt one. Since t has no column nope,
        // SQLite rejects it.
        d->btnQBRefresh->click();
        ASSERT_TRUE(QTest::qWaitFor([d] { return d->sgQBSample.Cells(0, 0) == "Error"; }, 5000));
        EXPECT_EQ(d->memQBQry->Text(), "SELECT nope FROM t;");
        ran = true;
    });
    dlg.designQuery(db.get(), "t");
    EXPECT_TRUE(ran);
}

TEST(QueryDesigner, DropsAndTheColumnEditor)
{
    auto db = tenRows();
    TfrmKvdQryDesign dlg;
    bool ran = false;
    onDesigner([&](TfrmKvdQryDesign* d) {
        // a drop from the column list adds the dragged names; other drops are refused
        QMimeData mime;
        // This drag carries the same empty MIME data and the same action as the accepted ones
        // below. What makes the difference is that OnStartDrag has not yet been called on the
        // column list.
        QDragEnterEvent foreign(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(d->sgQBSelectView->viewport(), &foreign);
        EXPECT_FALSE(foreign.isAccepted());
        selectNames(d, {"id", "price"});
        d->clbQBFields->OnStartDrag();
        for (QWidget* grid : {d->sgQBSelectView->viewport(), d->sgQBFilterView->viewport()}) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(grid, &enter);
            EXPECT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(grid, &drop);
        }
        d->clbQBFields->OnEndDrag();
        EXPECT_EQ(d->memQBQry->Text(),
                  "SELECT \"id\",\"price\"\r\nFROM \"t\"\r\nWHERE (\"id\" = '')\r\n  AND (\"price\" = '')\r\nLIMIT 100;");

        // right clicks on the column list: invert; Shift: the names not in the query; Alt: nothing
        auto selected = [d] {
            QStringList r;
            for (QListWidgetItem* i : d->clbQBFields->selectedItems()) r << i->text();
            // Sorted by name, so the comparison doesn't depend on the order in which the list
            // reports its selection.
            r.sort();
            return r;
        };
        // The three right clicks land on the same item, id, so different results can come from the
        // modifier alone.
        const QPoint at = d->clbQBFields->visualItemRect(d->clbQBFields->item(0)).center();
        selectNames(d, {"id"});
        QTest::mouseClick(d->clbQBFields->viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(selected(), QStringList({"name", "price"}));
        QTest::mouseClick(d->clbQBFields->viewport(), Qt::RightButton, Qt::AltModifier, at);
        EXPECT_EQ(selected(), QStringList({"name", "price"}));
        QTest::mouseClick(d->clbQBFields->viewport(), Qt::RightButton, Qt::ShiftModifier, at);
        // The query holds id and price, which leaves name as the one column not in it.
        EXPECT_EQ(selected(), QStringList({"name"}));
        selectNames(d, {});

        // the column editor writes heading and function
        const QRect cell = d->sgQBSelectView->visualRect(d->sgQBSelectView->model()->index(0, 1));
        // The signal is emitted directly; the position in it picks the column. Model column 1 is
        // the second result column, price.
        emit d->sgQBSelectView->customContextMenuRequested(cell.center());
        ASSERT_TRUE(d->pnlColEdit->isVisible());
        EXPECT_EQ(d->lblColEdit->text(), "price");
        d->edtColHeading->setText("Cost");
        // The # marks where the column goes: round(#) on price becomes round("price").
        d->cbxColFunction->setEditText("round(#)");
        QTest::keyClick(d->edtColHeading, Qt::Key_Return);
        EXPECT_FALSE(d->pnlColEdit->isVisible());
        EXPECT_TRUE(d->memQBQry->Text().startsWith("SELECT \"id\",round(\"price\") AS 'Cost'\r\n")) << d->memQBQry->Text();
        // Escape closes it unchanged
        emit d->sgQBSelectView->customContextMenuRequested(cell.center());
        d->edtColHeading->setText("Other");
        QTest::keyClick(d->edtColHeading, Qt::Key_Escape);
        EXPECT_FALSE(d->pnlColEdit->isVisible());
        // The caption column shifts the count by one, so the second result column is grid column
        // 2; its heading text is in row 1.
        EXPECT_EQ(d->sgQBSelect.Cells(2, 1), "Cost");
        // moving a column heading reorders the result columns
        d->sgQBSelectView->horizontalHeader()->moveSection(1, 0);
        EXPECT_EQ(d->sgQBSelect.Cells(1, 0), "price");
        EXPECT_TRUE(d->memQBQry->Text().startsWith("SELECT round(\"price\") AS 'Cost',\"id\"\r\n")) << d->memQBQry->Text();
        // The move went into the grid's cells and the header is back in its natural order, so view
        // columns and data columns keep the same numbers.
        EXPECT_EQ(d->sgQBSelectView->horizontalHeader()->visualIndex(0), 0);
        ran = true;
    });
    dlg.designQuery(db.get(), "t");
    EXPECT_TRUE(ran);
}
