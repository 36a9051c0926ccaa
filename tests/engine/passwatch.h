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

    // Returns once the thread ended a few more passes, so whatever it was asked before has been seen.
    bool waitPasses(int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const qint64 target = m_passes + count;
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_passes >= target; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    qint64 m_passes = 0;
};
