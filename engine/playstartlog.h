#pragma once

#include <QtGlobal>

#include <limits>

// The steps from a play request to the first frame presented, each with the milliseconds since the
// request on a steady clock, written to stderr when the environment has KV_PLAY_START_LOG set (to
// find where a slow start spends its time; off, each call is one read of a flag). The steps are
// written from play() until end(): a later play starts over.
//
// Threads: any.
class PlayStartLog
{
public:
    static bool enabled();
    // The play request: the steps count from here.
    static void begin(const char *what);
    // One step, with a number of its own when it has one (a count, a position in ms).
    static void step(const char *what, qint64 value = NoValue);
    // The last step: nothing more is written until the next begin().
    static void end(const char *what, qint64 value = NoValue);
    // Whether steps are being written now.
    static bool active();

    static constexpr qint64 NoValue = std::numeric_limits<qint64>::min();
};
