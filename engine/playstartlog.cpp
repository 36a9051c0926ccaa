/*
 * Writes timed lines to stderr between begin() and end(), using one process-wide origin and one
 * flag that threads share without a lock.
 */
#include "engine/playstartlog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<qint64> originNs{0};
std::atomic<bool> writing{false};

qint64 steadyNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void write(const char *what, qint64 value)
{
    const double ms = double(steadyNs() - originNs.load()) / 1e6;
    // The marker is the lowest qint64, so 0 and -1 are still printed as numbers.
    if (value == PlayStartLog::NoValue)
        std::fprintf(stderr, "play start %8.1f ms: %s\n", ms, what);
    else
        std::fprintf(stderr, "play start %8.1f ms: %s %lld\n", ms, what, static_cast<long long>(value));
}

} // namespace

bool PlayStartLog::enabled()
{
    // Looked up once, at the first call; an empty value counts as set.
    static const bool on = std::getenv("KV_PLAY_START_LOG") != nullptr;
    return on;
}

void PlayStartLog::begin(const char *what)
{
    if (!enabled())
        return;
    // Stored before the flag, so a thread that sees the flag up does not measure from the old
    // origin.
    originNs.store(steadyNs());
    writing.store(true);
    write(what, NoValue);
}

void PlayStartLog::step(const char *what, qint64 value)
{
    if (active())
        write(what, value);
}

void PlayStartLog::end(const char *what, qint64 value)
{
    // The exchange lets one of several simultaneous callers write the last line.
    if (active() && writing.exchange(false))
        write(what, value);
}

bool PlayStartLog::active()
{
    return enabled() && writing.load();
}
