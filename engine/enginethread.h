#pragma once

#include "engine/winevent.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

// One engine worker thread that can be asked to stop and waited for with a time-out.
//
// The body receives the thread's stop event (manual reset) and returns once it is set; it usually
// waits on it together with its own request events (WinEvent::waitForAny). Whatever the body uses it
// holds by shared ownership: when stop() times out the thread is detached and ends on its own, and
// nothing it still touches is freed under it.
//
// Owned and driven by one thread (the owner); the body runs on the worker.
class EngineThread
{
public:
    using Body = std::function<void(const std::shared_ptr<WinEvent> &stopEvent)>;

    explicit EngineThread(std::string name = std::string());
    ~EngineThread(); // stops with the default time-out
    EngineThread(const EngineThread &) = delete;
    EngineThread &operator=(const EngineThread &) = delete;

    enum : int { DefaultStopTimeoutMs = 2000 };

    // False when a body is still running.
    bool start(Body body);
    bool isRunning() const;

    // Sets the stop event and waits up to timeoutMs (negative: for ever) for the body to return.
    // True when it returned; false when it did not and the thread was let go.
    bool stop(int timeoutMs = DefaultStopTimeoutMs);

    // Asks the running body to stop without waiting.
    void requestStop();

private:
    struct Run;
    std::string m_name;
    std::shared_ptr<Run> m_run;
    std::thread m_thread;
};
