#pragma once
// A panel: a frame with a colour, a centred caption, a border and two bevels.
#include <QFrame>
#include <QPainter>
#include <QRect>

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelEdge { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };
constexpr int beAll = beLeft | beTop | beRight | beBottom;

class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    int Color() const { return FColor; }
    void SetColor(int Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BevelEdges() const { return FBevelEdges; }
    void SetBevelEdges(int Value);
    bool ParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool Value);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);

    // The area children are laid out in.
    QRect ClientRectAdjusted() const;

protected:
    // Replaces Rect (the client rectangle) with the area inside border and bevels.
    virtual void AdjustClientRect(QRect& Rect) const;
    // Paints on Canvas (the widget's painter).
    virtual void Paint(QPainter& Canvas);
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changed();   // contents margins follow AdjustClientRect; repaint

    // Clip rectangle of the current paint.
    QRect FClipRect;

private:
    int FColor;
    QString FCaption;
    int FBorderWidth = 0;
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    int FBevelWidth = 1;
    int FBevelEdges = beAll;
    bool FParentBackground = false;
    bool FShowCaption = true;
    bool FOwnSheet = false;   // the text colour of SetColor's own colour is in the style sheet
    QString FBaseSheet;
};
