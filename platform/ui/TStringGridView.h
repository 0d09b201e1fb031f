#pragma once
// The on-screen view of one TStringGrid. By default the fixed row is the
// horizontal header and the fixed column the vertical header; a window that
// paints fixed cells itself asks for them as ordinary rows and columns.
#include <QTableView>
#include <QAbstractTableModel>
#include "TStringGrid.h"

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

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ApplyLayout();
    void ApplyColWidth(int gridCol);
    void ApplyRowHeight(int gridRow);
    void UpdateMetrics();
    void OnSectionResized(int section, int oldSize, int newSize);
    TStringGridModel* FModel = nullptr;
    bool FApplying = false;
};
