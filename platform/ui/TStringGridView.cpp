/*
 * Shows a TStringGrid in a table view while the grid stays the one holder of cells, sizes and
 * column order. The model shifts between grid and model coordinates by the number of fixed rows
 * and columns that serve as headers. Changes in the grid reach the model through a callback, and
 * the model turns them into Qt signals and into the layout signals that the view's Apply methods
 * answer. What the user drags, resizes or types is written to the grid, and FApplying keeps the
 * view's own adjustments from being taken for the user's.
 */
#include "TStringGridView.h"
#include "TForm.h"
#include <algorithm>
#include <QHeaderView>
#include <QFontMetricsF>
#include <QEvent>
#include <QScrollBar>
#include <QPainter>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyleOptionHeader>

TStringGridModel::TStringGridModel(TStringGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), FGrid(grid)
{
    FGrid->SetOnChange([this](TStringGrid::TChange what, int index) { OnGridChange(what, index); });
}

TStringGridModel::~TStringGridModel()
{
    // The grid must still exist here. An old model has to be deleted before a new one is made for
    // the same grid, or this line would remove the new model's callback.
    FGrid->SetOnChange(nullptr);
}

void TStringGridModel::SetFixedAsHeaders(bool on)
{
    if (on == FFixedAsHeaders) return;
    // Switching changes the offsets and with them the row and column counts, so a full reset is
    // needed. The layout signal follows the reset because ApplyLayout works on the new sections.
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
    // Going through flags() applies FEditable and CanEditCell to direct callers too. No
    // dataChanged is emitted here; that is left to OnGridChange when the grid reports the change.
    if (!(flags(index) & Qt::ItemIsEditable) || role != Qt::EditRole) return false;
    FGrid->SetCells(GridCol(index.column()), GridRow(index.row()), value.toString());
    return true;
}

void TStringGridModel::SetRowHandles(bool on)
{
    if (on == FRowHandles) return;
    FRowHandles = on;
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return QVariant();
    // An empty string leaves the handle blank, where the base class would supply a section number.
    if (FRowHandles && o == Qt::Vertical) return QString();
    if (FFixedAsHeaders) {
        // Only fixed row 0 and fixed column 0 give header text here; TStringGridHeader reads the
        // further fixed rows from the grid itself.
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
    if (FEditable && index.isValid() &&
        (!CanEditCell || CanEditCell(GridCol(index.column()), GridRow(index.row()))))
        f |= Qt::ItemIsEditable;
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
        // The index is a grid row. With one fixed row as header, grid row 3 is model row 2, while
        // grid row 0 gives -1 and refreshes only the horizontal header.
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

TStringGridDelegate::TStringGridDelegate(TStringGridView* view) : QStyledItemDelegate(view), FView(view) {}

void TStringGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    TStringGridModel* m = FView->GridModel();
    if (!FView->OnDrawCell || !m) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    TGridDrawState state = 0;
    if (option.state & QStyle::State_Selected) state |= gdSelected;
    if (option.state & QStyle::State_HasFocus) state |= gdFocused;
    const int col = m->GridCol(index.column()), row = m->GridRow(index.row());
    // With fixed cells as headers the offsets put row and col past the fixed ones, so gdFixed is
    // set here only when fixed cells are shown as ordinary cells.
    if (row < m->Grid()->FixedRows() || col < m->Grid()->FixedCols()) state |= gdFixed;
    painter->save();
    FView->OnDrawCell(*painter, col, row, option.rect, state);
    painter->restore();
}

QWidget* TStringGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    TStringGridModel* m = FView->GridModel();
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || !m) return w;
    const int col = m->GridCol(index.column()), row = m->GridRow(index.row());
    QPointer<TStringGridView> view(FView);
    // textEdited fires for the user's typing and not for setText, so loading the editor writes
    // nothing back. With edit as the context object, the connection ends with the editor.
    connect(edit, &QLineEdit::textEdited, edit, [view, col, row](const QString& text) {
        // The cell was fixed when the editor opened. Since then the view may have gone, the grid
        // may have been detached, or it may have shrunk below that row or column.
        if (!view || !view->Grid() || col >= view->Grid()->ColCount() || row >= view->Grid()->RowCount()) return;
        view->Grid()->SetCells(col, row, text);
        if (view->OnSetEditText) view->OnSetEditText(col, row, text);
    });
    return w;
}

// Typing comes back here: the editor's text goes to the grid, the model emits dataChanged for the
// row, and the view then asks the delegate to reload the open editor.
void TStringGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cell follows the editor while typing; rewriting the editor would move its cursor.
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit && edit->text() == index.data(Qt::EditRole).toString()) return;
    QStyledItemDelegate::setEditorData(editor, index);
}

TStringGridHeader::TStringGridHeader(TStringGridView* view) : QHeaderView(Qt::Horizontal, view), FView(view) {}

void TStringGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    TStringGridModel* m = FView->GridModel();
    // The standard section is enough for a single fixed row without owner drawing, since
    // headerData already supplies its text.
    if (!m || !m->FixedAsHeaders() || (!FView->OnDrawCell && m->Grid()->FixedRows() <= 1)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // every fixed row is a band of the header, top to bottom
    const TStringGrid* g = m->Grid();
    const int col = m->GridCol(logicalIndex);
    int y = rect.top();
    // At least one pass, so that OnDrawCell is called for row 0 even when the grid has no fixed
    // rows.
    for (int r = 0; r < std::max(1, g->FixedRows()); ++r) {
        // A lone row fills the whole section; several take their own heights. Heights of 20, 3 and
        // 18 give bands at 0 and 20, the middle row being hidden. ApplyRowHeight and MouseToCell
        // skip the same rows and must stay in step with this.
        const int h = g->FixedRows() > 1 ? g->RowHeights(r) : rect.height();
        if (h <= TStringGridView::HiddenRowHeight) continue;
        const QRect band(rect.left(), y, rect.width(), h);
        y += h;
        painter->save();
        painter->setClipRect(band);
        if (FView->OnDrawCell) {
            FView->OnDrawCell(*painter, col, r, band, gdFixed);
        } else {
            QStyleOptionHeader opt;
            initStyleOption(&opt);
            opt.rect = band;
            opt.section = logicalIndex;
            opt.text = g->Cells(col, r);
            opt.textAlignment = Qt::AlignCenter;
            style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        }
        painter->restore();
    }
}

TStringGridView::TStringGridView(TStringGrid* grid, QWidget* parent) : QTableView(parent)
{
    // The header must be replaced before the connections and event filters below, which would
    // otherwise attach to the default header.
    setHorizontalHeader(new TStringGridHeader(this));
    setItemDelegate(new TStringGridDelegate(this));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TStringGridView::OnSectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TStringGridView::OnSectionMoved);
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, &TStringGridView::OnRowSectionMoved);
    // Mouse and wheel events arrive at the viewports and not at the view, so both viewports are
    // filtered.
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
    SetGrid(grid);
}

TStringGridView::~TStringGridView()
{
    // The view must let go of the model before it is deleted. Deleting it here also unhooks the
    // grid's callback while the grid still exists.
    setModel(nullptr);
    delete FModel;
}

void TStringGridView::SetGrid(TStringGrid* grid)
{
    // the view lets go of an old model before it goes; a new view holds none yet
    if (FModel) {
        setModel(nullptr);
        delete FModel;
    }
    FModel = grid ? new TStringGridModel(grid, this) : nullptr;
    setModel(FModel);
    if (!FModel) return;
    connect(FModel, &TStringGridModel::GridLayoutChanged, this, &TStringGridView::ApplyLayout);
    connect(FModel, &TStringGridModel::GridColWidthChanged, this, &TStringGridView::ApplyColWidth);
    connect(FModel, &TStringGridModel::GridRowHeightChanged, this, &TStringGridView::ApplyRowHeight);
    // Row handles and editing are kept in the view as well, so that they carry over to each new
    // model and can be set while there is no grid.
    FModel->SetRowHandles(FRowMoving);
    FModel->SetEditable(FEditing);
    // OnCanEditCell is looked up at each call, so it can be set or replaced after the grid is
    // attached.
    FModel->CanEditCell = [this](int c, int r) { return !OnCanEditCell || OnCanEditCell(c, r); };
    ApplyLayout();
    UpdateMetrics();
}

void TStringGridView::SetEditing(bool on)
{
    FEditing = on;
    if (FModel) FModel->SetEditable(on);
}

void TStringGridView::SetFixedAsHeaders(bool on)
{
    if (FModel) FModel->SetFixedAsHeaders(on);
}

bool TStringGridView::ColumnMoving() const
{
    return horizontalHeader()->sectionsMovable();
}

void TStringGridView::SetColumnMoving(bool on)
{
    horizontalHeader()->setSectionsMovable(on);
}

void TStringGridView::OnSectionMoved(int, int oldVisualIndex, int newVisualIndex)
{
    if (FApplying || !FModel) return;
    // The view keeps its own order; the grid's cells move instead.
    FApplying = true;
    // Moving the section back emits sectionMoved again, and FApplying makes that second call
    // return at once.
    horizontalHeader()->moveSection(newVisualIndex, oldVisualIndex);
    FApplying = false;
    // Because the order is restored after each drag, a visual index is also a model column. With
    // one fixed column as header, dragging section 2 to 0 moves grid column 3 to 1.
    const int from = FModel->GridCol(oldVisualIndex), to = FModel->GridCol(newVisualIndex);
    FModel->Grid()->MoveColumn(from, to);
    if (OnColumnMoved) OnColumnMoved(from, to);
}

void TStringGridView::SetRowMoving(bool on)
{
    FRowMoving = on;
    verticalHeader()->setSectionsMovable(on);
    if (FModel) FModel->SetRowHandles(on);
    // Shows or hides the vertical header and sets its width. FRowMoving must already hold the new
    // value.
    ApplyLayout();
}

void TStringGridView::OnRowSectionMoved(int, int oldVisualIndex, int newVisualIndex)
{
    if (FApplying || !FModel) return;
    // As with columns: the view keeps its order, the grid's cells move.
    FApplying = true;
    verticalHeader()->moveSection(newVisualIndex, oldVisualIndex);
    FApplying = false;
    const int from = FModel->GridRow(oldVisualIndex), to = FModel->GridRow(newVisualIndex);
    FModel->Grid()->MoveRow(from, to);
    if (OnRowMoved) OnRowMoved(from, to);
}

void TStringGridView::MouseToCell(const QPoint& p, int& ACol, int& ARow) const
{
    ACol = ARow = -1;
    if (!FModel) return;
    // The viewport begins below the header band, so a negative y means a point over the header or
    // above it.
    const QPoint v = p - viewport()->geometry().topLeft();
    if (v.y() < 0) {
        QHeaderView* h = horizontalHeader();
        if (!h->isVisible() || !FModel->FixedAsHeaders() || FModel->Grid()->FixedRows() == 0) return;
        if (v.y() < -h->height()) return;
        const int c = h->logicalIndexAt(v.x());
        if (c < 0) return;
        ACol = FModel->GridCol(c);
        ARow = 0;
        // several fixed rows: the band under the point
        const TStringGrid* g = FModel->Grid();
        // Measures y from the top of the band. With a 40-pixel header and a point at v.y() = -15,
        // y is 25; with two bands of 20 the first is passed, 5 remains, and ARow becomes 1. A
        // point below the last band stays with the last shown row.
        int y = v.y() + h->height();
        for (int r = 0; g->FixedRows() > 1 && r < g->FixedRows(); ++r) {
            const int rh = g->RowHeights(r);
            if (rh <= HiddenRowHeight) continue;
            ARow = r;
            if (y < rh) break;
            y -= rh;
        }
        return;
    }
    const QModelIndex i = indexAt(v);
    if (!i.isValid()) return;
    ACol = FModel->GridCol(i.column());
    ARow = FModel->GridRow(i.row());
}

int TStringGridView::TopRow() const
{
    if (!FModel) return 0;
    int r = rowAt(0);
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        // at the end the last row sits flush with the bottom; the scroll bar still names the top row
        const int value = verticalScrollBar()->value();
        // Scrolling per item, the bar counts only rows that are not hidden. With row 1 hidden, a
        // value of 2 stands for row 3: rows 0, 2 and 3 count as 0, 1 and 2.
        if (verticalHeader()->hiddenSectionCount() == 0) {
            r = value;
        } else {
            int shown = -1;
            for (r = 0; r < FModel->rowCount(); ++r)
                if (!isRowHidden(r) && ++shown == value) break;
        }
        // A value past the rows falls back to the first scrolled row, as an empty view does.
        if (r >= FModel->rowCount()) r = -1;
    }
    return r < 0 ? FModel->RowOffset() : FModel->GridRow(r);
}

void TStringGridView::SetTopRow(int gridRow)
{
    if (!FModel || FModel->rowCount() == 0) return;
    const int r = std::clamp(gridRow - FModel->RowOffset(), 0, FModel->rowCount() - 1);
    // scrollTo leaves a row in view alone; the scroll bar sets the top exactly.
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        // The reverse of TopRow: the bar takes a count of shown rows, so row 3 with one hidden row
        // above it needs the value 2.
        int hiddenAbove = 0;
        if (verticalHeader()->hiddenSectionCount() > 0)
            for (int i = 0; i < r; ++i) hiddenAbove += isRowHidden(i) ? 1 : 0;
        verticalScrollBar()->setValue(r - hiddenAbove);
    } else {
        // rowViewportPosition is relative to the current scroll position; adding the offset gives
        // the row's distance from the top of the content.
        verticalScrollBar()->setValue(rowViewportPosition(r) + verticalOffset());
    }
}

int TStringGridView::VisibleRowCount() const
{
    if (!FModel) return 0;
    const int top = rowAt(0);
    if (top < 0) return 0;
    const int bottom = viewport()->height();
    int n = 0;
    for (int r = top; r < FModel->rowCount(); ++r) {
        // A top row partly scrolled out has a negative position and is not counted; a row cut off
        // at the bottom ends the count. Rows of 30 pixels from 0 in a viewport of 100 end at 30,
        // 60, 90 and 120, so 3 are counted.
        if (isRowHidden(r) || rowViewportPosition(r) < 0) continue;
        if (rowViewportPosition(r) + rowHeight(r) > bottom) break;
        ++n;
    }
    return n;
}

bool TStringGridView::eventFilter(QObject* o, QEvent* e)
{
    if (o == viewport() || o == horizontalHeader()->viewport()) {
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
            if (OnMouseUp) {
                auto* m = static_cast<QMouseEvent*>(e);
                // Points are mapped from the viewport to the view, the coordinates MouseToCell
                // expects. The event then goes on to the table as usual.
                OnMouseUp(m->button(), m->modifiers(), w->mapTo(this, m->position().toPoint()));
            }
            break;
        case QEvent::MouseMove:
            if (OnMouseMove) {
                auto* m = static_cast<QMouseEvent*>(e);
                OnMouseMove(m->modifiers(), w->mapTo(this, m->position().toPoint()));
            }
            break;
        case QEvent::Wheel:
            if (OnMouseWheel && o == viewport()) {
                auto* wh = static_cast<QWheelEvent*>(e);
                const int dy = wh->angleDelta().y();
                // A purely horizontal turn has dy 0 and is not offered to the handler. When the
                // handler answers true, the event stops here and the table does not scroll.
                if (dy != 0 && OnMouseWheel(dy < 0, wh->modifiers(), w->mapTo(this, wh->position().toPoint()))) {
                    e->accept();
                    return true;
                }
            }
            break;
        default:
            break;
        }
    }
    return QTableView::eventFilter(o, e);
}

void TStringGridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (OnDblClick) OnDblClick();
}

void TStringGridView::keyReleaseEvent(QKeyEvent* e)
{
    QTableView::keyReleaseEvent(e);
    if (OnKeyUp && KeyReleaseActs(this, e)) OnKeyUp(e->key(), e->modifiers());
}

void TStringGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The current index can become invalid, for instance when the model is reset; that is not
    // reported as a selection.
    if (OnSelectCell && FModel && current.isValid())
        OnSelectCell(FModel->GridCol(current.column()), FModel->GridRow(current.row()));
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
    QHeaderView* rowsHeader = verticalHeader();
    for (int r = 0; r < g->RowCount(); ++r) {
        // a row already shown at its height needs nothing
        const int m = r - FModel->RowOffset(), h = g->RowHeights(r);
        // A hidden section reports size 0, so a row that has to reappear does not match its height
        // and goes on to ApplyRowHeight. Fixed rows in the header have a negative m and go there
        // too, to size the band.
        if (m >= 0 && h > HiddenRowHeight && rowsHeader->sectionSize(m) == h) continue;
        ApplyRowHeight(r);
    }
    const bool headers = FModel->FixedAsHeaders();
    horizontalHeader()->setVisible(!headers || g->FixedRows() > 0);
    // ApplyRowHeight pins the header's height in header mode; both limits have to be released once
    // fixed rows are ordinary rows.
    if (!headers) {
        horizontalHeader()->setMinimumHeight(0);
        horizontalHeader()->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    verticalHeader()->setVisible((headers && g->FixedCols() > 0) || FRowMoving);
    // The fixed column's width takes precedence over the handle's when the vertical header serves
    // as both.
    if (headers && g->FixedCols() > 0)
        verticalHeader()->setFixedWidth(std::max(0, g->ColWidths(0)));
    else if (FRowMoving)
        verticalHeader()->setFixedWidth(RowHandleWidth);
}

void TStringGridView::ApplyColWidth(int gridCol)
{
    if (!FModel) return;
    TStringGrid* g = FModel->Grid();
    // Fixed columns in the header have no section of their own, and c would be negative. Only
    // column 0 is shown there, so only its width counts.
    if (FModel->FixedAsHeaders() && gridCol < g->FixedCols()) {
        if (gridCol == 0) verticalHeader()->setFixedWidth(std::max(0, g->ColWidths(0)));
        return;
    }
    const int c = gridCol - FModel->ColOffset();
    const int w = g->ColWidths(gridCol);
    // Hiding and resizing emit sectionResized, which OnSectionResized would otherwise write back
    // to the grid as if the user had dragged the edge.
    FApplying = true;
    setColumnHidden(c, w <= 0);
    if (w > 0) setColumnWidth(c, w);
    FApplying = false;
}

void TStringGridView::ApplyRowHeight(int gridRow)
{
    if (!FModel) return;
    const int r = gridRow - FModel->RowOffset();
    const int h = FModel->Grid()->RowHeights(gridRow);
    const TStringGrid* g = FModel->Grid();
    if (gridRow < g->FixedRows() && FModel->FixedAsHeaders()) {
        // the header band is as high as the fixed rows shown in it
        int band = std::max(0, g->RowHeights(0));
        if (g->FixedRows() > 1) {
            // Heights of 20, 3 and 18 make a band of 38, the same total that paintSection fills.
            band = 0;
            for (int f = 0; f < g->FixedRows(); ++f)
                if (g->RowHeights(f) > HiddenRowHeight) band += g->RowHeights(f);
        }
        horizontalHeader()->setFixedHeight(band);
    }
    if (r < 0) return;
    // No FApplying is needed for rows: only the horizontal header's sectionResized is connected.
    setRowHidden(r, h <= HiddenRowHeight);
    if (h > HiddenRowHeight) setRowHeight(r, h);
}

void TStringGridView::OnSectionResized(int section, int, int newSize)
{
    // A size of 0 comes from hiding a column; storing it would lose the width kept in the grid.
    if (FApplying || !FModel || newSize <= 0) return;
    FModel->Grid()->SetColWidths(FModel->GridCol(section), newSize);
}

// Passes on what only the view knows, its font's average character width and the width open to
// cells. It runs when a grid is attached and after each resize or font change.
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
