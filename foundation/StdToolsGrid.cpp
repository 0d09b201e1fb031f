// Fill, size, sort, copy and clear string grids.
#include "StdToolsGrid.h"
#include "StdToolsGridFill.h"
#include "StdToolsCSV.h"
#include "StdToolsText.h"
#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <vector>

namespace {

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int RoundEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

void CSVToGrid(TStringGrid& Grid, const TStringList& Lines, QChar Delim)
{
    TGridRows rows;
    rows.reserve(Lines.Count());
    TStringList items;
    for (int i = 0; i < Lines.Count(); ++i) {
        ParseCSVLine(Lines[i], items, Delim);
        rows.append(items.ToQStringList());
    }
    CellsToGrid(Grid, std::move(rows));
}

void CellsToGrid(TStringGrid& Grid, TGridRows Rows)
{
    // No rows leave the grid as it is; they don't clear it. Otherwise it gets at least two
    // columns.
    if (Rows.isEmpty()) return;
    qsizetype cols = 2;
    for (qsizetype r = 0; r < Rows.size(); ++r) cols = std::max(cols, Rows.CellCount(r));
    Grid.BeginUpdate();
    Grid.SetColCount(int(cols));
    Grid.AssignRows(std::move(Rows));
    Grid.EndUpdate();
}

void GridToCSV(TStringGrid& Grid, TStringList& Lines, QChar Delim)
{
    Lines.Clear();
    for (int r = 0; r < Grid.RowCount(); ++r)
        Lines.Add(StringsToCSVLine(TStringList::FromQStringList(Grid.RowList(r)), Delim));
}

void CSVTableToGrid(TStringGrid& Grid, const TCSVTableRec& Table, int FirstRow, int HeaderRow)
{
    // Data start below the header at the earliest: HeaderRow 2 with FirstRow 1 moves the data to
    // row 3.
    if (HeaderRow >= FirstRow) FirstRow = HeaderRow + 1;
    Grid.BeginUpdate();
    if (Table.Cfg.Initialized && !Table.Col.isEmpty()) {
        const qintptr rows = Table.Cfg.RowCount;
        Grid.SetRowCount(int(std::max<qintptr>(FirstRow + rows, Grid.FixedRows() + 1)));
        Grid.SetColCount(int(Table.Col.size()));
        // row by row: the table keeps its values by column
        const int cols = int(Table.Col.size());
        for (qintptr r = 0; r < rows; ++r) {
            // Starting from the present row keeps the grid's text where a column has fewer values
            // than RowCount.
            QStringList line = Grid.RowList(int(FirstRow + r));
            for (int c = 0; c < cols; ++c)
                if (r < Table.Col[c].Row.size()) line[c] = Table.Col[c].Row[r];
            Grid.SetRowList(int(FirstRow + r), line);
        }
        if (HeaderRow >= 0) {
            QStringList line = Grid.RowList(HeaderRow);
            for (int c = 0; c < cols; ++c) line[c] = Table.Col[c].Header;
            Grid.SetRowList(HeaderRow, line);
        }
    } else {
        Grid.SetRowCount(Grid.FixedRows() + 2);
        Grid.SetRowList(Grid.FixedRows() + 1, QStringList());
    }
    Grid.EndUpdate();
}

// Works in passes: headers, then the longest and summed cell lengths, then with UseDeviation the
// squared distances from the mean, and last the widths. Lengths are in characters and become
// pixels through the average character width; row 0 is the header and does not count in the sums.
void AutoSizeGridCols(TStringGrid& Grid, int ExtraChars, int MaxWidth, bool FitToClient, bool UseDeviation,
                      bool IgnoreHeader, quint8 Margin)
{
    MaxWidth = std::clamp(MaxWidth, 0, 8192);
    ExtraChars = std::clamp(ExtraChars, 0, 1024);
    const double w = Grid.AvgCharWidth();
    const int cols = Grid.ColCount();
    const int rows = Grid.RowCount() - 1;
    QList<int> widths(cols, 0);
    // the rows are read in order, each once a pass; every column sums its cells in row order
    const size_t n = size_t(std::max(cols, 0));
    std::vector<int> len(n, 0), hl(n, 0), h(n, 0);
    std::vector<double> sum(n, 0), mean(n, 0), var(n, 0);
    std::vector<bool> sized(n, false);
    bool any = false;
    for (int c = 0; c < cols; ++c) {
        const QString header = Grid.Cells(c, 0);
        hl[c] = IgnoreHeader ? 0 : int(header.size());
        h[c] = hl[c];
        sized[c] = !header.isEmpty() && !header.startsWith(u'#');
        any = any || sized[c];
    }
    for (int r = 1; any && r <= rows; ++r) {
        Grid.CellLengths(r, len.data());
        for (int c = 0; c < cols; ++c) {
            h[c] = std::max(h[c], len[c]);
            sum[c] += len[c];
        }
    }
    bool deviation = false;
    for (int c = 0; c < cols; ++c) {
        if (!sized[c] || !UseDeviation || h[c] <= 0 || rows < 1) continue;
        mean[c] = sum[c] / rows;
        deviation = true;
    }
    for (int r = 1; deviation && r <= rows; ++r) {
        Grid.CellLengths(r, len.data());
        for (int c = 0; c < cols; ++c) {
            const double d = double(len[c]) - mean[c];
            var[c] += d * d;
        }
    }
    for (int c = 0; c < cols; ++c) {
        if (!sized[c]) continue;   // an empty header or one starting with '#' hides the column
        int width = hl[c] >= 1 ? RoundEven(hl[c] * w) + 2 * Margin : 0;
        if (UseDeviation) {
            if (h[c] > 0 && rows >= 1) {
                // The mean plus two standard deviations keeps single long cells from setting the
                // width. Nine cells of 4 characters and one of 24 have mean 6 and deviation 6, so
                // the column holds 18, or the header if that is longer.
                const double m = std::max(double(hl[c]), mean[c] + 2 * std::sqrt(var[c] / rows));
                width = RoundEven(w * (m + ExtraChars)) + 2 * Margin;
            }
        } else if (h[c] > 0) {
            width = RoundEven(w * (h[c] + ExtraChars)) + 2 * Margin;
        }
        if (MaxWidth > 0 && width > MaxWidth) width = MaxWidth;
        widths[c] = width;
    }
    double factor = 1;
    if (FitToClient) {
        const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
        const double room = Grid.ClientWidth() - 24;
        // Stretches narrow grids only, by 1.6 at most: a total of 400 in a room of 600 gives 1.5.
        // This comes after the limit, so a stretched column may exceed MaxWidth.
        if (total > 0 && total < room) factor = std::min(room / total, 1.6);
    }
    Grid.BeginUpdate();
    for (int c = 0; c < cols; ++c) Grid.SetColWidths(c, int(widths[c] * factor));
    Grid.EndUpdate();
}

void AutoSizeGrid(TStringGrid& Grid, int N)
{
    AutoSizeGridCols(Grid, N > 0 ? N / 8 + 1 : 0, 0, false, false, false, 6);
}

// Spec is "G", two hex digits for the number of columns, then two for each width: "G024080" sets
// 64 and 128. A text too short for its count leaves the grid unchanged, and widths beyond the
// grid's columns are ignored.
bool SetGridColWidthsStr(TStringGrid& Grid, const QString& Spec)
{
    const qint64 n = Spec.size() > 3 && Spec.startsWith(u'G') ? HexStrToInt64(Spec.mid(1, 2)) : 0;
    if (Grid.ColCount() <= 0 || n <= 0 || Spec.size() < 2 * n + 3) return false;
    const int last = int(std::min<qint64>(n, Grid.ColCount()));
    Grid.BeginUpdate();
    for (int c = 0; c < last; ++c) {
        const qint64 v = HexStrToInt64(Spec.mid(2 * c + 3, 2));
        // Widths up to 127 are stored as they are, larger ones in steps of 12: 128 gives 128, 129
        // gives 140 and 255 gives 1652.
        Grid.SetColWidths(c, int(v < 128 ? v : v * 12 - 1408));
    }
    Grid.EndUpdate();
    return true;
}

// Element k of the result is the row that belongs at FromRow + k; the grid itself isn't changed.
// With fewer than two rows to sort, or a Col out of range, the result is empty. Mode 1 compares as
// numbers, any other as the grid compares cells.
QList<int> GridSortOrder(const TStringGrid& Grid, bool Ascending, int FromRow, int Col, int Mode)
{
    if (Grid.RowCount() <= 0 || Grid.ColCount() <= 0 || Col < 0 || Col >= Grid.ColCount() ||
        FromRow >= Grid.RowCount() - 1)
        return {};
    FromRow = std::max(FromRow, 0);
    const int rows = Grid.RowCount();
    QList<int> order(rows - FromRow);
    std::iota(order.begin(), order.end(), FromRow);
    QList<double> values;
    if (Mode == 1) {
        // Indexed by grid row, hence the full size; each cell is parsed once instead of at every
        // comparison.
        values.resize(rows);
        for (int r = FromRow; r < rows; ++r) values[r] = StrToFloatSafe(Grid.Cells(Col, r));
    }
    // row indexes sort, the cells are compared where they are stored
    auto less = [&](int a, int b) { return Mode == 1 ? values[a] < values[b] : Grid.CompareCells(Col, a, b) < 0; };
    // Descending swaps the arguments instead of reversing the result, so equal rows keep their
    // order both ways.
    if (Ascending)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&less](int a, int b) { return less(b, a); });
    return order;
}

// Order must hold each row of the range that starts at FromRow exactly once. With four rows,
// FromRow 1 and Order 3, 1, 2, PermuteRows gets 0, 3, 1, 2; rows outside the range keep their
// place.
void ReorderGridRows(TStringGrid& Grid, int FromRow, const QList<int>& Order)
{
    if (Order.isEmpty() || FromRow < 0 || FromRow + Order.size() > Grid.RowCount()) return;
    QList<int> all(Grid.RowCount());
    std::iota(all.begin(), all.end(), 0);
    for (qsizetype k = 0; k < Order.size(); ++k) all[FromRow + k] = Order[k];
    Grid.PermuteRows(all);
}

void SortGridByCol(TStringGrid& Grid, bool Ascending, int FromRow, int Col, int Mode)
{
    try {
        // FromRow is clamped as in GridSortOrder, so both mean the same first row; an empty order
        // changes nothing.
        ReorderGridRows(Grid, std::max(FromRow, 0), GridSortOrder(Grid, Ascending, FromRow, Col, Mode));
    } catch (const std::exception&) {
    }
}

QString GridToClipboardText(const TStringGrid& Grid, const QString& Separator)
{
    QString out;
    const QString comma = QStringLiteral(",");
    for (int r = 0; r < Grid.RowCount(); ++r) {
        // Rows of height 4 or less count as hidden and aren't copied.
        if (Grid.RowHeights(r) <= 4) continue;
        for (int c = 0; c < Grid.ColCount(); ++c) {
            if (c > 0) out += Separator;
            out += CSVQuoteField(Grid.Cells(c, r), false, comma);
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

void ClearGrid(TStringGrid& Grid, bool IncludeFixed, bool KeepRowCount)
{
    Grid.BeginUpdate();
    // rows dropped anyway need no clearing first
    if (!KeepRowCount) Grid.SetRowCount(Grid.FixedRows() + 1);
    // Without IncludeFixed the fixed rows and columns keep their text.
    const int r0 = IncludeFixed ? 0 : Grid.FixedRows();
    const int c0 = IncludeFixed ? 0 : Grid.FixedCols();
    for (int r = Grid.RowCount() - 1; r >= r0; --r) {
        QStringList line = Grid.RowList(r);
        for (int c = c0; c < line.size(); ++c) line[c] = QString();
        Grid.SetRowList(r, line);
    }
    Grid.EndUpdate();
}
