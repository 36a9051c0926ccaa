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

exportstallwatch::Sample exportstallwatch::systemSample()
{
    Sample sample;
    sample.wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    sample.otherCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuMs(CLOCK_THREAD_CPUTIME_ID);
    return sample;
}

exportstallwatch::exportstallwatch(int limitMs, Probe probe)
    : m_limitMs(std::max(0, limitMs))
    , m_sliceMs(std::clamp(m_limitMs, 1, LongestSliceMs))
    , m_probe(std::move(probe))
{
    restart();
}

void exportstallwatch::restart()
{
    m_sliceStart = m_probe();
    m_quietMs = 0;
}

bool exportstallwatch::stalled()
{
    const Sample now = m_probe();
    const qint64 wall = now.wallMs - m_sliceStart.wallMs;
    if (wall >= m_sliceMs) {
        const qint64 cpu = now.otherCpuMs - m_sliceStart.otherCpuMs;
        if (double(cpu) < BusyShare * double(wall))
            m_quietMs += wall;
        m_sliceStart = now;
    }
    return m_quietMs >= m_limitMs;
}
