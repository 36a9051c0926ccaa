#pragma once
// An autosave timer the test fires itself: it records every period it was started with.
#include "app/autosave/autosavetimer.h"

#include <vector>

namespace kvtest {

class ManualAutosaveTimer : public AutosaveTimer
{
public:
    struct Log
    {
        std::vector<int> starts;
        bool active = false;
    };

    explicit ManualAutosaveTimer(Log *log)
        : m_log(log)
    {
    }

    void start(int milliseconds) override
    {
        m_log->starts.push_back(milliseconds);
        m_log->active = true;
    }
    void stop() override { m_log->active = false; }
    bool isActive() const override { return m_log->active; }

    // The period ends: a single-shot timer stops, then calls back.
    void fire()
    {
        m_log->active = false;
        timedOut();
    }

private:
    Log *m_log;
};

} // namespace kvtest
