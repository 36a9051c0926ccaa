/*
 * Works out how long a title's build-up, hold and fade last, and where a moment lies within them;
 * textAnimationProgress() takes the lengths that textAnimationPhases() returned.
 */
#include "titles/textanimationphases.h"

#include <algorithm>

namespace {

constexpr qint64 kMaxWindowTicks = 50000000;      // 5 s before the speed factor
constexpr qint64 kNoOutPhaseUpToTicks = 30000000; // clips of at most 3 s do not fade out
constexpr float kInShare = 0.3f;
constexpr float kOutShare = 0.2f;

} // namespace

TextAnimationPhases textAnimationPhases(Time length, float speedFactor)
{
    const qint64 window = std::min(length.ticks(), kMaxWindowTicks);
    const qint64 total = qint64(float(window) * speedFactor);
    const qint64 in = qint64(float(total) * kInShare);
    qint64 out = qint64(float(total) * kOutShare);
    // A window longer than the clip would end its fade past the clip's end: 4 s at factor 2 gives
    // 8 s, so out becomes 0.
    if (length.ticks() <= kNoOutPhaseUpToTicks || total > length.ticks())
        out = 0;
    return TextAnimationPhases{Time(in), Time(out), Time(total)};
}

float textAnimationProgress(const TextAnimationPhases &phases, Time t, Time start, bool &inPhase)
{
    const qint64 now = t.ticks();
    const qint64 begin = start.ticks();
    const qint64 end = begin + phases.total.ticks();
    const qint64 in = phases.inLength.ticks();
    const qint64 out = phases.outLength.ticks();

    if (now <= begin) {
        inPhase = true;
        return -1.0f;
    }
    if (now > end) {
        inPhase = false;
        // Without a fade the title stays fully shown after the window.
        return out != 0 ? -1.0f : 1.0f;
    }
    // Since now is already past begin, this branch is reached with in above 0 and the division
    // holds.
    if (now <= begin + in) {
        inPhase = true;
        return float(now - begin) / float(in);
    }
    if (now < end - out || out == 0)
        return 1.0f;
    inPhase = false;
    // A 10 s clip at factor 1 fades from 4 s to 5 s, so 4.5 s gives 0.5.
    return 1.0f - float(now - (end - out)) / float(out);
}
