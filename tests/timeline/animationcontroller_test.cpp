// The timeline page's animated values. Time is driven by setting the animations' current time by
// hand; expected values come from the easing formulas (OutCubic: 1 - (1 - t)^3, InCubic: t^3). A turn
// re-times the animation to whole milliseconds, so "no jump" means within one millisecond's travel
// of the steeper curve (OutCubic at a quarter: 3 x 0.75^2 / 200 per ms, under 0.01).

#include "tests/timeline/tilefixture.h"
#include "timeline/simpletimelineanimationcontroller.h"
#include "uilib/anim/canimateionprop.h"

#include <QPropertyAnimation>
#include <QSignalSpy>

using namespace tiletest;

namespace {

// A distance in progress, not a time.
constexpr double kOneMillisecond = 0.01;

class AnimationController : public TileFixture
{
protected:
    // GoogleTest builds a new fixture for each test, so every case starts with its own controller,
    // styled once after the base set-up.
    void SetUp() override
    {
        TileFixture::SetUp();
        controller.updateStyle();
    }

    SimpleTimelineAnimationController controller;
};

// The cases follow the relative tolerance of qFuzzyCompare, about one part in 10^12 of the smaller
// value. Around 0.5, a step of 5e-14 is equal and 1e-9 is not; next to zero the tolerance shrinks
// to nothing, so even 1e-15 is a change.
TEST_F(AnimationController, ValuesWithinTheFuzzyToleranceSignalNothing)
{
    QSignalSpy dnd(&controller, &SimpleTimelineAnimationController::dndActivateProgressChanged);
    QSignalSpy blur(&controller, &SimpleTimelineAnimationController::blurProgressChanged);
    QSignalSpy hover(&controller, &SimpleTimelineAnimationController::sliderHoverProgressChanged);
    const struct
    {
        const char *what;
        double from;
        double to;
        bool emits;
    } cases[] = {
        {"the same value", 0.5, 0.5, false},
        {"a millionth of a millionth of the value apart", 0.5, 0.5 * (1 + 1e-13), false},
        {"a billionth apart", 0.5, 0.5 + 1e-9, true},
        {"zero again", 0.0, 0.0, false},
        {"off zero by a hair", 0.0, 1e-15, true},
        {"one to almost one", 1.0, 1.0 - 1e-14, false},
    };
    // Member pointers let one loop put the three properties through the same cases.
    const struct
    {
        void (SimpleTimelineAnimationController::*set)(double);
        double (SimpleTimelineAnimationController::*get)() const;
        QSignalSpy *spy;
    } properties[] = {
        {&SimpleTimelineAnimationController::setDndActivateProgress,
         &SimpleTimelineAnimationController::dndActivateProgress, &dnd},
        {&SimpleTimelineAnimationController::setBlurProgress, &SimpleTimelineAnimationController::blurProgress, &blur},
        {&SimpleTimelineAnimationController::setSliderHoverProgress,
         &SimpleTimelineAnimationController::sliderHoverProgress, &hover},
    };
    for (const auto &p : properties) {
        // Each case first moves to a value far from `from`. Otherwise a value left by the case
        // before could lie within the tolerance, and `from` itself would be ignored.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            (controller.*p.set)(c.from == 0.0 ? 0.25 : 0.0);
            (controller.*p.set)(c.from);
            // Drops the signals of the two preparing writes, so that only the write under test is
            // counted.
            p.spy->clear();
            (controller.*p.set)(c.to);
            EXPECT_EQ(p.spy->count(), c.emits ? 1 : 0);
            if (c.emits) {
                EXPECT_EQ(p.spy->at(0).at(0).toDouble(), c.to);
            }
            // A write that signals nothing must not be stored either, or the value would drift
            // away from what listeners were last told.
            EXPECT_EQ((controller.*p.get)(), c.emits ? c.to : c.from);
        }
    }
}

TEST_F(AnimationController, TheThemesAnimationsAreRegistered)
{
    CAnimateionProp *animator = controller.animator();
    EXPECT_EQ(animator->params("dndActivateProgress"),
              AnimationParams(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 200, 0.0, 1.0));
    EXPECT_EQ(animator->params("blurProgress"),
              AnimationParams(QEasingCurve::InCubic, 200, QEasingCurve::OutCubic, 200, 0.0, 1.0));
    // The only one of the three with unequal durations and a start value above zero.
    EXPECT_EQ(animator->params("sliderHoverProgress"),
              AnimationParams(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500, 0.2, 1.0));
    // 0.2 has no exact binary form, so this compares with a tolerance, while the zeros below are
    // compared exactly.
    EXPECT_DOUBLE_EQ(controller.sliderHoverProgress(), 0.2) << "registration writes the start value";
    EXPECT_EQ(controller.dndActivateProgress(), 0.0);
    EXPECT_EQ(controller.blurProgress(), 0.0);
}

TEST_F(AnimationController, AQuickOnOffTurnsTheAnimationRoundWithoutAJump)
{
    const struct
    {
        const char *name;
        void (SimpleTimelineAnimationController::*toggle)(bool);
        double (SimpleTimelineAnimationController::*get)() const;
        // 50 of 200 ms is a quarter: OutCubic gives 1 - 0.421875 = 0.578125 and InCubic gives
        // 0.015625.
        double atFiftyMs; // the forward curve a quarter of the way
    } cases[] = {
        {"dndActivateProgress", &SimpleTimelineAnimationController::setDndActive,
         &SimpleTimelineAnimationController::dndActivateProgress, 1 - 0.75 * 0.75 * 0.75},
        {"blurProgress", &SimpleTimelineAnimationController::setBlurred,
         &SimpleTimelineAnimationController::blurProgress, 0.25 * 0.25 * 0.25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPropertyAnimation *animation = controller.animator()->animation(c.name);
        ASSERT_NE(animation, nullptr);
        (controller.*c.toggle)(true);
        ASSERT_TRUE(controller.animator()->isRunning(c.name));
        // No event loop runs in this test, so the animation stays where it is put.
        animation->setCurrentTime(50);
        const double reached = (controller.*c.get)();
        EXPECT_NEAR(reached, c.atFiftyMs, 1e-9);

        (controller.*c.toggle)(false);
        // The way back uses the other curve, so the same value lies at another time. On InCubic,
        // 0.578 falls at about 166.6 of 200 ms; whole milliseconds give 0.572 at 166 or 0.582 at
        // 167, both within the allowance.
        EXPECT_NEAR((controller.*c.get)(), reached, kOneMillisecond) << "turning round does not jump";
        EXPECT_EQ(animation->direction(), QAbstractAnimation::Backward);
        // On again while it runs back: still no jump, forwards again.
        (controller.*c.toggle)(true);
        // Two turns have each rounded to a millisecond by now, hence twice the allowance.
        EXPECT_NEAR((controller.*c.get)(), reached, 2 * kOneMillisecond);
        EXPECT_EQ(animation->direction(), QAbstractAnimation::Forward);
        (controller.*c.toggle)(false);

        // Made after the last turn, so it records only the changes of the final run back.
        QSignalSpy changes(&controller, c.name == QLatin1String("blurProgress")
                                            ? &SimpleTimelineAnimationController::blurProgressChanged
                                            : &SimpleTimelineAnimationController::dndActivateProgressChanged);
        // The animation runs backwards here, so time 0 is its end and the value must be exactly 0,
        // not merely close.
        animation->setCurrentTime(0);
        EXPECT_EQ((controller.*c.get)(), 0.0);
        // An ASSERT, because last() below needs at least one entry.
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.last().at(0).toDouble(), 0.0) << "the last change says the value is back at 0";
    }
}

} // namespace
