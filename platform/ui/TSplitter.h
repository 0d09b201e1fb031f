#pragma once
// A splitter bar: dragging it resizes the control beside it (its fixed width or height).
#include <QWidget>
#include <functional>

class TSplitter : public QWidget {
    Q_OBJECT
public:
    // Horizontal moves a vertical bar left and right (the control's width); Vertical a
    // horizontal bar up and down (the control's height). The control lies left of or above it.
    TSplitter(Qt::Orientation Moves, QWidget* parent = nullptr);

    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Value) { FControl = Value; }
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = Value; }
    // The largest size the control may take; empty = no limit.
    std::function<int()> MaxSize;
    // After a drag changed the control's size.
    std::function<void(TSplitter* Sender)> OnMoved;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int pos(QMouseEvent* e) const;
    Qt::Orientation FMoves;
    QWidget* FControl = nullptr;
    int FMinSize = 30;
    int FStartPos = 0;
    int FStartSize = 0;
    bool FDragging = false;
};
