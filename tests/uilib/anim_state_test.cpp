// Widget state animations. Time is driven by setting the animations' current time by hand.
#include "uilib/anim/animationtheme.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationshow2.h"
#include "uilib/anim/canimationwidget.h"
#include "uilib/anim/copacityeffect.h"
#include "uilib/style/cpalette.h"
#include "uilib/style/cstyle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPropertyAnimation>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Delivers the event synchronously through sendEvent(), so a test can check the resulting state on
// its very next line without running an event loop.
void send(QWidget *widget, QEvent::Type type)
{
    // Qt's focus handling casts these two types to QFocusEvent, so a plain QEvent carrying the
    // type would be read as an object it is not.
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        QFocusEvent event(type);
        QCoreApplication::sendEvent(widget, &event);
        return;
    }
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

// QWidget is listed first so that it is already constructed when CAnimationShow2 receives the
// pointer to it. The class counts finished shows, so a test can tell the end of a fade-in from the
// end of a fade-out.
class FadingWidget : public QWidget, public CAnimationShow2
{
public:
    explicit FadingWidget(QWidget *parent)
        : QWidget(parent)
        , CAnimationShow2(this)
    {
    }
    int shownCount = 0;

protected:
    void showAnimationFinished() override { ++shownCount; }
};

// A theme whose disabled widgets keep more of their opacity.
class SofterPalette : public Cpalette
{
public:
    QString styleId() const override { return QStringLiteral("softer"); }
    // The disabled opacity drop is read through role 0: 0.25 leaves a disabled widget at 1 - 0.25
    // = 0.75, where the usual drop of 0.6 leaves 0.4. Other roles keep the base palette's values.
    double opacity(int role) const override { return role == 0 ? 0.25 : Cpalette::opacity(role); }
};

// Call this only after an animated show: visibilityAnimator() is null on a widget that has only
// been switched without animation. One animation serves both directions, so a pointer fetched for
// the show can still be used for the hide.
QPropertyAnimation *fadeOf(const FadingWidget &widget)
{
    return widget.visibilityAnimator()->animator()->animation("progress");
}

} // namespace

TEST(AnimState, DisablingAHiddenWidgetJumpsAVisibleOneFades)
{
    QWidget window;
    auto *child = new QWidget(&window);
    // Level 1 follows the enabled state. The child is the parent of the state object, and
    // setWidget() is still needed to name the widget being tracked.
    auto *state = new CAnimationInactive(1, child);
    state->setWidget(child);

    // The window has not been shown yet, so the child is not visible and the progress goes
    // straight to 1.0 with no animation started. The opacity is then 1 - 0.6 * 1.0 = 0.4.
    child->setEnabled(false);
    EXPECT_TRUE(state->isDisabled());
    EXPECT_DOUBLE_EQ(state->disabledProgress(), 1.0);
    EXPECT_FALSE(state->animator()->isRunning("disabledProgress"));
    EXPECT_DOUBLE_EQ(state->opacity(), 0.4) << "the library's drop of 0.6";

    // Showing the window first is what makes the next change of the enabled state run as a fade
    // instead of a jump.
    window.show();
    child->setEnabled(true);
    QPropertyAnimation *fade = state->animator()->animation("disabledProgress");
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InCubic);
    EXPECT_EQ(fade->duration(), 500);
    // Enabling plays the fade back towards time 0, so setting the time to 0 completes it and
    // leaves no disabled progress.
    fade->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(state->disabledProgress(), 0.0);
    EXPECT_FALSE(state->hasDisabledProgress());
}

TEST(AnimState, ADisabledWidgetIsNeverHovered)
{
    QWidget window;
    auto *child = new QWidget(&window);
    // Level 2 is needed here: at lower levels Enter is ignored for enabled widgets too, and the
    // test would prove nothing.
    auto *state = new CAnimationWidget(2, child);
    state->setWidget(child);
    child->setEnabled(false);
    send(child, QEvent::Enter);
    EXPECT_FALSE(state->isHovered());
    EXPECT_FALSE(state->animator()->isRunning("hoveredProgress"));

    child->setEnabled(true);
    // The Enter sent while the child was disabled left no hover behind, so a new one is sent after
    // enabling it.
    send(child, QEvent::Enter);
    EXPECT_TRUE(state->isHovered());
    send(child, QEvent::Leave);
    EXPECT_FALSE(state->isHovered());
}

TEST(AnimState, TrackingLevelsDecideWhichEventsCount)
{
    struct Case
    {
        // Level 0 follows nothing, 1 the enabled state, and 2 hover and focus as well.
        int level;
        bool followsEnabled;
        bool followsHoverAndFocus;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        QWidget window;
        auto *child = new QWidget(&window);
        auto *state = new CAnimationWidget(c.level, child);
        state->setWidget(child);
        EXPECT_EQ(state->trackingLevel(), c.level);
        // Hover and focus go first, while the child is still enabled, because a disabled widget
        // refuses hover and level 2 would then look like level 1.
        send(child, QEvent::Enter);
        send(child, QEvent::FocusIn);
        EXPECT_EQ(state->isHovered(), c.followsHoverAndFocus);
        EXPECT_EQ(state->isChecked(), c.followsHoverAndFocus) << "edit fields show focus as checked";
        child->setEnabled(false);
        EXPECT_EQ(state->isDisabled(), c.followsEnabled);
    }
}

TEST(AnimState, SettingTheStoredStateDoesNothingWhateverTheAnimationFlag)
{
    // Without a tracked widget the setters are the only thing that changes the state.
    CAnimationWidget state(0);
    state.setHovered(true, true);
    QPropertyAnimation *hover = state.animator()->animation("hoveredProgress");
    hover->setCurrentTime(50);
    // False asks for a jump to the end, but the stored value is already true, so the call leaves
    // the running fade alone at 50 ms.
    state.setHovered(true, false);
    EXPECT_EQ(hover->state(), QAbstractAnimation::Running);
    EXPECT_EQ(hover->currentTime(), 50);
}

TEST(AnimState, SnapshotCarriesWhatPaintingReads)
{
    CAnimationWidget state(0);
    state.setChecked(true, false);
    state.setDisabled(true, false);
    // Set with animation, unlike the two before it: the pressed flag turns true at once while its
    // progress stays at 0.0 until the animation's time advances. The snapshot therefore has to
    // carry flags and progress separately.
    state.setPressed(true, true);
    const CAnimationState snapshot = state.animationState();
    EXPECT_DOUBLE_EQ(snapshot.checkedProgress, 1.0);
    EXPECT_DOUBLE_EQ(snapshot.disabledProgress, 1.0);
    EXPECT_DOUBLE_EQ(snapshot.pressedProgress, 0.0) << "the press fade has not started to move";
    EXPECT_TRUE(snapshot.checked && snapshot.pressed && snapshot.disabled);
    EXPECT_DOUBLE_EQ(snapshot.inactiveOpacity(), state.opacity());
}

TEST(AnimState, ThemeSwitchFollowsThePaletteOpacity)
{
    CAnimationInactive plain(1);
    CAnimationInactive customised(1);
    // A drop set by hand is kept through theme switches; the plain object takes the new palette's
    // value instead.
    customised.setDisabledOpacityDrop(0.5);
    EXPECT_DOUBLE_EQ(plain.disabledOpacityDrop(), 0.6);

    const QFont applicationFont = QApplication::font();
    auto *softer = new SofterPalette;
    // The registry becomes the palette's parent, yet the test may delete the palette itself, since
    // a QObject leaves its parent's list of children when destroyed.
    softer->setParent(CStyle::instance());
    CStyle::instance()->registerStyle(softer);
    ASSERT_TRUE(CStyle::instance()->setCurrentStyle(QStringLiteral("softer")));
    EXPECT_DOUBLE_EQ(plain.disabledOpacityDrop(), 0.25);
    EXPECT_DOUBLE_EQ(customised.disabledOpacityDrop(), 0.5);

    // The application's registry falls back to its default palette once this one is gone; the font
    // the switch set is put back too.
    delete softer;
    QApplication::setFont(applicationFont);
}

TEST(AnimState, ThemeSwitchKeepsCustomisedCurves)
{
    CAnimationWidget state(0);
    const AnimationParams custom(QEasingCurve::Linear, 150, QEasingCurve::InCubic, 150, 0.0, 1.0);
    state.setCheckedAnimation(custom);
    state.setDisabledOpacityDrop(0.3);

    const AnimationParams dark(QEasingCurve::InOutQuad, 90, QEasingCurve::InOutQuad, 90, 0.0, 1.0);
    // The sources are shared by the whole process, and the first lambda refers to the local
    // variable dark, so both must be replaced again before this test returns.
    animationtheme::setSources([&](int) { return dark; }, [](int) { return 0.9; });
    state.applyStyle(); // what the style registry calls on a theme switch
    // The application's style registry answered before; it answers again for the cases after this one.
    animationtheme::setSources([](int preset) { return CStyle::instance()->currentPalette()->animationParams(preset); },
                               [](int role) { return CStyle::instance()->currentPalette()->opacity(role); });

    // The animator holds its own parameters since applyStyle(), so they still equal dark although
    // the sources have been put back. Only the checked curve and the drop, both set by hand,
    // differ.
    EXPECT_EQ(state.animator()->params("hoveredProgress"), dark);
    EXPECT_EQ(state.animator()->params("pressedProgress"), dark);
    EXPECT_EQ(state.animator()->params("disabledProgress"), dark);
    EXPECT_EQ(state.animator()->params("checkedProgress"), custom);
    EXPECT_DOUBLE_EQ(state.disabledOpacityDrop(), 0.3);
}

TEST(AnimState, AnimatedShowStartsAlmostTransparentAndFadesIn)
{
    QWidget window;
    auto *widget = new FadingWidget(&window);
    // An explicitly hidden child stays hidden when its window is shown, which leaves the first
    // appearance to showAnimated().
    widget->hide();
    window.show();

    widget->showAnimated();
    EXPECT_TRUE(widget->isVisible()) << "visible at once while the fade runs";
    COpacityEffect *effect = COpacityEffect::of(widget);
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.001);
    QPropertyAnimation *fade = fadeOf(*widget);
    EXPECT_EQ(fade->duration(), 250);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_TRUE(effect->isCaching()) << "the fade reuses one picture of the widget";

    // Reaching the full 250 ms finishes the fade within this call: the effect is switched off, its
    // cached picture is dropped and the finished hook runs once.
    fade->setCurrentTime(250);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    EXPECT_FALSE(effect->isEnabled());
    EXPECT_FALSE(effect->isCaching());
    EXPECT_EQ(widget->shownCount, 1);

    widget->hideAnimated();
    // The hide plays the same animation backwards from 250 ms, so 125 is halfway and 0 is the end.
    // The widget is really hidden only at 0.
    fade->setCurrentTime(125);
    EXPECT_TRUE(widget->isVisible()) << "stays visible while its opacity falls";
    EXPECT_GT(effect->opacity(), 0.0);
    fade->setCurrentTime(0);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(widget->shownCount, 1) << "the end of a hide is no show";
}

TEST(AnimState, HidingByCodeDuringAFadeInResetsTheProgress)
{
    QWidget window;
    auto *widget = new FadingWidget(&window);
    widget->hide();
    window.show();
    widget->showAnimated();
    // 100 of 250 ms is 0.4 of the time, and OutCubic turns that into about 1 - 0.6^3 = 0.784, well
    // above the 0.5 required next.
    fadeOf(*widget)->setCurrentTime(100);
    ASSERT_GT(widget->visibilityAnimator()->progress(), 0.5);

    // This is the plain QWidget::hide(), not hideAnimated(): the interrupted fade must not leave
    // its progress or opacity at a middle value.
    widget->hide();
    EXPECT_DOUBLE_EQ(widget->visibilityAnimator()->progress(), 0.0);
    EXPECT_DOUBLE_EQ(COpacityEffect::of(widget)->opacity(), 0.0);
    EXPECT_FALSE(widget->isVisible());
}

TEST(AnimState, WithoutAnimatorAPlainSetVisible)
{
    QWidget window;
    auto *widget = new FadingWidget(&window);
    window.show();
    // Both base classes have a setVisible(), so an unqualified call would be ambiguous and the
    // cast picks the one with the animation flag. With that flag false, neither an animator nor a
    // graphics effect is created.
    static_cast<CAnimationShow2 *>(widget)->setVisible(false, false);
    EXPECT_TRUE(widget->isHidden());
    EXPECT_EQ(widget->visibilityAnimator(), nullptr);
    EXPECT_EQ(widget->graphicsEffect(), nullptr);
    static_cast<CAnimationShow2 *>(widget)->setVisible(true, false);
    EXPECT_TRUE(widget->isVisible());
}
