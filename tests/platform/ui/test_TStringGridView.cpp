#include <gtest/gtest.h>
#include <QHeaderView>
#include "TStringGrid.h"
#include "TStringGridView.h"

TEST(TStringGridView, ShowsTheFixedRowAsHeaderAndTakesTheWidths)
{
    TStringGrid g(3, 3, 0, 1);
    g.SetCells(0, 0, "id");
    g.SetCells(1, 0, "name");
    g.SetCells(0, 1, "1");
    g.SetCells(1, 2, "bob");
    g.SetColWidths(0, 40);
    g.SetColWidths(1, 150);
    g.SetColWidths(2, 0);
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
    EXPECT_EQ(v.model()->rowCount(), 10);
    EXPECT_EQ(v.model()->index(0, 1).data().toString(), QString("label"));
}
