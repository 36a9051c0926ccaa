#pragma once

#include <initializer_list>
#include <memory>

// A Win32-style event, the one waiting primitive of the engine's threads: requests cross to a thread
// as a value exchanged atomically followed by an event, and each thread waits on its events with a
// time-out and re-reads every request on each pass.
//
// An auto-reset event wakes one waiter and clears itself; a manual-reset event stays set until
// reset(). Events are shared (std::shared_ptr) between the thread that waits and those that set
// them, so an owner that gives up waiting on a thread never frees an event that thread still uses.
//
// All events share one lock and one condition: a wait for any of several events then needs no
// registration, and the engine's handful of threads makes the shared wake-ups cheap.
class WinEvent
{
public:
    enum class Reset { Automatic, Manual };
    enum : int { WaitTimeout = -1 };

    explicit WinEvent(Reset reset = Reset::Automatic, bool initiallySet = false);
    WinEvent(const WinEvent &) = delete;
    WinEvent &operator=(const WinEvent &) = delete;

    static std::shared_ptr<WinEvent> create(Reset reset = Reset::Automatic, bool initiallySet = false);

    void set();
    void reset();
    bool isSet() const;

    // True when the event was set within timeoutMs (a negative time-out waits for ever).
    bool wait(int timeoutMs);

    // The index of the first set event of the list (an auto-reset one is cleared), or WaitTimeout.
    // Null entries are skipped.
    static int waitForAny(std::initializer_list<WinEvent *> events, int timeoutMs);
    static int waitForAny(WinEvent *const *events, int count, int timeoutMs);

private:
    const Reset m_reset;
    bool m_set; // guarded by the shared lock
};
