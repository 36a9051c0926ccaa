// The message overlay over a real window on the offscreen platform: how long a message stays (by a
// test clock, the hide timer delivered by hand), where the overlay goes, and that it follows its anchor.
#include "widgets/popupoverlay.h"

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

struct Overlay
{
    Overlay()
    {
        anchor.setGeometry(100, 80, 480, 320);
        anchor.show();
        overlay.setClock([this] { return nowMs; });
        overlay.setHideDelay(3000);
    }

    // The fade in or out, run to its end.
    void finishFade()
    {
        if (auto *animator = overlay.visibilityAnimator()) {
            QPropertyAnimation *fade = animator->animator()->animation("progress");
            // A fade out runs backward, towards time 0.
            fade->setCurrentTime(fade->direction() == QAbstractAnimation::Forward ? fade->duration() : 0);
        }
    }

    // The hide timer fires now, as the event loop would deliver it.
    void fireHideTimer()
    {
        QTimer *timer = overlay.hideTimer();
        ASSERT_TRUE(timer->isActive());
        QTimerEvent fired(timer->timerId());
        QCoreApplication::sendEvent(timer, &fired);
        finishFade();
    }

    qint64 nowMs = 50000;
    QWidget anchor;
    PopupOverlay overlay{-1, &anchor};
};

} // namespace

TEST(PopupOverlay, TwoMessagesASecondApartStayUntilThreeSecondsAfterTheSecond)
{
    Overlay f;
    EXPECT_FALSE(f.overlay.isVisible());
    f.overlay.showMessage(QStringLiteral("Отменено: Обрезка"));
    f.finishFade();
    EXPECT_TRUE(f.overlay.isVisible());
    EXPECT_DOUBLE_EQ(f.overlay.windowOpacity(), 1.0);

    f.nowMs += 1000;
    f.overlay.showMessage(QStringLiteral("Повторено: Обрезка"));
    for (const qint64 at : {3000, 3999}) {
        SCOPED_TRACE(at);
        f.nowMs = 50000 + at;
        // A timer that fires early finds the message still due and waits for the rest.
        f.fireHideTimer();
        EXPECT_TRUE(f.overlay.isVisible());
        EXPECT_EQ(f.overlay.text(), QStringLiteral("Повторено: Обрезка"));
    }
    f.nowMs = 50000 + 4000;
    f.fireHideTimer();
    EXPECT_FALSE(f.overlay.isVisible());
    EXPECT_FALSE(f.overlay.hideTimer()->isActive());
}

TEST(PopupOverlay, AnEmptyMessageHidesTheOverlay)
{
    Overlay f;
    f.overlay.showMessage(QStringLiteral("Громкость: 40%"));
    f.finishFade();
    ASSERT_TRUE(f.overlay.isVisible());
    f.overlay.showMessage(QString());
    f.finishFade();
    EXPECT_FALSE(f.overlay.isVisible());
    EXPECT_FALSE(f.overlay.hideTimer()->isActive());
}

// Top and centred 37 px inside the anchor, as the full-screen player shows its messages: the overlay's
// place is worked out here from the anchor's rectangle on the screen.
TEST(PopupOverlay, FollowsItsAnchorAndHidesWithIt)
{
    Overlay f;
    f.overlay.setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    f.overlay.setPlacementMargins(QMargins(37, 37, 37, 37));
    f.overlay.showMessage(QStringLiteral("Нажмите Esc для выхода"));
    f.finishFade();
    const QSize size = f.overlay.sizeHint();
    const auto expected = [&](const QRect &anchor) {
        const QRect inner = anchor.adjusted(37, 37, -37, -37);
        return QRect(QPoint(inner.left() + (inner.width() - size.width()) / 2, inner.top()), size);
    };
    EXPECT_EQ(f.overlay.geometry(), expected(QRect(100, 80, 480, 320)));

    f.anchor.move(160, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.overlay.geometry(), expected(globalRect(&f.anchor)));
    f.anchor.resize(800, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.overlay.geometry(), expected(globalRect(&f.anchor)));
    EXPECT_TRUE(f.overlay.isVisible());

    f.anchor.hide();
    EXPECT_FALSE(f.overlay.isVisible()) << "at once, without a fade";
}

// The anchor may be a widget inside a window: moving the window moves the overlay. Centred as the volume
// level is, with the taller minimum height the theme gives it: the box the user sees is centred.
TEST(PopupOverlay, AnchorInsideAWindowCarriesTheOverlayAlong)
{
    QWidget window;
    window.setGeometry(40, 40, 600, 400);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(100, 50, 300, 200);
    window.show();
    QCoreApplication::processEvents();
    PopupOverlay overlay(-1, anchor);
    overlay.setAlignment(Qt::AlignCenter);
    overlay.showMessage(QStringLiteral("50%"));
    const int tall = overlay.sizeHint().height() + 21;
    overlay.setMinimumHeight(tall);
    overlay.showMessage(QStringLiteral("60%"));
    const auto expectCentred = [&] {
        const QRect area = globalRect(anchor);
        const QRect box = overlay.geometry();
        EXPECT_EQ(box.height(), tall);
        EXPECT_LE(std::abs(box.left() + box.right() - area.left() - area.right()), 1) << box.x() << " " << area.x();
        EXPECT_LE(std::abs(box.top() + box.bottom() - area.top() - area.bottom()), 1) << box.y() << " " << area.y();
    };
    expectCentred();
    const QPoint before = overlay.pos();

    window.move(140, 90);
    QCoreApplication::processEvents();
    EXPECT_NE(overlay.pos(), before);
    expectCentred();
    // Neither focus nor the mouse goes to it.
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overlay.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(overlay.isWindow());

    window.hide();
    EXPECT_FALSE(overlay.isVisible());
}
