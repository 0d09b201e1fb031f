/*
 * Puts a string grid behind a table view and checks that the two stay in step in both directions.
 * Cells, sizes and fixed rows flow from the grid to the view, while resizes, header drags and
 * typed text flow back into the grid. Fixed rows appear as the header band, so view rows are
 * counted from the first data row while the events report grid coordinates. Input is sent straight
 * to the widgets, which lets results be checked right after it.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTest>
#include "TStringGrid.h"
#include "TStringGridView.h"

TEST(TStringGridView, ShowsTheFixedRowAsHeaderAndTakesTheWidths)
{
    // Three columns and three rows, with no fixed column and one fixed row. Grid cells are named
    // column first and model indexes row first, so cell (1, 2) is read at index(1, 1).
    TStringGrid g(3, 3, 0, 1);
    g.SetCells(0, 0, "id");
    g.SetCells(1, 0, "name");
    g.SetCells(0, 1, "1");
    g.SetCells(1, 2, "bob");
    g.SetColWidths(0, 40);
    g.SetColWidths(1, 150);
    // A width of 0 hides the column.
    g.SetColWidths(2, 0);
    // A height as small as 4 hides the row; the 24 set further down brings it back.
    g.SetRowHeights(1, 4);
    TStringGridView v(&g);
    v.resize(400, 300);
    v.show();
    QAbstractItemModel* m = v.model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QString("id"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QString("name"));
    EXPECT_EQ(m->index(0, 0).data().toString(), QString("1"));
    EXPECT_EQ(m->index(1, 1).data().toString(), QString("bob"));
    EXPECT_EQ(v.columnWidth(0), 40);
    EXPECT_EQ(v.columnWidth(1), 150);
    EXPECT_TRUE(v.isColumnHidden(2));
    EXPECT_TRUE(v.isRowHidden(0));
    EXPECT_FALSE(v.isRowHidden(1));

    // Later changes of the grid reach the view.
    g.SetColWidths(1, 90);
    g.SetCells(1, 0, "label");
    g.SetRowHeights(1, 24);
    EXPECT_EQ(v.columnWidth(1), 90);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QString("label"));
    EXPECT_FALSE(v.isRowHidden(0));
    g.SetRowCount(10);
    // Ten grid rows less the fixed one.
    EXPECT_EQ(m->rowCount(), 9);
    EXPECT_EQ(v.columnWidth(1), 90);

    // The metrics follow the view.
    EXPECT_GT(g.AvgCharWidth(), 0);
    EXPECT_EQ(g.ClientWidth(), v.viewport()->width());

    // A user's resize goes back to the grid.
    v.horizontalHeader()->resizeSection(0, 77);
    EXPECT_EQ(g.ColWidths(0), 77);

    // Fixed rows as ordinary cells.
    v.SetFixedAsHeaders(false);
    // The fixed row now counts as a model row, so all ten are there and row 0 holds the old
    // captions.
    EXPECT_EQ(v.model()->rowCount(), 10);
    EXPECT_EQ(v.model()->index(0, 1).data().toString(), QString("label"));
}

namespace {
// Presses, drags and releases the left button inside the header band.
void dragHeader(QHeaderView* h, const QPoint& from, const QPoint& to)
{
    QWidget* w = h->viewport();
    auto send = [w](QEvent::Type t, const QPoint& p, Qt::MouseButton b, Qt::MouseButtons bs) {
        // A move event names no button of its own; the held ones go in the second button argument.
        QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), b, bs, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QPoint mid = (from + to) / 2;
    // The stop halfway gives the header a drag already under way before it reaches the target.
    send(QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}
}  // namespace

TEST(TStringGridView, DraggingAHeaderSectionMovesTheGridColumn)
{
    TStringGrid g(3, 3, 0, 1);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) g.SetCells(c, r, QString("c%1r%2").arg(c).arg(r));
    g.SetColWidths(0, 50);
    g.SetColWidths(1, 60);
    g.SetColWidths(2, 70);
    g.SetRowHeights(0, 35);
    TStringGridView v(&g);
    v.resize(400, 300);
    v.show();
    QHeaderView* h = v.horizontalHeader();
    EXPECT_EQ(h->height(), 35);
    g.SetRowHeights(0, 30);
    EXPECT_EQ(h->height(), 30);

    // Off by default: a drag changes nothing.
    const int y = h->height() / 2;
    // Section 2 starts at 50 + 60 = 110, so the press lands at 140, well inside its 70 pixels and
    // away from the edges, where a drag would resize instead. The release at 5 is inside column 0.
    dragHeader(h, QPoint(h->sectionViewportPosition(2) + 30, y), QPoint(5, y));
    EXPECT_EQ(g.Cells(0, 1), QString("c0r1"));

    int from = -1, to = -1;
    v.OnColumnMoved = [&](int f, int t) { from = f; to = t; };
    v.SetColumnMoving(true);
    dragHeader(h, QPoint(h->sectionViewportPosition(2) + 30, y), QPoint(5, y));
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 0);
    // Column 2 went to the front and the other two each moved one to the right, the header row
    // included.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(g.Cells(0, r), QString("c2r%1").arg(r));
        EXPECT_EQ(g.Cells(1, r), QString("c0r%1").arg(r));
        EXPECT_EQ(g.Cells(2, r), QString("c1r%1").arg(r));
    }
    // Widths travel with their columns: 50, 60, 70 became 70, 50, 60.
    EXPECT_EQ(g.ColWidths(0), 70);
    EXPECT_EQ(g.ColWidths(1), 50);
    // The view shows the grid in its own order again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h->logicalIndex(i), i);
    EXPECT_EQ(v.model()->headerData(0, Qt::Horizontal).toString(), QString("c2r0"));
    EXPECT_EQ(v.columnWidth(0), 70);
}

TEST(TStringGridView, OwnerDrawingReachesCellsAndHeaderAndMouseMapsToCells)
{
    TStringGrid g(2, 4, 0, 1);
    g.SetCells(1, 0, "head");
    g.SetCells(1, 2, "x");
    TStringGridView v(&g);
    QList<QPoint> drawn;
    QList<int> states;
    // Both lists grow together, so a cell's place in drawn is also the place of its state.
    v.OnDrawCell = [&](QPainter&, int c, int r, const QRect&, TGridDrawState s) {
        drawn.append(QPoint(c, r));
        states.append(s);
    };
    v.resize(300, 200);
    v.show();
    QImage img(v.size(), QImage::Format_ARGB32);
    // Rendering paints header and cells at once, which calls the handler without waiting for the
    // event loop.
    v.render(&img);
    EXPECT_TRUE(drawn.contains(QPoint(1, 0)));
    EXPECT_TRUE(drawn.contains(QPoint(1, 2)));
    EXPECT_EQ(states[drawn.indexOf(QPoint(1, 0))] & gdFixed, gdFixed);
    EXPECT_EQ(states[drawn.indexOf(QPoint(1, 2))] & gdFixed, 0);

    // Starting at -2 shows that the calls really write their results, since -1 is the answer for
    // no cell.
    int c = -2, r = -2;
    QHeaderView* h = v.horizontalHeader();
    // MouseToCell takes points in the coordinates of the whole view, so points of the header and
    // of the viewport are mapped first.
    const QPoint inHeader = h->mapTo(&v, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    v.MouseToCell(inHeader, c, r);
    EXPECT_EQ(QPoint(c, r), QPoint(1, 0));
    const QRect cell = v.visualRect(v.model()->index(1, 1));
    v.MouseToCell(v.viewport()->mapTo(&v, cell.center()), c, r);
    EXPECT_EQ(QPoint(c, r), QPoint(1, 2));
    // Lies below the last row, where there is no cell.
    v.MouseToCell(v.viewport()->mapTo(&v, QPoint(5, v.viewport()->height() - 2)), c, r);
    EXPECT_EQ(QPoint(c, r), QPoint(-1, -1));
}

TEST(TStringGridView, DraggingARowHandleMovesTheGridRow)
{
    TStringGrid g(2, 5, 0, 1);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 5; ++r) g.SetCells(c, r, QString("c%1r%2").arg(c).arg(r));
    g.SetRowHeights(4, 40);
    TStringGridView v(&g);
    v.resize(300, 300);
    v.show();
    QHeaderView* h = v.verticalHeader();
    EXPECT_FALSE(h->isVisible());

    int from = -1, to = -1;
    v.OnRowMoved = [&](int f, int t) { from = f; to = t; };
    v.SetRowMoving(true);
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->width(), TStringGridView::RowHandleWidth);
    EXPECT_EQ(v.model()->headerData(0, Qt::Vertical).toString(), QString());

    // the last data row above the first
    const int x = h->width() / 2;
    // Section 3 is grid row 4 and section 0 is grid row 1, because the fixed row has no handle.
    // The event reports the grid rows, 4 and 1.
    dragHeader(h, QPoint(x, h->sectionViewportPosition(3) + 10), QPoint(x, 2));
    EXPECT_EQ(from, 4);
    EXPECT_EQ(to, 1);
    const QStringList order = {"c0r0", "c0r4", "c0r1", "c0r2", "c0r3"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(g.Cells(0, r), order[r]);
        // Both columns moved, so the row went as a whole.
        EXPECT_EQ(g.Cells(1, r), QString(order[r]).replace("c0", "c1"));
    }
    // The height of 40 came along with its row.
    EXPECT_EQ(g.RowHeights(1), 40);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h->logicalIndex(i), i);
    EXPECT_EQ(v.model()->index(0, 0).data().toString(), QString("c0r4"));
    EXPECT_EQ(v.rowHeight(0), 40);
}

namespace {
// Finds the cell editor among the viewport's children, or gives null. A closed editor may remain
// there hidden until it is deleted, so only a visible one counts.
QLineEdit* openEditor(TStringGridView& v)
{
    for (QLineEdit* e : v.viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}
} // namespace

TEST(TStringGridView, CellEditingFollowsThePermissionAndReportsEachChange)
{
    // With one fixed column and one fixed row, model index (row, column) is grid cell (column + 1,
    // row + 1): index(0, 0) is cell (1, 1) and index(1, 0) is cell (1, 2).
    TStringGrid g(3, 4, 1, 1);
    g.SetCells(1, 1, "old");
    g.SetCells(1, 2, "fixed");
    TStringGridView v(&g);
    v.resize(400, 300);
    v.show();
    QList<QStringList> calls;
    v.OnCanEditCell = [](int, int ARow) { return ARow == 1 || ARow == 3; };
    v.OnSetEditText = [&](int c, int r, const QString& s) { calls.append({QString::number(c), QString::number(r), s}); };
    QAbstractItemModel* m = v.model();
    const QModelIndex refused = m->index(1, 0), allowed = m->index(0, 0);

    // Editing is off until asked for.
    v.setCurrentIndex(allowed);
    // Typing is what opens an editor once editing is on, so the same key is tried first without
    // it.
    QTest::keyClick(&v, Qt::Key_Z);
    EXPECT_EQ(openEditor(v), nullptr);
    EXPECT_EQ(g.Cells(1, 1), QString("old"));

    v.SetEditing(true);
    EXPECT_FALSE(m->flags(refused) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(allowed) & Qt::ItemIsEditable);
    v.setCurrentIndex(refused);
    QTest::keyClick(&v, Qt::Key_Z);
    EXPECT_EQ(openEditor(v), nullptr);
    // The permission also guards the model itself, not just the opening of an editor.
    EXPECT_FALSE(m->setData(refused, "z"));
    EXPECT_EQ(g.Cells(1, 2), QString("fixed"));
    EXPECT_TRUE(calls.isEmpty());

    // A key on an allowed cell opens the editor with it; each keystroke reaches the grid and the event.
    v.setCurrentIndex(allowed);
    QTest::keyClick(&v, Qt::Key_N);
    QLineEdit* edit = openEditor(v);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "ew");
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_X);
    // The first key replaces "old" instead of adding to it. Left then sets the cursor between e
    // and w, so x makes "nexw"; moving the cursor reports nothing.
    const QList<QStringList> want = {{"1", "1", "n"}, {"1", "1", "ne"}, {"1", "1", "new"}, {"1", "1", "nexw"}};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(edit->text(), QString("nexw"));
    EXPECT_EQ(g.Cells(1, 1), QString("nexw"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view closes its editor queued
    EXPECT_EQ(openEditor(v), nullptr);
    EXPECT_EQ(g.Cells(1, 1), QString("nexw"));
    // Return closes the editor without reporting the text a second time.
    EXPECT_EQ(calls.size(), 4);
}

// Several fixed rows form one header band that stays in view while the data scrolls.
TEST(TStringGridView, SeveralFixedRowsAreOneBandThatStaysWhileTheDataScrolls)
{
    TStringGrid g(2, 505, 0, 5);
    // The band's heights are 20, 25, 20, 20 and 20, together the 105 expected of the header. The
    // one odd height shows whether rows are placed by their own sizes.
    for (int r = 0; r < 5; ++r) g.SetRowHeights(r, 20);
    g.SetRowHeights(1, 25);
    for (int r = 5; r < g.RowCount(); ++r) g.SetCells(0, r, QString::number(r));
    TStringGridView v(&g);
    QList<QPoint> drawn;
    QList<QRect> rects;
    v.OnDrawCell = [&](QPainter&, int c, int r, const QRect& R, TGridDrawState s) {
        if (s & gdFixed) {
            drawn.append(QPoint(c, r));
            rects.append(R);
        }
    };
    v.resize(300, 300);
    v.show();
    QHeaderView* h = v.horizontalHeader();
    EXPECT_EQ(h->height(), 105);
    v.SetTopRow(g.RowCount() - 1);
    QApplication::processEvents();
    // Where the scroll stops depends on how many rows fit below the band, so the check asks only
    // for a top row far down.
    EXPECT_GT(v.TopRow(), 400);
    QImage img(v.size(), QImage::Format_ARGB32);
    v.render(&img);
    for (int r = 0; r < 5; ++r) EXPECT_TRUE(drawn.contains(QPoint(0, r))) << r;
    EXPECT_EQ(rects[drawn.indexOf(QPoint(0, 1))].height(), 25);
    // A QRect's bottom is its last row of pixels, so the next rectangle starts one further on,
    // without gap or overlap.
    EXPECT_EQ(rects[drawn.indexOf(QPoint(0, 2))].top(), rects[drawn.indexOf(QPoint(0, 1))].bottom() + 1);
    int c = -2, r = -2;
    // The fixed rows start at 0, 20, 45, 65 and 85, so 30 falls in row 1, 50 in row 2 and 100 in
    // row 4.
    for (const auto& [y, row] : {std::pair{5, 0}, {30, 1}, {50, 2}, {100, 4}}) {
        v.MouseToCell(h->mapTo(&v, QPoint(h->sectionViewportPosition(1) + 5, y)), c, r);
        EXPECT_EQ(QPoint(c, r), QPoint(1, row)) << y;
    }
}

// The grid's own key-up handler acts on a release whose press reached the grid, and on no other.
TEST(TStringGridView, AKeyReleaseActsOnlyWhenItsPressReachedTheGrid)
{
    TStringGrid g(2, 3, 0, 1);
    QWidget window;
    auto* v = new TStringGridView(&g, &window);
    // A sibling of the grid: a key it ignores climbs to the window and does not pass through the
    // grid.
    auto* edit = new QLineEdit(&window);
    edit->move(0, 200);
    window.resize(300, 260);
    window.show();
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.show();
    QList<int> ups;
    v->OnKeyUp = [&ups](int Key, Qt::KeyboardModifiers) { ups << Key; };
    struct Case {
        const char* what;
        QWidget* pressAt;
        QList<int> ups;
    };
    const Case cases[] = {
        {"pressed at the grid", v, {Qt::Key_Return}},
        {"pressed in another control", edit, {}},
        {"pressed in another window", otherEdit, {}},
    };
    for (const Case& c : cases) {
        ups.clear();
        QTest::keyPress(c.pressAt, Qt::Key_Return);
        // The release goes to the grid in all cases; only the place of the press differs.
        QTest::keyRelease(v, Qt::Key_Return);
        EXPECT_EQ(ups, c.ups) << c.what;
    }
}
