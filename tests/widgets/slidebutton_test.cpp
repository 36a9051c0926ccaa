// The slide button beside its target on a shown window (offscreen platform): where it stands at each
// point of its slide (the rectangle the slide formula gives), and when it slides out, slides back or
// jumps as the pointer moves over the two buttons. The hide timer is delivered by hand and the slide
// animation is moved to chosen times, so nothing waits.
#include "widgets/slidebutton.h"

#include "tests/widgets/themetesting.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationprogress.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The rectangle the slide formula gives: each edge from the rest place to the slid-out place by the
// progress, truncated towards zero.
QRect expectedSlidePlace(QPoint anchor, QSize size, QSize slide, double progress)
{
    // With an even size the integer halves are exact: anchor (120, 120) and a 24 x 24 button give
    // a rest place of (108, 108), and the slide (0, -41) puts the slid-out place at (108, 67).
    const QRect rest(anchor.x() - size.width() / 2, anchor.y() - size.height() / 2, size.width(), size.height());
    const QRect out = rest.translated(slide.width(), slide.height());
    // The two ends are returned as they are, since truncation would turn tiny noise into a whole
    // pixel: 108 - 41 * 1e-13 is just under 108 and would become 107. In between the fraction is
    // dropped, so half way is 87.5 and gives 87.
    const auto edge = [progress](int from, int to) {
        if (std::abs(progress) <= 1e-12)
            return from;
        if (std::abs(progress - 1.0) <= 1e-12)
            return to;
        return int(std::trunc(from + (to - from) * progress));
    };
    // QRect takes inclusive corners, and right() is left() + width() - 1. The four edges are
    // truncated separately, yet opposite edges share the same fraction, so the size stays 24 x 24
    // as long as the coordinates are positive.
    return QRect(QPoint(edge(rest.left(), out.left()), edge(rest.top(), out.top())),
                 QPoint(edge(rest.right(), out.right()), edge(rest.bottom(), out.bottom())));
}

// Holds a shown window with the target and its slide button. The tests send pointer events,
// deliver the timer event and set the animation time themselves, so the helpers below stand in for
// the passing of time.
class SlideButtonTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        window = std::make_unique<QWidget>();
        window->setGeometry(200, 200, 300, 200);
        target = new CButton(10, window.get());
        target->setGeometry(100, 100, 40, 40);
        slide = new SlideButton(window.get(), target);
        slide->resize(24, 24);
        slide->setAnimation(AnimationParams(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 200, 0.0, 1.0));
        slide->setHideDelay(100);
        slide->setSlideSize(kSlide);
        // The first processEvents handles what showing has queued before the slide button is
        // hidden, and the second handles what hiding queues, so a test does not start with such
        // events pending.
        window->show();
        QApplication::processEvents();
        slide->setVisible(false, false);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // The widgets go before the base fixture is torn down, the reverse of the order in SetUp.
        window.reset();
        ThemeTest::TearDown();
    }

    static void hoverEnter(QWidget *widget)
    {
        // QWidget::underMouse() reads this attribute. It is set before the event, so a handler
        // that asks already finds the pointer inside.
        widget->setAttribute(Qt::WA_UnderMouse, true);
        const QPoint at = widget->rect().center();
        QEnterEvent enter(at, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &enter);
    }

    static void hoverLeave(QWidget *widget)
    {
        widget->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }

    // The hide delay has passed: the timer fires as the event loop would deliver it.
    void fireHideTimer()
    {
        QTimer *timer = slide->hideTimer();
        // A failed assertion leaves just this helper; the calling test carries on.
        ASSERT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 100);
        // QTimer reacts to an event carrying its own id, and it has a valid id while it is active,
        // hence the check first.
        QTimerEvent fired(timer->timerId());
        QCoreApplication::sendEvent(timer, &fired);
    }

    QPropertyAnimation *slideAnimation() const { return slide->slideProgress()->animator()->animation("progress"); }

    void finishSlide()
    {
        QPropertyAnimation *animation = slideAnimation();
        // A forward run ends at the duration (200), a backward run at 0. Reaching that end also
        // stops the animation.
        animation->setCurrentTime(animation->direction() == QAbstractAnimation::Forward ? animation->duration() : 0);
    }

    // Centre of the target, worked out from the geometry given in SetUp; change both together.
    QPoint anchor() const { return QPoint(100 + 40 / 2, 100 + 40 / 2); }

    const QSize kSlide = QSize(0, -41);
    std::unique_ptr<QWidget> window;
    CButton *target = nullptr;
    SlideButton *slide = nullptr;
};

} // namespace

TEST_F(SlideButtonTest, SlidesOutOfTheHoveredTargetAlongItsSlide)
{
    hoverEnter(target);
    fireHideTimer();
    CAnimationProgress *progress = slide->slideProgress();
    EXPECT_EQ(progress->pos(), CAnimateionProp::End);
    EXPECT_TRUE(progress->isRunning()) << "an unchecked target animates the slide";
    EXPECT_TRUE(slide->isVisible());
    // The slide has started but its time has not moved on, so the button still stands at rest.
    EXPECT_EQ(slide->geometry(), expectedSlidePlace(anchor(), QSize(24, 24), kSlide, 0.0));

    for (int ms : {50, 100, 150}) {
        slideAnimation()->setCurrentTime(ms);
        // The progress is read back rather than computed from the easing curve, so this checks the
        // place against the progress, whatever the curve.
        const double p = progress->progress();
        EXPECT_GT(p, 0.0);
        EXPECT_LT(p, 1.0);
        EXPECT_EQ(slide->geometry(), expectedSlidePlace(anchor(), QSize(24, 24), kSlide, p)) << ms << " ms";
    }
    finishSlide();
    // Written out in numbers as a check that does not lean on expectedSlidePlace.
    EXPECT_EQ(slide->geometry(), QRect(108, 108 - 41, 24, 24));
}

TEST_F(SlideButtonTest, MovingFromTheTargetOntoTheSlideButtonKeepsItOut)
{
    hoverEnter(target);
    fireHideTimer();
    finishSlide();

    hoverLeave(target);
    EXPECT_TRUE(slide->hideTimer()->isActive());
    hoverEnter(slide);
    // The timer started by leaving the target fires with the pointer on the slide button, and that
    // keeps the slide at its end.
    fireHideTimer();
    EXPECT_EQ(slide->slideProgress()->pos(), CAnimateionProp::End);
    EXPECT_EQ(slide->slideProgress()->progress(), 1.0);
    EXPECT_TRUE(slide->isVisible());

    hoverLeave(slide);
    fireHideTimer();
    EXPECT_EQ(slide->slideProgress()->pos(), CAnimateionProp::Start) << "the pointer left both";
    EXPECT_TRUE(slide->slideProgress()->isRunning());
}

TEST_F(SlideButtonTest, ForbiddingTheSlideSendsItBackAtOnce)
{
    hoverEnter(target);
    fireHideTimer();
    finishSlide();
    // No timer is delivered after this call: the change of direction has to come from the call
    // itself.
    slide->setSlideAllowed(false);
    EXPECT_FALSE(slide->hideTimer()->isActive()) << "no delay";
    EXPECT_EQ(slide->slideProgress()->pos(), CAnimateionProp::Start);
    EXPECT_TRUE(slide->slideProgress()->isRunning()) << "animated: the target is shown and unchecked";
    finishSlide();
    EXPECT_EQ(slide->geometry(), expectedSlidePlace(anchor(), QSize(24, 24), kSlide, 0.0));

    // Hovering the target no longer brings it out.
    hoverLeave(target);
    // The timer does start and fire again here, but its outcome stays at Start.
    hoverEnter(target);
    fireHideTimer();
    EXPECT_EQ(slide->slideProgress()->pos(), CAnimateionProp::Start);
}

TEST_F(SlideButtonTest, ACheckedTargetMakesTheSlideJump)
{
    target->setCheckable(true);
    target->setChecked(true);
    hoverEnter(target);
    fireHideTimer();
    // finishSlide is not called in this test; the progress is at its end as soon as the timer has
    // fired.
    EXPECT_FALSE(slide->slideProgress()->isRunning());
    EXPECT_EQ(slide->slideProgress()->progress(), 1.0);
    EXPECT_EQ(slide->geometry(), QRect(108, 67, 24, 24));
    hoverLeave(target);
    fireHideTimer();
    EXPECT_EQ(slide->slideProgress()->progress(), 0.0);
    EXPECT_EQ(slide->geometry(), QRect(108, 108, 24, 24));
}
