/*
 * Implements events as flags guarded by one process-wide mutex and signalled through one condition
 * variable. set() raises a flag and wakes the waiters; each rescans its own list under the lock
 * and sleeps again if nothing there is set. wait() is the one-event case of waitForAny.
 */
#include "engine/winevent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Never destroyed: a thread let go by a timed-out stop may still set an event while the process
// runs its exit handlers.
std::mutex &eventLock()
{
    static auto *lock = new std::mutex;
    return *lock;
}

std::condition_variable &eventChanged()
{
    static auto *changed = new std::condition_variable;
    return *changed;
}

} // namespace

WinEvent::WinEvent(Reset reset, bool initiallySet)
    : m_reset(reset)
    , m_set(initiallySet)
{
}

std::shared_ptr<WinEvent> WinEvent::create(Reset reset, bool initiallySet)
{
    return std::make_shared<WinEvent>(reset, initiallySet);
}

void WinEvent::set()
{
    {
        std::lock_guard<std::mutex> guard(eventLock());
        m_set = true;
    }
    // The condition is shared, so waking a single thread could pick one that waits for a different
    // event.
    eventChanged().notify_all();
}

void WinEvent::reset()
{
    std::lock_guard<std::mutex> guard(eventLock());
    m_set = false;
}

bool WinEvent::isSet() const
{
    std::lock_guard<std::mutex> guard(eventLock());
    return m_set;
}

bool WinEvent::wait(int timeoutMs)
{
    WinEvent *self = this;
    return waitForAny(&self, 1, timeoutMs) == 0;
}

int WinEvent::waitForAny(std::initializer_list<WinEvent *> events, int timeoutMs)
{
    return waitForAny(events.begin(), int(events.size()), timeoutMs);
}

int WinEvent::waitForAny(WinEvent *const *events, int count, int timeoutMs)
{
    // Must run with the lock held. Earlier entries win: with entries 0 and 2 set, it returns 0 and
    // leaves 2 set for a later call.
    const auto takeFirstSet = [&]() -> int {
        for (int i = 0; i < count; ++i) {
            WinEvent *event = events[i];
            if (event && event->m_set) {
                if (event->m_reset == Reset::Automatic)
                    event->m_set = false;
                return i;
            }
        }
        return WaitTimeout;
    };

    std::unique_lock<std::mutex> guard(eventLock());
    int index = takeFirstSet();
    if (index != WaitTimeout || timeoutMs == 0)
        return index;
    if (timeoutMs < 0) {
        eventChanged().wait(guard, [&] { return (index = takeFirstSet()) != WaitTimeout; });
        return index;
    }
    // A fixed deadline keeps wake-ups meant for other events from stretching the total wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    eventChanged().wait_until(guard, deadline, [&] { return (index = takeFirstSet()) != WaitTimeout; });
    return index;
}
