#pragma once
// A grid of text cells that needs no window: the cells, the fixed rows and
// columns, column widths, row heights and the text metrics the sizing routines
// use. TStringGridView shows one grid on screen.
#include <QString>
#include <QStringList>
#include <QList>
#include <functional>
#include "TGridRows.h"
#include "TStringList.h"

class TStringGrid {
public:
    // What changed, for the view that shows the grid.
    enum class TChange { Layout, Cells, ColWidth, RowHeight };
    using TChangeEvent = std::function<void(TChange what, int index)>;

    static constexpr int DefaultColWidth = 64;
    static constexpr int DefaultRowHeight = 24;
    // The sample whose width over its 31 characters is the average character width.
    static const QString& MetricSample();

    TStringGrid(int colCount = 5, int rowCount = 5, int fixedCols = 1, int fixedRows = 1);
    TStringGrid(const TStringGrid&) = delete;
    TStringGrid& operator=(const TStringGrid&) = delete;

    int ColCount() const { return FColCount; }
    int RowCount() const { return int(FRows.size()); }
    int FixedCols() const { return FFixedCols; }
    int FixedRows() const { return FFixedRows; }
    // The grid keeps at least one column and one row beyond its fixed ones.
    void SetColCount(int n);
    void SetRowCount(int n);
    void SetFixedCols(int n);
    void SetFixedRows(int n);

    // Out-of-range reads give the empty text; out-of-range writes are ignored.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& s);
    // A row as a string list of ColCount lines; assigning fills the row from the
    // list (missing lines give empty cells, surplus lines are ignored).
    TStringList Rows(int row) const;
    void SetRows(int row, const TStringList& items);
    // A row's ColCount cells as a list; setting fills the row the same way as SetRows.
    QStringList RowList(int row) const;
    void SetRowList(int row, const QStringList& cells);
    // A cell's length in UTF-16 code units, without making its text.
    int CellLength(int col, int row) const;
    // The lengths of a row's ColCount cells into Lengths (0 for a row out of range).
    void CellLengths(int row, int* Lengths) const;
    // A column's cells of two rows compared by UTF-16 code units: <0, 0, >0.
    int CompareCells(int col, int rowA, int rowB) const;
    // Row k's cells become those of the row that was at Order[k] (a permutation of the
    // rows; the heights stay where they are); anything else changes nothing.
    void PermuteRows(const QList<int>& Order);
    // Every row at once from Rows (a fill in one step); RowCount follows their number,
    // at least the fixed rows and one more. Cells past ColCount are dropped.
    void AssignRows(TGridRows Rows);
    // Moves a column with its width to another index; the columns between shift
    // by one. Out-of-range or equal indexes change nothing.
    void MoveColumn(int FromIndex, int ToIndex);
    // Moves a row with its height to another index, the same way.
    void MoveRow(int FromIndex, int ToIndex);

    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int h);
    // The height rows get when they are added; setting it also sets every row's height.
    int RowHeightDefault() const { return FRowHeightDefault; }
    void SetRowHeightDefault(int h);

    // Average character width of the grid's font in pixels, and the client width.
    // The view keeps both current; without a view, AvgCharWidth is measured from
    // the application font on first use.
    double AvgCharWidth() const;
    void SetAvgCharWidth(double w) { FAvgCharWidth = w; }
    int ClientWidth() const { return FClientWidth; }
    void SetClientWidth(int w) { FClientWidth = w; }

    // Changes inside an update are reported once, as a layout change, at its end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // One listener (the view's model). Set to nullptr to detach.
    void SetOnChange(TChangeEvent e) { FOnChange = std::move(e); }

private:
    void Notify(TChange what, int index);

    TGridRows FRows;
    QList<int> FColWidths;
    QList<int> FRowHeights;
    int FColCount = 0;
    int FRowHeightDefault = DefaultRowHeight;
    int FFixedCols = 0;
    int FFixedRows = 0;
    mutable double FAvgCharWidth = 0;
    int FClientWidth = 0;
    int FUpdateCount = 0;
    bool FPending = false;
    TChangeEvent FOnChange;
};
