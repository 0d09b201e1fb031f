/*
 * Runs a timer under a live event loop. It ticks when it is enabled with an interval above zero
 * and a handler, whichever of these comes last, and it goes on ticking after its handler throws.
 */
#include <gtest/gtest.h>
#include <QTest>
#include <stdexcept>
#include "TTimer.h"

TEST(TTimer, RunsOnlyWhenEnabledWithIntervalAndHandler)
{
    TTimer t;
    t.SetInterval(10);
    EXPECT_TRUE(t.Enabled());
    EXPECT_FALSE(t.isActive()) << "no handler yet";
    int ticks = 0;
    QObject* sender = nullptr;
    t.SetOnTimer([&](QObject* s) { ++ticks; sender = s; });
    EXPECT_TRUE(t.isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000));
    EXPECT_EQ(sender, &t);

    struct Step { const char* what; std::function<void()> change; bool active; };
    // The steps run in order on one timer: each starts from the state the step before it left, so
    // they cannot be reordered freely.
    const Step steps[] = {
        {"disabled", [&] { t.SetEnabled(false); }, false},
        {"enabled again", [&] { t.SetEnabled(true); }, true},
        {"interval 0", [&] { t.SetInterval(0); }, false},
        {"interval back", [&] { t.SetInterval(15); }, true},
        {"handler removed", [&] { t.SetOnTimer(nullptr); }, false},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(t.isActive(), s.active) << s.what;
    }
    // Removing the handler stopped the timer but left its interval alone.
    EXPECT_EQ(t.interval(), 15);
    t.SetTag(-4);
    EXPECT_EQ(t.Tag(), -4);
}

TEST(TTimer, HandlerExceptionStaysInside)
{
    TTimer t;
    t.SetInterval(5);
    int ticks = 0;
    t.SetOnTimer([&](QObject*) {
        ++ticks;
        throw std::runtime_error("tick");
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000)) << "keeps running after a throw";
}
