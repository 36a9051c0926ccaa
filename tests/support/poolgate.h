#pragma once
// Holds every thread of a pool until release(), so that jobs started meanwhile wait in its queue:
// tests decide when the work behind a request may run instead of racing it. Header only.
#include "engine/poolhandover.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kvtest {

class PoolGate
{
public:
    explicit PoolGate(QThreadPool *pool, int waitMs = 60000)
        : m_state(std::make_shared<State>())
    {
        for (int i = 0; i < pool->maxThreadCount(); ++i) {
            // The pool's threads outlive a case: the hand-over orders what the job reads.
            const auto handOver = PoolHandOver::starting();
            pool->start(QRunnable::create([state = m_state] {
                PoolHandOver::arrived();
                state->started.release();
                std::unique_lock<std::mutex> lock(state->lock);
                state->opened.wait(lock, [&state] { return state->open; });
            }));
        }
        m_holding = m_state->started.tryAcquire(pool->maxThreadCount(), waitMs);
    }
    ~PoolGate() { release(); }
    PoolGate(const PoolGate &) = delete;
    PoolGate &operator=(const PoolGate &) = delete;

    void release()
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->open = true;
        m_state->opened.notify_all();
    }
    // Every thread of the pool is held.
    bool isHolding() const { return m_holding; }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
        QSemaphore started;
    };
    std::shared_ptr<State> m_state;
    bool m_holding = false;
};

} // namespace kvtest
