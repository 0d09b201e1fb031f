/*
 * Keeps a grid's cell text in FRows and its sizes in FColWidths and FRowHeights, and reports
 * changes to one listener. Setters check or clamp their arguments, change the rows and the
 * matching size list together, and end in Notify, which calls the listener or, inside an update,
 * only notes that something changed. The row count is the size of FRows, so FRowHeights has to be
 * resized along with it. A stored row may hold fewer cells than FColCount, which read as empty,
 * but never more, so each path that stores or narrows rows cuts them.
 */
#include "TStringGrid.h"
#include <QGuiApplication>
#include <QFontMetricsF>
#include <algorithm>

const QString& TStringGrid::MetricSample()
{
    static const QString s = QStringLiteral("ABCdefghijklmnopqrstuvwxyz56789");
    return s;
}

TStringGrid::TStringGrid(int colCount, int rowCount, int fixedCols, int fixedRows)
{
    // The fixed counts are settled first because the totals are clamped against them: a colCount
    // of 0 with one fixed column gives 2 columns.
    FFixedCols = std::max(0, fixedCols);
    FFixedRows = std::max(0, fixedRows);
    FColCount = std::max(colCount, FFixedCols + 1);
    const int rows = std::max(rowCount, FFixedRows + 1);
    FColWidths = QList<int>(FColCount, DefaultColWidth);
    FRowHeights = QList<int>(rows, DefaultRowHeight);
    FRows.resize(rows);
}

void TStringGrid::SetColCount(int n)
{
    n = std::max(n, FFixedCols + 1);
    if (n == FColCount) return;
    // cells past the new count go, so that growing again gives empty ones
    if (n < FColCount)
        for (int r = 0; r < RowCount(); ++r) FRows.TruncateRow(r, n);
    FColCount = n;
    FColWidths.resize(n, DefaultColWidth);
    Notify(TChange::Layout, -1);
}

void TStringGrid::SetRowCount(int n)
{
    n = std::max(n, FFixedRows + 1);
    if (n == RowCount()) return;
    // Rows cut off lose their text and height; growing again brings rows without cells at the
    // default height.
    FRows.resize(n);
    FRowHeights.resize(n, FRowHeightDefault);
    Notify(TChange::Layout, -1);
}

void TStringGrid::SetFixedCols(int n)
{
    n = std::max(0, n);
    if (n == FFixedCols) return;
    // Stored before SetColCount, which clamps against it. With 5 columns, fixing 6 makes 7; fixing
    // fewer later leaves the column count as it is.
    FFixedCols = n;
    if (FColCount < n + 1) SetColCount(n + 1);
    Notify(TChange::Layout, -1);
}

void TStringGrid::SetFixedRows(int n)
{
    n = std::max(0, n);
    if (n == FFixedRows) return;
    FFixedRows = n;
    if (RowCount() < n + 1) SetRowCount(n + 1);
    Notify(TChange::Layout, -1);
}

QString TStringGrid::Cells(int col, int row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= FColCount) return QString();
    return FRows.Cell(row, col);
}

void TStringGrid::SetCells(int col, int row, const QString& s)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= FColCount) return;
    FRows.SetCell(row, col, s);
    Notify(TChange::Cells, row);
}

int TStringGrid::CellLength(int col, int row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= FColCount) return 0;
    return int(FRows.CellLength(row, col));
}

void TStringGrid::CellLengths(int row, int* Lengths) const
{
    // Lengths needs room for FColCount values. The row is not checked here, as TGridRows fills in
    // zeros for one out of range.
    FRows.CellLengths(row, FColCount, Lengths);
}

int TStringGrid::CompareCells(int col, int rowA, int rowB) const
{
    // These checks are required: TGridRows::CompareCells indexes the rows without any. Out of
    // range counts as equal.
    if (col < 0 || col >= FColCount || rowA < 0 || rowB < 0 || rowA >= RowCount() || rowB >= RowCount()) return 0;
    return FRows.CompareCells(rowA, rowB, col);
}

QStringList TStringGrid::RowList(int row) const
{
    if (row < 0 || row >= RowCount()) return QStringList();
    QStringList l = FRows.Row(row);
    // Pads a row stored short, so callers can index any column up to FColCount.
    l.resize(FColCount);
    return l;
}

TStringList TStringGrid::Rows(int row) const
{
    TStringList l;
    if (row < 0 || row >= RowCount()) return l;
    for (const QString& s : RowList(row)) l.Add(s);
    return l;
}

void TStringGrid::SetRows(int row, const TStringList& items)
{
    SetRowList(row, items.ToQStringList());
}

void TStringGrid::SetRowList(int row, const QStringList& cells)
{
    if (row < 0 || row >= RowCount()) return;
    if (cells.size() > FColCount)
        FRows.SetRow(row, cells.first(FColCount));
    else
        FRows.SetRow(row, cells);
    Notify(TChange::Cells, row);
}

void TStringGrid::AssignRows(TGridRows Rows)
{
    // another count becomes the row count (at least the fixed rows and one more)
    const int n = std::max(int(Rows.size()), FFixedRows + 1);
    // The work is done on the caller's argument, taken by value, and swapped in when it fits the
    // grid; the old rows go when the argument is destroyed. An empty Rows with one fixed row gives
    // 2 rows without cells.
    Rows.resize(n);
    for (int r = 0; r < n; ++r) Rows.TruncateRow(r, FColCount);
    FRows.swap(Rows);
    FRowHeights.resize(n, FRowHeightDefault);
    Notify(TChange::Layout, -1);
}

void TStringGrid::PermuteRows(const QList<int>& Order)
{
    if (Order.size() != RowCount()) return;
    FRows.Permute(Order);
    Notify(TChange::Layout, -1);
}

void TStringGrid::MoveColumn(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= FColCount || ToIndex >= FColCount)
        return;
    // Rebuilds each row that has a cell at or after the lower index, so it costs far more than
    // MoveRow, which shifts pointers.
    FRows.MoveCell(FromIndex, ToIndex);
    FColWidths.move(FromIndex, ToIndex);
    Notify(TChange::Layout, -1);
}

void TStringGrid::MoveRow(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= RowCount() || ToIndex >= RowCount())
        return;
    FRows.Move(FromIndex, ToIndex);
    FRowHeights.move(FromIndex, ToIndex);
    Notify(TChange::Layout, -1);
}

int TStringGrid::ColWidths(int col) const
{
    return col >= 0 && col < FColWidths.size() ? FColWidths[col] : 0;
}

void TStringGrid::SetColWidths(int col, int w)
{
    // Setting the width a column already has raises no event.
    if (col < 0 || col >= FColWidths.size() || FColWidths[col] == w) return;
    FColWidths[col] = w;
    Notify(TChange::ColWidth, col);
}

void TStringGrid::SetRowHeightDefault(int h)
{
    FRowHeightDefault = h;
    FRowHeights.fill(h);
    Notify(TChange::Layout, -1);
}

int TStringGrid::RowHeights(int row) const
{
    return row >= 0 && row < FRowHeights.size() ? FRowHeights[row] : 0;
}

void TStringGrid::SetRowHeights(int row, int h)
{
    if (row < 0 || row >= FRowHeights.size() || FRowHeights[row] == h) return;
    FRowHeights[row] = h;
    Notify(TChange::RowHeight, row);
}

double TStringGrid::AvgCharWidth() const
{
    // Zero or less means not measured yet, so setting such a value makes the next call measure
    // again.
    if (FAvgCharWidth <= 0) {
        // Fonts need a QGuiApplication; without one the width becomes 7.0, and that is kept too.
        // The divisor is the length of MetricSample and must follow it: a sample 217 pixels wide
        // gives 7.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            FAvgCharWidth = QFontMetricsF(QGuiApplication::font()).horizontalAdvance(MetricSample()) / 31.0;
        if (FAvgCharWidth <= 0) FAvgCharWidth = 7.0;
    }
    return FAvgCharWidth;
}

void TStringGrid::EndUpdate()
{
    // Only the outermost of nested calls reports, and only if something changed; a call without a
    // BeginUpdate does nothing. FPending is cleared before the listener runs, so an update begun
    // inside it starts afresh.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending) {
        FPending = false;
        if (FOnChange) FOnChange(TChange::Layout, -1);
    }
}

void TStringGrid::Notify(TChange what, int index)
{
    // The kind and index are dropped here, which is why EndUpdate can report only a whole Layout
    // change.
    if (FUpdateCount > 0) {
        FPending = true;
        return;
    }
    if (FOnChange) FOnChange(what, index);
}
