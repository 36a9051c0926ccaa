/*
 * Measures time as a base in ticks plus the milliseconds since the counter was last restarted.
 * Pausing folds the elapsed part into the base, and starting restarts the counter, so paused time
 * is left out.
 */
#include "engine/audio/clock.h"

#include <chrono>

namespace tavmedia {

namespace {
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

Clock::Clock(MillisecondSource now)
    : m_now(now ? std::move(now) : MillisecondSource(steadyMs))
{
}

Clock::~Clock() = default;

void Clock::pause()
{
    if (m_paused)
        return;
    m_paused = true;
    // A base of 50000 with 3 ms elapsed becomes 80000.
    m_baseTime += elapsedMs() * TicksPerMs;
}

void Clock::start()
{
    if (!m_paused)
        return;
    restartCounter();
    m_paused = false;
}

qint64 Clock::time()
{
    if (m_paused)
        return m_baseTime;
    return m_baseTime + elapsedMs() * TicksPerMs;
}

void Clock::setTime(qint64 timeTicks)
{
    m_baseTime = timeTicks;
    restartCounter();
}

bool Clock::isRunning() const
{
    return !m_paused;
}

qint64 Clock::elapsedMs() const
{
    return m_now() - m_counterStartMs;
}

void Clock::restartCounter()
{
    m_counterStartMs = m_now();
}

} // namespace tavmedia
