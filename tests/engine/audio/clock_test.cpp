// The elapsed-time clock, driven by a counter the test moves by hand.

#include "engine/audio/clock.h"

#include <gtest/gtest.h>

namespace {

// The counter runs in milliseconds and the clock answers in ticks, so expected times are
// multiplied by this: 250 ms reads as 250 * ClockMs.
constexpr qint64 ClockMs = tavmedia::Clock::TicksPerMs;

struct ManualClockTime
{
    qint64 nowMs = 1000;
    tavmedia::Clock::MillisecondSource source()
    {
        // The lambda holds a pointer to this object, so the object must outlive the clock and stay
        // where it is. Each test declares it before the clock, which is therefore destroyed first.
        return [this] { return nowMs; };
    }
};

TEST(Clock, StartsPausedAtZero)
{
    ManualClockTime t;
    tavmedia::Clock clock(t.source());
    EXPECT_FALSE(clock.isRunning());
    t.nowMs += 500;
    EXPECT_EQ(clock.time(), 0);
}

TEST(Clock, PauseKeepsTheTimeAndStartContinuesFromIt)
{
    ManualClockTime t;
    tavmedia::Clock clock(t.source());
    clock.start();
    t.nowMs += 250;
    EXPECT_EQ(clock.time(), 250 * ClockMs);
    clock.pause();
    t.nowMs += 1000; // paused: no time passes for the clock
    EXPECT_EQ(clock.time(), 250 * ClockMs);
    clock.start();
    t.nowMs += 100;
    EXPECT_EQ(clock.time(), 350 * ClockMs);
    clock.start(); // already running: nothing restarts
    t.nowMs += 50;
    EXPECT_EQ(clock.time(), 400 * ClockMs);
}

TEST(Clock, SetTimeJumpsAndKeepsTheRunningState)
{
    ManualClockTime t;
    tavmedia::Clock clock(t.source());
    clock.setTime(5000 * ClockMs);
    t.nowMs += 300;
    EXPECT_EQ(clock.time(), 5000 * ClockMs);
    EXPECT_FALSE(clock.isRunning());
    clock.start();
    t.nowMs += 40;
    // The jump replaces the 40 ms run since the start: 100 + 60 gives 160 below, not 200.
    clock.setTime(100 * ClockMs);
    EXPECT_TRUE(clock.isRunning());
    t.nowMs += 60;
    EXPECT_EQ(clock.time(), 160 * ClockMs);
}

} // namespace
