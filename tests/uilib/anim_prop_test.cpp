// Time is driven by setting the animations' current time by hand; the event loop never runs, so Qt's
// animation timer cannot move anything behind the test's back.
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationgeom.h"
#include "uilib/anim/canimationprogress.h"
#include "uilib/anim/canimationshow.h"
#include "uilib/anim/copacityeffect.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr const char *kProgress = "progress";

// Sets up one animated property. The target's own parameters are empty, so the tests move it
// through prop and not through the target's own animator. Members are destroyed in reverse order,
// so prop, which was given the target, goes first.
struct PropFixture
{
    explicit PropFixture(const AnimationParams &params)
        : target(nullptr, AnimationParams())
        , prop(&target)
    {
        prop.setAnimation(&target, kProgress, params);
    }
    QPropertyAnimation *animation() const { return prop.animation(kProgress); }

    CAnimationProgress target; // any object with a double property
    CAnimateionProp prop;
};

// Different curves and durations each way let a test tell which direction's settings are in use.
const AnimationParams kHover(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500, 0.0, 1.0);

} // namespace

// Registering a property the target lacks must leave no trace: later calls with that name do
// nothing or give defaults, such as Start for the position and null for the animation.
TEST(AnimProp, UnknownOrUnreadablePropertyRegistersNothing)
{
    CAnimationProgress target(nullptr, AnimationParams());
    CAnimateionProp prop;
    prop.setAnimation(&target, "noSuchProperty", kHover);
    EXPECT_FALSE(prop.contains("noSuchProperty"));
    EXPECT_EQ(prop.animation("noSuchProperty"), nullptr);
    EXPECT_TRUE(prop.params("noSuchProperty").isEmpty());
    prop.moveTo("noSuchProperty", CAnimateionProp::End);
    EXPECT_EQ(prop.pos("noSuchProperty"), CAnimateionProp::Start);
    EXPECT_FALSE(prop.isRunning("noSuchProperty"));
}

TEST(AnimProp, RegistrationWritesTheStartValueAtOnce)
{
    CAnimationProgress target(nullptr, AnimationParams());
    // 0.7 differs from the start value, so finding 0.25 afterwards proves that registration wrote
    // it without any move.
    target.setProgress(0.7);
    CAnimateionProp prop;
    prop.setAnimation(&target, kProgress,
                      AnimationParams(QEasingCurve::Linear, 100, QEasingCurve::Linear, 100, 0.25, 1.0));
    EXPECT_DOUBLE_EQ(target.progress(), 0.25);
    EXPECT_EQ(prop.pos(kProgress), CAnimateionProp::Start);
    EXPECT_FALSE(prop.isRunning(kProgress));
}

TEST(AnimProp, MovingToWhereItRestsOrRunsChangesNothing)
{
    PropFixture f(kHover);
    // The last argument asks for a jump instead of a run. The spies are created afterwards, so
    // they count only what moveTo causes.
    f.prop.setPos(kProgress, CAnimateionProp::End, false);
    QSignalSpy changes(&f.target, &CAnimationProgress::progressChanged);
    QSignalSpy states(f.animation(), &QAbstractAnimation::stateChanged);
    f.prop.moveTo(kProgress, CAnimateionProp::End);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(states.count(), 0);
    EXPECT_FALSE(f.prop.isRunning(kProgress));

    f.prop.moveTo(kProgress, CAnimateionProp::Start);
    f.animation()->setCurrentTime(300);
    f.prop.moveTo(kProgress, CAnimateionProp::Start);
    EXPECT_EQ(f.animation()->currentTime(), 300) << "a run towards the same end is not restarted";
    EXPECT_EQ(f.animation()->state(), QAbstractAnimation::Running);
}

TEST(AnimProp, ReversingHalfWayKeepsTheVisibleValue)
{
    PropFixture f(kHover);
    f.prop.moveTo(kProgress, CAnimateionProp::End);
    f.animation()->setCurrentTime(100);
    const double reached = f.target.progress();
    EXPECT_NEAR(reached, 0.875, 1e-9); // OutCubic at half time

    f.prop.moveTo(kProgress, CAnimateionProp::Start);
    QPropertyAnimation *animation = f.animation();
    // The new run goes backward from the time at which its own curve shows the value reached. For
    // InCubic that is the cube root of 0.875, about 0.9565, times 500 ms. At 478 ms the curve
    // gives about 0.874, so nothing visibly jumps; starting from 500 would jump to 1.0.
    EXPECT_EQ(animation->direction(), QAbstractAnimation::Backward);
    EXPECT_EQ(animation->duration(), 500);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InCubic);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    // Six bisection steps land within a few milliseconds of the exact inverse (478.2 ms).
    EXPECT_EQ(animation->currentTime(), 478);
    EXPECT_NEAR(QEasingCurve(QEasingCurve::InCubic).valueForProgress(animation->currentTime() / 500.0), reached, 0.01);
    EXPECT_NEAR(f.target.progress(), reached, 0.01);
}

TEST(AnimProp, BounceCurvesTakeTheValueAsProgress)
{
    // The linear run stands at 0.5 after 100 of its 200 ms. OutBounce passes the same value more
    // than once, so it has no single inverse, and 0.5 * 500 gives the 250 ms expected below.
    PropFixture f(AnimationParams(QEasingCurve::Linear, 200, QEasingCurve::OutBounce, 500, 0.0, 1.0));
    f.prop.moveTo(kProgress, CAnimateionProp::End);
    f.animation()->setCurrentTime(100);
    f.prop.moveTo(kProgress, CAnimateionProp::Start);
    // Bisection on OutBounce would have settled near 0.37; the value itself (0.5) is taken.
    EXPECT_EQ(f.animation()->currentTime(), 250);
}

TEST(AnimProp, JumpToStartDuringAForwardRunPausesAtZero)
{
    PropFixture f(kHover);
    f.prop.moveTo(kProgress, CAnimateionProp::End);
    f.animation()->setCurrentTime(120);
    // The jump back to time 0 leaves the animation paused instead of stopped, so the movement
    // still counts as under way and a later move can resume it.
    f.prop.setPos(kProgress, CAnimateionProp::Start, false);
    EXPECT_EQ(f.animation()->state(), QAbstractAnimation::Paused);
    EXPECT_EQ(f.animation()->currentTime(), 0);
    EXPECT_DOUBLE_EQ(f.target.progress(), 0.0);
    EXPECT_TRUE(f.prop.isRunning(kProgress)) << "paused counts as running";
}

TEST(AnimProp, NewParametersFinishARunningMovementAtOnce)
{
    PropFixture f(kHover);
    f.prop.moveTo(kProgress, CAnimateionProp::End);
    f.animation()->setCurrentTime(50);
    const AnimationParams slower(QEasingCurve::Linear, 800, QEasingCurve::Linear, 900, 0.0, 2.0);
    // New parameters do not blend into the old run: the movement is taken to its end under the new
    // values, so the target shows 2.0, not the old end value 1.0.
    f.prop.setAnimation(&f.target, kProgress, slower);
    EXPECT_EQ(f.prop.params(kProgress), slower);
    EXPECT_DOUBLE_EQ(f.target.progress(), 2.0);
    EXPECT_EQ(f.animation()->currentTime(), f.animation()->duration());
    EXPECT_NE(f.animation()->state(), QAbstractAnimation::Running);
}

TEST(AnimProgress, StartedOncePerMovementFromRestAndFinishedWithThePositionReached)
{
    CAnimationProgress progress(nullptr, kHover);
    QSignalSpy started(&progress, &CAnimationProgress::started);
    QSignalSpy finished(&progress, &CAnimationProgress::finished);
    QPropertyAnimation *animation = progress.animator()->animation("progress");

    progress.moveToEnd();
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).value<CAnimateionProp::Pos>(), CAnimateionProp::End);
    animation->setCurrentTime(50);
    // Pausing at 0 does not end the movement, so resuming it sends no second started signal.
    progress.setPos(CAnimateionProp::Start, false); // paused at 0
    progress.moveToEnd();                           // resumes
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);

    // Setting the time to the full duration ends the run inside this call, so finished has been
    // sent before the next line.
    animation->setCurrentTime(animation->duration());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<CAnimateionProp::Pos>(), CAnimateionProp::End);
    EXPECT_DOUBLE_EQ(progress.progress(), 1.0);
    EXPECT_FALSE(progress.isRunning());
}

TEST(AnimProgress, SetProgressSignalsOnlyRealChanges)
{
    CAnimationProgress progress(nullptr, kHover);
    QSignalSpy changes(&progress, &CAnimationProgress::progressChanged);
    // The first call sets the value already there and the third differs by 1e-14, which is treated
    // as equal, so one signal is left.
    progress.setProgress(0.0);
    progress.setProgress(0.5);
    progress.setProgress(0.5 + 1e-14);
    EXPECT_EQ(changes.count(), 1);
}

TEST(AnimBase, RunAgainTakesTheTimeThatWasLeft)
{
    QWidget window;
    window.resize(200, 200);
    auto *child = new QWidget(&window);
    child->setGeometry(0, 0, 10, 10);
    window.show();
    auto *geom = new CAnimationGeom(child);
    geom->animateTo(QRect(100, 0, 10, 10), true, 300, false);
    ASSERT_TRUE(geom->isRunning());
    geom->animation()->setCurrentTime(100);
    const QRect reached = child->geometry();
    EXPECT_GT(reached.x(), 0);
    EXPECT_LT(reached.x(), 100);

    // This call interrupts the first run at 100 of its 300 ms, so the new one gets 300 - 100 = 200
    // ms and begins at the geometry reached, not at the old start.
    geom->animateTo(QRect(0, 50, 10, 10), true, 300, false);
    EXPECT_EQ(geom->animation()->duration(), 200);
    EXPECT_EQ(geom->animation()->startValue().toRect(), reached);
    geom->animation()->setCurrentTime(200);
    EXPECT_EQ(child->geometry(), QRect(0, 50, 10, 10));
    EXPECT_FALSE(geom->isRunning());
}

TEST(AnimBase, FixedAxesTakeTheExtentAsFixedSize)
{
    QWidget window;
    auto *child = new QWidget(&window);
    // Only the width is fixed, so it alone is written as both minimum and maximum. The height is
    // Preferred and keeps its minimum of 0, though the geometry takes 80.
    child->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *geom = new CAnimationGeom(child);
    geom->animateTo(QRect(5, 6, 70, 80), false, 300, false);
    EXPECT_EQ(child->geometry(), QRect(5, 6, 70, 80));
    EXPECT_EQ(child->minimumWidth(), 70);
    EXPECT_EQ(child->maximumWidth(), 70);
    EXPECT_EQ(child->minimumHeight(), 0);
}

TEST(AnimBase, WaitingRunReturnsOnceTheMovementHasEnded)
{
    QWidget window;
    window.resize(100, 100);
    auto *child = new QWidget(&window);
    window.show();
    auto *geom = new CAnimationGeom(child);
    QSignalSpy finished(geom, &CAnimationBase::finished);
    // The last argument makes animateTo wait, so time is not set by hand here: the 30 ms pass
    // inside the call, and on return the geometry is final.
    geom->animateTo(QRect(40, 40, 20, 20), true, 30, true);
    EXPECT_FALSE(geom->isRunning());
    EXPECT_EQ(child->geometry(), QRect(40, 40, 20, 20));
    EXPECT_EQ(finished.count(), 1);
}

TEST(AnimShow, HiddenWidgetIsNotAnimatedToZero)
{
    QWidget window;
    auto *child = new QWidget(&window);
    auto *effect = new COpacityEffect(child);
    child->hide();
    auto *show = new CAnimationShow(child);
    // A hidden widget has nothing to fade, so the opacity drops to 0 at once and no run starts,
    // although an animated one of 200 ms is asked for.
    show->animateTo(0.0, true, 200, false);
    EXPECT_FALSE(show->isRunning());
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
    EXPECT_TRUE(child->isHidden());

    QSignalSpy values(show->animation(), &QVariantAnimation::valueChanged);
    show->animateTo(0.0, true, 200, false);
    EXPECT_EQ(values.count(), 0) << "the target is where it stands";
}

TEST(AnimShow, FadesAVisibleWidgetOutAndHidesIt)
{
    QWidget window;
    window.resize(50, 50);
    auto *child = new QWidget(&window);
    window.show();
    auto *show = new CAnimationShow(child);
    show->animateTo(0.0, true, 200, false);
    COpacityEffect *effect = COpacityEffect::of(child);
    ASSERT_NE(effect, nullptr) << "an effect is put on a widget that has none";
    ASSERT_TRUE(show->isRunning());
    show->animation()->setCurrentTime(100);
    EXPECT_NEAR(effect->opacity(), 0.5, 1e-9); // InOutQuad is symmetric
    // The widget stays visible during the fade and is hidden when the run ends at 200 ms; hiding
    // it earlier would cut the fade short.
    EXPECT_TRUE(child->isVisible());
    show->animation()->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
    EXPECT_FALSE(child->isVisible());
}
