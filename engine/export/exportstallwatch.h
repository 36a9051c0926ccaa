#pragma once
// Tells a source that cannot deliver from a slow one while the export waits for a frame or a
// buffer of sound. A wall-clock limit alone cannot: on a loaded machine, or under a sanitizer, one
// frame may take longer than any limit that still catches a hang. A hung source leaves the process
// quiet (a reader blocked in the kernel, a decoder waiting for what never comes); a slow one keeps
// its threads busy. So only quiet time counts towards the limit: time is looked at in slices, and a
// slice counts when the process's other threads used less than a small share of it on the CPU. The
// calling thread's own CPU time is left out, since it is the one polling.
//
// The process's CPU clock is dear to read (the kernel adds up every thread, some 200 in an export),
// and an export waits for every frame and every buffer of sound, most of them for a few
// milliseconds. So one watch serves all the waits of an export: a wait only marks where it began
// (the wall clock), and the CPU clock is read when a slice ends, at most once a slice. A slice
// that ends inside a wait is judged by its whole length, and the part of it that falls inside the
// wait counts when it was quiet. A source that hangs right after busy work may therefore be
// caught up to one slice later than the limit; never not at all.
//
// What stays undetected is a hang that keeps spinning on the CPU: the user's cancel ends that one.
//
// Threads: made and used on one thread (the export thread); the CPU time left out is that thread's.

#include <QtGlobal>

#include <functional>

class exportstallwatch
{
public:
    using Clock = std::function<qint64()>;

    // A slice is busy when the other threads used at least this share of it on the CPU. An idle
    // engine (the frame cache's empty passes, a full sound queue) stays far below it; a thread that
    // composes, decodes or compiles stays above it unless the machine gives it almost no time.
    static constexpr double BusyShare = 0.02;
    static constexpr int LongestSliceMs = 1000;

    // The steady clock, in milliseconds.
    static qint64 steadyMs();
    // The process's CPU time less the calling thread's, in milliseconds.
    static qint64 otherThreadsCpuMs();

    explicit exportstallwatch(int limitMs, Clock wallMs = steadyMs, Clock otherCpuMs = otherThreadsCpuMs);

    // Starts counting again: a wait begins, or something was delivered.
    void restart();
    // True once quiet slices since the last restart add up to the limit.
    bool stalled();

    qint64 quietMs() const { return m_quietMs; }

private:
    const int m_limitMs;
    const int m_sliceMs;
    const Clock m_wallMs;
    const Clock m_otherCpuMs;
    qint64 m_sliceStartWallMs = 0;
    qint64 m_sliceStartCpuMs = 0;
    qint64 m_restartWallMs = 0;
    qint64 m_quietMs = 0;
};
