// The translucent windows a user meets (the message pills of the undo and redo buttons, of the volume
// and of the full-screen player; the picture under the cursor while dragging) on a real X server with
// a window manager (the xvfb job runs these). Without a compositing manager the server shows what such
// a window leaves transparent in black: the screen is read over each window's corners, which must show
// the window behind. With xcompmgr running the pill is blended over what lies behind, as before, and
// the windows follow the compositor as it starts and stops.
#include "tests/support/x11windowmanager.h"
#include "tests/widgets/themetesting.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/windows/compositionwatcher.h"
#include "widgets/dragicon.h"
#include "widgets/popupoverlay.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The pills' style types: the full-screen player's hint, the volume level, the undo and redo message.
constexpr int FullScreenPill = 1045;
constexpr int VolumePill = 1051;
constexpr int UndoPill = 1064;
constexpr int ServerWaitMs = 10000;

// Turns events until the condition holds or the limit passes; the condition's last answer.
bool turnEventsWhileNot(const std::function<bool()> &condition, int limitMs = ServerWaitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class TranslucentWindowsOnX11 : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs a real X server: the xvfb job runs it";
        ThemeTest::SetUp();
        // One window manager for the suite: one that ends and another that starts between the cases
        // leave a window of the next case unmapped for a while.
        if (!manager)
            manager = new kvtest::X11WindowManager;
        ASSERT_EQ(manager->failure(), QString());
        watcher = CompositionWatcher::instance();
        ASSERT_NE(watcher, nullptr);
        watcher->recheck();
        ASSERT_FALSE(watcher->isActive()) << "a compositing manager already runs on this server";

        // White under nearly the whole screen: whatever a window leaves uncovered is the backdrop, never
        // the server's black root window. (A frameless window of the screen's size would be taken for a
        // full-screen one and kept above the pills.)
        backdrop = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        backdrop->setAutoFillBackground(true);
        QPalette white = backdrop->palette();
        white.setColor(QPalette::Window, Qt::white);
        backdrop->setPalette(white);
        backdrop->setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(2, 2, -2, -2));
        backdrop->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(backdrop.get()));
    }
    void TearDown() override
    {
        backdrop.reset();
        stopCompositor();
        ThemeTest::TearDown();
    }
    static void TearDownTestSuite()
    {
        delete manager;
        manager = nullptr;
    }

    PopupOverlay *pillOver(int styleType, const QString &text)
    {
        auto *overlay = new PopupOverlay(styleType, backdrop.get());
        overlay->showMessage(text);
        if (auto *animator = overlay->visibilityAnimator()) {
            QPropertyAnimation *fade = animator->animator()->animation("progress");
            fade->setCurrentTime(fade->duration());
        }
        overlay->hideTimer()->stop();
        return overlay;
    }

    // The screen over a place, one pixel a logical pixel. The place is the one the program gave its
    // window: what Qt reports later can be the window manager's frame-relative (0, 0) for a while.
    static QImage screenOver(const QRect &place)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0, place.x(), place.y(), place.width(), place.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .scaled(place.size());
    }

    // The screen over the window once the server shows what is expected (it paints in its own time),
    // or after the wait limit.
    static QImage screenOverWhen(const QRect &place, const std::function<bool(const QImage &)> &expected)
    {
        QImage picture = screenOver(place);
        turnEventsWhileNot([&] {
            picture = screenOver(place);
            return expected(picture);
        });
        return picture;
    }

    // The four corner pixels (one pixel in from each corner) are the backdrop's white.
    static bool cornersShowTheBackdrop(const QImage &picture)
    {
        const int right = picture.width() - 2;
        const int bottom = picture.height() - 2;
        for (const QPoint &corner : {QPoint(1, 1), QPoint(right, 1), QPoint(1, bottom), QPoint(right, bottom)}) {
            if (QColor(picture.pixel(corner)).lightness() < 240)
                return false;
        }
        return true;
    }

    static QString cornerColours(const QImage &picture)
    {
        const int right = picture.width() - 2;
        const int bottom = picture.height() - 2;
        QStringList names;
        for (const QPoint &corner : {QPoint(1, 1), QPoint(right, 1), QPoint(1, bottom), QPoint(right, bottom)})
            names << QColor(picture.pixel(corner)).name();
        return names.join(QLatin1Char(' '));
    }

    // The pill's own ground, where no text is: just inside its top edge, at the middle.
    static int pillLightness(const QImage &picture)
    {
        return QColor(picture.pixel(picture.width() / 2, 3)).lightness();
    }

    void startCompositor()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        ASSERT_FALSE(program.isEmpty()) << "xcompmgr is missing (scripts/setup.sh installs it)";
        compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        compositor.start(program, QStringList());
        ASSERT_TRUE(compositor.waitForStarted(ServerWaitMs)) << compositor.errorString().toStdString();
        ASSERT_TRUE(turnEventsWhileNot([&] { return watcher->isActive(); }))
            << "the compositor's arrival was not noticed";
    }
    void stopCompositor()
    {
        if (compositor.state() == QProcess::NotRunning)
            return;
        compositor.terminate();
        if (!compositor.waitForFinished(ServerWaitMs)) {
            compositor.kill();
            compositor.waitForFinished(ServerWaitMs);
        }
    }

    static kvtest::X11WindowManager *manager;
    CompositionWatcher *watcher = nullptr;
    std::unique_ptr<QWidget> backdrop;
    QProcess compositor;
};

kvtest::X11WindowManager *TranslucentWindowsOnX11::manager = nullptr;

} // namespace

// Every kind of message pill, over a white window: its rounded ends show the window, not black, and
// the pill itself is drawn.
TEST_F(TranslucentWindowsOnX11, APillsCornersShowTheWindowBehindWithoutACompositor)
{
    const struct
    {
        int styleType;
        const char *text;
    } pills[] = {{UndoPill, "Отменить: Изменение поворота/отражения"},
                 {VolumePill, "Громкость: 80"},
                 {FullScreenPill, "Нажмите ESC"}};
    for (const auto &pill : pills) {
        SCOPED_TRACE(pill.styleType);
        PopupOverlay *overlay = pillOver(pill.styleType, QString::fromUtf8(pill.text));
        const QRect placed = overlay->geometry();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
        ASSERT_GT(placed.height(), 20);
        const QImage picture = screenOverWhen(
            placed, [](const QImage &shown) { return cornersShowTheBackdrop(shown) && pillLightness(shown) < 60; });
        EXPECT_TRUE(cornersShowTheBackdrop(picture)) << "corners: " << cornerColours(picture).toStdString();
        EXPECT_LT(pillLightness(picture), 60) << "the pill is drawn";

        delete overlay;
    }
}

// The picture under the cursor: a framed, rounded picture whose corners show the window behind it.
TEST_F(TranslucentWindowsOnX11, TheDragPicturesCornersShowTheWindowBehindWithoutACompositor)
{
    auto *icon = new DragIcon(backdrop.get());
    QPixmap red(160, 90);
    red.fill(Qt::red);
    icon->setPicture(red, QMargins(2, 2, 2, 2), QPoint(80, 45));
    icon->setFrameColor(Qt::blue);
    icon->setCornerRadius(12);
    icon->setScale(1.0);
    QCursor::setPos(backdrop->mapToGlobal(QPoint(300, 250)));
    icon->placeAtCursor();
    const QRect placed = icon->geometry();
    icon->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(icon));
    auto red_middle = [](const QImage &shown) {
        const QColor middle(shown.pixel(shown.width() / 2, shown.height() / 2));
        return middle.red() > 200 && middle.green() < 60;
    };
    const QImage picture =
        screenOverWhen(placed, [&](const QImage &shown) { return cornersShowTheBackdrop(shown) && red_middle(shown); });
    EXPECT_TRUE(cornersShowTheBackdrop(picture)) << "corners: " << cornerColours(picture).toStdString();
    EXPECT_TRUE(red_middle(picture)) << "the picture is drawn";
}

// With xcompmgr the pill keeps no cut shape and is blended over the window behind; when the compositor
// stops, the pill is cut again and its corners still show the window.
TEST_F(TranslucentWindowsOnX11, APillFollowsTheCompositorAsItComesAndGoes)
{
    startCompositor();
    PopupOverlay *overlay = pillOver(UndoPill, QStringLiteral("Отменить: Изменение громкости"));
    const QRect placed = overlay->geometry();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    EXPECT_TRUE(overlay->mask().isEmpty()) << "no cut shape over a compositor";
    // The pill's 75 % dark grey over white: between the two, neither black nor the backdrop.
    auto blended = [](const QImage &shown) { return pillLightness(shown) > 60 && pillLightness(shown) < 140; };
    QImage picture =
        screenOverWhen(placed, [&](const QImage &shown) { return cornersShowTheBackdrop(shown) && blended(shown); });
    EXPECT_TRUE(cornersShowTheBackdrop(picture)) << "corners: " << cornerColours(picture).toStdString();
    EXPECT_TRUE(blended(picture)) << "the pill's ground: " << pillLightness(picture);

    stopCompositor();
    ASSERT_TRUE(turnEventsWhileNot([&] { return !watcher->isActive(); })) << "the compositor's end was not noticed";
    EXPECT_FALSE(overlay->mask().isEmpty()) << "cut to its shape again";
    overlay->update();
    picture = screenOverWhen(
        placed, [](const QImage &shown) { return cornersShowTheBackdrop(shown) && pillLightness(shown) < 60; });
    EXPECT_TRUE(cornersShowTheBackdrop(picture)) << "corners: " << cornerColours(picture).toStdString();
    EXPECT_LT(pillLightness(picture), 60);
}
