/*
 * Paints a panel with optional bevels and keeps its child layout inside them. A setter that
 * changes a value calls changed, which turns the rectangle from AdjustClientRect into contents
 * margins and asks for a repaint. paintEvent stores the clip rectangle and hands over to Paint.
 * The insets in AdjustClientRect and the steps in Paint must agree, or children would overlap the
 * bevels.
 */
#include "TPanel.h"
#include "Graphics.h"
#include <QPaintEvent>

TPanel::TPanel(QWidget* parent) : QFrame(parent), FColor(clBtnFace)
{
    setFrameShape(QFrame::NoFrame);
    // During construction this reaches TPanel's own AdjustClientRect, not an override in a derived
    // class.
    changed();
}

#define LODESTAFF_PANEL_SETTER(Name, Field)          \
    void TPanel::Set##Name(decltype(Field) Value)    \
    {                                                \
        if (Field == Value) return;                  \
        Field = Value;                               \
        changed();                                   \
    }
LODESTAFF_PANEL_SETTER(BorderWidth, FBorderWidth)
LODESTAFF_PANEL_SETTER(BevelOuter, FBevelOuter)
LODESTAFF_PANEL_SETTER(BevelInner, FBevelInner)
LODESTAFF_PANEL_SETTER(BevelWidth, FBevelWidth)
LODESTAFF_PANEL_SETTER(BevelEdges, FBevelEdges)
LODESTAFF_PANEL_SETTER(ParentBackground, FParentBackground)
LODESTAFF_PANEL_SETTER(ShowCaption, FShowCaption)
#undef LODESTAFF_PANEL_SETTER

void TPanel::SetColor(int Value)
{
    if (FColor == Value) return;
    FColor = Value;
    // a colour of its own brings a text colour of its own; the button face follows the style
    // (a style sheet, because an application style sheet stops palettes from reaching the children)
    if (!FOwnSheet) FBaseSheet = styleSheet();
    // The base sheet is captured only while no colour rules are appended, so changing from one
    // colour to another replaces the rules instead of piling them up, and going back to clBtnFace
    // restores the base sheet.
    FOwnSheet = FColor != clBtnFace;
    QString sheet = FBaseSheet;
    if (FOwnSheet) {
        const QColor text = TextColorFor(ColorToQColor(FColor));
        const QColor off = text == Qt::black ? QColor(0x59, 0x59, 0x59) : QColor(0xB0, 0xB0, 0xB0);
        sheet += QStringLiteral(" QLabel, QCheckBox, QRadioButton { color: %1; }"
                                " QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled { color: %2; }")
                     .arg(text.name(), off.name());
    }
    setStyleSheet(sheet);
    changed();
}

void TPanel::SetCaption(const QString& Value)
{
    if (FCaption == Value) return;
    FCaption = Value;
    changed();
}

void TPanel::changed()
{
    const QRect r = ClientRectAdjusted();
    // QRect::right() is left + width - 1, hence the extra 1: at width 100 and inset 1, right() is
    // 98 and the margin is 100 - 98 - 1 = 1.
    setContentsMargins(r.left(), r.top(), width() - r.right() - 1, height() - r.bottom() - 1);
    update();
}

void TPanel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // An override of AdjustClientRect may depend on the size, so the margins are worked out again.
    const QRect r = ClientRectAdjusted();
    setContentsMargins(r.left(), r.top(), width() - r.right() - 1, height() - r.bottom() - 1);
}

QRect TPanel::ClientRectAdjusted() const
{
    QRect r = rect();
    AdjustClientRect(r);
    return r;
}

void TPanel::AdjustClientRect(QRect& Rect) const
{
    // A bvSpace bevel takes room like a visible one, and so do edges left out of BevelEdges.
    // Border 2 with both bevels at width 1 gives an inset of 4.
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    Rect.adjust(inset, inset, -inset, -inset);
}

void TPanel::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    FClipRect = e->rect();
    Paint(p);
}

void TPanel::Paint(QPainter& Canvas)
{
    const QRect r = rect();
    // the button-face colour follows the active style, as a system colour does
    const QColor base = FColor == clBtnFace ? palette().color(QPalette::Window) : ColorToQColor(FColor);
    if (!FParentBackground) Canvas.fillRect(r, base);
    // Draws one bevel and shrinks rc by a pixel per ring, so the next part starts inside it.
    // Bottom and right are drawn last and therefore take the bottom-left and top-right corner
    // pixels.
    auto bevel = [&](QRect& rc, TBevelCut cut) {
        if (cut == bvNone) return;
        QColor tl = cut == bvRaised ? base.lighter(150) : base.darker(150);
        QColor br = cut == bvRaised ? base.darker(150) : base.lighter(150);
        if (cut == bvSpace) tl = br = base;
        for (int k = 0; k < FBevelWidth; ++k) {
            Canvas.setPen(tl);
            if (FBevelEdges & beTop) Canvas.drawLine(rc.left(), rc.top(), rc.right(), rc.top());
            if (FBevelEdges & beLeft) Canvas.drawLine(rc.left(), rc.top(), rc.left(), rc.bottom());
            Canvas.setPen(br);
            if (FBevelEdges & beBottom) Canvas.drawLine(rc.left(), rc.bottom(), rc.right(), rc.bottom());
            if (FBevelEdges & beRight) Canvas.drawLine(rc.right(), rc.top(), rc.right(), rc.bottom());
            rc.adjust(1, 1, -1, -1);
        }
    };
    QRect rc = r;
    bevel(rc, FBevelOuter);
    rc.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    bevel(rc, FBevelInner);
    if (FShowCaption && !FCaption.isEmpty()) {
        // The caption is centred in the whole panel, not in the area inside the bevels.
        Canvas.setPen(palette().color(QPalette::WindowText));
        Canvas.drawText(r, Qt::AlignCenter, FCaption);
    }
}
