// The database window's results grid: drawing, selection, wheel, mouse and keys, and its menu items.
#include "KvdMain.h"
#include "KvdQryData.h"
#include "KvdQueryRun.h"
#include "SynEdit.h"
#include "Graphics.h"
#include "KMessg.h"
#include "StdTools.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

// Connects the results grid's view to the window's handlers, paints its cells and carries out its
// menu actions. The double-click, key-up and right-click handlers first rebuild fMenuRes through
// PrepareResultsMenu and then act on that record. Painting reads alignment, highlight and find
// settings from the window's fields through ResultsCellCfg, so a handler that changes a setting
// has to ask for a repaint. Sorting applies one row order to the grid and to fResultFacts, which
// must stay in step. The alignment menu items must exist before SetupResultsGrid runs, because it
// ends by checking them.
void TfrmKvdMain::SetupResultsGrid()
{
    sgResults->SetFixedCols(0);
    // Row 0 is the heading and data starts at row 1, which is why the handlers test ARow > 0 and
    // sorting starts at 1.
    sgResults->SetFixedRows(1);
    sgResults->SetRowHeightDefault(22);
    TStringGridView* v = sgResultsView;
    v->setToolTip(QStringLiteral("Right-Click for more functions"));
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->setShowGrid(false);
    v->setMouseTracking(true);
    v->horizontalHeader()->setMouseTracking(true);
    v->SetColumnMoving(true);
    v->OnColumnMoved = [this](int from, int to) { resultsColumnMoved(from, to); };
    v->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgResultsDrawCell(c, col, row, r, s);
    };
    v->OnSelectCell = [this](int col, int row) { sgResultsSelectCell(col, row); };
    v->OnDblClick = [this] { sgResultsDblClick(); };
    v->OnKeyUp = [this](int key, Qt::KeyboardModifiers shift) { sgResultsKeyUp(key, shift); };
    v->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& p) { sgResultsMouseUp(b, p); };
    v->OnMouseMove = [this](Qt::KeyboardModifiers, const QPoint& p) { sgResultsMouseMove(p); };
    v->OnMouseWheel = [this](bool down, Qt::KeyboardModifiers shift, const QPoint&) {
        return sgResultsMouseWheel(down, shift);
    };
    ApplyResultsAlignment();
}

void TfrmKvdMain::AutoSizeResultColumns(TStringGrid& Grid)
{
    // Tag 0 selects the sizing, and the stretch setting is read at each call, so a changed check
    // mark counts from the next sizing on.
    const TResultsAutoSize a = ResultsAutoSizeArgs(0, mnuSettingsResultsStretch1->isChecked());
    AutoSizeGridCols(Grid, a.ExtraChars, a.MaxWidth, a.FitToClient, a.UseDeviation, a.IgnoreHeader, a.Margin);
}

TResultsCellCfg TfrmKvdMain::ResultsCellCfg() const
{
    // Collected afresh for each cell drawn, so a changed field shows at the next repaint. Only the
    // NULL text is cached between calls.
    TResultsCellCfg c;
    c.TAlign = fResTAlign;
    c.VAlign = fResVAlign;
    c.ShowHighlights = fShowHighlights;
    c.Find = fFind;
    c.HiLite1 = fHiLite1;
    c.HiLite2 = fHiLite2;
    c.HiLite3 = fHiLite3;
    // converted once per change of the NULL text, not once per cell
    if (fNullBytes != ResultNullText || fNullBytes.isNull()) {
        // Both fields change together, so the converted text belongs to the bytes that the next
        // call compares.
        fNullBytes = ResultNullText;
        fNullText = QString::fromUtf8(ResultNullText);
    }
    c.NullText = fNullText;
    return c;
}

void TfrmKvdMain::sgResultsDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    // A row three pixels high or less has no room for text and is skipped whole, background
    // included.
    if (ARow < 0 || Rect.height() <= 3) return;
    const QString s = sgResults->Cells(ACol, ARow);
    const int w = Rect.width(), h = Rect.height();
    // For a cell 22 pixels high, th is 18 and vOffset is 2, so the text starts two pixels below
    // the top edge.
    const int th = int(h / 1.2);
    const int vOffset = (h - th) / 2;
    QFont font = Canvas.font();
    const int m = QFontMetrics(font).horizontalAdvance(u'x');
    const QModelIndex cur = sgResultsView->currentIndex();
    // The view counts rows in its own model, so GridRow converts the index before it is compared
    // with ARow. The column is ignored: the whole current row is drawn as selected.
    const bool currentRow = cur.isValid() && sgResultsView->GridModel()->GridRow(cur.row()) == ARow;
    const TResultsCellStyle st = ResultsCellStyle(ResultsCellCfg(), s, ARow, State != 0 || currentRow);

    // background and the cell's outline, one pixel outside the cell
    const QRect outer = Rect.adjusted(-1, -1, 0, 0);
    Canvas.setPen(ColorToQColor(ResultsGridLineColor));
    Canvas.setBrush(ColorToQColor(st.Background));
    Canvas.drawRect(outer);
    // A negative Highlight means none. The cross-hatch goes over the background already painted,
    // which stays visible between its lines.
    if (st.Highlight >= 0) {
        const QColor hc = ColorToQColor(st.Highlight);
        Canvas.setPen(hc);
        Canvas.setBrush(QBrush(hc, Qt::DiagCrossPattern));
        Canvas.drawRect(outer);
    }
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setPen(ColorToQColor(st.Background));
    // Clipping starts only here because the outline above lies outside Rect. From now on long text
    // cannot run into the neighbouring cells.
    Canvas.setClipRect(Rect);

    if (st.Header) {
        DrawResultsHeader(Canvas, Rect, font, s, st.FontColor);
        return;
    }
    if (s.isEmpty()) return;
    font.setBold(false);
    font.setItalic(st.IsNull);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // Qt reports a point size of -1 for a font sized in pixels, and such a font keeps its size. A
    // 9 point font becomes 8 for NULL.
    if (st.IsNull && font.pointSizeF() > 1) font.setPointSizeF(font.pointSizeF() - 1);
    Canvas.setFont(font);
    const QFontMetrics fm(font);
    // The text is measured in the final font, so the smaller italic NULL is aligned by its real
    // width, while m still comes from the painter's original font.
    const int x = Rect.left() + ResultsTextX(st.Align, w, m, fm.horizontalAdvance(s));
    Canvas.setPen(ColorToQColor(st.FontColor));
    // x already holds the alignment, so the text is drawn left-aligned from there to the cell's
    // right edge. With right edge 179 and x 104 the width is 76.
    Canvas.drawText(QRect(x, Rect.top() + vOffset, Rect.right() - x + 1, h - vOffset),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
}

void TfrmKvdMain::sgResultsSelectCell(int, int ARow)
{
    SelectResultsRow(sgResultsView, fOldGridRow, ARow);
}

namespace {
// The current cell of a view in grid coordinates, or -1, -1.
QPoint currentCell(TStringGridView* v)
{
    const QModelIndex i = v->currentIndex();
    if (!i.isValid()) return QPoint(-1, -1);
    return QPoint(v->GridModel()->GridCol(i.column()), v->GridModel()->GridRow(i.row()));
}
}  // namespace

void TfrmKvdMain::sgResultsDblClick()
{
    fMenuRes.ACol = fMenuRes.ARow = -1;
    const QPoint c = currentCell(sgResultsView);
    // Works on the view's current cell, not on the mouse position. Without a current cell both
    // values are -1, and the ARow test below stops the edit.
    PrepareResultsMenu(c.x(), c.y());
    if (fMenuRes.ARow > 0 && fMenuRes.ValueActions) ResultsEditValue();
}

void TfrmKvdMain::sgResultsKeyUp(int Key, Qt::KeyboardModifiers)
{
    fMenuRes.ACol = fMenuRes.ARow = -1;
    const QPoint c = currentCell(sgResultsView);
    PrepareResultsMenu(c.x(), c.y());
    // The heading row and a missing current cell end here, so even the find keys need a current
    // data row.
    if (fMenuRes.ARow <= 0) return;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (fMenuRes.ValueActions) ResultsEditValue();
        break;
    case Qt::Key_F:
        mnuResultsFindSet1Click();
        break;
    case Qt::Key_F3:
        if (!fFind.isEmpty()) mnuResultsFindNext1Click();
        break;
    case Qt::Key_Delete:
        // The tests run from left to right, so the question appears only where ValueActions is
        // set, and the row goes only after a yes.
        if (fMenuRes.ValueActions &&
            AskYesNo(QStringLiteral("Remove Data Row"), QStringLiteral("Delete the current Row now?"), 30,
                     QStringLiteral("Yes"), QStringLiteral("No")))
            ResultsRemoveRow();
        break;
    default:
        break;
    }
}

void TfrmKvdMain::sgResultsMouseUp(Qt::MouseButton Button, const QPoint& p)
{
    int col = -1, row = -1;
    sgResultsView->MouseToCell(p, col, row);
    if (Button != Qt::RightButton) {
        ColPopUpMouseUp(col, row);
        return;
    }
    fMenuRes.ACol = fMenuRes.ARow = -1;
    // Must come before the popup, since it sets the captions and enabled states that the menu is
    // about to show.
    PrepareResultsMenu(col, row);
    if (fMenuRes.ARow > 0 && puQResults->SubMenu()) puQResults->SubMenu()->popup(sgResultsView->mapToGlobal(p));
}

void TfrmKvdMain::sgResultsMouseMove(const QPoint& p)
{
    int col = -1, row = -1;
    sgResultsView->MouseToCell(p, col, row);
    // Rows below 2 take in the heading and the first data row. The column test drops points that
    // lie beside the columns.
    if (row < 2 && col >= 0 && col < sgResults->ColCount()) HoverColumnPopUp(col);
}

bool TfrmKvdMain::sgResultsMouseWheel(bool Down, Qt::KeyboardModifiers Shift)
{
    return ScrollResultsRows(sgResultsView, Down, Shift);
}

void TfrmKvdMain::ApplyResultsAlignment()
{
    // The six items form two groups: 0 to 2 for fResTAlign and 3 to 5 for fResVAlign. A value
    // alignment of 1 checks item 4.
    for (int i = 0; i < 3; ++i) {
        mnuResultsAlign[i]->setChecked(fResTAlign == i);
        mnuResultsAlign[3 + i]->setChecked(fResVAlign == i);
    }
    mnuResultsAlignText1->SetImageIndex(90 + fResTAlign);
    mnuResultsAlignVals1->SetImageIndex(90 + fResVAlign);
    // Qt paints the cells and the header in separate viewports, so each needs its own update.
    sgResultsView->viewport()->update();
    sgResultsView->horizontalHeader()->viewport()->update();
}

void TfrmKvdMain::mmnuResultsAlignTextLeftClick(QObject* Sender)
{
    ApplyResultsAlignTag(senderTag(Sender), fResTAlign, fResVAlign);
    ApplyResultsAlignment();
}

void TfrmKvdMain::mnuResultsAutoSizeFull1Click(QObject* Sender)
{
    const TResultsAutoSize a = ResultsAutoSizeArgs(senderTag(Sender), mnuSettingsResultsStretch1->isChecked());
    AutoSizeGridCols(*sgResults, a.ExtraChars, a.MaxWidth, a.FitToClient, a.UseDeviation, a.IgnoreHeader, a.Margin);
}

void TfrmKvdMain::mnuSettingsResultLineNos1Click(QObject* Sender)
{
    // the clicked item has flipped its check; the other follows
    const bool on = Sender == mmnuSettingsResultLineNos ? mmnuSettingsResultLineNos->isChecked()
                                                        : mnuSettingsResultLineNos1->isChecked();
    // PrepareResultsMenu and keepResultFacts read only this item, so it must be right before the
    // query runs again below.
    mnuSettingsResultLineNos1->setChecked(on);
    mmnuSettingsResultLineNos->setChecked(on);
    // only a statement that changes nothing runs again; other results are drawn again
    if (!sql->IsBusy() && IsReadingStatement(*sql, memQry->Text().trimmed())) btnQry->click();
    else redrawResultLineNos(on);
}

void TfrmKvdMain::mnuSettingsResultsStretch1Click()
{
    AutoSizeResultColumns(*sgResults);
}

void TfrmKvdMain::mnuSettingsResultsHilights1Click()
{
    fShowHighlights = mnuSettingsResultsHilights1->isChecked();
    sgResultsView->viewport()->update();
}

void TfrmKvdMain::mnuSortByThisCol1Click(QObject* Sender)
{
    if (fMenuRes.ACol < 0) return;
    bool ascending = true;
    int mode = 0;
    ResultsSortArgs(senderTag(Sender), ascending, mode);
    // The order is worked out once and applied to both the grid and fResultFacts. Skipping either
    // would attach facts to the wrong rows.
    const QList<int> order = GridSortOrder(*sgResults, ascending, 1, fMenuRes.ACol, mode);
    ReorderGridRows(*sgResults, 1, order);
    fResultFacts.OrderRows(1, order);
    // the filter's row heights stay by place: it is run again over the new order
    runResultsFilter();
}

void TfrmKvdMain::mnuResultsHiLiteClear1Click(QObject* Sender)
{
    const int tag = senderTag(Sender);
    QString* texts[] = {&fHiLite1, &fHiLite2, &fHiLite3};
    if (tag >= 1 && tag <= 3) {
        // A marker text tells a cancel from an empty answer: the cancel keeps the old text, while
        // an empty answer is stored.
        const QString cancel = QStringLiteral("#CANCEL!#");
        const QString s = InputText(QStringLiteral("Set Hi-lighter ") + QString::number(tag),
                                    QStringLiteral("Text to Hi-light: "), *texts[tag - 1], cancel, 60, false, nullptr);
        if (s != cancel) *texts[tag - 1] = s;
    } else if (tag == -1) {
        for (QString* t : texts) t->clear();
    }
    ShowHiLiteCaptions();
    sgResultsView->viewport()->update();
}

void TfrmKvdMain::ShowHiLiteCaptions()
{
    // The items count from 0 and the highlighters from 1, so item 0 shows HiLite(1).
    for (int i = 0; i < 3; ++i) mnuResultsHiLite[i]->SetCaption(ResultsHiLiteCaption(i + 1, HiLite(i + 1)));
}
