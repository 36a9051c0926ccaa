// The export's wait for a source: only time in which the process did no work counts towards the
// limit, so that a slow or starved machine is waited for and a source that cannot deliver is not.
// The clocks are a script of samples: at each step the wall clock and the other threads' CPU time
// move on by the step's amounts. The process's CPU clock is dear to read, so the watch must read it
// at most once a slice, however often it is asked.

#include "engine/export/exportstallwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

namespace {

struct Clocks
{
    qint64 wallMs = 1000000;
    qint64 otherCpuMs = 5000;
    int cpuReads = 0;
};

exportstallwatch watchOn(int limitMs, Clocks &clocks)
{
    return exportstallwatch(
        limitMs, [&clocks] { return clocks.wallMs; },
        [&clocks] {
            ++clocks.cpuReads;
            return clocks.otherCpuMs;
        });
}

struct WatchStep
{
    qint64 wallMs; // how far the wall clock moves before the watch looks
    qint64 cpuMs;  // how much CPU the other threads used in that time
    int repeat;
};

// The wall time, since the start, at which the watch first says stalled; -1 when it never does.
qint64 firstStall(int limitMs, const std::vector<WatchStep> &script)
{
    Clocks now;
    exportstallwatch watch = watchOn(limitMs, now);
    const qint64 start = now.wallMs;
    qint64 stallAt = -1;
    for (const WatchStep &step : script) {
        for (int i = 0; i < step.repeat && stallAt < 0; ++i) {
            now.wallMs += step.wallMs;
            now.otherCpuMs += step.cpuMs;
            if (watch.stalled())
                stallAt = now.wallMs - start;
        }
    }
    // Once at the start, then at most once a slice.
    const qint64 slices = (now.wallMs - start) / std::clamp(limitMs, 1, exportstallwatch::LongestSliceMs);
    EXPECT_LE(now.cpuReads, 1 + slices);
    return stallAt;
}

} // namespace

TEST(ExportStallWatch, OnlyQuietTimeCountsTowardsTheLimit)
{
    const struct
    {
        const char *what;
        std::vector<WatchStep> script;
        qint64 stallAtMs;
    } cases[] = {
        // An idle engine: the frame cache's empty passes cost a millisecond now and then.
        {"a quiet process stalls at the limit", {{10, 0, 300}, {500, 1, 200}}, 3000},
        {"a composer busy for two minutes is waited for", {{500, 200, 240}}, -1},
        // A loaded machine gives the composer 3 % of one core: slow, not stalled.
        {"a starved composer is waited for", {{100, 3, 1200}}, -1},
        {"the limit counts from where the work stopped", {{500, 250, 20}, {500, 0, 20}}, 13000},
        // The polling thread itself was not scheduled for five seconds, and nothing else ran.
        {"one long quiet gap counts whole", {{5000, 0, 1}}, 5000},
        // Busy seconds between quiet ones do not count, and do not undo the quiet ones.
        {"quiet seconds add up across busy ones", {{1000, 0, 2}, {1000, 500, 5}, {1000, 0, 1}}, 8000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstStall(3000, c.script), c.stallAtMs);
    }
}

TEST(ExportStallWatch, RestartForgetsTheQuietTime)
{
    Clocks now;
    exportstallwatch watch = watchOn(3000, now);
    for (int second = 1; second <= 2; ++second) {
        now.wallMs += 1000;
        EXPECT_FALSE(watch.stalled());
    }
    // Something was delivered.
    watch.restart();
    for (int second = 1; second <= 2; ++second) {
        now.wallMs += 1000;
        EXPECT_FALSE(watch.stalled());
    }
    now.wallMs += 1000;
    EXPECT_TRUE(watch.stalled());
}

// A wait that begins inside a slice counts quiet time from its own start, not from the slice's.
TEST(ExportStallWatch, AWaitBegunInsideASliceCountsFromItsStart)
{
    for (const int restartAtMs : {2001, 2500, 2999}) {
        SCOPED_TRACE(restartAtMs);
        Clocks now;
        exportstallwatch watch = watchOn(3000, now);
        const qint64 start = now.wallMs;
        while (now.wallMs - start < restartAtMs) {
            now.wallMs += 1;
            watch.stalled();
        }
        watch.restart();
        qint64 stallAt = -1;
        while (stallAt < 0) {
            now.wallMs += 10;
            if (watch.stalled())
                stallAt = now.wallMs - start;
        }
        EXPECT_GE(stallAt, restartAtMs + 3000);
        EXPECT_LE(stallAt, restartAtMs + 3000 + exportstallwatch::LongestSliceMs);
    }
}

// An export's waits, as the export thread makes them with one watch: frames come every 33 ms
// while the engine works (two polls of 10 ms in each wait, then the frame), then the source hangs
// at some point inside a slice and the last wait never ends. The hang is caught between the limit
// and one slice past it after the hang began, and the process's CPU clock was read at most once a
// slice all along, not at every wait.
TEST(ExportStallWatch, AHangAfterBusyWaitsIsCaughtWithinASliceOfTheLimit)
{
    constexpr int LimitMs = 3000;
    for (const int hangAfterMs : {0, 1, 17, 500, 990, 1000, 2345}) {
        SCOPED_TRACE(hangAfterMs);
        Clocks now;
        exportstallwatch watch = watchOn(LimitMs, now);
        const qint64 start = now.wallMs;
        // Ten seconds of busy waits, then a little more busy work before the hang.
        const qint64 busyUntil = start + 10000 + hangAfterMs;
        while (now.wallMs < busyUntil) {
            watch.restart();
            for (int poll = 0; poll < 2; ++poll) {
                now.wallMs += 10;
                now.otherCpuMs += 8;
                ASSERT_FALSE(watch.stalled());
            }
            now.wallMs += 13;
            now.otherCpuMs += 10;
        }
        // The frame after the hang never comes: the thread polls every 10 ms in vain.
        const qint64 hangAt = now.wallMs;
        watch.restart();
        qint64 stallAt = -1;
        while (stallAt < 0 && now.wallMs < hangAt + 10 * LimitMs) {
            now.wallMs += 10;
            if (watch.stalled())
                stallAt = now.wallMs;
        }
        ASSERT_GE(stallAt, 0);
        EXPECT_GE(stallAt - hangAt, LimitMs);
        EXPECT_LE(stallAt - hangAt, LimitMs + exportstallwatch::LongestSliceMs + 10);
        EXPECT_LE(now.cpuReads, 1 + (now.wallMs - start) / exportstallwatch::LongestSliceMs);
    }
}

// A short limit, as tests give it, looks at slices of its own length.
TEST(ExportStallWatch, ShortLimitStallsAfterOneQuietSlice)
{
    EXPECT_EQ(firstStall(100, {{10, 0, 50}}), 100);
    EXPECT_EQ(firstStall(100, {{10, 5, 50}}), -1);
}

// The system's clocks: a thread spinning beside the caller shows as other threads' CPU time.
TEST(ExportStallWatch, TheSystemClocksSeeOtherThreadsWork)
{
    const qint64 wallBefore = exportstallwatch::steadyMs();
    const qint64 cpuBefore = exportstallwatch::otherThreadsCpuMs();
    std::thread spinner([] {
        volatile unsigned sink = 0;
        // Spins until its own thread has used 50 ms of CPU, which the caller's sample must see.
        timespec time{};
        do {
            for (int i = 0; i < 100000; ++i)
                sink = sink + unsigned(i);
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        } while (time.tv_sec * 1000 + time.tv_nsec / 1000000 < 50);
    });
    spinner.join();
    EXPECT_GE(exportstallwatch::otherThreadsCpuMs() - cpuBefore, 45);
    EXPECT_GE(exportstallwatch::steadyMs(), wallBefore);
}
