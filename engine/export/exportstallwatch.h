#pragma once
// Tells a source that cannot deliver from a slow one while the export waits for a frame or a
// buffer of sound. A wall-clock limit alone cannot: on a loaded machine, or under a sanitizer, one
// frame may take longer than any limit that still catches a hang. A hung source leaves the process
// quiet (a reader blocked in the kernel, a decoder waiting for what never comes); a slow one keeps
// its threads busy. So only quiet time counts towards the limit: time is looked at in slices, and a
// slice counts when the process's other threads used less than a small share of it on the CPU. The
// calling thread's own CPU time is left out, since it is the one polling.
//
// What stays undetected is a hang that keeps spinning on the CPU: the user's cancel ends that one.
//
// Threads: used on the export thread only.

#include <QtGlobal>

#include <functional>

class exportstallwatch
{
public:
    struct Sample
    {
        qint64 wallMs = 0;
        // CPU time of the process's threads other than the caller.
        qint64 otherCpuMs = 0;
    };
    using Probe = std::function<Sample()>;

    // A slice is busy when the other threads used at least this share of it on the CPU. An idle
    // engine (the frame cache's empty passes, a full sound queue) stays far below it; a thread that
    // composes, decodes or compiles stays above it unless the machine gives it almost no time.
    static constexpr double BusyShare = 0.02;
    static constexpr int LongestSliceMs = 1000;

    // The steady clock and the process's CPU clock, less the calling thread's.
    static Sample systemSample();

    explicit exportstallwatch(int limitMs, Probe probe = systemSample);

    // Starts counting again: something was delivered.
    void restart();
    // True once quiet slices since the last restart add up to the limit.
    bool stalled();

    qint64 quietMs() const { return m_quietMs; }

private:
    const int m_limitMs;
    const int m_sliceMs;
    const Probe m_probe;
    Sample m_sliceStart;
    qint64 m_quietMs = 0;
};
