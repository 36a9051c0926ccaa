/*
 * Runs each call of the base clock under one mutex, so calls from different threads cannot
 * interleave. The base gets its milliseconds from a counter that is atomic because advanceMs()
 * moves it without the lock.
 */
#include "tests/support/manualclock.h"

namespace kvtest {

ManualClock::ManualClock()
    : tavmedia::Clock([this] { return m_nowMs.load(); })
{
}

void ManualClock::pause()
{
    std::lock_guard<std::mutex> lock(m_lock);
    tavmedia::Clock::pause();
}

void ManualClock::start()
{
    std::lock_guard<std::mutex> lock(m_lock);
    tavmedia::Clock::start();
}

qint64 ManualClock::time()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return tavmedia::Clock::time();
}

void ManualClock::setTime(qint64 timeTicks)
{
    std::lock_guard<std::mutex> lock(m_lock);
    tavmedia::Clock::setTime(timeTicks);
}

bool ManualClock::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return tavmedia::Clock::isRunning();
}

} // namespace kvtest
