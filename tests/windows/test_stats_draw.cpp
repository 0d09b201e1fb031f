// The Stats tab's picture: durations, gauge ranges and ticks, the figures, and the painting.
#include "KvdStatsDraw.h"
#include "StdToolsText.h"

#include <gtest/gtest.h>


using namespace KvdStatsDraw;

namespace {
// Durations are passed in days, so one second is 1/86400 of a day.
constexpr double Sec = 1.0 / 86400.0;

// Gives the first text in list order that begins with Start, or null when none does. The pointer
// leads into P and may not be used after P is gone.
const TStatsText* textStarting(const TStatsPicture& P, const QString& Start)
{
    for (const TStatsText& t : P.Texts)
        if (t.Text.startsWith(Start)) return &t;
    return nullptr;
}
}  // namespace

TEST(StatsDraw, FormatDuration)
{
    // Zero and negative durations share one placeholder. Larger units are added as needed: 185.123
    // s splits into 3 min and 5.123 s. With days in front, the milliseconds are dropped.
    struct Case {
        double days;
        const char* text;
    };
    const Case cases[] = {{0, "--.---s"},
                          {-1, "--.---s"},
                          {0.123 * Sec, ".123s"},
                          {5.123 * Sec, "05.123s"},
                          {185.123 * Sec, "03m 05.123s"},
                          {(50 * 60 + 1) * Sec, "00h 50m 01.000s"},
                          {2 + (3 * 3600 + 4 * 60 + 5) * Sec, "2d 03h 04m 05s"}};
    for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.days), c.text) << c.text;
}

TEST(StatsDraw, GaugeRanges)
{
    // The margin on both sides of 3 MiB is 315392 bytes, or 308 KiB, just over a tenth.
    EXPECT_EQ(MemoryRange(3), (TGaugeRange{3461120, 3145728, 2830336}));
    EXPECT_EQ(StatementRange(32), (TGaugeRange{32768 + 4096, 32768, 32768 - 4096}));
    // The maximum is the product of both arguments, 1 * 1024. The lower marks are nine tenths of
    // it, 921.6 cut to 921, and three quarters, 768.
    EXPECT_EQ(CacheRange(1, 1024), (TGaugeRange{1024, 921, 768}));
    EXPECT_EQ(CacheRange(2000, 4096).Max, 8192000);
}

TEST(StatsDraw, GaugeTicksColourByThresholdAndDimPastTheValue)
{
    // 100 pixels, no gap: ticks 0..100 growing into a wedge of thickness 10
    const QList<TStatsTick> t = DrawGauge(10, 20, 100, false, 0, 0, 1, 0.5, 0x0000FF, 0x00FFFF, 0x00FF00, 0, 100, 80,
                                          50, 0, 60, 10);
    ASSERT_EQ(t.size(), 101);
    EXPECT_EQ(t[0], (TStatsTick{10, 30, 10, 30, 0x00FF00}));
    EXPECT_EQ(t[100].Y1 - t[100].Y2 + 1, 10);
    // With 100 pixels for the span 0 to 100, tick i stands for value i. A limit belongs to the
    // band below it: 50 keeps the first colour, 51 takes the next.
    EXPECT_EQ(t[50].Color, 0x00FF00);
    EXPECT_EQ(t[51].Color, 0x00FFFF);
    EXPECT_EQ(t[60].Color, 0x00FFFF);
    EXPECT_EQ(t[61].Color, BlendColors(0x00FFFF, 0, 0.5));
    EXPECT_EQ(t[81].Color, BlendColors(0x0000FF, 0, 0.5));
    // hanging ticks start at Y; a gap of 3 leaves every fourth pixel
    const QList<TStatsTick> h = DrawGauge(0, 5, 100, true, 0, 3, 1, 0.7, 1, 2, 3, 0, 2000, 1500, 1000, 0, 10, 4);
    ASSERT_EQ(h.size(), 26);
    EXPECT_EQ(h[1].X1, 4);
    EXPECT_EQ(h[25].Y1, 5);
    EXPECT_EQ(h[25].Y2, 8);
    // a maximum not above the minimum still draws
    EXPECT_FALSE(DrawGauge(0, 0, 50, false, 0, 1, 1, 0.8, 1, 2, 3, 0, 0, 0, 0, 0, 0, 5).isEmpty());
}

TEST(StatsDraw, PictureFiguresAndPainting)
{
    TStatsInput in;
    EXPECT_TRUE(DrawStats(in, 400, 200).Texts.isEmpty());
    in.Connected = true;
    in.Sys.memUsed = 100 * 1024;
    in.Sys.memAllocations = 1234;
    in.Query.totRowModsThisQuery = 7;
    in.Query.totVMWorkDoneSteps = 1234567;
    const TStatsPicture p = DrawStats(in, 400, 200);
    const TStatsText* upd = textStarting(p, "Updated Records: ");
    ASSERT_TRUE(upd);
    EXPECT_TRUE(textStarting(p, "Tot Allocations:   1234"));
    EXPECT_TRUE(textStarting(p, "Memory Usage: 0.1 MB"));
    bool found = false;
    // The figure is a text apart from its caption. Text, alignment and style bit must match in the
    // same entry, as another text could also begin with 7.
    for (const TStatsText& t : p.Texts) found = found || (t.Text == "7" && t.Align == 2 && (t.Style & 1));
    EXPECT_TRUE(found);
    EXPECT_TRUE(textStarting(p, QString("1") + FormatSettings().ThousandSeparator + "234" +
                                    FormatSettings().ThousandSeparator + "567"));
    in.Query.totResultRows = 3;
    EXPECT_TRUE(textStarting(DrawStats(in, 400, 200), "Result Rows:     "));

    // the memory gauge's first tick is bright green, its last one dimmed (painted in the window's test)
    const TStatsTick& first = p.Ticks.first();
    EXPECT_EQ(first.Color, 0x00FF00);
    // 184 / 8 gives u = 23, so the wedge ends int(40.25) = 40 pixels thick. Tick 115 lies 230
    // pixels from the left edge at 8, which makes 2 pixels a tick.
    const int u = (200 - 16) / 8;
    const TStatsTick& last = p.Ticks[115];
    EXPECT_EQ(last.X1, 8 + 230);
    EXPECT_EQ(last.Y1 - last.Y2 + 1, int(u * 1.75));
    EXPECT_EQ(last.Color, BlendColors(0x0000FF, 0, 0.8));
}
