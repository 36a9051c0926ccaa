/*
 * Checks the value type that describes a movement there and back: what an empty one holds, that
 * equality looks at every field, and that it survives a trip through QVariant.
 */
#include "uilib/anim/animationparams.h"

#include <gtest/gtest.h>

TEST(AnimationParams, EmptyValueIsLinearZeroWithInvalidValues)
{
    const AnimationParams empty;
    EXPECT_EQ(empty.forwardEasing, QEasingCurve::Linear);
    EXPECT_EQ(empty.forwardDuration, 0);
    EXPECT_EQ(empty.backwardEasing, QEasingCurve::Linear);
    EXPECT_EQ(empty.backwardDuration, 0);
    EXPECT_FALSE(empty.startValue.isValid());
    EXPECT_FALSE(empty.endValue.isValid());
    EXPECT_TRUE(empty.isEmpty());
}

TEST(AnimationParams, EqualOnlyWhenEveryFieldIsEqual)
{
    const AnimationParams hover(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500, 0.0, 1.0);
    EXPECT_EQ(hover, AnimationParams(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500, 0.0, 1.0));
    EXPECT_FALSE(hover.isEmpty());

    // Each entry differs from hover in exactly one field, in the order of the constructor's
    // arguments, so a field left out of the comparison shows up as a failure.
    const AnimationParams variants[] = {
        {QEasingCurve::InCubic, 200, QEasingCurve::InCubic, 500, 0.0, 1.0},
        {QEasingCurve::OutCubic, 201, QEasingCurve::InCubic, 500, 0.0, 1.0},
        {QEasingCurve::OutCubic, 200, QEasingCurve::OutCubic, 500, 0.0, 1.0},
        {QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 499, 0.0, 1.0},
        {QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500, 0.1, 1.0},
        {QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500, 0.0, QVariant()},
    };
    for (const AnimationParams &other : variants)
        EXPECT_NE(hover, other);
}

TEST(AnimationParams, TravelsAsAVariant)
{
    const AnimationParams press(QEasingCurve::OutCubic, 200, QEasingCurve::OutCubic, 200, 0.0, 1.0);
    const QVariant carried = QVariant::fromValue(press);
    // value() returns a default-constructed object when the types do not match, so press must not
    // be empty for this to prove anything.
    EXPECT_EQ(carried.value<AnimationParams>(), press);
}
