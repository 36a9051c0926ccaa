// The export's wait for a source: only time in which the process did no work counts towards the
// limit, so that a slow or starved machine is waited for and a source that cannot deliver is not.
// The clocks are a script of samples: at each step the wall clock and the other threads' CPU time
// move on by the step's amounts.

#include "engine/export/exportstallwatch.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

namespace {

struct WatchStep
{
    qint64 wallMs; // how far the wall clock moves before the watch looks
    qint64 cpuMs;  // how much CPU the other threads used in that time
    int repeat;
};

// The wall time, since the start, at which the watch first says stalled; -1 when it never does.
qint64 firstStall(int limitMs, const std::vector<WatchStep> &script)
{
    exportstallwatch::Sample now{1000000, 5000};
    exportstallwatch watch(limitMs, [&now] { return now; });
    const qint64 start = now.wallMs;
    for (const WatchStep &step : script) {
        for (int i = 0; i < step.repeat; ++i) {
            now.wallMs += step.wallMs;
            now.otherCpuMs += step.cpuMs;
            if (watch.stalled())
                return now.wallMs - start;
        }
    }
    return -1;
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
    exportstallwatch::Sample now{0, 0};
    exportstallwatch watch(3000, [&now] { return now; });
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

// A short limit, as tests give it, looks at slices of its own length.
TEST(ExportStallWatch, ShortLimitStallsAfterOneQuietSlice)
{
    EXPECT_EQ(firstStall(100, {{10, 0, 50}}), 100);
    EXPECT_EQ(firstStall(100, {{10, 5, 50}}), -1);
}

// The system's clocks: a thread spinning beside the caller shows as other threads' CPU time.
TEST(ExportStallWatch, SystemSampleSeesOtherThreadsWork)
{
    const exportstallwatch::Sample before = exportstallwatch::systemSample();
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
    const exportstallwatch::Sample after = exportstallwatch::systemSample();
    EXPECT_GE(after.otherCpuMs - before.otherCpuMs, 45);
    EXPECT_GE(after.wallMs, before.wallMs);
}
