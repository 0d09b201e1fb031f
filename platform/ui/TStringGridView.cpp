#include "TStringGridView.h"
#include <algorithm>
#include <QHeaderView>
#include <QFontMetricsF>
#include <QEvent>
#include <QScrollBar>

TStringGridModel::TStringGridModel(TStringGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), FGrid(grid)
{
    FGrid->SetOnChange([this](TStringGrid::TChange what, int index) { OnGridChange(what, index); });
}

TStringGridModel::~TStringGridModel()
{
    FGrid->SetOnChange(nullptr);
}

void TStringGridModel::SetFixedAsHeaders(bool on)
{
    if (on == FFixedAsHeaders) return;
    beginResetModel();
    FFixedAsHeaders = on;
    endResetModel();
    emit GridLayoutChanged();
}

int TStringGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FGrid->RowCount() - RowOffset();
}

int TStringGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FGrid->ColCount() - ColOffset();
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    return FGrid->Cells(GridCol(index.column()), GridRow(index.row()));
}

bool TStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!FEditable || !index.isValid() || role != Qt::EditRole) return false;
    FGrid->SetCells(GridCol(index.column()), GridRow(index.row()), value.toString());
    return true;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return QVariant();
    if (FFixedAsHeaders) {
        if (o == Qt::Horizontal && FGrid->FixedRows() > 0)
            return FGrid->Cells(GridCol(section), 0);
        if (o == Qt::Vertical && FGrid->FixedCols() > 0)
            return FGrid->Cells(0, GridRow(section));
    }
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (FEditable && index.isValid()) f |= Qt::ItemIsEditable;
    return f;
}

void TStringGridModel::OnGridChange(TStringGrid::TChange what, int index)
{
    switch (what) {
    case TStringGrid::TChange::Layout:
        beginResetModel();
        endResetModel();
        emit GridLayoutChanged();
        break;
    case TStringGrid::TChange::Cells: {
        const int r = index - RowOffset();
        if (r >= 0) emit dataChanged(this->index(r, 0), this->index(r, columnCount() - 1));
        if (FFixedAsHeaders && index < FGrid->FixedRows())
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        else if (FFixedAsHeaders && FGrid->FixedCols() > 0 && r >= 0)
            emit headerDataChanged(Qt::Vertical, r, r);
        break;
    }
    case TStringGrid::TChange::ColWidth:
        emit GridColWidthChanged(index);
        break;
    case TStringGrid::TChange::RowHeight:
        emit GridRowHeightChanged(index);
        break;
    }
}

TStringGridView::TStringGridView(TStringGrid* grid, QWidget* parent) : QTableView(parent)
{
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TStringGridView::OnSectionResized);
    SetGrid(grid);
}

TStringGridView::~TStringGridView()
{
    setModel(nullptr);
    delete FModel;
}

void TStringGridView::SetGrid(TStringGrid* grid)
{
    setModel(nullptr);
    delete FModel;
    FModel = grid ? new TStringGridModel(grid, this) : nullptr;
    setModel(FModel);
    if (!FModel) return;
    connect(FModel, &TStringGridModel::GridLayoutChanged, this, &TStringGridView::ApplyLayout);
    connect(FModel, &TStringGridModel::GridColWidthChanged, this, &TStringGridView::ApplyColWidth);
    connect(FModel, &TStringGridModel::GridRowHeightChanged, this, &TStringGridView::ApplyRowHeight);
    ApplyLayout();
    UpdateMetrics();
}

void TStringGridView::SetFixedAsHeaders(bool on)
{
    if (FModel) FModel->SetFixedAsHeaders(on);
}

void TStringGridView::ApplyLayout()
{
    if (!FModel) return;
    TStringGrid* g = FModel->Grid();
    for (int c = FModel->ColOffset(); c < g->ColCount(); ++c) ApplyColWidth(c);
    // Rows of the common height take it in one step; resizing each row of a large grid
    // is quadratic in the header.
    const int common = g->RowHeights(g->RowCount() - 1);
    if (common > HiddenRowHeight && common >= verticalHeader()->minimumSectionSize())
        verticalHeader()->setDefaultSectionSize(common);
    for (int r = FModel->RowOffset(); r < g->RowCount(); ++r) ApplyRowHeight(r);
    const bool headers = FModel->FixedAsHeaders();
    horizontalHeader()->setVisible(!headers || g->FixedRows() > 0);
    verticalHeader()->setVisible(headers && g->FixedCols() > 0);
    if (headers && g->FixedCols() > 0) verticalHeader()->setFixedWidth(std::max(0, g->ColWidths(0)));
}

void TStringGridView::ApplyColWidth(int gridCol)
{
    if (!FModel) return;
    TStringGrid* g = FModel->Grid();
    if (FModel->FixedAsHeaders() && gridCol < g->FixedCols()) {
        if (gridCol == 0) verticalHeader()->setFixedWidth(std::max(0, g->ColWidths(0)));
        return;
    }
    const int c = gridCol - FModel->ColOffset();
    const int w = g->ColWidths(gridCol);
    FApplying = true;
    setColumnHidden(c, w <= 0);
    if (w > 0) setColumnWidth(c, w);
    FApplying = false;
}

void TStringGridView::ApplyRowHeight(int gridRow)
{
    if (!FModel) return;
    const int r = gridRow - FModel->RowOffset();
    if (r < 0) return;
    const int h = FModel->Grid()->RowHeights(gridRow);
    setRowHidden(r, h <= HiddenRowHeight);
    if (h > HiddenRowHeight) setRowHeight(r, h);
}

void TStringGridView::OnSectionResized(int section, int, int newSize)
{
    if (FApplying || !FModel || newSize <= 0) return;
    FModel->Grid()->SetColWidths(FModel->GridCol(section), newSize);
}

void TStringGridView::UpdateMetrics()
{
    if (!FModel) return;
    TStringGrid* g = FModel->Grid();
    g->SetAvgCharWidth(QFontMetricsF(font()).horizontalAdvance(TStringGrid::MetricSample()) / 31.0);
    g->SetClientWidth(viewport()->width());
}

void TStringGridView::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    UpdateMetrics();
}

void TStringGridView::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange) UpdateMetrics();
}
