#pragma once

#include <QEasingCurve>
#include <QMetaType>
#include <QVariant>

// How one property animates: the curve and duration of a full movement towards its end value
// (forward) and towards its start value (backward), and the two values. The theme palette hands
// these out by preset number; the empty value (Linear, 0 ms, invalid values both ways) stands for
// "no such preset" or "no such property".
struct AnimationParams
{
    QEasingCurve::Type forwardEasing = QEasingCurve::Linear;
    int forwardDuration = 0; // milliseconds
    QEasingCurve::Type backwardEasing = QEasingCurve::Linear;
    int backwardDuration = 0; // milliseconds
    QVariant startValue;
    QVariant endValue;

    AnimationParams() = default;
    AnimationParams(QEasingCurve::Type forwardEasingType, int forwardDurationMs, QEasingCurve::Type backwardEasingType,
                    int backwardDurationMs, const QVariant &start, const QVariant &end);

    // True for the empty value: both durations and curves at their defaults, both values invalid.
    bool isEmpty() const;

    bool operator==(const AnimationParams &other) const;
    bool operator!=(const AnimationParams &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(AnimationParams)
