#pragma once

#include <functional>
#include <memory>

class QTimer;

// The single-shot timer of the autosave: started with a period, stopped, asked whether it runs, and
// calling back once when a started period ends. The editor's runs on a QTimer; tests use one they fire
// themselves. GUI thread only.
class AutosaveTimer
{
public:
    virtual ~AutosaveTimer() = default;

    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setTimeoutHandler(std::function<void()> handler) { m_handler = std::move(handler); }

    // The editor's timer.
    static std::unique_ptr<AutosaveTimer> create();

protected:
    void timedOut()
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};
