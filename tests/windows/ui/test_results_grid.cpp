// The database window's results grid: painting, selection, wheel, header drags and its menu items.
#include "KvdMain.h"
#include "Dialogs.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace {
struct ResponderGuard {
    // The responder captures a test's locals by reference, so the guard is declared after them and
    // is destroyed first, even when an ASSERT leaves the test early.
    explicit ResponderGuard(TMessgResponder r) { setMessgResponder(std::move(r)); }
    ~ResponderGuard() { setMessgResponder({}); }
};

// A window showing its results page with a grid filled as the query road fills it.
struct GridWindow {
    TfrmKvdMain w;
    explicit GridWindow(const QList<QStringList>& rows)
    {
        TStringGrid& g = *w.sgResults;
        g.BeginUpdate();
        // The first row is the header and sets the column count, so the list must not be empty.
        g.SetColCount(int(rows[0].size()));
        g.SetRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) g.SetRowList(r, rows[r]);
        g.EndUpdate();
        g.SetRowHeights(0, 35);
        for (int c = 0; c < g.ColCount(); ++c) g.SetColWidths(c, 80);
        w.PageControl1->setCurrentWidget(w.tsResults);
        w.show();
        QApplication::processEvents();
    }
    TStringGridView* v() { return w.sgResultsView; }
    // The centre of a data cell in view coordinates.
    QPoint cellPoint(int col, int row)
    {
        // The model has no header row, so grid row 1 is model row 0.
        const QRect r = v()->visualRect(v()->model()->index(row - 1, col));
        return r.center();
    }
    QImage cells() { return v()->viewport()->grab().toImage(); }
};

QList<QStringList> numbered(int n)
{
    // The count includes the header: numbered(100) gives the header and the ids 1 to 99.
    QList<QStringList> rows{{"id", "name"}};
    for (int i = 1; i < n; ++i) rows.append({QString::number(i), QString("n%1").arg(i)});
    return rows;
}

void sendMouse(QWidget* w, QEvent::Type t, const QPoint& p, Qt::MouseButton b, Qt::MouseButtons bs)
{
    // b is the button that caused the event and bs the buttons held after it, so a release passes
    // the button and NoButton, a move NoButton and the held button. sendEvent delivers the event
    // before it returns.
    QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), b, bs, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

int countColor(const QImage& img, const QRect& r, const QColor& c)
{
    int n = 0;
    // QRect's bottom and right are the last pixels inside, hence <=. Colours must be equal
    // exactly; an antialiased mix does not count.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += QColor(img.pixel(x, y)) == c ? 1 : 0;
    return n;
}
}  // namespace

TEST(ResultsGrid, HeaderBandDimmingAndHighlightsArePainted)
{
    GridWindow gw({{"a", "b"}, {"abc", "NULL"}, {"xyz", "0.00"}});
    EXPECT_EQ(gw.v()->horizontalHeader()->height(), 35);
    EXPECT_EQ(gw.v()->rowHeight(0), 22);
    gw.v()->selectionModel()->clearCurrentIndex();  // no row drawn in the selection colour
    QImage img = gw.cells();
    // Two pixels are cut off at each edge to keep borders and grid lines out of the samples; r is
    // a grid row, so data starts at 1.
    auto inner = [&](int c, int r) { return gw.v()->visualRect(gw.v()->model()->index(r - 1, c)).adjusted(2, 2, -2, -2); };
    // NULL is dimmed 10 %, "0.00" is not
    EXPECT_EQ(QColor(img.pixel(inner(1, 1).topLeft())), QColor(230, 230, 230));
    // 230 above is 255 less 10 %, rounded from 229.5; this cell keeps the full 255.
    EXPECT_EQ(QColor(img.pixel(inner(1, 2).topLeft())), QColor(255, 255, 255));
    EXPECT_EQ(countColor(img, inner(0, 1), QColor(255, 255, 0)), 0);

    // Highlighter 1 through the prompt: the answer colours the matching cell, cross-hatched.
    QList<MessgPrompt> seen;
    MessgAnswer answer = MessgAnswer::Accept("B");
    // The answer is captured by reference, so assigning it below changes what the next prompt
    // returns.
    ResponderGuard g([&](const MessgPrompt& p) { seen.append(p); return answer; });
    gw.w.mnuResultsHiLite[0]->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].routine, QString("InputText"));
    EXPECT_EQ(seen[0].header, QString("Set Hi-lighter 1"));
    EXPECT_EQ(seen[0].message, QString("Text to Hi-light: "));
    EXPECT_EQ(seen[0].seconds, 60);
    EXPECT_EQ(gw.w.HiLite(1), QString("B"));
    EXPECT_EQ(gw.w.mnuResultsHiLite[0]->Caption(), QString("B"));
    img = gw.cells();
    // "B" matches the cell "abc", so case is ignored, and the cell below, "xyz", must stay without
    // yellow.
    const int yellow = countColor(img, inner(0, 1), QColor(255, 255, 0));
    const int white = countColor(img, inner(0, 1), QColor(255, 255, 255));
    EXPECT_GT(yellow, 10);
    EXPECT_GT(white, 10);  // a hatch, not a fill
    EXPECT_EQ(countColor(img, inner(0, 2), QColor(255, 255, 0)), 0);
    // the header "b" is never highlighted
    const QImage head = gw.v()->horizontalHeader()->viewport()->grab().toImage();
    // The rectangle lies inside the header section of 80 by 35 pixels, starting at its top row of
    // pixels where the gradient is read.
    const QRect hb(gw.v()->horizontalHeader()->sectionViewportPosition(1) + 2, 0, 70, 30);
    EXPECT_EQ(countColor(head, hb, QColor(255, 255, 0)), 0);
    EXPECT_EQ(QColor(head.pixel(hb.topLeft())).blue(), 208);  // the gradient's top

    // Cancel changes nothing; the default offered is the current text.
    answer = MessgAnswer::Cancel();
    gw.w.mnuResultsHiLite[0]->trigger();
    EXPECT_EQ(seen.last().defaultText, QString("B"));
    EXPECT_EQ(gw.w.HiLite(1), QString("B"));
    // An empty answer turns it off.
    answer = MessgAnswer::Accept("");
    gw.w.mnuResultsHiLite[0]->trigger();
    EXPECT_EQ(gw.w.HiLite(1), QString());
    EXPECT_EQ(gw.w.mnuResultsHiLite[0]->Caption(), QString("Set Hi-lighter 1..."));
    EXPECT_EQ(countColor(gw.cells(), inner(0, 1), QColor(255, 255, 0)), 0);

    // Clear all empties every highlighter without asking.
    answer = MessgAnswer::Accept("x");
    gw.w.mnuResultsHiLite[1]->trigger();
    gw.w.mnuResultsHiLite[2]->trigger();
    // Both triggers above asked for text, so the count is taken after them and must not grow when
    // clearing.
    const int asked = int(seen.size());
    gw.w.mnuResultsHiLiteClear1->trigger();
    EXPECT_EQ(seen.size(), asked);
    EXPECT_EQ(gw.w.HiLite(2) + gw.w.HiLite(3), QString());
    EXPECT_EQ(gw.w.mnuResultsHiLite[2]->Caption(), QString("Set Hi-lighter 3..."));

    // Dimming off: NULL on the plain background.
    gw.w.mnuSettingsResultsHilights1->trigger();
    EXPECT_FALSE(gw.w.ShowHighlights());
    EXPECT_EQ(QColor(gw.cells().pixel(inner(1, 1).topLeft())), QColor(255, 255, 255));
}

TEST(ResultsGrid, ClickSelectsTheRowAndRightClickOpensTheMenuOnDataOnly)
{
    GridWindow gw({{"a", "b", "c"}, {"1", "2", "3"}, {"4", "5", "6"}});
    QWidget* vp = gw.v()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, gw.cellPoint(1, 2));
    QItemSelectionModel* sel = gw.v()->selectionModel();
    EXPECT_TRUE(sel->isRowSelected(1, QModelIndex()));
    // Three indexes are one whole row of three columns; after the next click the count is still
    // three, so a click replaces the selection and does not add to it.
    EXPECT_EQ(sel->selectedIndexes().size(), 3);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, gw.cellPoint(2, 1));
    EXPECT_TRUE(sel->isRowSelected(0, QModelIndex()));
    EXPECT_FALSE(sel->isRowSelected(1, QModelIndex()));
    EXPECT_EQ(sel->selectedIndexes().size(), 3);

    QMenu* menu = gw.w.puQResults->SubMenu();
    ASSERT_NE(menu, nullptr);
    QHeaderView* h = gw.v()->horizontalHeader();
    const QPoint inHeader(h->sectionViewportPosition(1) + 10, h->height() / 2);
    sendMouse(h->viewport(), QEvent::MouseButtonPress, inHeader, Qt::RightButton, Qt::RightButton);
    sendMouse(h->viewport(), QEvent::MouseButtonRelease, inHeader, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(menu->isVisible());
    // The header click is still recorded, with row 0 for the header, though no menu opens.
    EXPECT_EQ(gw.w.MenuRes().ARow, 0);

    const QPoint cell = gw.cellPoint(0, 2);
    sendMouse(vp, QEvent::MouseButtonPress, cell, Qt::RightButton, Qt::RightButton);
    sendMouse(vp, QEvent::MouseButtonRelease, cell, Qt::RightButton, Qt::NoButton);
    // The menu is open when sendEvent returns, so it is shown without waiting for a choice;
    // otherwise the test would stand still here.
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(gw.w.MenuRes().ACol, 0);
    EXPECT_EQ(gw.w.MenuRes().ARow, 2);
    EXPECT_EQ(gw.w.mnuSortByThisCol1->Caption(), QString("Sort by \"a\""));
    menu->hide();
}

TEST(ResultsGrid, SortItemsUseTheColumnOfTheMenu)
{
    GridWindow gw({{"n", "t"}, {"10", "x"}, {"9", "y"}, {"2", "z"}});
    TMenuItem* sortMenu = gw.w.mnuSortByThisCol1;
    auto sortBy = [&](int tag) {
        // Items are found by tag. The results below show what the tags do: 11 sorts by number
        // upwards, -11 downwards, and 10 by text, where "10" comes before "2".
        for (int i = 0; i < sortMenu->Count(); ++i)
            if (sortMenu->Items(i)->Tag() == tag) sortMenu->Items(i)->trigger();
    };
    auto column = [&] { return QStringList{gw.w.sgResults->Cells(0, 1), gw.w.sgResults->Cells(0, 2),
                                           gw.w.sgResults->Cells(0, 3)}; };
    // No menu context yet: nothing moves.
    sortBy(11);
    EXPECT_EQ(column(), QStringList({"10", "9", "2"}));
    QWidget* vp = gw.v()->viewport();
    // The release alone is enough to record the cell; its column 0 is what the sort items then
    // use.
    sendMouse(vp, QEvent::MouseButtonRelease, gw.cellPoint(0, 1), Qt::RightButton, Qt::NoButton);
    gw.w.puQResults->SubMenu()->hide();
    sortBy(11);
    EXPECT_EQ(column(), QStringList({"2", "9", "10"}));
    EXPECT_EQ(gw.w.sgResults->Cells(1, 1), QString("z"));  // rows move whole
    sortBy(-11);
    EXPECT_EQ(column(), QStringList({"10", "9", "2"}));
    sortBy(10);
    EXPECT_EQ(column(), QStringList({"10", "2", "9"}));
    EXPECT_EQ(gw.w.sgResults->Cells(0, 0), QString("n"));
}

TEST(ResultsGrid, DraggingAHeaderMovesTheCells)
{
    GridWindow gw({{"a", "b", "c"}, {"1", "2", "3"}, {"4", "5", "6"}});
    QHeaderView* h = gw.v()->horizontalHeader();
    QWidget* hv = h->viewport();
    const int y = h->height() / 2;
    // The drag starts in the middle of the third section, 40 of its 80 pixels in, and ends inside
    // the first.
    const QPoint from(h->sectionViewportPosition(2) + 40, y), to(5, y);
    sendMouse(hv, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(hv, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(hv, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(hv, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    const TStringGrid& g = *gw.w.sgResults;
    // The grid's own cells are compared, not just the view's section order: "c" has moved to
    // column 0 with its values, and "a" and "b" have moved one to the right.
    EXPECT_EQ(QStringList({g.Cells(0, 0), g.Cells(0, 1), g.Cells(0, 2)}), QStringList({"c", "3", "6"}));
    EXPECT_EQ(QStringList({g.Cells(1, 0), g.Cells(2, 0)}), QStringList({"a", "b"}));
}

TEST(ResultsGrid, WheelStepsAndAlignmentItems)
{
    GridWindow gw(numbered(100));
    QWidget* vp = gw.v()->viewport();
    auto wheel = [&](int dy, Qt::KeyboardModifiers mods) {
        // The angle delta carries the step, 120 for one notch and negative for downwards; the
        // pixel delta is left null.
        QWheelEvent e(QPointF(10, 10), QPointF(vp->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, dy),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    };
    const int visible = gw.v()->VisibleRowCount();
    ASSERT_GT(visible, 3);
    EXPECT_EQ(gw.v()->TopRow(), 1);
    wheel(-120, Qt::NoModifier);
    // A plain notch moves five rows, 1 to 6; with Shift and Ctrl it moves one; with Ctrl alone a
    // page less one row, so that one row stays as an anchor.
    EXPECT_EQ(gw.v()->TopRow(), 6);
    wheel(-120, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(gw.v()->TopRow(), 7);
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(gw.v()->TopRow(), 7 + visible - 1);
    // Forty notches of five rows are 200, more than the 99 data rows, so the end is reached
    // whatever the window's height.
    for (int i = 0; i < 40; ++i) wheel(-120, Qt::NoModifier);
    // With the last data row, 99, at the bottom, the top row is 99 - visible + 1. In the view that
    // last row is 98.
    EXPECT_EQ(gw.v()->TopRow(), 100 - visible);  // the last rows stay in view
    EXPECT_EQ(gw.v()->rowAt(gw.v()->viewport()->height() - 1), 98);
    for (int i = 0; i < 40; ++i) wheel(120, Qt::NoModifier);
    EXPECT_EQ(gw.v()->TopRow(), 1);
    EXPECT_TRUE(gw.v()->horizontalHeader()->isVisible());

    // alignment items: text left, numbers centre
    EXPECT_TRUE(gw.w.mnuResultsAlign[1]->isChecked());
    EXPECT_TRUE(gw.w.mnuResultsAlign[5]->isChecked());
    // Items 0 and 1 belong to the text alignment, 4 and 5 to that of values; a choice clears the
    // mark in its own group.
    gw.w.mnuResultsAlign[0]->trigger();
    gw.w.mnuResultsAlign[4]->trigger();
    EXPECT_EQ(gw.w.ResTAlign(), 0);
    EXPECT_EQ(gw.w.ResVAlign(), 1);
    EXPECT_TRUE(gw.w.mnuResultsAlign[0]->isChecked());
    EXPECT_FALSE(gw.w.mnuResultsAlign[1]->isChecked());
    EXPECT_TRUE(gw.w.mnuResultsAlign[4]->isChecked());
    EXPECT_FALSE(gw.w.mnuResultsAlign[5]->isChecked());
    EXPECT_EQ(gw.w.mnuResultsAlignText1->ImageIndex(), 90);
    EXPECT_EQ(gw.w.mnuResultsAlignVals1->ImageIndex(), 91);
}

TEST(ResultsGrid, AutoSizeItemsAndDisplayToggles)
{
    // 120 wide letters need more than any limit tried below, so the width shows which limit was
    // applied: 240, 360 or none.
    GridWindow gw({{"id", "text"}, {"1", QString(120, u'w')}, {"2", "short"}});
    const TStringGrid& g = *gw.w.sgResults;
    auto trigger = [](TMenuItem* parent, int tag) {
        for (int i = 0; i < parent->Count(); ++i)
            if (parent->Items(i)->Tag() == tag) parent->Items(i)->trigger();
    };
    TMenuItem* popupSizes = nullptr;
    for (int i = 0; i < gw.w.puQResults->Count(); ++i)
        if (gw.w.puQResults->Items(i)->Caption() == "Auto-Size Result Columns") popupSizes = gw.w.puQResults->Items(i);
    ASSERT_NE(popupSizes, nullptr);
    trigger(popupSizes, 4);
    EXPECT_EQ(g.ColWidths(1), 240);
    trigger(popupSizes, 1);
    EXPECT_GT(g.ColWidths(1), 480);  // full size, no limit
    gw.w.mnuSettingsResultsStretch1->trigger();  // wider view off: the sizing after a fill again
    EXPECT_FALSE(gw.w.mnuSettingsResultsStretch1->isChecked());
    EXPECT_EQ(g.ColWidths(1), 360);

    // either "Show Line-Numbers" item carries the other along
    gw.w.mnuSettingsResultLineNos1->trigger();
    EXPECT_TRUE(gw.w.mmnuSettingsResultLineNos->isChecked());
    gw.w.mmnuSettingsResultLineNos->trigger();
    EXPECT_FALSE(gw.w.mnuSettingsResultLineNos1->isChecked());
}

TEST(ResultsGrid, KeysAndDoubleClickWithoutValueActionsAskNothing)
{
    GridWindow gw({{"a", "b"}, {"1", "2"}, {"3", "4"}});
    int prompts = 0;
    QStringList headers;
    ResponderGuard g([&](const MessgPrompt& p) {
        ++prompts;
        headers << p.header;
        return MessgAnswer::Cancel();
    });
    QWidget* vp = gw.v()->viewport();
    // The double-click records its cell as a right-click does, but opens no prompt.
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, gw.cellPoint(1, 2));
    EXPECT_EQ(gw.w.MenuRes().ACol, 1);
    EXPECT_EQ(gw.w.MenuRes().ARow, 2);
    gw.v()->setFocus();
    // No find text has been set, so F3 has nothing to search for, and it must not ask for one.
    for (int key : {int(Qt::Key_Delete), int(Qt::Key_Return), int(Qt::Key_F3)})
        QTest::keyClick(gw.v(), Qt::Key(key));
    EXPECT_EQ(prompts, 0);
    // F asks for the text to find
    QTest::keyClick(gw.v(), Qt::Key_F);
    EXPECT_EQ(headers, QStringList{"Find in Results..."});
    EXPECT_EQ(gw.w.sgResults->RowCount(), 3);
    EXPECT_EQ(gw.w.MenuRes().ARow, 2);
}
