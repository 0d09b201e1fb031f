/*
 * Paints the table designer's grid through a single routine, whichever part of the Qt table view
 * asks for it. The header bands, the corner button and the data cells all end in sgTableDrawCell,
 * in grid coordinates that count the fixed row and column. installDrawing hooks these painters
 * into the view. The look of a cell is decided apart from the drawing: cellStyleAt gathers facts
 * from the grid, the edited table and the current cell, and cellStyle turns them into colours,
 * font and text.
 */
#include "KvdTblDesign.h"
#include "Graphics.h"
#include "StdTools.h"
#include "TStringGridView.h"

#include <QFontMetrics>
#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <algorithm>

using namespace KvdTblDesignLayout;

namespace {

// The vertical header band (the captions of grid column 0), painted by the designer.
class TTblDesignCaptions : public QHeaderView {
public:
    explicit TTblDesignCaptions(TfrmKvdTblDesign* form) : QHeaderView(Qt::Vertical), FForm(form) {}

protected:
    // Header sections count from 0 without the fixed row, so section 0 is grid row 1; grid row 0
    // belongs to the horizontal header.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        painter->save();
        FForm->sgTableDrawCell(*painter, 0, logicalIndex + 1, rect, gdFixed);
        painter->restore();
    }

private:
    TfrmKvdTblDesign* FForm;
};

// The data cells, in the grid's own state rather than the view's selection.
class TTblDesignCells : public TStringGridDelegate {
public:
    TTblDesignCells(TStringGridView* view, TfrmKvdTblDesign* form) : TStringGridDelegate(view), FView(view), FForm(form)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TStringGridModel* m = FView->GridModel();
        if (!m) return;
        // View indexes leave out the fixed row and column; the model maps them back to the grid
        // coordinates used by the drawing and selection code.
        const int c = m->GridCol(index.column()), r = m->GridRow(index.row());
        painter->save();
        FForm->sgTableDrawCell(*painter, c, r, option.rect, FForm->gridDrawState(c, r));
        painter->restore();
    }

private:
    TStringGridView* FView;
    TfrmKvdTblDesign* FForm;
};

// The corner where both bands meet holds cell (0, 0), the first caption.
class TTblDesignCorner : public QObject {
public:
    // The corner button is the QObject parent, so the filter is deleted together with the widget
    // it watches.
    TTblDesignCorner(QWidget* corner, TfrmKvdTblDesign* form) : QObject(corner), FCorner(corner), FForm(form)
    {
        corner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Returning true for a paint event keeps the button from drawing itself over the caption;
        // other events pass on unchanged.
        if (o != FCorner || e->type() != QEvent::Paint) return false;
        QPainter p(FCorner);
        FForm->sgTableDrawCell(p, 0, 0, FCorner->rect(), gdFixed);
        return true;
    }

private:
    QWidget* FCorner;
    TfrmKvdTblDesign* FForm;
};

// Qt keeps a font size in pixels or in points, and pixelSize() is -1 when points were used, so the
// delta goes to the unit in force. 12 px with delta -2 gives 10 px; 1 px with delta -2 stays 1 px.
void setFontDelta(QFont& f, int delta)
{
    if (delta == 0) return;
    if (f.pixelSize() > 0) f.setPixelSize(std::max(1, f.pixelSize() + delta));
    else f.setPointSizeF(std::max(1.0, f.pointSizeF() + delta));
}

} // namespace

// Replaces the vertical header and the item delegate, so buildGrid has to call this before it
// connects signals of either object.
void TfrmKvdTblDesign::installDrawing()
{
    sgTable->setShowGrid(false);
    sgTable->setCornerButtonEnabled(false);
    // QTableView offers no accessor for its corner button, so it is looked up among the direct
    // children.
    if (auto* corner = sgTable->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        new TTblDesignCorner(corner, this);
    sgTable->setVerticalHeader(new TTblDesignCaptions(this));
    sgTable->setItemDelegate(new TTblDesignCells(sgTable, this));
    // The header band (row 0) comes here through the view's own header painter.
    sgTable->OnDrawCell = [this](QPainter& Canvas, int ACol, int ARow, const QRect& Rect, TGridDrawState State) {
        sgTableDrawCell(Canvas, ACol, ARow, Rect, State);
    };
}

// A fixed cell answers gdFixed alone. A data cell combines gdSelected and gdFocused, and 0 means a
// plain cell, which cellStyleAt passes on as NoFlags.
int TfrmKvdTblDesign::gridDrawState(int ACol, int ARow) const
{
    if (ACol < FGrid.FixedCols() || ARow < FGrid.FixedRows()) return gdFixed;
    int st = 0;
    if (inSelection(ACol, ARow)) st |= gdSelected;
    const QModelIndex cur = sgTable->currentIndex();
    if (cur.isValid() && sgTable->GridModel()->GridCol(cur.column()) == ACol &&
        sgTable->GridModel()->GridRow(cur.row()) == ARow)
        st |= gdFocused;
    return st;
}

TTblCellStyle TfrmKvdTblDesign::cellStyleAt(int ACol, int ARow, int State) const
{
    TTblCellInput in;
    in.ACol = ACol;
    in.ARow = ARow;
    in.Text = FGrid.Cells(ACol, ARow);
    // Row 0 holds the column's caption with markers such as the ".p" that cbAllowNullClick
    // appends, so the whole column can be styled from it.
    in.Markers = FGrid.Cells(ACol, 0);
    const QModelIndex cur = sgTable->currentIndex();
    if (cur.isValid()) {
        in.CurrentCol = ACol > 0 && sgTable->GridModel()->GridCol(cur.column()) == ACol;
        in.CurrentRow = sgTable->GridModel()->GridRow(cur.row()) == ARow;
    }
    in.Selected = (State & gdSelected) != 0;
    in.NoFlags = State == 0;
    // Grid column n shows Cols[n - 1], so the name in grid column 3 is tested as Cols[2].
    in.DuplicateName = ARow == TblGridRow::Name && hasEarlierDuplicate(curTbl, ACol - 1);
    in.GridColor = 0x00FFFFFF;
    return cellStyle(in);
}

void TfrmKvdTblDesign::sgTableDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    const TTblCellStyle st = cellStyleAt(ACol, ARow, State);
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    const bool lastCol = ACol >= FGrid.ColCount() - 1, lastRow = ARow >= FGrid.RowCount() - 1;
    // The frame, one pixel wider and higher than the cell except at the grid's far edges.
    const QRect frame = Rect.adjusted(0, 0, lastCol ? 0 : 1, lastRow ? 0 : 1);
    // The frame colour fills the whole cell first; the background then covers all but the outer
    // pixel, which remains as the border.
    Canvas.fillRect(frame, ColorToQColor(FrameColor));
    const QRect inner = Rect.adjusted(1, 1, -1, -1);
    Canvas.fillRect(inner, ColorToQColor(st.Background));
    if (st.Gradient) DrawGradient(&Canvas, inner, st.GradientLeft, st.GradientRight, 1);
    if (st.RowLines) {
        Canvas.setPen(ColorToQColor(RowLineColor));
        Canvas.drawLine(inner.left(), inner.top(), inner.right(), inner.top());
        Canvas.drawLine(inner.left(), inner.bottom(), inner.right(), inner.bottom());
    }

    QFont f = sgTable->font();
    f.setBold(st.Bold);
    f.setItalic(st.Italic);
    setFontDelta(f, st.FontDelta);
    Canvas.setFont(f);
    Canvas.setPen(ColorToQColor(st.TextColor));
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(st.Text);
    int x;
    // QRect::right() is the last pixel inside, hence the + 1. With inner from 1 to 48, an x of 6
    // and a text of 20 pixels, right-aligned text starts at 23. Centred it starts at 1 + 14 = 15,
    // while a text of 60 gets the minimum of 2, so its beginning stays visible.
    if (st.AlignRight) x = inner.right() + 1 - fm.horizontalAdvance(u'x') - w;
    else x = inner.left() + std::max(2, (inner.width() - w) / 2);
    // drawText wants the baseline, not the top: with inner.top() 1, inner height 18, font height
    // 14 and ascent 11, y is 1 + 2 + 11 = 14.
    const int y = inner.top() + (inner.height() - fm.height()) / 2 + fm.ascent();
    Canvas.setClipRect(inner);
    Canvas.drawText(x, y, st.Text);
    Canvas.restore();
}
