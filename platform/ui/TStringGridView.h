#pragma once
// The on-screen view of one TStringGrid. By default the fixed row is the
// horizontal header and the fixed column the vertical header; a window that
// paints fixed cells itself asks for them as ordinary rows and columns.
#include <QTableView>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <functional>
#include "TStringGrid.h"

// The state a cell is drawn in: any of these flags, 0 for a plain cell.
enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;
// Draws one cell in grid coordinates; the painter is saved and restored around it.
using TDrawCellEvent =
    std::function<void(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, TGridDrawState State)>;

class TStringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TStringGridModel(TStringGrid* grid, QObject* parent = nullptr);
    ~TStringGridModel() override;

    TStringGrid* Grid() const { return FGrid; }
    bool FixedAsHeaders() const { return FFixedAsHeaders; }
    void SetFixedAsHeaders(bool on);
    bool Editable() const { return FEditable; }
    void SetEditable(bool on) { FEditable = on; }
    // With editing on, whether a grid cell may be edited; unset allows every cell.
    std::function<bool(int ACol, int ARow)> CanEditCell;
    // The vertical header as a blank drag handle.
    void SetRowHandles(bool on);
    // Grid cell of a model index, and back.
    int GridCol(int modelCol) const { return modelCol + ColOffset(); }
    int GridRow(int modelRow) const { return modelRow + RowOffset(); }
    int ColOffset() const { return FFixedAsHeaders ? FGrid->FixedCols() : 0; }
    int RowOffset() const { return FFixedAsHeaders ? FGrid->FixedRows() : 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void GridLayoutChanged();
    void GridColWidthChanged(int gridCol);
    void GridRowHeightChanged(int gridRow);

private:
    void OnGridChange(TStringGrid::TChange what, int index);
    TStringGrid* FGrid;
    bool FFixedAsHeaders = true;
    bool FEditable = false;
    bool FRowHandles = false;
};

class TStringGridView;

// Hands each data cell to the view's OnDrawCell, else draws it as usual.
class TStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TStringGridView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    TStringGridView* FView;
};

// The header band: every fixed row is a band of it, top to bottom, painted through the view's
// OnDrawCell (or as a plain header section without one).
class TStringGridHeader : public QHeaderView {
public:
    explicit TStringGridHeader(TStringGridView* view);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TStringGridView* FView;
};

class TStringGridView : public QTableView {
    Q_OBJECT
public:
    // The grid must outlive the view, or be detached with SetGrid(nullptr) first.
    explicit TStringGridView(TStringGrid* grid, QWidget* parent = nullptr);
    ~TStringGridView() override;

    TStringGrid* Grid() const { return FModel ? FModel->Grid() : nullptr; }
    void SetGrid(TStringGrid* grid);
    TStringGridModel* GridModel() const { return FModel; }
    // Fixed rows and columns as headers (default) or as ordinary cells.
    void SetFixedAsHeaders(bool on);
    // Rows of this height or less are hidden.
    static constexpr int HiddenRowHeight = 4;

    // Owner drawing: when set, every data cell and every header section is drawn here.
    TDrawCellEvent OnDrawCell;
    // With column moving on, dragging a header section moves that column's cells
    // in the grid (the view keeps its own order) and reports the move.
    bool ColumnMoving() const;
    void SetColumnMoving(bool on);
    std::function<void(int FromIndex, int ToIndex)> OnColumnMoved;
    // With row moving on, a narrow vertical header is the drag handle: dragging a row
    // moves its cells in the grid (the view keeps its own order) and reports the move.
    bool RowMoving() const { return FRowMoving; }
    void SetRowMoving(bool on);
    std::function<void(int FromIndex, int ToIndex)> OnRowMoved;
    static constexpr int RowHandleWidth = 14;
    // The grid cell under a point of the view (over the header band, the fixed row there), or -1, -1.
    void MouseToCell(const QPoint& p, int& ACol, int& ARow) const;
    // The first scrolled row in view, in grid rows, and the rows fully in view.
    int TopRow() const;
    void SetTopRow(int gridRow);
    int VisibleRowCount() const;

    // Mouse and key events over the cells and the header band, points in view
    // coordinates. A wheel handler answers whether it handled the event.
    std::function<void(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& p)> OnMouseUp;
    std::function<void(Qt::KeyboardModifiers Shift, const QPoint& p)> OnMouseMove;
    std::function<bool(bool Down, Qt::KeyboardModifiers Shift, const QPoint& p)> OnMouseWheel;
    std::function<void()> OnDblClick;
    std::function<void(int Key, Qt::KeyboardModifiers Shift)> OnKeyUp;
    // Cell editing: off by default. OnCanEditCell allows a cell (unset: every cell);
    // each change the user makes in the cell editor goes to the grid cell and to OnSetEditText.
    bool Editing() const { return FModel && FModel->Editable(); }
    void SetEditing(bool on);
    std::function<bool(int ACol, int ARow)> OnCanEditCell;
    std::function<void(int ACol, int ARow, const QString& Value)> OnSetEditText;
    // The current cell moved, in grid coordinates.
    std::function<void(int ACol, int ARow)> OnSelectCell;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ApplyLayout();
    void ApplyColWidth(int gridCol);
    void ApplyRowHeight(int gridRow);
    void UpdateMetrics();
    void OnSectionResized(int section, int oldSize, int newSize);
    void OnSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void OnRowSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    bool FRowMoving = false;
    bool FEditing = false;
    TStringGridModel* FModel = nullptr;
    bool FApplying = false;
};
