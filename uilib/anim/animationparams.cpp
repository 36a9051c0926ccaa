/*
 * Compares and constructs the value describing a two-way property movement. Emptiness is defined
 * through the comparison, so a field added to the struct must also enter operator==, or neither
 * check will notice it.
 */
#include "uilib/anim/animationparams.h"

AnimationParams::AnimationParams(QEasingCurve::Type forwardEasingType, int forwardDurationMs,
                                 QEasingCurve::Type backwardEasingType, int backwardDurationMs, const QVariant &start,
                                 const QVariant &end)
    : forwardEasing(forwardEasingType)
    , forwardDuration(forwardDurationMs)
    , backwardEasing(backwardEasingType)
    , backwardDuration(backwardDurationMs)
    , startValue(start)
    , endValue(end)
{
}

bool AnimationParams::isEmpty() const
{
    // One field off its default is enough: 1 ms of forward duration makes the value non-empty.
    return *this == AnimationParams();
}

bool AnimationParams::operator==(const AnimationParams &other) const
{
    return forwardEasing == other.forwardEasing && forwardDuration == other.forwardDuration &&
           backwardEasing == other.backwardEasing && backwardDuration == other.backwardDuration &&
           startValue == other.startValue && endValue == other.endValue;
}
