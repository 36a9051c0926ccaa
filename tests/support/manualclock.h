#pragma once

#include "engine/audio/clock.h"

#include <atomic>
#include <mutex>

namespace kvtest {

// A playback clock whose milliseconds move only when the test says so, safe to drive from the test
// thread while an engine thread starts, pauses and reads it (the real renderer guards its clock the
// same way).
class ManualClock : public tavmedia::Clock
{
public:
    ManualClock();

    void advanceMs(qint64 ms) { m_nowMs.fetch_add(ms); }

    void pause() override;
    void start() override;
    qint64 time() override;
    void setTime(qint64 timeTicks) override;
    bool isRunning() const override;

private:
    std::atomic<qint64> m_nowMs{0};
    mutable std::mutex m_lock;
};

} // namespace kvtest
