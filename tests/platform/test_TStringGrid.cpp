#include <gtest/gtest.h>
#include "TStringGrid.h"

TEST(TStringGrid, KeepsOneRowAndColumnBeyondTheFixedOnes)
{
    TStringGrid g(3, 3, 1, 1);
    g.SetRowCount(0);
    g.SetColCount(0);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.ColCount(), 2);
    g.SetFixedRows(3);
    EXPECT_EQ(g.RowCount(), 4);
}

TEST(TStringGrid, RowsReadAndAssignAsStringLists)
{
    TStringGrid g(3, 2, 0, 1);
    TStringList l;
    l.Add("a");
    l.Add("b");
    g.SetCells(2, 1, "old");
    g.SetRows(1, l);
    EXPECT_EQ(g.Rows(1).ToQStringList(), QStringList({"a", "b", ""}));
    // Shrinking and growing keep the cells that remain and empty the new ones.
    g.SetColCount(1);
    g.SetColCount(3);
    EXPECT_EQ(g.Rows(1).ToQStringList(), QStringList({"a", "", ""}));
    EXPECT_EQ(g.Cells(9, 9), QString());
    g.SetCells(9, 9, "ignored");
    EXPECT_EQ(g.Rows(9).Count(), 0);
}

TEST(TStringGrid, MoveColumnAndRowHeightDefault)
{
    TStringGrid g(3, 2, 0, 1);
    for (int c = 0; c < 3; ++c) {
        g.SetCells(c, 1, QString::number(c));
        g.SetColWidths(c, 10 * (c + 1));
    }
    g.MoveColumn(0, 2);
    EXPECT_EQ(g.RowList(1), QStringList({"1", "2", "0"}));
    EXPECT_EQ(QList<int>({g.ColWidths(0), g.ColWidths(1), g.ColWidths(2)}), QList<int>({20, 30, 10}));
    for (auto [from, to] : {std::pair{-1, 0}, std::pair{0, 3}, std::pair{1, 1}}) g.MoveColumn(from, to);
    EXPECT_EQ(g.RowList(1), QStringList({"1", "2", "0"}));

    g.SetRowHeightDefault(22);
    EXPECT_EQ(g.RowHeights(0), 22);
    g.SetRowCount(5);
    EXPECT_EQ(g.RowHeights(4), 22);
}

// Rows replaced again and again, by longer, shorter and wider ones: the space of the replaced
// blocks is reclaimed while every row, copy and moved store keeps its cells.
TEST(TGridRows, ReplacedRowsKeepTheirCellsThroughReclaims)
{
    TGridRows rows;
    QList<QStringList> model;
    for (int r = 0; r < 300; ++r) {
        const QStringList l{QString::number(r), QString(r % 7, u'x')};
        rows.append(l);
        model.append(l);
    }
    for (int round = 0; round < 60; ++round) {
        for (int r = round % 3; r < 300; r += 3) {
            const QStringList l{QString::number(round), QString(round * 7 % 400, round % 2 ? QChar(0xE9) : QChar(0x4E2D)),
                                QString()};
            rows.SetRow(r, l);
            model[r] = l;
        }
        rows.SetCell(round, 1, QString(round, u'c'));
        model[round][1] = QString(round, u'c');
    }
    // a cell past 16-bit ends in a block of its own, then replaced by a short one
    rows.SetCell(5, 4, QString(70000, u'w'));
    model[5].resize(5);
    model[5][4] = QString(70000, u'w');
    EXPECT_EQ(rows, model);
    rows.SetCell(6, 0, QString(70000, u'v'));
    rows.SetCell(6, 0, "v");
    model[6][0] = "v";
    EXPECT_EQ(rows, model);

    TGridRows copy(rows);
    rows.SetRow(0, {"changed"});
    EXPECT_EQ(copy, model);
    model[0] = QStringList{"changed"};
    TGridRows moved(std::move(copy));
    copy = rows;
    EXPECT_EQ(copy, model);
    moved = std::move(copy);
    EXPECT_EQ(moved, model);

    rows.resize(10);
    model.resize(10);
    EXPECT_EQ(rows, model);
    rows.clear();
    rows.append({"again", ""});
    EXPECT_EQ(rows, QList<QStringList>({{"again", ""}}));
}
