// The progress window: a real window whose Cancel stops a loop and an SQLite statement,
// and the throttled repaints and estimates under an injected clock.
#include "KProgress.h"
#include <gtest/gtest.h>
#include "SQLiteTestUtil.h"
#include "Graphics.h"
#include "StdToolsText.h"
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

namespace {
// The clock and the spans count in days, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400;

// Replaces the progress clock for the life of the object, so a test decides how much time passes.
// The installed function holds this object's address, which is why the destructor has to put an
// empty function back.
struct FakeClock {
    double t = 46000.0;   // a real date
    FakeClock() { setProgressClock([this] { return t; }); }
    ~FakeClock() { setProgressClock({}); }
    void advanceMs(double ms) { t += ms * kSecond / 1000; }
};

// ProgressMinUpdateMs is a global that the tests change and ShowProgress itself may rewrite; the
// destructor restores it even when an ASSERT leaves the test early.
struct IntervalGuard {
    int saved = ProgressMinUpdateMs;
    ~IntervalGuard() { ProgressMinUpdateMs = saved; }
};
}

TEST(KProgressWindow, CancelStopsTheLoopAndTheWindowFreesOnEnd)
{
    // The QPointer turns null when the window is destroyed, which is how the end of the test sees
    // that it was freed.
    QPointer<TKProgress> p = ShowProgress("Working", false, true, true, true, -1, -1);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->btnCancel->isVisible());
    // The click can arrive only if advanceIfNotCancelled lets events run, since the loop below
    // never returns to the event loop itself. The limit of 10 seconds ends the loop if the cancel
    // is missed.
    QTimer::singleShot(300, p, [p] { QTest::mouseClick(p->btnCancel, Qt::LeftButton); });
    QElapsedTimer t;
    t.start();
    qint64 steps = 0;
    while (p->advanceIfNotCancelled(0, (steps % 1000) / 1000.0, "") && t.elapsed() < 10000) ++steps;
    // The stopwatch starts a little after the timer is armed, so the bound stays below 300 ms.
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(p->isCancelled());
    // A cancel is lasting: later calls keep returning false.
    EXPECT_FALSE(p->advanceIfNotCancelled(0.5, 0.5, ""));
    EXPECT_TRUE(p->isCancelled());
    p->endProgress();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.isNull(); }, 2000));
}

namespace {
// SQLite calls this while a statement runs, and a non-zero result interrupts the statement. The
// argument carries the window and a call count, which moves the bar from 0 to 0.999 and round
// again.
int progressCallback(void* arg)
{
    auto* st = static_cast<std::pair<TKProgress*, qint64>*>(arg);
    ++st->second;
    return st->first->advanceIfNotCancelled(-1, (st->second % 1000) / 1000.0, "") ? 0 : 1;
}
}

TEST(KProgressWindow, CancelInterruptsAnSQLiteStatement)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    QPointer<TKProgress> p = ShowProgress("Counting", false, true, false, false, -1, -1);
    std::pair<TKProgress*, qint64> state{p.data(), 0};
    // The handler runs about every 1000 virtual machine instructions. It keeps the address of
    // state, which therefore has to outlive the statement.
    sqlite3_progress_handler(db, 1000, progressCallback, &state);
    QTimer::singleShot(300, p, [p] { QTest::mouseClick(p->btnCancel, Qt::LeftButton); });
    sqlite3_stmt* st = nullptr;
    // Counting a billion rows is meant to outlast the 300 ms before the click. The temporary text
    // lives until prepare returns, and SQLite needs it no longer than that.
    ASSERT_EQ(sqlite3_prepare_v2(db, RecursiveQuery(1000000000, "count(*)").constData(), -1, &st, nullptr),
              SQLITE_OK);
    QElapsedTimer t;
    t.start();
    // An aggregate gives its row only at the end, so this one step covers the whole count and
    // blocks here; the click gets in through the callback.
    const int rc = sqlite3_step(st);
    EXPECT_EQ(rc, SQLITE_INTERRUPT);
    EXPECT_LT(t.elapsed(), 60000);
    EXPECT_TRUE(p->isCancelled());
    // The statement goes first, because sqlite3_close refuses with SQLITE_BUSY while one is still
    // open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    p->endProgress();
}

TEST(KProgressClock, BarsDescriptionsAndThrottledRepaints)
{
    IntervalGuard ig;
    ProgressMinUpdateMs = 200;
    FakeClock clock;
    TKProgress* p = ShowProgress("One bar", false, false, true, true, -1, -1);

    // When both values are given, the second one is the main progress. With a single bar and -1 as
    // the second, the first value becomes the main progress, as the 0.9 below shows.
    p->advance(0.3, 0.7, "");
    EXPECT_EQ(p->barText(0), "70.0%");      // the first call repaints
    EXPECT_DOUBLE_EQ(p->progressMain(), 0.7);
    EXPECT_EQ(p->lblProgItemSub->text(), "");

    // A value of -1 leaves the progress alone. The text appears at once, although the clock has
    // not moved since the last repaint.
    p->advance(-1, -1, "x");
    EXPECT_EQ(p->lblProgItemSub->text(), "x");
    EXPECT_DOUBLE_EQ(p->progressMain(), 0.7);

    clock.advanceMs(150);
    p->advance(0.9, -1, "");
    EXPECT_DOUBLE_EQ(p->progressMain(), 0.9);   // stored
    EXPECT_EQ(p->barText(0), "70.0%");          // not yet drawn
    // 150 + 100 = 250 ms since the last drawing exceeds the interval of 200, so the next call
    // draws.
    clock.advanceMs(100);
    p->advance(1.5, -1, "");
    EXPECT_DOUBLE_EQ(p->progressMain(), 1.5);   // kept as given
    EXPECT_EQ(p->barText(0), "100.0%");         // drawn full
    delete p;
}

TEST(KProgressClock, ADueRepaintShowsBothNewBars)
{
    IntervalGuard ig;
    ProgressMinUpdateMs = 200;
    FakeClock clock;
    TKProgress* p = ShowProgress("Two bars", true, false, false, false, -1, -1);
    p->advance(0.4, 0.6, "");
    EXPECT_EQ(p->barText(0), "60.0%");
    EXPECT_EQ(p->barText(1), "40.0%");
    clock.advanceMs(250);
    // With two bars the first value belongs to bar 1 alone, unlike in the window with one bar.
    p->advance(0.8, -1, "");   // the main bar keeps its value
    EXPECT_EQ(p->barText(0), "60.0%");
    EXPECT_EQ(p->barText(1), "80.0%");
    delete p;
}

TEST(KProgressClock, MinimumIntervalIsNormalised)
{
    IntervalGuard ig;
    struct Case { int set; int normalised; bool secondCallRepaints; };
    // ShowProgress rewrites the global: a negative interval loses its sign and a large one is cut
    // to 2000. The clock stands still between the two calls, so the second is drawn only with an
    // interval of 0.
    const Case cases[] = {{-300, 300, false}, {5000, 2000, false}, {0, 0, true}, {200, 200, false}};
    for (const Case& c : cases) {
        FakeClock clock;
        ProgressMinUpdateMs = c.set;
        TKProgress* p = ShowProgress("N", false, false, false, false, -1, -1);
        EXPECT_EQ(ProgressMinUpdateMs, c.normalised) << c.set;
        p->advance(0.1, -1, "");
        p->advance(0.2, -1, "");
        EXPECT_EQ(p->barText(0), c.secondCallRepaints ? "20.0%" : "10.0%") << c.set;
        delete p;
    }
}

TEST(KProgressClock, ElapsedAndRemainingTimes)
{
    IntervalGuard ig;
    ProgressMinUpdateMs = 200;
    FakeClock clock;
    TKProgress* p = ShowProgress("Times", true, true, true, true, -1, -1);
    EXPECT_EQ(TKProgress::FormatSpan(p->getTimeRemain()), "00h - 00m - 00s");   // no progress yet
    clock.advanceMs(10000);
    p->advance(-1, 0.5, "");
    // Half the work took 10 s. The expected remainder is 11 s, one more than the plain 10 / 0.5 -
    // 10 = 10.
    EXPECT_EQ(p->lblProgTimeRem->text(), "00h - 00m - 11s");
    EXPECT_EQ(p->lblProgTimeElapsed->text(), "00h - 00m - 10s");
    struct Span { double days; const char* text; };
    // Whole days are dropped, so one day and two hours reads as two hours, and a negative span
    // reads as zero.
    const Span spans[] = {{65 * kSecond, "00h - 01m - 05s"}, {1.0 + 2 * 3600 * kSecond, "02h - 00m - 00s"},
                          {-5 * kSecond, "00h - 00m - 00s"}};
    for (const Span& s : spans) EXPECT_EQ(TKProgress::FormatSpan(s.days), s.text) << s.days;
    delete p;
}

TEST(KProgressLayout, HeightsFollowBarsAndButtons)
{
    struct Case { bool dual, cancel; int height; };
    // The base height is 128; a Cancel button adds 50 and a second bar 40, so both together give
    // 128 + 50 + 40 = 218.
    const Case cases[] = {{false, false, 128}, {false, true, 178}, {true, true, 218}, {true, false, 168}};
    for (const Case& c : cases) {
        TKProgress* p = ShowProgress("H", c.dual, c.cancel, false, false, -1, -1);
        EXPECT_EQ(p->height(), c.height) << c.dual << c.cancel;
        EXPECT_EQ(p->width(), 680);
        EXPECT_EQ(p->lblProgItemMain->isVisible(), c.dual);
        delete p;
    }
    TKProgress* p = ShowProgress("H", false, false, false, false, -1, -1);
    p->SetfontColor(0x00FFFFFF);
    p->SetfontColor(-1);   // ignored
    EXPECT_TRUE(p->lblProgHeader->styleSheet().contains("#ffffff"));
    delete p;
}

TEST(KProgressLayout, BackgroundAndBarShades)
{
    IntervalGuard ig;
    // With no minimum interval the advance below is drawn at once.
    ProgressMinUpdateMs = 0;
    TKProgress* p = ShowProgress("Shades", false, false, true, true, -1, -1);
    p->advance(0.25, -1, "");
    const auto rgb = [](int c) { return ColorToQColor(c).rgb(); };
    // the window: a fade from the light tint down to the back colour inside a double frame
    QImage win(p->size(), QImage::Format_RGB32);
    // Renders the background without the child widgets, so no label covers the sampled pixels.
    p->render(&win, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const int W = win.width(), H = win.height();
    const int back = p->backColor(), light = BlendColors(back, 0xFFFFFF, 0.4);
    // Two frame lines take pixels 0 and 1, so 2 and H - 3 are the first and last rows inside. The
    // shade depends on the row only, with ratio row / H: the middle row is an even mix.
    for (int b : {2, H / 2, H - 3})
        for (int x : {2, W / 2, W - 3}) EXPECT_EQ(win.pixel(x, b), rgb(BlendColors(light, back, double(b) / H))) << x << "," << b;
    EXPECT_EQ(win.pixel(0, H / 2), rgb(p->fontColor()));
    EXPECT_EQ(win.pixel(1, H / 2), rgb(BlendColors(p->fontColor(), back, 0.3)));
    // the bar: a quarter done, each row fading toward the done and the remaining colours
    const QImage bar = p->bar1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    // The count of done columns is cut to a whole number; column D is the first of the remaining
    // part.
    const int bw = bar.width(), bh = bar.height(), D = int(bw * 0.25);
    const int A = p->barColor(), B = BlendColors(A, 0xFFFFFF, 0.8);
    const int lightA = BlendColors(A, 0xFFFFFF, 0.4), darkB = BlendColors(B, 0, 0.2);
    for (int i : {1, bh - 2}) {
        // The halving keeps t below 0.5, so a row never gets more than halfway from the tinted
        // shade to the plain colour.
        const double t = double(i) / bh / 2;
        for (int x : {1, D - 1}) EXPECT_EQ(bar.pixel(x, i), rgb(BlendColors(lightA, A, t))) << x << "," << i;
        for (int x : {D, bw - 2}) EXPECT_EQ(bar.pixel(x, i), rgb(BlendColors(darkB, B, t))) << x << "," << i;
    }
    EXPECT_EQ(bar.pixel(0, bh / 2), rgb(0x00C0C0C0));
    delete p;
}
