/*
 * Checks how CWindow turns its option word into window flags and title bar buttons, how hitTest()
 * classifies a screen point, and how pointer input becomes a move, a resize or maximising. The
 * drag cases show the window first, then send press(), moveTo() and release() to its native window
 * in that order, while signal spies count the started and finished pair. Expected positions follow
 * from the geometry the case sets. The last case covers the border's change signal, its width when
 * maximised and its pointer.
 */
#include "tests/uilib/windows_fixture.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cplatformintegration.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/cwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// For cases that need title bar, resize zones and buttons together; the narrower cases pass just
// the options under test.
constexpr int kAll =
    CWindow::Movable | CWindow::Resizable | CWindow::TitleBar | CWindow::MinimizeButton | CWindow::MaximizeButton;

// The result is in global coordinates, which hitTest() takes, while inWindow() gives the window
// coordinates that the native pointer helpers take.
QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Pointer input through the native window, the way the window system delivers it: the integration
// sees it before any widget does. Points are in the window's coordinates.
void press(QWidget &window, QPoint at)
{
    // windowHandle() is null until the native window exists, so the window has to be shown before
    // any of these helpers is used.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}
void moveTo(QWidget &window, QPoint at)
{
    QTest::mouseMove(window.windowHandle(), at);
}
void release(QWidget &window, QPoint at)
{
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}
QPoint inWindow(const QWidget *widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

} // namespace

using WindowFrame = WindowsTest;

TEST_F(WindowFrame, OptionWordGivesFlagsTitleBarMaskAndIntegrationSwitches)
{
    struct Case
    {
        int options;
        Qt::WindowFlags has;
        Qt::WindowFlags hasNot;
        int mask; // -1: no title bar
    };
    const Qt::WindowFlags frameless = Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    // The minimise bit 0x4 and the maximise bit 0x8 count only beside 0x10, which brings the title
    // bar: the row 0x4 | 0x8 has no bar and gets neither hint.
    const Case cases[] = {
        {0, frameless, Qt::WindowCloseButtonHint, -1},
        {0x10 | 0x4, frameless | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
         5},
        {0x10 | 0x8, frameless | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint, Qt::WindowMinimizeButtonHint,
         6},
        {0x4 | 0x8, frameless, Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint, -1},
        {0x40, frameless | Qt::Popup, Qt::WindowCloseButtonHint, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        CWindow window(c.options);
        // Comparing with the whole of c.has demands every listed flag; a plain non-zero test would
        // pass with one of them.
        EXPECT_EQ(window.windowFlags() & c.has, c.has);
        EXPECT_EQ(window.windowFlags() & c.hasNot, Qt::WindowFlags());
        EXPECT_EQ(window.options(), c.options);
        // Qt::Popup contains the bit of Qt::Window, so testing that bit would not tell the two
        // apart; the mask compares the whole type field.
        EXPECT_EQ(int(window.windowFlags() & Qt::WindowType_Mask), int(c.options & 0x40 ? Qt::Popup : Qt::Window));
        if (c.mask < 0) {
            EXPECT_EQ(window.titleBar(), nullptr);
        } else {
            ASSERT_NE(window.titleBar(), nullptr);
            EXPECT_EQ(window.titleBar()->buttons(), c.mask);
        }
    }
    EXPECT_EQ(int(CWindow::windowFlagsFor(0x40) & Qt::WindowType_Mask), int(Qt::Popup));
    // One option without the other shows that the two integration switches are set independently.
    CWindow window(CWindow::Movable | CWindow::SideColumn);
    EXPECT_TRUE(window.platformIntegration()->isMovable());
    EXPECT_FALSE(window.platformIntegration()->isResizable());
    EXPECT_NE(window.sideColumn(), nullptr);
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window.shadowType(), CWindow::Custom_D2D_Compatible);
}

TEST_F(WindowFrame, HitTestTable)
{
    CWindow window(kAll);
    window.setTitle(QStringLiteral("Заголовок"));
    window.setGeometry(100, 100, 800, 600);
    window.show();
    CPlatformIntegration *integration = window.platformIntegration();
    // The points below are chosen for zones 8 px wide, so the case stops here if that no longer
    // holds.
    ASSERT_EQ(CPlatformIntegration::resizeBorderThickness(1.0), 8.0);

    CTitleBar *bar = window.titleBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->closeButton()->isVisible());
    struct Case
    {
        const char *what;
        QPoint point;
        int code;
    };
    // Points are global. 800 x 600 from 100, 100 covers x 100 to 899 and y 100 to 699, so the
    // right zone is x 892 to 899 and the bottom zone y 692 to 699. The point 896, 696 lies in both
    // and is a corner, while x = 900 is the first column outside. At the top edge the resize zone
    // goes before the caption.
    const Case cases[] = {
        {"3 px inside the top-left corner", QPoint(103, 103), 13},
        {"top-right corner", QPoint(896, 103), 14},
        {"bottom-left corner", QPoint(103, 696), 16},
        {"bottom-right corner", QPoint(896, 696), 17},
        {"left edge", QPoint(100, 400), 10},
        {"right edge", QPoint(899, 400), 11},
        {"bottom edge", QPoint(500, 699), 15},
        {"top edge over the title bar", QPoint(500, 101), 12},
        {"title text", centreOf(bar->titleLabel()), 2},
        {"body", QPoint(500, 500), 1},
        {"outside", QPoint(40, 40), -2},
        {"just right of the window", QPoint(900, 400), -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(integration->hitTest(c.point), c.code);
    }

    // A fixed width keeps only the vertical zones: the corner becomes the top edge.
    window.setFixedWidth(800);
    EXPECT_EQ(integration->hitTest(QPoint(103, 103)), 12);
    // setFixedWidth() pinned both the minimum and the maximum, so both are released before the
    // window is used again below.
    window.setMinimumWidth(0);
    window.setMaximumWidth(QWIDGETSIZE_MAX);

    // Narrower than two zones: the right edge wins in the overlap.
    CWindow narrow(CWindow::Resizable);
    narrow.setGeometry(100, 100, 10, 600);
    // The window spans x 100 to 109. Its left zone would be 100 to 107 and its right zone 102 to
    // 109, so x = 105 is in both. A layout minimum that widened the window would spoil this, hence
    // the check.
    ASSERT_EQ(narrow.width(), 10);
    EXPECT_EQ(narrow.platformIntegration()->hitTest(QPoint(105, 400)), 11);

    // A button registered as client widget stays clickable; the title beside it is caption.
    CWindow fixed(CWindow::Movable | CWindow::TitleBar);
    fixed.setGeometry(100, 100, 800, 600);
    fixed.show();
    EXPECT_EQ(fixed.platformIntegration()->hitTest(centreOf(fixed.titleBar()->closeButton())), 1);
    EXPECT_EQ(fixed.platformIntegration()->hitTest(centreOf(fixed.titleBar()->titleLabel())), 2);

    // A maximised window has no resize zones.
    window.showMaximized();
    ASSERT_TRUE(window.isMaximized());
    // The corner is read from the current geometry, as a maximised window no longer starts at 100,
    // 100.
    const QPoint topLeft = window.geometry().topLeft() + QPoint(3, 3);
    // Which code replaces the corner is left open; it just must not be the resize one.
    EXPECT_NE(integration->hitTest(topLeft), 13);
    EXPECT_EQ(integration->hitTest(window.geometry().center() + QPoint(0, 100)), 1);
}

TEST_F(WindowFrame, TitleBarDragMovesOnceAndReportsThePair)
{
    CWindow window(kAll);
    window.setGeometry(100, 100, 400, 300);
    window.show();
    // The events below go to the native window, so the test waits until the window system has
    // exposed it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy started(&window, &CWindow::moveByUserStarted);
    QSignalSpy finished(&window, &CWindow::moveByUserFinished);
    QSignalSpy resizeStarted(&window, &CWindow::resizeByUserStarted);

    QWidget *title = window.titleBar()->titleLabel();
    const QPoint at = inWindow(title, title->rect().center());
    press(window, at);
    moveTo(window, at + QPoint(2, 2));
    EXPECT_EQ(started.count(), 0) << "4 px (Manhattan) is no drag yet";
    // 3 + 2 makes 5 px, which starts the drag; 2 + 2 above did not.
    moveTo(window, at + QPoint(3, 2));
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(window.isInSizeMoveLoop());
    // The window moves by the whole offset since the press, 3 and 2, including the part that came
    // before the drag began.
    EXPECT_EQ(window.pos(), QPoint(103, 102));
    // The window moved under the pointer: the same global point is now 3, 2 further up-left.
    moveTo(window, at + QPoint(1, 0));
    // The window stands at 103, 102 when this event arrives, so a local offset of 1, 0 is 3 + 1 =
    // 4 right of and 0 + 2 = 2 below the press: 100 + 4 and 100 + 2.
    EXPECT_EQ(window.pos(), QPoint(104, 102));
    release(window, at + QPoint(1, 0));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    // The window is resizable as well, but a drag from the title must not count as a resize.
    EXPECT_EQ(resizeStarted.count(), 0);
    EXPECT_FALSE(window.isInSizeMoveLoop());
}

TEST_F(WindowFrame, BodyDragOfFivePixelsStartsOneMove)
{
    CWindow window(CWindow::Movable);
    window.setGeometry(100, 100, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy started(&window, &CWindow::moveByUserStarted);
    QSignalSpy finished(&window, &CWindow::moveByUserFinished);

    // The middle of the 300 x 200 body; without a title bar, Movable alone makes the body
    // draggable.
    const QPoint at(150, 100);
    press(window, at);
    moveTo(window, at + QPoint(4, 0));
    EXPECT_EQ(started.count(), 0);
    moveTo(window, at + QPoint(5, 0));
    EXPECT_EQ(started.count(), 1);
    // Back to a local offset of 1 px, yet still to the right on screen, since the window has
    // already followed the pointer.
    moveTo(window, at + QPoint(1, 0));
    release(window, at + QPoint(1, 0));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    // The pointer moved only sideways, so y keeps its value.
    EXPECT_EQ(window.y(), 100);
    EXPECT_GT(window.x(), 100);

    // A press on a maximised window starts nothing.
    window.showMaximized();
    press(window, at);
    moveTo(window, at + QPoint(20, 0));
    release(window, at + QPoint(20, 0));
    // Still the one start from the first drag, although 20 px is well past the 5 px that began it.
    EXPECT_EQ(started.count(), 1);
}

TEST_F(WindowFrame, CornerDragResizesAndReportsOnlyTheResizePair)
{
    CWindow window(CWindow::Resizable);
    // The minimum is well below the sizes used here, so it does not limit the drag.
    window.contentWidget()->setMinimumSize(100, 80);
    window.setGeometry(100, 100, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy moveStarted(&window, &CWindow::moveByUserStarted);
    QSignalSpy started(&window, &CWindow::resizeByUserStarted);
    QSignalSpy finished(&window, &CWindow::resizeByUserFinished);

    const QPoint corner(297, 197); // 3 px inside the bottom-right corner
    press(window, corner);
    moveTo(window, corner + QPoint(20, 10));
    release(window, corner + QPoint(20, 10));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(moveStarted.count(), 0);
    // The top-left corner stays put, so local points keep their meaning during the drag and the
    // size grows by the offset: 300 + 20 by 200 + 10.
    EXPECT_EQ(window.geometry(), QRect(100, 100, 320, 210));
}

TEST_F(WindowFrame, DoubleClickOnTheCaptionMaximisesOnlyWithTheHint)
{
    // No MaximizeButton here, so the window lacks the hint and the double click must leave it as
    // it is.
    CWindow plain(CWindow::Movable | CWindow::TitleBar);
    plain.setGeometry(100, 100, 300, 200);
    plain.show();
    QWidget *plainTitle = plain.titleBar()->titleLabel();
    QTest::mouseDClick(plain.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       inWindow(plainTitle, plainTitle->rect().center()));
    EXPECT_FALSE(plain.isMaximized());

    CWindow maximisable(CWindow::Movable | CWindow::TitleBar | CWindow::MaximizeButton);
    maximisable.setGeometry(100, 100, 300, 200);
    maximisable.show();
    CTitleBar *bar = maximisable.titleBar();
    QTest::mouseDClick(maximisable.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       inWindow(bar->titleLabel(), bar->titleLabel()->rect().center()));
    EXPECT_TRUE(maximisable.isMaximized());
    // Maximise and restore take each other's place, so just one of them is visible at a time;
    // showNormal() swaps them back.
    EXPECT_FALSE(bar->maximizeButton()->isVisible());
    EXPECT_TRUE(bar->restoreButton()->isVisible());
    maximisable.showNormal();
    EXPECT_TRUE(bar->maximizeButton()->isVisible());
    EXPECT_FALSE(bar->restoreButton()->isVisible());
}

TEST_F(WindowFrame, BorderRepaintsAndSignalsOnlyOnRealChanges)
{
    CWindow window(0);
    CBorder *border = window.border();
    QSignalSpy colour(border, &CBorder::shadowColorChanged);
    border->setShadowColor(Qt::red);
    border->setShadowColor(Qt::red);
    // The second call sets the colour already in place and emits nothing.
    EXPECT_EQ(colour.count(), 1);

    const QPalette before = window.palette();
    // Writing the current background back must not alter the window's palette.
    border->setBackground(border->background());
    EXPECT_EQ(window.palette(), before);

    border->setWidth(1);
    window.setGeometry(100, 100, 300, 200);
    window.show();
    EXPECT_EQ(border->width(), 1);
    window.showMaximized();
    // Maximising drops the border to 0 without losing the width that was set: showNormal() brings
    // the 1 back.
    EXPECT_EQ(border->width(), 0);
    window.showNormal();
    EXPECT_EQ(border->width(), 1);

    border->setPointer(8, 1);
    window.hide();
    // Hiding the window resets the pointer to a default-constructed one, so it does not carry over
    // to the next show.
    EXPECT_EQ(border->pointer(), CBorder::Pointer());
}
