/*
 * Runs a body on a std::thread and tracks it through two events in a shared Run: one asks it to
 * stop, the other tells that it returned.
 */
#include "engine/enginethread.h"

#include <pthread.h>

// Owned by both the EngineThread and the worker's lambda, so a detached worker can still set its
// event after the owner is gone.
struct EngineThread::Run
{
    std::shared_ptr<WinEvent> stopEvent = WinEvent::create(WinEvent::Reset::Manual);
    std::shared_ptr<WinEvent> finished = WinEvent::create(WinEvent::Reset::Manual);
};

EngineThread::EngineThread(std::string name, OnStopTimeout onStopTimeout)
    : m_name(std::move(name))
    , m_onStopTimeout(onStopTimeout)
{
}

EngineThread::~EngineThread()
{
    if (!stop() && m_onStopTimeout == OnStopTimeout::Keep)
        join();
}

bool EngineThread::start(Body body)
{
    if (isRunning())
        return false;
    // Assigning to a std::thread that is still joinable would terminate the process.
    if (m_thread.joinable())
        m_thread.join(); // the body has returned: joining is immediate
    auto run = std::make_shared<Run>();
    m_run = run;
    m_thread = std::thread([run, body = std::move(body)]() {
        body(run->stopEvent);
        run->finished->set();
    });
    // Linux limits thread names to 15 characters plus the terminator and rejects longer ones.
    if (!m_name.empty())
        pthread_setname_np(m_thread.native_handle(), m_name.substr(0, 15).c_str());
    return true;
}

bool EngineThread::isRunning() const
{
    return m_run && !m_run->finished->isSet();
}

void EngineThread::requestStop()
{
    if (m_run)
        m_run->stopEvent->set();
}

bool EngineThread::stop(int timeoutMs)
{
    if (!m_run)
        return true;
    m_run->stopEvent->set();
    const bool finished = m_run->finished->wait(timeoutMs);
    if (!finished && m_onStopTimeout == OnStopTimeout::Keep)
        return false; // the body borrows its owner: it stays joinable, for join()
    if (finished)
        m_thread.join();
    else
        m_thread.detach(); // the body keeps its own shares of what it uses
    // After a detach this makes isRunning() false, so start() can launch a new body with fresh
    // events while the old one winds down.
    m_run.reset();
    return finished;
}

void EngineThread::join()
{
    if (!m_run)
        return;
    m_run->stopEvent->set();
    m_run->finished->wait(-1);
    m_thread.join();
    m_run.reset();
}
