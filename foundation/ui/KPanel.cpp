/*
 * Fills a panel with a plain colour or a gradient and draws its outer bevel as nested one-pixel
 * frames that fade between two colours. The setters store a value and ask for a repaint, so Paint
 * reads the fields when Qt next draws. AdjustClientRect works apart from painting: it reserves
 * room for border and bevel from the same BevelEdges and BevelWidth that Paint draws with, so the
 * two must change together.
 */
#include "KPanel.h"
#include "StdTools.h"
#include "Graphics.h"
#include <QFontMetrics>
#include <cmath>

TKPanel::TKPanel(QWidget* AOwner) : TPanel(AOwner)
{
    fColBrdOut = 0x00808080;
    fColBrdIn = Color();
    fColGrad = Color();
    changed();   // the margins of this panel's own client area
}

int TKPanel::BlendColors(int C1, int C2, double Ratio)
{
    // The leading :: picks the shared function; without it this method would call itself without
    // end.
    return ::BlendColors(C1, C2, Ratio);
}

#define LODESTAFF_KPANEL_SETTER(Name, Type, Field) \
    void TKPanel::Set##Name(Type Value)            \
    {                                              \
        if (Field == Value) return;                \
        Field = Value;                             \
        update();                                  \
    }
LODESTAFF_KPANEL_SETTER(ColorBevelInner, int, fColBrdIn)
LODESTAFF_KPANEL_SETTER(ColorBevelOuter, int, fColBrdOut)
LODESTAFF_KPANEL_SETTER(GradientBackground, bool, fGradBack)
LODESTAFF_KPANEL_SETTER(GradientColor, int, fColGrad)
LODESTAFF_KPANEL_SETTER(GradientDirection, TPanelGradientDirection, fGradDir)
#undef LODESTAFF_KPANEL_SETTER

void TKPanel::AdjustClientRect(QRect& Rect) const
{
    const int b = BorderWidth(), w = BevelWidth();
    // The incoming Rect is ignored and overwritten. With width 100, border 2 and a bevel of 1 on
    // both sides, left is 4 and right is 96, so the area spans columns 4 to 95 and leaves four
    // pixels free at either side.
    int left = b + 1, top = b + 1, right = width() - b - 1, bottom = height() - b - 1;
    if (BevelOuter() != bvNone) {
        const int edges = BevelEdges();
        if (edges & beTop) top += w;
        if (edges & beLeft) left += w;
        if (edges & beRight) right -= w;
        if (edges & beBottom) bottom -= w;
    }
    // One pixel of margin on every side: the right and bottom bounds are exclusive here.
    Rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TKPanel::Paint(QPainter& Canvas)
{
    TPanel::Paint(Canvas);
    const QRect R = rect();
    const int W1 = R.width() - 1, H1 = R.height() - 1;
    // A panel that shows its parent's background gets neither fill nor caption here, but its bevel
    // is still drawn.
    if (!ParentBackground()) {
        if (fGradBack) {
            const QRect c = R;
            const bool vertical = fGradDir == pgdDown || fGradDir == pgdUp;
            // The last line lies on the last row or column, so the far edge has GradientColor.
            const int n = std::max(1, (vertical ? c.height() : c.width()) - 1);
            // Eleven rows give n = 10, so row 5 is an even mix of both colours.
            for (int i = 0; i <= n; ++i) {
                Canvas.setPen(ColorToQColor(BlendColors(Color(), fColGrad, double(i) / n)));
                switch (fGradDir) {
                case pgdDown: Canvas.drawLine(c.left(), c.top() + i, c.right(), c.top() + i); break;
                case pgdUp: Canvas.drawLine(c.left(), c.bottom() - i, c.right(), c.bottom() - i); break;
                case pgdRight: Canvas.drawLine(c.left() + i, c.top(), c.left() + i, c.bottom()); break;
                case pgdLeft: Canvas.drawLine(c.right() - i, c.top(), c.right() - i, c.bottom()); break;
                }
            }
        } else {
            Canvas.setFont(font());
            Canvas.fillRect(R, ColorToQColor(Color()));
        }
        if (!Caption().isEmpty()) {
            const QFontMetrics fm(font());
            Canvas.setPen(palette().color(QPalette::WindowText));
            Canvas.drawText(width() / 2 - fm.horizontalAdvance(Caption()) / 2,
                            height() / 2 - fm.height() / 2 + fm.ascent(), Caption());
        }
    }
    if (BevelOuter() == bvLowered || BevelOuter() == bvRaised) {
        const int e = BevelEdges();
        const int T = (e & beTop) ? 1 : 0, L = (e & beLeft) ? 1 : 0, Rt = (e & beRight) ? 1 : 0,
                  B = (e & beBottom) ? 1 : 0;
        const int bw = BevelWidth();
        for (int k = 0; k < bw; ++k) {
            // A bevel 3 wide uses the ratios 0.25, 0.5 and 0.75, so neither pure colour appears.
            // Raised and lowered bevels look alike.
            Canvas.setPen(ColorToQColor(BlendColors(fColBrdOut, fColBrdIn, double(k + 1) / (bw + 1))));
            // Lines end one pixel short of their end point, as the frames are laid out.
            auto line = [&](int x1, int y1, int x2, int y2) {
                if (x1 == x2) Canvas.drawLine(x1, y1, x2, y2 - 1);
                else Canvas.drawLine(x1, y1, x2 - 1, y2);
            };
            // Frame k is inset by k only where the neighbouring edge is drawn too. Without a top
            // edge T is 0 and the side lines start at row 0, so no gap is left at the corner.
            if (e & beLeft) line(k, k * T, k, H1 - k * B + 1);
            if (e & beRight) line(W1 - k, k * T, W1 - k, H1 - k * B + 1);
            if (e & beTop) line(k * L, k, W1 - k * Rt + 1, k);
            if (e & beBottom) line(k * L, H1 - k, W1 - k * Rt + 1, H1 - k);
        }
    }
}
