#include "tests/support/x11windowmanager.h"
#include "tests/uilib/windows_fixture.h"
#include "uilib/anim/canimationprogress.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cplatformintegration.h"
#include "uilib/windows/cshadowpanel.h"
#include "uilib/windows/cwindow.h"
#include "uilib/windows/windowattributes.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

void styleShadow(CBorder *border)
{
    border->setShadowSize(10);
    border->setShadowOffset(2);
    border->setShadowColor(QColor(0, 0, 0, 128));
    border->setCornerRadii(CornerRadii(4));
}

} // namespace

using WindowShadow = WindowsTest;

TEST_F(WindowShadow, PictureAndRectangleAtRatioOneAndAHalf)
{
    CWindow window(0);
    styleShadow(window.border());
    // 400 x 300 device-independent pixels at ratio 1.5 are 600 x 450 device pixels.
    const QRect rect = CShadowPanel::shadowRect(QRect(150, 90, 600, 450), 10, 1.5);
    EXPECT_EQ(rect, QRect(135, 75, 630, 480));

    const QImage image = CShadowPanel::shadowImage(rect.size(), window.border(), 1.5);
    ASSERT_EQ(image.size(), QSize(630, 480));
    // The outline starts at (15, 15): inside it the picture is clear, so the window shows through.
    EXPECT_EQ(qAlpha(image.pixel(315, 240)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, 240)), 0);
    // Just outside it the shadow is dense, and it fades towards the picture's edge.
    const int near = qAlpha(image.pixel(13, 240));
    const int far = qAlpha(image.pixel(1, 240));
    EXPECT_GT(near, far);
    EXPECT_GT(near, 20);
    EXPECT_LE(near, 128);
    // Moved down by the offset: more shadow under the window than over it.
    EXPECT_GT(qAlpha(image.pixel(315, 475)), qAlpha(image.pixel(315, 4)));
}

TEST_F(WindowShadow, WithoutACompositorTheWindowKeepsAPlainOutline)
{
    if (isCompositionEnabled())
        GTEST_SKIP() << "a compositing manager runs here";
    CWindow window(CWindow::Movable);
    styleShadow(window.border());
    window.border()->setWidth(1);
    window.border()->setColor(Qt::red);
    window.setGeometry(50, 50, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.platformIntegration()->shadowPanel(), nullptr);
    const QImage picture = window.grab().toImage();
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    // The outline: red, at 0.7 of its alpha over the white background while the window is inactive.
    const QRgb outline = picture.pixel(100, 0);
    EXPECT_EQ(qRed(outline), 255);
    EXPECT_EQ(qGreen(outline), qBlue(outline));
    EXPECT_NEAR(qGreen(outline), window.isActiveWindow() ? 0 : 255 * 0.3, 1.0);
    EXPECT_EQ(QColor(picture.pixel(100, 50)), window.border()->background().color());
}

// On a real X server, with the compositing manager's selection held by the case itself: the X server
// then tells every client that a compositor runs, and the library makes the shadow window.
class WindowShadowOnX11 : public WindowsTest
{
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        int screen = 0;
        m_connection = xcb_connect(nullptr, &screen);
        ASSERT_EQ(xcb_connection_has_error(m_connection), 0);
        xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_owner, root->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, name.size(), name.constData()), nullptr);
        ASSERT_NE(atom, nullptr);
        xcb_set_selection_owner(m_connection, m_owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        // A round trip: the server has handled the claim before the library asks.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        ASSERT_TRUE(isCompositionEnabled());
    }
    void TearDown() override
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        WindowsTest::TearDown();
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_owner = 0;
};

TEST_F(WindowShadowOnX11, ShadowWindowFollowsMovesMinimiseAndRestore)
{
    CWindow window(CWindow::Movable | CWindow::MinimizeButton | CWindow::TitleBar);
    styleShadow(window.border());
    window.setGeometry(100, 100, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CShadowPanel *shadow = window.platformIntegration()->shadowPanel();
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(shadow->shadowWindow(), nullptr);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground)) << "rounded corners need it";
    const double ratio = window.devicePixelRatioF();
    EXPECT_EQ(shadow->deviceSize(), QSize(qRound(420 * ratio), qRound(320 * ratio)));
    EXPECT_EQ(shadow->shadowWindow()->geometry(), QRect(90, 90, 420, 320));
    EXPECT_TRUE(shadow->shadowWindow()->isVisible());
    EXPECT_TRUE(shadow->shadowWindow()->testAttribute(Qt::WA_TransparentForMouseEvents));

    const int renders = shadow->renderCount();
    window.move(160, 130);
    EXPECT_EQ(shadow->shadowWindow()->geometry(), QRect(150, 120, 420, 320));
    EXPECT_EQ(shadow->renderCount(), renders) << "a move does not blur again";

    window.showMinimized();
    EXPECT_FALSE(shadow->isShown());
    EXPECT_FALSE(shadow->shadowWindow()->isVisible());
    EXPECT_EQ(shadow->fade()->progress(), 0.0);

    QSignalSpy faded(shadow->fade(), &CAnimationProgress::finished);
    window.showNormal();
    EXPECT_TRUE(shadow->shadowWindow()->isVisible());
    EXPECT_TRUE(shadow->fade()->isRunning());
    EXPECT_LT(shadow->alpha(), 255);
    EXPECT_EQ(shadow->fade()->animator()->animation("progress")->duration(), 250);
    ASSERT_TRUE(faded.wait(5000));
    EXPECT_EQ(shadow->alpha(), 255);

    window.setWindowOpacity(0.5);
    const int rendersBeforeOpacity = shadow->renderCount();
    EXPECT_EQ(shadow->alpha(), 128);
    EXPECT_EQ(shadow->renderCount(), rendersBeforeOpacity);

    window.border()->setShadowColor(Qt::blue);
    EXPECT_EQ(shadow->renderCount(), rendersBeforeOpacity + 1);
}

// What a user sees of the drawn shadow under openbox, with and without xcompmgr: the screen itself is
// read around the window (QScreen::grabWindow reads the server's picture of the root, as the
// compositor left it). A shadow window whose translucent pixels reach the screen unblended shows as
// a black band around the window; a soft shadow darkens the white desktop behind it a little, less
// the farther from the window. Without a compositor no shadow window is made and the desktop shows.
class WindowShadowUnderCompositorOnX11 : public WindowsTest
{
protected:
    static constexpr int ServerWaitMs = 5000;

    void SetUp() override
    {
        WindowsTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        // One window manager for the suite: one that ends and another that starts between the cases
        // leave a window of the next case unmapped for a while.
        if (!s_manager)
            s_manager = new kvtest::X11WindowManager;
        ASSERT_EQ(s_manager->failure(), QString());
        ASSERT_FALSE(isCompositionEnabled()) << "a compositing manager already runs on this server";
        m_desktop = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        QPalette palette = m_desktop->palette();
        palette.setColor(QPalette::Window, Qt::white);
        m_desktop->setPalette(palette);
        m_desktop->setAutoFillBackground(true);
        m_desktop->setGeometry(0, 0, 900, 700);
        m_desktop->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_desktop.get()));
    }
    void TearDown() override
    {
        stopCompositor();
        m_desktop.reset();
        WindowsTest::TearDown();
    }
    static void TearDownTestSuite()
    {
        delete s_manager;
        s_manager = nullptr;
    }

    void startCompositor()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        ASSERT_FALSE(program.isEmpty()) << "xcompmgr is missing (scripts/setup.sh installs it)";
        m_compositor.start(program, QStringList());
        ASSERT_TRUE(m_compositor.waitForStarted(ServerWaitMs)) << m_compositor.errorString().toStdString();
        QDeadlineTimer deadline(ServerWaitMs);
        while (!isCompositionEnabled() && !deadline.hasExpired())
            QTest::qWait(10);
        ASSERT_TRUE(isCompositionEnabled()) << "xcompmgr did not take the compositor's selection";
    }
    void stopCompositor()
    {
        if (m_compositor.state() == QProcess::NotRunning)
            return;
        m_compositor.terminate();
        if (!m_compositor.waitForFinished(ServerWaitMs)) {
            m_compositor.kill();
            m_compositor.waitForFinished(ServerWaitMs);
        }
    }

    // The lightness of the screen's pixel at a global point.
    static int lightnessAt(const QPoint &global)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QImage picture = screen->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
        return QColor(picture.pixel(0, 0)).lightness();
    }

    // What the X server holds of a window, read on a connection of the case's own so that asking never
    // sends what the library's connection still buffers.
    struct ServerWindow
    {
        int depth = 0;
        // The _NET_WM_WINDOW_OPACITY the compositor reads; a window without the property is opaque.
        double opacity = 1.0;
    };
    static ServerWindow serverWindow(WId id)
    {
        ServerWindow result;
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return result;
        }
        const auto window = xcb_window_t(id);
        if (xcb_get_geometry_reply_t *geometry =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)) {
            result.depth = geometry->depth;
            std::free(geometry);
        }
        const QByteArray name = "_NET_WM_WINDOW_OPACITY";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
        if (atom) {
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (property && xcb_get_property_value_length(property) == 4)
                result.opacity = *static_cast<const quint32 *>(xcb_get_property_value(property)) / double(0xffffffffu);
            std::free(property);
            std::free(atom);
        }
        xcb_disconnect(connection);
        return result;
    }

    // Turns events until the screen satisfies the check or the time is up (the server paints in its
    // own time); answers whether it did.
    static bool screenShows(const std::function<bool()> &check)
    {
        QDeadlineTimer deadline(ServerWaitMs);
        while (!check()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // A window of the library with a shadow 10 pixels wide, shown at (300, 200) and waited for.
    std::unique_ptr<CWindow> shownWindow()
    {
        auto window = std::make_unique<CWindow>(CWindow::Movable | CWindow::TitleBar);
        styleShadow(window->border());
        window->border()->setShadowOffset(0);
        window->setGeometry(300, 200, 300, 200);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    static kvtest::X11WindowManager *s_manager;
    std::unique_ptr<QWidget> m_desktop;
    QProcess m_compositor;
};

kvtest::X11WindowManager *WindowShadowUnderCompositorOnX11::s_manager = nullptr;

TEST_F(WindowShadowUnderCompositorOnX11, WithXcompmgrTheShadowIsASoftDarkeningOfTheDesktopNotABlackBand)
{
    startCompositor();
    std::unique_ptr<CWindow> window = shownWindow();
    CShadowPanel *shadow = window->platformIntegration()->shadowPanel();
    ASSERT_NE(shadow, nullptr) << "a compositor runs: the window has a drawn shadow";
    ASSERT_TRUE(screenShows([&] { return shadow->alpha() == 255; })) << "the shadow's fade ended";
    // Only a window of 32 bits a pixel (an ARGB visual) can be translucent under the compositor.
    const WId shadowId = shadow->shadowWindow()->winId();
    EXPECT_EQ(serverWindow(shadowId).depth, 32);
    // The fade reaches the server without any input: nothing moves the pointer here.
    double opacity = 0;
    EXPECT_TRUE(screenShows([&] {
        opacity = serverWindow(shadowId).opacity;
        return opacity == 1.0;
    })) << "the server still holds the shadow's opacity at "
        << opacity;

    const QRect frame = window->frameGeometry();
    // Beside the middle of each side: 2 and 8 pixels out from the window.
    const struct Side
    {
        const char *name;
        QPoint edge;
        QPoint outward;
    } sides[] = {
        {"left", QPoint(frame.left() - 1, frame.center().y()), QPoint(-1, 0)},
        {"right", QPoint(frame.right() + 1, frame.center().y()), QPoint(1, 0)},
        {"top", QPoint(frame.center().x(), frame.top() - 1), QPoint(0, -1)},
        {"bottom", QPoint(frame.center().x(), frame.bottom() + 1), QPoint(0, 1)},
    };
    for (const Side &side : sides) {
        const QPoint near = side.edge + side.outward * 1;
        const QPoint far = side.edge + side.outward * 7;
        int nearLightness = 0;
        int farLightness = 0;
        const bool soft = screenShows([&] {
            nearLightness = lightnessAt(near);
            farLightness = lightnessAt(far);
            return nearLightness > 100 && nearLightness < 250 && farLightness > nearLightness;
        });
        EXPECT_TRUE(soft) << side.name << ": the desktop is white; 2 px out the screen's lightness is " << nearLightness
                          << ", 8 px out " << farLightness << " (a black band reads near 0, no shadow 255)";
    }
}

TEST_F(WindowShadowUnderCompositorOnX11, WithoutACompositorNoShadowWindowAndTheDesktopShowsAroundTheWindow)
{
    std::unique_ptr<CWindow> window = shownWindow();
    EXPECT_EQ(window->platformIntegration()->shadowPanel(), nullptr);
    const QRect frame = window->frameGeometry();
    const QPoint beside(frame.left() - 3, frame.center().y());
    int lightness = 0;
    EXPECT_TRUE(screenShows([&] {
        lightness = lightnessAt(beside);
        return lightness == 255;
    })) << "beside the window the white desktop shows, not a band: lightness "
        << lightness;
}
