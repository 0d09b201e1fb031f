/*
 * Resizes a control by dragging a thin bar: a left press records the pointer position and the
 * control's size, moves set a new fixed size from them, and the release applies the last position
 * and calls OnMoved.
 */
#include "TSplitter.h"

#include <QMouseEvent>
#include <algorithm>

TSplitter::TSplitter(Qt::Orientation Moves, QWidget* parent) : QWidget(parent), FMoves(Moves)
{
    if (FMoves == Qt::Horizontal) {
        setFixedWidth(4);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(4);
        setCursor(Qt::SplitVCursor);
    }
}

int TSplitter::pos(QMouseEvent* e) const
{
    // Global coordinates, because the bar itself can shift as the control changes size.
    const QPointF p = e->globalPosition();
    return int(FMoves == Qt::Horizontal ? p.x() : p.y());
}

void TSplitter::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !FControl) return;
    FDragging = true;
    FStartPos = pos(e);
    FStartSize = FMoves == Qt::Horizontal ? FControl->width() : FControl->height();
}

void TSplitter::mouseMoveEvent(QMouseEvent* e)
{
    if (!FDragging || !FControl) return;
    // Measured from the press, so clamping never accumulates: size 200 pressed at 500 and dragged
    // to 530 gives 230. The minimum is applied last and wins over a smaller MaxSize.
    int size = FStartSize + pos(e) - FStartPos;
    if (MaxSize) size = std::min(size, MaxSize());
    size = std::max(size, FMinSize);
    if (FMoves == Qt::Horizontal)
        FControl->setFixedWidth(size);
    else
        FControl->setFixedHeight(size);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FDragging) return;
    mouseMoveEvent(e);
    FDragging = false;
    if (OnMoved) OnMoved(this);
}
