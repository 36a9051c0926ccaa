/*
 * Adds up the quiet time of a process from two clocks. Each poll through stalled() ends the
 * current slice once it is long enough, judges it and opens the next; restart() clears the sum and
 * leaves the slice running.
 */
#include "engine/export/exportstallwatch.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

qint64 cpuMs(clockid_t clock)
{
    timespec time{};
    if (::clock_gettime(clock, &time) != 0)
        return 0;
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

} // namespace

qint64 exportstallwatch::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 exportstallwatch::otherThreadsCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// A limit of 300 gives slices of 300 ms, one of 30000 slices of 1000.
exportstallwatch::exportstallwatch(int limitMs, Clock wallMs, Clock otherCpuMs)
    : m_limitMs(std::max(0, limitMs))
    , m_sliceMs(std::clamp(m_limitMs, 1, LongestSliceMs))
    , m_wallMs(std::move(wallMs))
    , m_otherCpuMs(std::move(otherCpuMs))
{
    m_sliceStartWallMs = m_wallMs();
    m_sliceStartCpuMs = m_otherCpuMs();
    m_restartWallMs = m_sliceStartWallMs;
}

void exportstallwatch::restart()
{
    m_restartWallMs = m_wallMs();
    m_quietMs = 0;
}

bool exportstallwatch::stalled()
{
    const qint64 now = m_wallMs();
    const qint64 wall = now - m_sliceStartWallMs;
    if (wall >= m_sliceMs) {
        const qint64 cpuNow = m_otherCpuMs();
        // With a slice of 1000 ms, 15 ms of CPU is below 20 and counts; after a restart 400 ms
        // into it, only 600 are added.
        if (double(cpuNow - m_sliceStartCpuMs) < BusyShare * double(wall))
            m_quietMs += now - std::max(m_sliceStartWallMs, m_restartWallMs);
        m_sliceStartWallMs = now;
        m_sliceStartCpuMs = cpuNow;
    }
    return m_quietMs >= m_limitMs;
}
