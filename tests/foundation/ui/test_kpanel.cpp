// The gradient panel: client area, bevel frames, gradient and repaint economy.
#include "KPanel.h"
#include "Graphics.h"
#include <gtest/gtest.h>
#include <QTest>

namespace {
// Counts the calls of Paint and then passes them on, so the panel draws as usual while a test can
// tell whether a repaint took place.
class CountingPanel : public TKPanel {
public:
    using TKPanel::TKPanel;
    int paints = 0;
protected:
    void Paint(QPainter& Canvas) override
    {
        ++paints;
        TKPanel::Paint(Canvas);
    }
};

QColor at(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }
}

TEST(TKPanel, ClientAreaInsideBorderAndOuterBevel)
{
    struct Case { const char* what; int border; TBevelCut outer; int width; int edges; QRect expected; };
    // The rectangles are given by first and last pixel. Each side is inset by 1, plus the border,
    // plus the bevel width if that side has an edge and the outer bevel is not bvNone. Border 2
    // and width 3 give 1 + 2 + 3 = 6 on the left and 99 - 6 = 93 on the right; a side without its
    // edge stops at 3.
    const Case cases[] = {
        {"no bevel, no border", 0, bvNone, 3, beAll, QRect(QPoint(1, 1), QPoint(98, 48))},
        {"border 2, raised 3", 2, bvRaised, 3, beAll, QRect(QPoint(6, 6), QPoint(93, 43))},
        {"only the top edge", 2, bvRaised, 3, beTop, QRect(QPoint(3, 6), QPoint(96, 46))},
        {"lowered, left and bottom", 0, bvLowered, 2, beLeft | beBottom, QRect(QPoint(3, 1), QPoint(98, 46))},
    };
    for (const Case& c : cases) {
        TKPanel p;
        p.resize(100, 50);
        p.SetBorderWidth(c.border);
        p.SetBevelOuter(c.outer);
        p.SetBevelWidth(c.width);
        p.SetBevelEdges(c.edges);
        p.SetBevelInner(bvRaised);   // not taken into account
        EXPECT_EQ(p.ClientArea(), c.expected) << c.what;
        // Qt layouts place children by contentsRect, so it has to agree with ClientArea.
        EXPECT_EQ(p.contentsRect(), c.expected) << c.what;
    }
}

TEST(TKPanel, BevelFramesFadeFromOuterToInner)
{
    TKPanel p;
    p.resize(60, 40);
    p.SetBevelOuter(bvRaised);
    p.SetColorBevelOuter(0x000000FF);
    p.SetColorBevelInner(0x00FF0000);
    p.SetBevelWidth(1);
    // Ring i, counted from 0, is blended at (i + 1) / (width + 1): a single ring gets 1/2, and
    // three rings get 1/4, 2/4 and 3/4. Neither end colour appears unmixed.
    const QColor half = ColorToQColor(TKPanel::BlendColors(0x000000FF, 0x00FF0000, 0.5));
    EXPECT_EQ(half, QColor(128, 0, 128));
    for (const QPoint pt : {QPoint(0, 20), QPoint(59, 20), QPoint(30, 0), QPoint(30, 39), QPoint(0, 0)})
        EXPECT_EQ(at(&p, pt.x(), pt.y()), half) << pt.x() << "," << pt.y();

    p.SetBevelWidth(3);
    const QImage img = p.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 20), ColorToQColor(TKPanel::BlendColors(0xFF, 0xFF0000, 0.25)));
    EXPECT_EQ(img.pixelColor(2, 20), ColorToQColor(TKPanel::BlendColors(0xFF, 0xFF0000, 0.75)));
    EXPECT_EQ(img.pixelColor(3, 20), ColorToQColor(p.Color()));
}

TEST(TKPanel, GradientRunsFromColorToGradientColor)
{
    struct Case { TPanelGradientDirection dir; QPoint first, last; };
    const Case cases[] = {
        {pgdDown, QPoint(40, 0), QPoint(40, 49)},
        {pgdUp, QPoint(40, 49), QPoint(40, 0)},
        {pgdRight, QPoint(0, 25), QPoint(79, 25)},
        {pgdLeft, QPoint(79, 25), QPoint(0, 25)},
    };
    for (const Case& c : cases) {
        TKPanel p;
        p.resize(80, 50);
        // Without a frame the outermost rows and columns belong to the gradient, so both end
        // colours can be read there.
        p.SetBevelOuter(bvNone);
        p.SetColor(0x000000FF);          // red
        p.SetGradientColor(0x00FF0000);  // blue
        p.SetGradientBackground(true);
        p.SetGradientDirection(c.dir);
        const QImage img = p.grab().toImage();
        EXPECT_EQ(img.pixelColor(c.first), QColor(255, 0, 0)) << c.dir;
        EXPECT_EQ(img.pixelColor(c.last), QColor(0, 0, 255)) << c.dir;
        const QPoint mid = (c.first + c.last) / 2;
        // With 50 rows one step changes red by about 5, and no row lies exactly halfway, hence the
        // tolerance of 6.
        EXPECT_NEAR(img.pixelColor(mid).red(), 128, 6) << c.dir;
    }
}

TEST(TKPanel, ParentBackgroundKeepsTheBackgroundAndDrawsTheFrames)
{
    QWidget parent;
    parent.resize(100, 60);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(0, 160, 0));
    parent.setPalette(pal);
    TKPanel p(&parent);
    p.setGeometry(10, 10, 60, 40);
    p.SetColor(0x000000FF);
    p.SetGradientBackground(true);
    p.SetBevelOuter(bvLowered);
    p.SetBevelWidth(1);
    p.SetColorBevelOuter(0);
    p.SetColorBevelInner(0);
    p.SetParentBackground(true);
    const QImage img = parent.grab().toImage();
    // Coordinates are the parent's, so this is inside the panel. Green here means that neither the
    // red colour nor the gradient was painted over the parent.
    EXPECT_EQ(img.pixelColor(40, 30), QColor(0, 160, 0));
    EXPECT_EQ(img.pixelColor(10, 30), QColor(0, 0, 0));
}

TEST(TKPanel, SettingACurrentValueDoesNotRepaint)
{
    CountingPanel p;
    p.resize(80, 40);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    // Lets the paints caused by showing the window finish before the count is taken.
    QTest::qWait(20);
    const int start = p.paints;
    p.SetGradientBackground(p.GradientBackground());
    p.SetGradientColor(p.GradientColor());
    p.SetColorBevelOuter(p.ColorBevelOuter());
    p.SetColorBevelInner(p.ColorBevelInner());
    p.SetGradientDirection(p.GradientDirection());
    // A repaint request is served by the event loop, so it would be counted only after this wait.
    QTest::qWait(30);
    EXPECT_EQ(p.paints, start);
    // The counter-check: a new value does repaint, so the equal count above is not due to a panel
    // that never paints.
    p.SetGradientColor(0x00123456);
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.paints > start; }, 2000));
}
