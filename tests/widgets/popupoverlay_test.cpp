// The message overlay over a real window on the offscreen platform, under the editor's theme (which
// gives each kind its place, margins and delay): how long a message stays (by a test clock, the hide
// timer delivered by hand), where the overlay goes, and that it follows its anchor.
#include "widgets/popupoverlay.h"

#include "tests/widgets/themetesting.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationshow2.h"
#include "uilib/helpers/uihelpers.h"

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The kinds of overlay: the full-screen player's, the volume level's.
constexpr int FullScreenMessage = 1045;
constexpr int VolumeLevel = 1051;

class MessageOverlay : public themetest::ThemeTest
{
protected:
    // An overlay over the anchor (which owns it), on the test's clock.
    PopupOverlay *overlayOver(QWidget *anchor, int styleType)
    {
        auto *overlay = new PopupOverlay(styleType, anchor);
        overlay->setClock([this] { return nowMs; });
        return overlay;
    }

    // The fade in or out, run to its end.
    static void finishFade(PopupOverlay *overlay)
    {
        if (auto *animator = overlay->visibilityAnimator()) {
            QPropertyAnimation *fade = animator->animator()->animation("progress");
            // A fade out runs backward, towards time 0.
            fade->setCurrentTime(fade->direction() == QAbstractAnimation::Forward ? fade->duration() : 0);
        }
    }

    // The hide timer fires now, as the event loop would deliver it.
    static void fireHideTimer(PopupOverlay *overlay)
    {
        QTimer *timer = overlay->hideTimer();
        ASSERT_TRUE(timer->isActive());
        QTimerEvent fired(timer->timerId());
        QCoreApplication::sendEvent(timer, &fired);
        finishFade(overlay);
    }

    static void showAnchor(QWidget &anchor)
    {
        anchor.setGeometry(100, 80, 480, 320);
        anchor.show();
        QCoreApplication::processEvents();
    }

    qint64 nowMs = 50000;
};

} // namespace

TEST_F(MessageOverlay, TwoMessagesASecondApartStayUntilThreeSecondsAfterTheSecond)
{
    QWidget anchor;
    showAnchor(anchor);
    PopupOverlay *overlay = overlayOver(&anchor, FullScreenMessage);
    EXPECT_FALSE(overlay->isVisible());
    overlay->showMessage(QStringLiteral("Отменено: Обрезка"));
    finishFade(overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_DOUBLE_EQ(overlay->windowOpacity(), 1.0);

    nowMs += 1000;
    overlay->showMessage(QStringLiteral("Повторено: Обрезка"));
    for (const qint64 at : {3000, 3999}) {
        SCOPED_TRACE(at);
        nowMs = 50000 + at;
        // A timer that fires early finds the message still due and waits for the rest.
        fireHideTimer(overlay);
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->text(), QStringLiteral("Повторено: Обрезка"));
    }
    nowMs = 50000 + 4000;
    fireHideTimer(overlay);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->hideTimer()->isActive());
}

TEST_F(MessageOverlay, AnEmptyMessageHidesTheOverlay)
{
    QWidget anchor;
    showAnchor(anchor);
    PopupOverlay *overlay = overlayOver(&anchor, VolumeLevel);
    overlay->showMessage(QStringLiteral("Громкость: 40%"));
    finishFade(overlay);
    ASSERT_TRUE(overlay->isVisible());
    overlay->showMessage(QString());
    finishFade(overlay);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->hideTimer()->isActive());
}

// The full-screen player's messages sit at the top, centred, 37 px inside the anchor: the place is
// worked out here from the anchor's rectangle on the screen.
TEST_F(MessageOverlay, FollowsItsAnchorAndHidesWithIt)
{
    QWidget anchor;
    showAnchor(anchor);
    PopupOverlay *overlay = overlayOver(&anchor, FullScreenMessage);
    overlay->showMessage(QStringLiteral("Нажмите Esc для выхода"));
    finishFade(overlay);
    const auto expected = [&] {
        const QRect inner = globalRect(&anchor).adjusted(37, 37, -37, -37);
        const QSize size = overlay->size();
        return QRect(QPoint(inner.left() + (inner.width() - size.width()) / 2, inner.top()), size);
    };
    EXPECT_EQ(overlay->geometry(), expected());
    const QPoint first = overlay->pos();

    anchor.move(160, 120);
    QCoreApplication::processEvents();
    EXPECT_NE(overlay->pos(), first);
    EXPECT_EQ(overlay->geometry(), expected());
    anchor.resize(800, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), expected());
    EXPECT_TRUE(overlay->isVisible());

    anchor.hide();
    EXPECT_FALSE(overlay->isVisible()) << "at once, without a fade";
}

// The anchor may be a widget inside a window: moving the window moves the overlay. The volume level is
// centred and taller than its text (the theme's minimum height): the box the user sees is centred.
TEST_F(MessageOverlay, AnchorInsideAWindowCarriesTheOverlayAlong)
{
    QWidget window;
    window.setGeometry(40, 40, 600, 400);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(100, 50, 300, 200);
    window.show();
    QCoreApplication::processEvents();
    PopupOverlay *overlay = overlayOver(anchor, VolumeLevel);
    overlay->showMessage(QStringLiteral("50%"));
    const auto expectCentred = [&] {
        const QRect area = globalRect(anchor);
        const QRect box = overlay->geometry();
        EXPECT_EQ(box.height(), std::max(overlay->sizeHint().height(), 50));
        EXPECT_LE(std::abs(box.left() + box.right() - area.left() - area.right()), 1) << box.x() << " " << area.x();
        EXPECT_LE(std::abs(box.top() + box.bottom() - area.top() - area.bottom()), 1) << box.y() << " " << area.y();
    };
    expectCentred();
    const QPoint before = overlay->pos();

    window.move(140, 90);
    QCoreApplication::processEvents();
    EXPECT_NE(overlay->pos(), before);
    expectCentred();
    // Neither focus nor the mouse goes to it.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(overlay->isWindow());

    window.hide();
    EXPECT_FALSE(overlay->isVisible());
}

// With no compositing manager (none can run on this platform) a pill that is a window of its own is cut
// to the outline it paints; the same pill laid inside another window, as the full-screen player's hint
// is, keeps no cut shape, also when it was a window before.
TEST_F(MessageOverlay, WithoutACompositorAWindowPillIsCutToItsOutlineAndAPillInsideAWindowIsNot)
{
    QWidget anchor;
    showAnchor(anchor);
    PopupOverlay *overlay = overlayOver(&anchor, VolumeLevel);
    overlay->showMessage(QStringLiteral("Громкость: 40"));
    finishFade(overlay);
    ASSERT_TRUE(overlay->isWindow());
    const QRegion cut = overlay->mask();
    ASSERT_FALSE(cut.isEmpty());
    const QRect whole = overlay->rect();
    const int radius = overlay->cornerRadii().topLeft;
    ASSERT_GT(radius, 4);
    EXPECT_FALSE(cut.contains(whole.topLeft())) << "the rounded corner is cut away";
    EXPECT_FALSE(cut.contains(whole.bottomRight()));
    EXPECT_TRUE(cut.contains(whole.center()));
    EXPECT_TRUE(cut.contains(QPoint(radius, 0))) << "the straight edge stays";
    EXPECT_TRUE(cut.contains(QPoint(0, whole.height() / 2)));

    overlay->showMessage(QStringLiteral("Громкость: 100 %, и ещё немного текста"));
    finishFade(overlay);
    EXPECT_TRUE(overlay->mask().contains(overlay->rect().center() + QPoint(overlay->width() / 4, 0)))
        << "the cut follows a longer pill";

    overlay->setWindowFlags(Qt::Widget);
    overlay->show();
    EXPECT_FALSE(overlay->isWindow());
    EXPECT_TRUE(overlay->mask().isEmpty()) << "inside a window the pill is drawn over its parent";
}
