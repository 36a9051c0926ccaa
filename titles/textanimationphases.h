#pragma once

#include "foundation/time.h"

// The three phases of a Qt-drawn title's animation: effects build up during inLength, the title
// stands still, and it fades during the last outLength of the window (none for short clips).
// The products are taken in single precision and truncated, exactly so: previews and exports must
// place the phases on the same ticks (a 5 s window has an in-phase of 15,000,001 ticks, not 15e6).
struct TextAnimationPhases
{
    Time inLength;
    Time outLength;
    Time total;
};

// Phases for a clip of the given length; speedFactor is DocClip::textAnimationSpeed (1 / the clip's
// "TextAnimationSpeed"), so a larger factor gives a longer window.
TextAnimationPhases textAnimationPhases(Time length, float speedFactor);

// The animation's progress at t for a title starting at start: -1 when nothing is to be shown, else
// a value in [0, 1]. inPhase becomes true during the in-phase (and before the start), false during
// the out-phase and after the window; during the hold it keeps the caller's value.
float textAnimationProgress(const TextAnimationPhases &phases, Time t, Time start, bool &inPhase);
