#include "tests/uilib/windows_fixture.h"
#include "uilib/anim/canimationprogress.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cplatformintegration.h"
#include "uilib/windows/cshadowpanel.h"
#include "uilib/windows/cwindow.h"
#include "uilib/windows/windowattributes.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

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
    EXPECT_EQ(QColor(picture.pixel(100, 0)), QColor(Qt::red));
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
