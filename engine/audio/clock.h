#pragma once

#include <QtGlobal>

#include <functional>

namespace tavmedia {

// The playback clock the preview's pictures follow, in 100-ns ticks. This base runs on elapsed time
// (millisecond resolution); the audio renderer overrides it with the time the sound device has
// played, and falls back on this base while no device plays.
//
// Not thread-safe by itself: an owner shared between threads guards it (the renderer does).
class Clock
{
public:
    // Milliseconds of a monotonic counter; tests drive time through their own.
    using MillisecondSource = std::function<qint64()>;

    explicit Clock(MillisecondSource now = MillisecondSource());
    virtual ~Clock();

    // When running: become paused and keep the time reached.
    virtual void pause();
    // When paused: run on from the time reached.
    virtual void start();
    // The time reached at the last pause or setTime while paused, plus the elapsed time while running.
    virtual qint64 time();
    // Jumps to timeTicks and counts on from there; running or paused stays as it is.
    virtual void setTime(qint64 timeTicks);
    virtual bool isRunning() const;

    static constexpr qint64 TicksPerMs = 10000;

protected:
    qint64 elapsedMs() const;
    void restartCounter();

    qint64 m_baseTime = 0; // ticks
    bool m_paused = true;

private:
    MillisecondSource m_now;
    qint64 m_counterStartMs = 0;
};

} // namespace tavmedia
