#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Lets a test wait for a state of the frame-cache thread: the thread reports the end of each pass
// (at least every 200 ms), and the test's condition is checked then.
class PassWatch
{
public:
    std::function<void()> observer()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_passes;
            m_changed.notify_all();
        };
    }

    bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), condition);
    }

    // Something that makes the thread run a pass soon instead of at its idle pace (a wake): set only
    // where a pass more or less cannot change what the thread does, as with time that stands still.
    void setNudge(std::function<void()> nudge) { m_nudge = std::move(nudge); }

    // Returns once the thread ended a few more passes, so whatever it was asked before has been seen.
    bool waitPasses(int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const qint64 target = m_passes + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_passes < target) {
            if (m_nudge) {
                lock.unlock();
                m_nudge();
                lock.lock();
            }
            const qint64 seen = m_passes;
            if (!m_changed.wait_until(lock, deadline, [&] { return m_passes > seen; }))
                return m_passes >= target;
        }
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    qint64 m_passes = 0;
    std::function<void()> m_nudge;
};
