// The database window's results filter panel, find and column pop-up, driven through the controls.
#include "DbWindowFixture.h"
#include "KvdMain.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {
// A database window on a small file with the table t.
struct Window {
    // Held by pointer so that the constructor can install the responder before the window exists
    // and the destructor can end the window before the responder goes.
    std::unique_ptr<TfrmKvdMain> w;
    QList<MessgPrompt> prompts;
    MessgAnswer answer = MessgAnswer::Cancel();

    Window()
    {
        const QString file = NewTestFolder("resultsfilter") + "/filter.sqlite";
        {
            // The file is written in its own scope, so this connection is closed before the window
            // opens the same file.
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            // The cities are picked for the filter: "ar" is in Paris and Arles, "lim" in Limerick
            // and Lima, and Bonn has neither. Column r holds two values in five rows, which the
            // pop-up test reads as 40.0 %.
            RawExec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, city TEXT, note TEXT, pic BLOB, r REAL);"
                        "INSERT INTO t VALUES (1,'Paris','a,b',x'CAFE',2.5),(3,'Limerick','say \"hi\"',NULL,0.1+0.2),"
                        "(6,'Lima','',NULL,NULL),(7,'Bonn','café',NULL,NULL),(9,'Arles',NULL,NULL,NULL);");
        }
        // Set before the window is made, so prompts from its start are recorded as well. A notice,
        // which is not modal, gets a default answer.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            return p.modal ? answer : MessgAnswer();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
        QApplication::processEvents();
    }
    ~Window()
    {
        // The responder captures this object, so the window goes first while it can still be
        // asked, and the empty responder then keeps later prompts away from a dead object.
        w.reset();
        setMessgResponder({});
    }
    void run(const QString& sql)
    {
        w->memQry->SetText(sql);
        QTest::mouseClick(w->btnQry, Qt::LeftButton);
    }
    // The cities of the rows the grid shows.
    QStringList shownCities() const
    {
        // Row 0 is the header, hence the start at 1. A filtered row stays in the grid with height
        // 0, so the height and not the row count tells what is shown. Column 1 must be the city,
        // as in "SELECT id, city" and "SELECT *".
        QStringList l;
        for (int r = 1; r < w->sgResults->RowCount(); ++r)
            if (w->sgResults->RowHeights(r) > 0) l << w->sgResults->Cells(1, r);
        return l;
    }
    bool panelOpen() const { return w->btnFilterShowHide->property("Tag").toInt() == 1; }
    int currentRow() const
    {
        // The view's row numbers are not those of the grid, so the model translates them; -1
        // stands for no current row.
        const QModelIndex i = w->sgResultsView->currentIndex();
        return i.isValid() ? w->sgResultsView->GridModel()->GridRow(i.row()) : -1;
    }
    void hoverHeader(int col) { HoverResultsHeader(w.get(), col); }
};
}  // namespace

TEST(ResultsFilterWindow, FilterHidesRowsAndAddsItsConditionToTheQuery)
{
    Window k;
    // the panel starts closed
    EXPECT_FALSE(k.panelOpen());
    EXPECT_EQ(k.w->pnlResultsFilter->width(), k.w->btnFilterShowHide->width() + 4);
    EXPECT_EQ(k.w->btnFilterShowHide->toolTip(), "Show filtering functions...");
    EXPECT_EQ(k.w->mnuResultsShowFilter1->Caption(), "Show Results filter...");
    EXPECT_TRUE(k.w->btnFilterSQL->isHidden());

    k.run("SELECT id, city FROM t");
    QTest::mouseClick(k.w->btnFilterShowHide, Qt::LeftButton);
    EXPECT_TRUE(k.panelOpen());
    EXPECT_EQ(k.w->pnlResultsFilter->width(), 250);
    EXPECT_EQ(k.w->btnFilterShowHide->toolTip(), "Close filtering");
    EXPECT_EQ(k.w->mnuResultsShowFilter1->Caption(), "Close Results filter");
    // The bar separates alternatives and the blank before it is not searched for: the condition
    // below has '%ar%', not '%ar %'.
    QTest::keyClicks(k.w->edtFilterSpec, "ar |lim");
    EXPECT_EQ(k.shownCities(), QStringList({"Paris", "Limerick", "Lima", "Arles"}));
    EXPECT_EQ(k.w->lblFilterHeaderSQL->toolTip(), " AND (\"city\" LIKE '%ar%' OR \"city\" LIKE '%lim%')");
    EXPECT_FALSE(k.w->btnFilterSQL->isHidden());
    QTest::mouseClick(k.w->chkFilterNOT, Qt::LeftButton);
    EXPECT_EQ(k.w->chkFilterNOT->text(), "Invert  [ ON ]");
    EXPECT_EQ(k.shownCities(), QStringList({"Bonn"}));
    QTest::mouseClick(k.w->chkFilterNOT, Qt::LeftButton);
    // the switch off shows every row; typing turns it on again
    QTest::mouseClick(k.w->chkFilterSwitch, Qt::LeftButton);
    EXPECT_EQ(k.w->chkFilterSwitch->text(), "Filter  [Off]");
    EXPECT_EQ(k.shownCities().size(), 5);
    // The added blank makes the text "ar |lim ", which still matches the same four cities.
    QTest::keyClick(k.w->edtFilterSpec, Qt::Key_Space);
    EXPECT_TRUE(k.w->chkFilterSwitch->isChecked());
    EXPECT_EQ(k.w->chkFilterSwitch->text(), "Filter  [ ON ]");
    EXPECT_EQ(k.shownCities().size(), 4);

    // into the editor, after the query's own condition
    const QString base = "SELECT * FROM t WHERE id>5";
    // The text is replaced without running it, so the grid and its filter still belong to the
    // earlier query.
    k.w->memQry->SetText(base);
    k.w->memQry->SetSelStart(int(base.size()));
    QTest::mouseClick(k.w->btnFilterSQL, Qt::LeftButton);
    const QString added = base + " AND (\"city\" LIKE '%ar%' OR \"city\" LIKE '%lim%') ";
    EXPECT_EQ(k.w->memQry->Text(), added);
    EXPECT_EQ(k.w->memQry->SelStart(), int(added.size()));
    // A second click adds nothing, since the query already ends with the condition.
    QTest::mouseClick(k.w->btnFilterSQL, Qt::LeftButton);
    EXPECT_EQ(k.w->memQry->Text(), added);
    // the text before is kept in the undo list
    ASSERT_FALSE(k.w->btnQryHistPrev->isHidden());
    QTest::mouseClick(k.w->btnQryHistPrev, Qt::LeftButton);
    EXPECT_EQ(k.w->memQry->Text(), base);

    // closing the panel shows every row, the header at the default height
    k.w->mnuResultsShowFilter1->trigger();
    EXPECT_FALSE(k.panelOpen());
    EXPECT_EQ(k.shownCities().size(), 5);
    EXPECT_EQ(k.w->sgResults->RowHeights(0), k.w->sgResults->RowHeightDefault());
    EXPECT_FALSE(k.w->WasFiltered());

    // the query narrowed by the condition, and new results close an open panel
    QTest::mouseClick(k.w->btnFilterShowHide, Qt::LeftButton);
    ASSERT_TRUE(k.panelOpen());
    // id>5 leaves Lima, Bonn and Arles, and the condition drops Bonn; with the header that makes
    // three grid rows.
    k.run(added);
    EXPECT_FALSE(k.panelOpen());
    EXPECT_EQ(k.shownCities(), QStringList({"Lima", "Arles"}));
    EXPECT_EQ(k.w->sgResults->RowCount(), 3);
}

TEST(ResultsFilterWindow, LargeResultsFilterOnceAfterThePause)
{
    Window k;
    TStringGrid& g = *k.w->sgResults;
    g.BeginUpdate();
    g.SetColCount(2);
    g.SetRowCount(601);
    g.SetRowList(0, {"n", "v"});
    for (int r = 1; r <= 600; ++r) g.SetRowList(r, {QString::number(r), r == 77 ? "abc" : "x"});
    g.EndUpdate();
    QTest::mouseClick(k.w->btnFilterShowHide, Qt::LeftButton);
    QTest::keyClicks(k.w->edtFilterSpec, "abc");
    // Three keys leave one filter run waiting and row 1 keeps its height; the five-row result
    // above was filtered as soon as the keys were sent.
    EXPECT_EQ(k.w->FilterWaiting(), 1);
    EXPECT_EQ(g.RowHeights(1), g.RowHeightDefault());
    ASSERT_TRUE(QTest::qWaitFor([&] { return k.w->FilterWaiting() == 0; }, 2000));
    EXPECT_EQ(g.RowHeights(1), 0);
    EXPECT_EQ(g.RowHeights(77), g.RowHeightDefault());
    EXPECT_EQ(k.w->lblFilterHeaderSQL->toolTip(), " AND \"v\" LIKE '%abc%'");
}

TEST(ResultsFilterWindow, FindSelectsTheNextMatchingRow)
{
    Window k;
    k.run("SELECT id, city FROM t");
    k.answer = MessgAnswer::Accept("bonn");
    k.w->mnuResultsFindSet1->trigger();
    ASSERT_FALSE(k.prompts.isEmpty());
    EXPECT_EQ(k.prompts.last().routine, "InputText");
    EXPECT_EQ(k.prompts.last().header, "Find in Results...");
    EXPECT_EQ(k.prompts.last().message, "Text to Find: ");
    EXPECT_EQ(k.prompts.last().seconds, 60);
    // Bonn is the fourth data row and the header is row 0, so the grid row is 4. The match ignores
    // case.
    EXPECT_EQ(k.currentRow(), 4);
    EXPECT_EQ(k.w->mnuResultsFindSet1->Caption(), "Finding \"bonn\"");
    EXPECT_EQ(k.w->FindText(), "bonn");
    // the find text is offered again; Cancel keeps it
    k.answer = MessgAnswer::Cancel();
    k.w->mnuResultsFindSet1->trigger();
    EXPECT_EQ(k.prompts.last().defaultText, "bonn");
    EXPECT_EQ(k.w->FindText(), "bonn");
    // Find Next wraps to the same row: the only match
    k.w->mnuResultsFindNext1->trigger();
    EXPECT_EQ(k.currentRow(), 4);

    k.answer = MessgAnswer::Accept("zzz");
    // Cleared so that the list holds just this search: the input prompt at 0, the notice at 1.
    k.prompts.clear();
    k.w->mnuResultsFindSet1->trigger();
    ASSERT_EQ(k.prompts.size(), 2);
    EXPECT_EQ(k.prompts[1].routine, "ShowNotice");
    EXPECT_FALSE(k.prompts[1].modal);
    EXPECT_EQ(k.prompts[1].header, "Value not found");
    EXPECT_EQ(k.prompts[1].message, "No matches found for: \"zzz\"...");
    EXPECT_EQ(k.prompts[1].seconds, 9);
    EXPECT_EQ(k.w->mnuResultsFindSet1->Caption(), "Find...             [ Ctrl + F ]");
    EXPECT_TRUE(k.w->FindText().isEmpty());
    // find skips the rows the filter hides
    QTest::mouseClick(k.w->btnFilterShowHide, Qt::LeftButton);
    // Limerick and Lima are the cities with "li", so once they are hidden the search finds nothing
    // and the caption returns to its plain form.
    QTest::keyClicks(k.w->edtFilterSpec, "-lim");
    k.answer = MessgAnswer::Accept("li");
    k.w->mnuResultsFindSet1->trigger();
    EXPECT_EQ(k.w->mnuResultsFindSet1->Caption(), "Find...             [ Ctrl + F ]");
}

TEST(ResultsFilterWindow, ColumnPopUpShowsOnTheSixthTickAndFollowsTheHeaders)
{
    Window k;
    k.run("SELECT * FROM t");
    ASSERT_EQ(k.w->sgResults->Cells(4, 0), "r");
    k.hoverHeader(4);
    EXPECT_EQ(k.w->PUHoverIdx(), 4);
    for (int i = 0; i < 5; ++i) k.w->tmrColPUTimer();
    EXPECT_TRUE(k.w->pnlColPopUp->isHidden());
    k.w->tmrColPUTimer();
    ASSERT_TRUE(k.w->pnlColPopUp->isVisible());
    EXPECT_EQ(k.w->lblColPUName->text(), "r");
    EXPECT_EQ(k.w->lblColPUType->text(), "FLOAT");
    // 2.5 and 0.1+0.2 are the values that are not NULL: 2 of 5 is 40.0 %. The index is shown from
    // 1, so grid column 4 reads "5".
    EXPECT_EQ(k.w->lblColPUNotNulls->text(), "2");
    EXPECT_EQ(k.w->lblColPUFillRatio->text(), "40.0 %");
    EXPECT_EQ(k.w->lblColPUIdx->text(), "5");
    // above the header, centred on it
    QHeaderView* h = k.w->sgResultsView->horizontalHeader();
    // The section position is relative to the header's viewport and must be mapped to the window
    // before it can be compared with the panel's y.
    const QPoint head = h->viewport()->mapTo(k.w.get(), QPoint(h->sectionViewportPosition(4), 0));
    EXPECT_EQ(k.w->pnlColPopUp->y(), head.y() - 230 - 32);
    const int x = k.w->pnlColPopUp->x();

    // the next header: at once
    k.hoverHeader(3);
    EXPECT_TRUE(k.w->pnlColPopUp->isVisible());
    EXPECT_EQ(k.w->lblColPUName->text(), "pic");
    EXPECT_LT(k.w->pnlColPopUp->x(), x);
    // onto the panel: hidden
    QMouseEvent e(QEvent::MouseMove, QPointF(5, 5), QPointF(k.w->pnlColPopUp->mapToGlobal(QPoint(5, 5))),
                  Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(k.w->pnlColPopUp, &e);
    EXPECT_TRUE(k.w->pnlColPopUp->isHidden());
    EXPECT_EQ(k.w->PUHoverIdx(), -1);

    // a left click on the hovered header shows it on the next tick; leaving the column hides it
    k.hoverHeader(1);
    // The click goes where the cursor stands, so it hits the hovered section; the screen position
    // is mapped back because mouseClick wants widget coordinates.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, h->viewport()->mapFromGlobal(QCursor::pos()));
    k.w->tmrColPUTimer();
    EXPECT_TRUE(k.w->pnlColPopUp->isVisible());
    EXPECT_EQ(k.w->lblColPUName->text(), "city");
    // The cursor itself is moved and no mouse event is sent, so the tick has to notice that the
    // column was left.
    QCursor::setPos(k.w->mapToGlobal(QPoint(2, 2)));
    k.w->tmrColPUTimer();
    EXPECT_TRUE(k.w->pnlColPopUp->isHidden());
    // a click on a data row hides it too
    k.hoverHeader(0);
    for (int i = 0; i < 6; ++i) k.w->tmrColPUTimer();
    ASSERT_TRUE(k.w->pnlColPopUp->isVisible());
    QWidget* vp = k.w->sgResultsView->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, k.w->sgResultsView->visualRect(
                                                               k.w->sgResultsView->model()->index(2, 0)).center());
    EXPECT_TRUE(k.w->pnlColPopUp->isHidden());
}
