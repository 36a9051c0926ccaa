#pragma once

#include "engine/winevent.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

// One engine worker thread that can be asked to stop and waited for with a time-out.
//
// The body receives the thread's stop event (manual reset) and returns once it is set; it usually
// waits on it together with its own request events (WinEvent::waitForAny).
//
// What happens when a stop times out depends on what the body uses:
// - OnStopTimeout::LetGo (the default): the body holds shares of everything it uses, so the thread
//   is detached and ends on its own; nothing it still touches is freed under it.
// - OnStopTimeout::Keep: the body borrows its owner (it captured `this`). The thread is kept, stop()
//   reports the time-out, and the owner's destructor calls join(), which waits for the body to
//   return: the owner cannot be freed under it. The destructor here joins too, as a last guard.
//
// Owned and driven by one thread (the owner); the body runs on the worker.
class EngineThread
{
public:
    using Body = std::function<void(const std::shared_ptr<WinEvent> &stopEvent)>;

    enum class OnStopTimeout { LetGo, Keep };

    explicit EngineThread(std::string name = std::string(), OnStopTimeout onStopTimeout = OnStopTimeout::LetGo);
    ~EngineThread(); // stops with the default time-out
    EngineThread(const EngineThread &) = delete;
    EngineThread &operator=(const EngineThread &) = delete;

    enum : int { DefaultStopTimeoutMs = 2000 };

    // False when a body is still running.
    bool start(Body body);
    bool isRunning() const;

    // Sets the stop event and waits up to timeoutMs (negative: for ever) for the body to return.
    // True when it returned; false when it did not (the thread was let go or kept, as constructed).
    bool stop(int timeoutMs = DefaultStopTimeoutMs);

    // Sets the stop event and waits for the body to return, without a limit. For an owner whose
    // body borrows it, in its destructor, once a stop with a time-out has failed.
    void join();

    // Asks the running body to stop without waiting.
    void requestStop();

private:
    struct Run;
    std::string m_name;
    OnStopTimeout m_onStopTimeout;
    std::shared_ptr<Run> m_run;
    std::thread m_thread;
};
