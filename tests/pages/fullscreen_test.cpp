// The player on a whole screen, on a real X server (the xvfb job runs these; elsewhere they skip):
// the picture and the toolbar are borrowed and given back, the main window keeps its size, the
// toolbar hides after the mouse rests, and the keys leave full screen or toggle playback.

#include "pages/fullscreencontainer.h"
#include "pages/rendercontainer.h"
#include "tests/pages/playertesting.h"
#include "tests/support/screenpixels.h"
#include "tests/support/x11windowmanager.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/cicon.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cpanel.h"
#include "widgets/popupoverlay.h"
#include "widgets/timeslider.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QElapsedTimer>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Puts a player with a project into a 900 x 600 window, sends it to full screen and back, and
// checks which widgets the full-screen container holds and what the keys, the pointer and the
// screen show. The tests enter through enter() and then act on the container the player hands out.
// The picture and the toolbar are shared state: they sit in the player's layout or in the
// container, so a test leaves full screen again before TearDown takes the player apart.
class FullscreenPlayer : public playertest::PlayerTest
{
protected:
    void SetUp() override
    {
        // FAIL() returns from SetUp before anything is built, and gtest still calls TearDown after
        // it, so window can be null there.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs a real X server: the xvfb job runs it";
        PlayerTest::SetUp();
        project = std::make_unique<playertest::ThreeClipProject>(folder.path());
        ASSERT_TRUE(project->valid);
        makePlayer();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the player a child of the window although the fixture's own pointer
        // keeps owning it; TearDown undoes this.
        layout->addWidget(player.get());
        window->resize(900, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        player->rebind(&project->doc);
        QCursor::setPos(window->mapToGlobal(QPoint(10, 10)));
    }
    void TearDown() override
    {
        // The player leaves the layout and its parent and is destroyed before the window, so the
        // window's destructor, which deletes its children, never meets an object the fixture owns.
        if (window) {
            window->layout()->removeWidget(player.get());
            player->setParent(nullptr);
        }
        player.reset();
        window.reset();
        PlayerTest::TearDown();
    }

    // Null if the layout is not a box layout. In the window it holds the picture at index 0 and
    // the toolbar at 1.
    QBoxLayout *playerLayout() const { return qobject_cast<QBoxLayout *>(player->layout()); }

    // Call it only while the player is in its window, as the toggle would otherwise leave full
    // screen. The X server maps the window in its own time, hence the wait. A failed ASSERT here
    // returns from this helper, not from the test that called it.
    void enter()
    {
        player->toggleFullscreen();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(player->fullscreenContainer()));
    }

    // Runs what is connected to the timer without waiting out its interval. QTimer::timeout is a
    // private signal, so it is invoked by name. This does not change whether the timer runs:
    // callers stop it first, and isActive() afterwards tells whether the handler started it again.
    static void fireHideTimer(FullscreenContainer *container)
    {
        QMetaObject::invokeMethod(container->hideTimer(), "timeout");
    }

    // A toolbar with no animator counts as showing; with one, it must have reached End, so a
    // toolbar part way through its animation does not count.
    bool toolbarShowing() const
    {
        CPanel *toolbar = player->toolbar();
        return !toolbar->visibilityAnimator() || toolbar->visibilityAnimator()->pos() == CAnimateionProp::End;
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(FullscreenPlayer, BorrowsThePictureAndToolbarAndGivesThemBackAsTheyWere)
{
    RenderContainer *render = player->renderContainer();
    CPanel *toolbar = player->toolbar();
    const QSize windowSize = window->size();
    const QMargins renderMargins = render->contentsMargins();
    const QMargins toolbarMargins = toolbar->layout()->contentsMargins();
    const CStateColors borders = toolbar->borderColors();
    // The placeholder stands in for both borrowed widgets, so it has the picture's width and the
    // two heights added: 500 and 48 would give 548. Measured before entering, while both still
    // have their windowed sizes.
    const QSize placeholderSize(render->width(), render->height() + toolbar->height());
    QSignalSpy toggled(player.get(), &Player::fullscreenToggled);

    enter();
    FullscreenContainer *container = player->fullscreenContainer();
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(render->parentWidget(), container);
    EXPECT_EQ(toolbar->parentWidget(), container);
    EXPECT_EQ(container->geometry(), QApplication::desktop()->screenGeometry(player.get()));
    EXPECT_EQ(render->geometry(), QRect(QPoint(0, 0), container->size()));
    // The toolbar lies over the bottom of the picture, which fills the container: on a 1280 x 1024
    // screen it is at y 976. The margins of 8 above and below leave 32 of its 48 for the contents.
    EXPECT_EQ(toolbar->geometry(), QRect(0, container->height() - 48, container->width(), 48));
    EXPECT_EQ(render->contentsMargins(), QMargins());
    EXPECT_EQ(toolbar->layout()->contentsMargins(), QMargins(0, 8, 0, 8));
    ASSERT_NE(container->placeholder(), nullptr);
    EXPECT_EQ(playerLayout()->indexOf(container->placeholder()), 0);
    EXPECT_EQ(container->placeholder()->size(), placeholderSize);
    EXPECT_EQ(player->fullscreenButton()->icon()->name(), QStringLiteral(":/svg/fullscreen-off.svg"));
    EXPECT_EQ(container->hintOverlay()->text(), QStringLiteral("Нажмите ESC для выхода из полноэкранного режима"));
    // Layout changes are carried out by posted events, so a window about to resize would still
    // show its old size until these are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), windowSize);

    QTest::keyClick(container, Qt::Key_Escape);
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled.at(1).at(0).toBool());
    // The container is hidden but still there to be asked, and the checks below go on using it.
    EXPECT_FALSE(container->isVisible());
    EXPECT_EQ(playerLayout()->count(), 2);
    EXPECT_EQ(playerLayout()->itemAt(0)->widget(), render);
    EXPECT_EQ(playerLayout()->itemAt(1)->widget(), toolbar);
    EXPECT_EQ(container->placeholder(), nullptr);
    EXPECT_EQ(render->contentsMargins(), renderMargins);
    EXPECT_EQ(toolbar->layout()->contentsMargins(), toolbarMargins);
    EXPECT_EQ(toolbar->borderColors(), borders);
    EXPECT_EQ(player->fullscreenButton()->icon()->name(), QStringLiteral(":/svg/fullscreen.svg"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), windowSize);
}

// Under a window manager, which keeps a full-screen window above every other, the hint shows on the
// screen over the picture: its text stands out from the pill it sits on, and the screen shows the
// pill where the hint lies until the hint goes.
TEST_F(FullscreenPlayer, TheHintShowsOnTheScreenOverThePicture)
{
    // Started before enter(), so that the full-screen window is mapped under its management, and
    // kept alive to the end of the test.
    kvtest::X11WindowManager manager;
    ASSERT_EQ(manager.failure(), QString());
    enter();
    FullscreenContainer *container = player->fullscreenContainer();
    PopupOverlay *hint = container->hintOverlay();
    QElapsedTimer limit;
    limit.start();
    auto shown = [&] {
        return hint->isVisible() &&
               (!hint->visibilityAnimator() || hint->visibilityAnimator()->pos() == CAnimateionProp::End);
    };
    while (!shown() && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(shown());
    // Taken once the animation has ended and kept, so the same patch of screen is read again after
    // the hint is hidden.
    const QRect onScreen(hint->mapToGlobal(QPoint(0, 0)), hint->size());
    ASSERT_TRUE(container->geometry().contains(onScreen)) << "inside the full-screen window";

    // Window 0 is the whole screen, so this reads what the server really shows, where grabbing the
    // widget would paint it even if covered. The origin counts from the screen's corner: a hint at
    // x 2500 on a screen starting at 1920 is read from 580. Scaling to a fixed size, 450 x 60 for
    // a 300 x 40 hint at ratio 1.5, lets two pictures be compared pixel by pixel.
    auto screenPicture = [&] {
        QScreen *screen = container->windowHandle()->screen();
        const double ratio = screen->devicePixelRatio();
        const QPoint origin = onScreen.topLeft() - screen->geometry().topLeft();
        return screen->grabWindow(0, origin.x(), origin.y(), onScreen.width(), onScreen.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .scaled(QSize(int(onScreen.width() * ratio), int(onScreen.height() * ratio)));
    };
    // The window manager maps and stacks the window and the server paints it in its own time: the
    // screen is read again, events turning, until it shows what is expected or five seconds passed.
    auto screenPictureWhen = [&](const std::function<bool(const QImage &)> &expected) {
        // After five seconds the last picture comes back even if it does not match, so callers
        // test the result again.
        QElapsedTimer waited;
        waited.start();
        QImage picture = screenPicture();
        while (!expected(picture) && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            picture = screenPicture();
        }
        return picture;
    };
    auto textContrast = [](const QImage &picture) {
        // Cuts an eighth off each side and a quarter off the top and bottom, so the pill's edges
        // and what lies beyond them do not count as contrast: 320 x 40 leaves the middle 240 x 20.
        const QRect inner = picture.rect().adjusted(picture.width() / 8, picture.height() / 4, -picture.width() / 8,
                                                    -picture.height() / 4);
        return kvtest::drawnContrast(picture, inner);
    };
    const QImage withHint = screenPictureWhen([&](const QImage &picture) { return textContrast(picture) >= 4.5; });
    EXPECT_GE(textContrast(withHint), 4.5) << "the hint's text reads on its pill";

    hint->hide();
    // Counts pixels that differ at all from the picture with the hint. The loops use that
    // picture's size, so the other must be as large.
    auto changedPixels = [&](const QImage &picture) {
        int changed = 0;
        for (int y = 0; y < withHint.height(); ++y) {
            for (int x = 0; x < withHint.width(); ++x)
                changed += withHint.pixel(x, y) != picture.pixel(x, y) ? 1 : 0;
        }
        return changed;
    };
    // More than half the area must change, for a 300 x 40 picture over 6000 of 12000 pixels, so a
    // few stray differences do not pass for the hint going away.
    const int half = withHint.width() * withHint.height() / 2;
    const QImage withoutHint = screenPictureWhen([&](const QImage &picture) { return changedPixels(picture) > half; });
    EXPECT_GT(changedPixels(withoutHint), half) << "the hint covered the picture";
    QTest::keyClick(container, Qt::Key_Escape);
}

TEST_F(FullscreenPlayer, KeysLeaveOrToggleAndAreIgnoredWhileAButtonIsHeld)
{
    struct KeyCase
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // The keypad's Enter leaves with or without Shift, while the main Return key needs Ctrl or
    // Alt.
    const KeyCase leaving[] = {{Qt::Key_Escape, Qt::NoModifier},
                               {Qt::Key_Enter, Qt::KeypadModifier},
                               {Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier},
                               {Qt::Key_Return, Qt::ControlModifier},
                               {Qt::Key_Return, Qt::AltModifier}};
    for (const KeyCase &key : leaving) {
        // Each key must have left full screen before the next round, because enter() toggles.
        enter();
        FullscreenContainer *container = player->fullscreenContainer();
        QTest::keyClick(container, key.key, key.modifiers);
        EXPECT_FALSE(container->isVisible()) << key.key << " " << int(key.modifiers);
    }

    enter();
    FullscreenContainer *container = player->fullscreenContainer();
    QTest::keyClick(container, Qt::Key_Space);
    EXPECT_EQ(player->state(), Player::Playing);
    QTest::keyClick(container, Qt::Key_Space);
    EXPECT_EQ(player->state(), Player::Paused);
    QTest::keyClick(container, Qt::Key_Return);
    EXPECT_TRUE(container->isVisible()) << "Return alone does not leave";

    const QPoint centre = container->rect().center();
    // Sent to the native window, not the widget, so that Qt records the button as held; the ASSERT
    // below makes sure of it before the keys are tried.
    QTest::mousePress(container->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_EQ(QApplication::mouseButtons(), Qt::LeftButton);
    QTest::keyClick(container, Qt::Key_Escape);
    QTest::keyClick(container, Qt::Key_Space);
    EXPECT_TRUE(container->isVisible());
    EXPECT_EQ(player->state(), Player::Paused);
    // The same Escape works once the button is up, which shows that the held button was what
    // stopped it.
    QTest::mouseRelease(container->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::keyClick(container, Qt::Key_Escape);
    EXPECT_FALSE(container->isVisible());
}

TEST_F(FullscreenPlayer, TheToolbarHidesWhenTheMouseRestsUnlessTheUserWorksWithIt)
{
    enter();
    FullscreenContainer *container = player->fullscreenContainer();
    QTimer *hide = container->hideTimer();
    EXPECT_TRUE(hide->isActive());
    EXPECT_EQ(hide->interval(), 2500);
    QCursor::setPos(container->mapToGlobal(QPoint(container->width() / 2, 50)));

    // Over the toolbar: it stays, and the timer tries again.
    QCursor::setPos(player->toolbar()->mapToGlobal(player->toolbar()->rect().center()));
    // Stopped by hand, so that an active timer after the handler ran can only mean it was started
    // again.
    hide->stop();
    fireHideTimer(container);
    EXPECT_TRUE(toolbarShowing());
    EXPECT_TRUE(hide->isActive());

    // A trim being edited keeps it too.
    QCursor::setPos(container->mapToGlobal(QPoint(container->width() / 2, 50)));
    // The pointer is already off the toolbar, near the top of the screen, so the trim is the one
    // reason left for it to stay.
    player->slider()->setTrimEnabled(true);
    hide->stop();
    fireHideTimer(container);
    EXPECT_TRUE(toolbarShowing());
    EXPECT_TRUE(hide->isActive());
    // Turned off again, so that neither reason holds when the timer fires next.
    player->slider()->setTrimEnabled(false);

    // Resting elsewhere: it hides.
    hide->stop();
    fireHideTimer(container);
    EXPECT_FALSE(toolbarShowing());
    // Once the toolbar hides, the handler leaves the timer stopped; it takes a movement to start
    // it.
    EXPECT_FALSE(hide->isActive());

    // The next movement shows it and starts the count again.
    QTest::mouseMove(container->windowHandle(), QPoint(container->width() / 2, 80));
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbarShowing());
    EXPECT_TRUE(hide->isActive());
    // Leaves by the toggle, giving the picture and toolbar back to the player before TearDown.
    player->toggleFullscreen();
}

} // namespace
