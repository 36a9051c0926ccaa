// The elapsed-time clock, driven by a counter the test moves by hand.

#include "engine/audio/clock.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 Ms = tavmedia::Clock::TicksPerMs;

struct ManualTime
{
    qint64 nowMs = 1000;
    tavmedia::Clock::MillisecondSource source()
    {
        return [this] { return nowMs; };
    }
};

TEST(Clock, StartsPausedAtZero)
{
    ManualTime t;
    tavmedia::Clock clock(t.source());
    EXPECT_FALSE(clock.isRunning());
    t.nowMs += 500;
    EXPECT_EQ(clock.time(), 0);
}

TEST(Clock, PauseKeepsTheTimeAndStartContinuesFromIt)
{
    ManualTime t;
    tavmedia::Clock clock(t.source());
    clock.start();
    t.nowMs += 250;
    EXPECT_EQ(clock.time(), 250 * Ms);
    clock.pause();
    t.nowMs += 1000; // paused: no time passes for the clock
    EXPECT_EQ(clock.time(), 250 * Ms);
    clock.start();
    t.nowMs += 100;
    EXPECT_EQ(clock.time(), 350 * Ms);
    clock.start(); // already running: nothing restarts
    t.nowMs += 50;
    EXPECT_EQ(clock.time(), 400 * Ms);
}

TEST(Clock, SetTimeJumpsAndKeepsTheRunningState)
{
    ManualTime t;
    tavmedia::Clock clock(t.source());
    clock.setTime(5000 * Ms);
    t.nowMs += 300;
    EXPECT_EQ(clock.time(), 5000 * Ms);
    EXPECT_FALSE(clock.isRunning());
    clock.start();
    t.nowMs += 40;
    clock.setTime(100 * Ms);
    EXPECT_TRUE(clock.isRunning());
    t.nowMs += 60;
    EXPECT_EQ(clock.time(), 160 * Ms);
}

} // namespace
