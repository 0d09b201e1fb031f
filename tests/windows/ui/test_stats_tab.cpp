// The Stats tab: the picture after a query and the two range boxes of the Settings page.
#include "DbWindowFixture.h"
#include "Graphics.h"
#include "KvdStatsDraw.h"
#include "StdTools.h"
#include "StdToolsText.h"

#include <QImage>

#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

// The Stats page is hidden while the query runs and gets its real size when first shown; the
// picture has to match that size, not an earlier one.
TEST(StatsTab, FirstShownAfterAQueryDrawnAtThePageSize)
{
    DbWindow k("statsfirst", "CREATE TABLE t(a);");
    TfrmKvdMain& w = *k.w;
    ASSERT_NE(w.pgcQRight->currentWidget(), w.tsDBStats);
    k.run("SELECT * FROM t");
    QTabBar* bar = w.pgcQRight->tabBar();
    // A real click on the tab, so the page change goes the way a user's does; the events processed
    // afterwards let the layout settle before sizes are compared.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w.pgcQRight->indexOf(w.tsDBStats)).center());
    ASSERT_EQ(w.pgcQRight->currentWidget(), w.tsDBStats);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.StatsImage().size(), w.imgStats->size());
    EXPECT_EQ(w.imgStats->size(), w.tsDBStats->size());
}

// Checks the picture's texts and pixels after an update of three rows, then that a range box
// stores its value when the user changes it but not when code does.
TEST(StatsTab, DrawnAfterAQueryAndRangesStoredWhenTyped)
{
    DbWindow k("statstab", "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);");
    TfrmKvdMain& w = *k.w;
    w.pgcQRight->setCurrentWidget(w.tsDBStats);
    k.run("UPDATE t SET a = a + 1");
    ASSERT_EQ(k.status(), "Query Success.");
    const TStatsPicture& p = w.StatsPicture();
    bool updated = false;
    for (const TStatsText& t : p.Texts) updated = updated || t.Text == "Updated Records: ";
    EXPECT_TRUE(updated);
    bool three = false;
    // Text and alignment must match in the same entry, so another "3" in the picture does not
    // count.
    for (const TStatsText& t : p.Texts) three = three || (t.Text == "3" && t.Align == 2);
    EXPECT_TRUE(three);
    ASSERT_FALSE(p.Ticks.isEmpty());
    EXPECT_EQ(w.StatsImage().size(), w.imgStats->size());
    EXPECT_FALSE(w.imgStats->size().isEmpty());
    EXPECT_EQ(w.StatsImage().pixelColor(p.Ticks[0].X1, p.Ticks[0].Y1), QColor(0, 255, 0));

    // the query's figures painted into 400 x 200 with a small memUsed: bright ticks up to the
    // value, dimmed ones past it
    TStatsInput in;
    in.Connected = true;
    in.Sys = w.Connection()->StatsSystem();
    in.Query = w.Connection()->StatsQuery();
    // A fixed 102400 bytes replaces the live figure, which varies between runs, so the gauge's
    // last tick is sure to lie past the value.
    in.Sys.memUsed = 100 * 1024;
    const TStatsPicture small = KvdStatsDraw::DrawStats(in, 400, 200);
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::black);
    KvdStatsDraw::PaintStats(small, img);
    const TStatsTick& first = small.Ticks.first();
    const TStatsTick& past = small.Ticks[115];   // the memory gauge's last tick
    EXPECT_EQ(img.pixelColor(first.X1, first.Y1), QColor(0, 255, 0));
    // The low byte of these colour numbers is red, so 0x0000FF is red, here blended with black.
    EXPECT_EQ(img.pixelColor(past.X1, past.Y2), ColorToQColor(BlendColors(0x0000FF, 0, 0.8)));

    // set by the window: nothing stored
    const int drawn = w.StatsDrawn();
    w.seCfgMemScaleDB->setValue(7);
    TStringList cfg = w.CfgList();
    EXPECT_EQ(GetListValue(cfg, "dbs_seCfgMemScaleDB", "none"), "none");
    EXPECT_EQ(w.StatsDrawn(), drawn);
    // typed by the user
    w.PageControl1->setCurrentWidget(w.tsSettings);
    // The box needs keyboard focus for the key press, and focus needs an active window, hence the
    // two waits.
    w.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &w);
    w.seCfgMemScaleDB->setFocus();
    QTRY_VERIFY(w.seCfgMemScaleDB->hasFocus());
    QTest::keyClick(w.seCfgMemScaleDB, Qt::Key_Up);
    cfg = w.CfgList();
    EXPECT_EQ(GetListValue(cfg, "dbs_seCfgMemScaleDB", "none").toDouble(), 8);
    // One step from 7 to 8 gives exactly one redraw.
    EXPECT_EQ(w.StatsDrawn(), drawn + 1);
}
