// The slider: groove clicks, bounds, trim handles, keyboard trimming, batches and hosted trims.
#include "uilib/slider/cslider.h"
#include "uilib/widgets/cbutton.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown 220 x 24 slider over 0..100 with an 8 x 24 handle, moves not animated unless asked.
struct SliderFixture
{
    // With an 8 pixel handle on a 220 pixel slider, the handle's centre has 212 pixels of travel
    // for 100 values, about 2.12 pixels each. The pixel positions used in the tests below rest on
    // these sizes, so changing one here means recomputing them.
    explicit SliderFixture(bool animated = false)
    {
        slider.handle()->setFixedSize(8, 24);
        slider.setRange(0, 100);
        slider.resize(220, 24);
        slider.setHandleAnimated(animated);
        slider.show();
    }
    void withTrims(int lower, int upper)
    {
        slider.lowerTrimHandle()->setFixedSize(8, 24);
        slider.upperTrimHandle()->setFixedSize(8, 24);
        slider.setTrimRange(lower, upper);
        slider.setTrimEnabled(true);
    }
    // Delivers the event synchronously, so its effects can be checked on the next line. Qt creates
    // events already accepted; the flag is cleared first so that true means a handler accepted the
    // event explicitly. The position is in the target's own coordinates, and without a target the
    // slider itself receives it.
    bool send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              QWidget *target = nullptr)
    {
        target = target ? target : &slider;
        QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        event.setAccepted(false);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    int handleCentreX() const { return slider.handle()->x() + slider.handle()->width() / 2; }

    CSlider slider;
};

// Pressing a handle at its own centre leaves no offset between the grip and the handle's position.
QPoint centreOf(QWidget *handle)
{
    return QPoint(handle->width() / 2, handle->height() / 2);
}

} // namespace

TEST(SliderGroove, RefusedPressesAreNotAccepted)
{
    SliderFixture f;
    f.slider.setValue(10);
    EXPECT_FALSE(f.send(QEvent::MouseButtonPress, QPoint(150, 12), Qt::RightButton, Qt::RightButton));
    // An open batch blocks the groove: a left press that would otherwise be taken is refused until
    // endChange.
    f.slider.beginChange();
    EXPECT_FALSE(f.send(QEvent::MouseButtonPress, QPoint(150, 12), Qt::LeftButton, Qt::LeftButton));
    f.slider.endChange();
    // A range of one value leaves nothing to choose, so the press is refused. The value was 10 and
    // is pulled to 7 by the range itself, not by the click.
    f.slider.setRange(7, 7);
    EXPECT_FALSE(f.send(QEvent::MouseButtonPress, QPoint(150, 12), Qt::LeftButton, Qt::LeftButton));
    EXPECT_EQ(f.slider.value(), 7);
}

TEST(SliderGroove, ClickModeZeroPressesJumpsAndDragsFromTheClickPoint)
{
    // Animation is on here on purpose: the handle has to be at its new place right after the press
    // even so.
    SliderFixture f(true);
    QSignalSpy pressed(&f.slider, &QAbstractSlider::sliderPressed);
    QSignalSpy released(&f.slider, &QAbstractSlider::sliderReleased);

    // Travel 4..216: x 110 is value 50.
    EXPECT_TRUE(f.send(QEvent::MouseButtonPress, QPoint(110, 12), Qt::LeftButton, Qt::LeftButton));
    EXPECT_EQ(pressed.count(), 1);
    // (110 - 4) / 212 of the range 0..100 is exactly 50.
    EXPECT_EQ(f.slider.value(), 50);
    EXPECT_EQ(f.handleCentreX(), 110) << "the jump is not animated";

    // The drag goes on from the groove press without touching the handle: (131 - 4) / 212 * 100 is
    // 59.9, which rounds to 60.
    f.send(QEvent::MouseMove, QPoint(131, 12), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f.slider.value(), 60);
    // A release reaches both the handle and the slider, and the two together may give just one
    // sliderReleased.
    f.send(QEvent::MouseButtonRelease, centreOf(f.slider.handle()), Qt::LeftButton, Qt::NoButton, f.slider.handle());
    f.send(QEvent::MouseButtonRelease, QPoint(131, 12), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(released.count(), 1);
    // A grab left behind would send the mouse events of every other widget to this slider.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(SliderGroove, ClickInsideAnOpenPopupSetsTheValueAtOnce)
{
    SliderFixture f(true);
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    // popup() returns at once, unlike exec(), so the menu is still open while the slider gets its
    // press.
    menu.popup(QPoint(400, 400));
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QSignalSpy pressed(&f.slider, &QAbstractSlider::sliderPressed);
    QSignalSpy changed(&f.slider, &QAbstractSlider::valueChanged);
    QSignalSpy released(&f.slider, &QAbstractSlider::sliderReleased);

    // No move or release follows. The single press has to produce pressed, the value change and
    // released by itself, so the slider isn't left waiting for a release.
    f.send(QEvent::MouseButtonPress, QPoint(110, 12), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.slider.value(), 50);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    menu.close();
}

TEST(SliderBounds, EndExclusiveStopsOneBelowTheEnd)
{
    SliderFixture f;
    f.slider.setRange(0, 10);
    // Over 0..10 the last value that can be chosen becomes 9, while the range itself still ends at
    // 10. The value 10 is then drawn where 9 is.
    f.slider.setEndExclusive(1);
    EXPECT_EQ(f.slider.boundedValue(10, f.slider.handle()), 9);
    EXPECT_EQ(f.slider.positionFromValue(10), f.slider.positionFromValue(9));
    f.slider.setValue(10);
    EXPECT_EQ(f.slider.boundedMaximum(), 9);
    // One below the end would be 4 here, under the minimum. The bound stops at the minimum, so 5
    // stays the one valid value, even for a click far to the right.
    f.slider.setRange(5, 5);
    EXPECT_EQ(f.slider.boundedMaximum(), 5);
    EXPECT_EQ(f.slider.valueFromPosition(QPoint(200, 12)), 5);
}

TEST(SliderBounds, TrimDistancesAndTheMainHandleInsideTheTrims)
{
    SliderFixture f;
    f.withTrims(20, 80);
    CButton *lower = f.slider.lowerTrimHandle();
    CButton *upper = f.slider.upperTrimHandle();
    struct Case
    {
        int maximumDistance;
        int endMode;
        QWidget *handle;
        int wanted;
        int bounded;
    };
    // The trims stand at 20 and 80 throughout. A trim stops one short of the other one (79 or 21)
    // and at the range's ends. A maximum distance of 30 holds the lower trim to 80 - 30 = 50 and
    // the upper one to 20 + 30 = 50; 0 means no limit. The main handle may stand on either trim,
    // but with an exclusive end it stops at 79.
    const Case cases[] = {
        {0, 0, lower, 95, 79},
        {0, 0, lower, -5, 0},
        {30, 0, lower, 10, 50},
        {0, 0, upper, 5, 21},
        {30, 0, upper, 99, 50},
        {0, 0, f.slider.handle(), 0, 20},
        {0, 0, f.slider.handle(), 99, 80},
        {0, 1, f.slider.handle(), 99, 79},
    };
    // Both settings are written for each row, so no row depends on the one before. Changing the
    // maximum distance must not move the trims, or the later rows would get other bounds.
    for (const Case &c : cases) {
        f.slider.setMaximumTrimDistance(c.maximumDistance);
        f.slider.setEndExclusive(c.endMode);
        EXPECT_EQ(f.slider.boundedValue(c.wanted, c.handle), c.bounded) << c.wanted << " " << c.maximumDistance;
    }
    f.slider.setMaximumTrimDistance(0);
    f.slider.setEndExclusive(0);

    // A real drag of the lower trim past the upper one stops one short of it.
    const QPoint grip = centreOf(lower);
    f.send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton, lower);
    // 300 pixels is more than the whole 212 pixels of travel, so the wanted value lies past the
    // upper trim wherever the drag starts.
    f.send(QEvent::MouseMove, grip + QPoint(300, 0), Qt::NoButton, Qt::LeftButton, lower);
    f.send(QEvent::MouseButtonRelease, grip + QPoint(300, 0), Qt::LeftButton, Qt::NoButton, lower);
    EXPECT_EQ(f.slider.trimRange(), qMakePair(79, 80));
    EXPECT_EQ(f.slider.value(), 79) << "the main handle follows the trim";
}

TEST(SliderTrims, PressingATrimMovesTheMainHandleBeforeThePressedSignal)
{
    SliderFixture f(true);
    f.withTrims(30, 70);
    f.slider.setValue(60);
    // -1 lies outside the range, so a signal that doesn't arrive fails the checks below.
    int valueAtSignal = -1;
    int handleXAtSignal = -1;
    // The lambda runs during the emission and records what a receiver would see at that moment.
    // Reading the slider after the press would not show whether it moved before or after the
    // signal.
    QObject::connect(&f.slider, &CSlider::lowerTrimPressed, [&] {
        valueAtSignal = f.slider.sliderPosition();
        handleXAtSignal = f.handleCentreX();
    });
    CButton *lower = f.slider.lowerTrimHandle();
    f.send(QEvent::MouseButtonPress, centreOf(lower), Qt::LeftButton, Qt::LeftButton, lower);
    EXPECT_EQ(valueAtSignal, 30);
    EXPECT_EQ(handleXAtSignal, f.slider.positionFromValue(30).x());
    f.send(QEvent::MouseButtonRelease, centreOf(lower), Qt::LeftButton, Qt::NoButton, lower);
}

TEST(SliderTrims, KeysMoveTheSelectedTrimOnly)
{
    SliderFixture f;
    f.withTrims(20, 80);
    QSignalSpy moved(&f.slider, &CSlider::lowerTrimMoved);
    QSignalSpy changed(&f.slider, &CSlider::lowerTrimChanged);

    // No handle has been pressed yet, and the keys act on the lower trim. One step takes it from
    // 20 to 21, and the main handle, which may not stand below it, comes along.
    QTest::keyClick(&f.slider, Qt::Key_Right);
    EXPECT_EQ(f.slider.trimRange().first, 21);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.slider.value(), 21);
    f.slider.setPageStep(10);
    // Shift makes the arrow move by the page step: 21 - 10 = 11.
    QTest::keyClick(&f.slider, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(f.slider.trimRange().first, 11);

    // These are keys with which a plain QAbstractSlider changes its value. Here they are accepted,
    // so they don't travel on to the parent, and the value stays at 11.
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&f.slider, &press);
        EXPECT_TRUE(press.isAccepted()) << key;
    }
    EXPECT_EQ(f.slider.value(), 11);

    // After a drag of the main handle it is the selected one, and the arrows do nothing.
    CButton *main = f.slider.handle();
    // A press and release without any movement is enough to select the main handle.
    f.send(QEvent::MouseButtonPress, centreOf(main), Qt::LeftButton, Qt::LeftButton, main);
    f.send(QEvent::MouseButtonRelease, centreOf(main), Qt::LeftButton, Qt::NoButton, main);
    QTest::keyClick(&f.slider, Qt::Key_Right);
    EXPECT_EQ(f.slider.trimRange(), qMakePair(11, 80));
}

TEST(SliderBatch, EndChangeSignalsOnlyTheDifferences)
{
    SliderFixture f;
    f.withTrims(20, 80);
    f.slider.setValue(40);
    QSignalSpy range(&f.slider, &QAbstractSlider::rangeChanged);
    QSignalSpy value(&f.slider, &QAbstractSlider::valueChanged);
    QSignalSpy lower(&f.slider, &CSlider::lowerTrimChanged);
    QSignalSpy upper(&f.slider, &CSlider::upperTrimChanged);

    // The batch writes back the values the slider already has, so closing it must stay silent.
    f.slider.beginChange();
    f.slider.setRange(0, 100);
    f.slider.setValue(40);
    f.slider.setTrimRange(20, 80);
    f.slider.endChange();
    EXPECT_EQ(range.count() + value.count() + lower.count() + upper.count(), 0);

    // Each property is compared with its state before the batch. The value passes through 45 but
    // is reported once, as 30; the lower trim goes from 20 to 25; the upper one is asked for 80
    // and cut to 50 by the new range.
    f.slider.beginChange();
    f.slider.setRange(0, 50);
    f.slider.setValue(45);
    f.slider.setValue(30);
    f.slider.setTrimRange(25, 80);
    f.slider.endChange();
    EXPECT_EQ(range.count(), 1);
    ASSERT_EQ(value.count(), 1);
    EXPECT_EQ(value.at(0).at(0).toInt(), 30);
    ASSERT_EQ(lower.count(), 1);
    EXPECT_EQ(lower.at(0).at(0).toInt(), 25);
    ASSERT_EQ(upper.count(), 1);
    EXPECT_EQ(upper.at(0).at(0).toInt(), 50);
}

TEST(SliderBatch, RangeChangeMovesATrimLeftOutside)
{
    SliderFixture f;
    f.withTrims(20, 80);
    QSignalSpy lower(&f.slider, &CSlider::lowerTrimChanged);
    // No batch is open here, so the trim's correction from 20 to 30 is signalled by setRange
    // itself, once.
    f.slider.setRange(30, 100);
    EXPECT_EQ(f.slider.trimRange().first, 30);
    ASSERT_EQ(lower.count(), 1);
    EXPECT_EQ(lower.at(0).at(0).toInt(), 30);
}

TEST(SliderHost, HostedTrimsStayInsideTheHostLessTheShadow)
{
    QWidget host;
    host.resize(300, 60);
    CSlider slider(-1, Qt::Horizontal, &host);
    slider.handle()->setFixedSize(8, 24);
    slider.setHandleAnimated(false);
    slider.setRange(0, 100);
    slider.setGeometry(0, 30, 300, 24);
    CButton *lower = slider.lowerTrimHandle();
    CButton *upper = slider.upperTrimHandle();
    lower->setFixedSize(10, 40);
    upper->setFixedSize(10, 40);
    // The lower handle owns the effect once it is set, and deletes it. The upper handle gets none,
    // so the two show the bounds with and without a shadow.
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 2);
    lower->setGraphicsEffect(shadow);
    slider.setTrimRange(0, 100);
    slider.setTrimEnabled(true);
    host.show();

    slider.setHandleHost(&host);
    EXPECT_EQ(lower->parentWidget(), &host);
    // Giving a widget a new parent hides it in Qt, so the move to the host has to show the handle
    // again.
    EXPECT_TRUE(lower->isVisible());
    // Wanted: left 4 - 5 = -1, top 42 - 20 = 22, bottom 61; the shadow keeps it inside (4, 2) .. (295, 53).
    EXPECT_EQ(lower->pos(), QPoint(4, 14));
    // Without a shadow the host's own edges count. The centre at x 296 would put the right edge at
    // 300 and the bottom at 61; both are pulled back to the last pixel, 299 and 59.
    EXPECT_EQ(upper->geometry().right(), 299);
    EXPECT_EQ(upper->geometry().bottom(), 59);
}
