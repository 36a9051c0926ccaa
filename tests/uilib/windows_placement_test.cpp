/*
 * Checks where a CWindow ends up: restored from the settings, next to an anchor, centred on a
 * parent or a screen, or left where it is. The name given to the constructor forms the settings
 * key, with _Geometry added, and the constructor itself restores what it finds there, so a stored
 * value has to be in place before the window is built. Where a result depends on the screen, it is
 * computed from the primary one and no resolution is assumed.
 */
#include "tests/uilib/windows_fixture.h"
#include "uilib/csystemtools.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

using WindowPlacement = WindowsTest;

TEST_F(WindowPlacement, SavedGeometryRoundTrips)
{
    {
        // This window is gone at the end of the scope, so the next one can learn the geometry only
        // from the settings.
        CWindow window(0, 0, nullptr, CWindow::Default, false, QStringLiteral("Exporter"));
        EXPECT_FALSE(window.hasSavedGeometry());
        window.setGeometry(120, 90, 330, 210);
        window.saveGeometry();
        EXPECT_TRUE(window.hasSavedGeometry());
    }
    EXPECT_TRUE(settings()->allKeys().contains(QStringLiteral("Exporter_Geometry")));
    CWindow again(0, 0, nullptr, CWindow::Default, false, QStringLiteral("Exporter"));
    EXPECT_EQ(again.geometry(), QRect(120, 90, 330, 210));
    // Already restored by the constructor: a later restore leaves it alone.
    again.move(10, 10);
    again.restoreSavedGeometry();
    EXPECT_EQ(again.pos(), QPoint(10, 10));
}

TEST_F(WindowPlacement, GeometryOnAVanishedScreenIsDroppedWithItsKey)
{
    QWidget elsewhere;
    // Where a second monitor stood right of the only one left.
    elsewhere.setGeometry(QGuiApplication::primaryScreen()->geometry().right() + 500, 100, 300, 200);
    settings()->setValue(QStringLiteral("Lost_Geometry"), elsewhere.saveGeometry());

    CWindow window(0, 0, nullptr, CWindow::Default, false, QStringLiteral("Lost"));
    // Building the window is enough: the constructor has already rejected the value and removed
    // its key.
    EXPECT_FALSE(settings()->allKeys().contains(QStringLiteral("Lost_Geometry")));
    EXPECT_FALSE(window.hasSavedGeometry());
    EXPECT_NE(window.geometry().topLeft(), elsewhere.geometry().topLeft());

    // Unreadable bytes restore nothing; the window is placed by default, centred on its screen.
    settings()->setValue(QStringLiteral("Garbled_Geometry"), QByteArray("not a geometry"));
    CWindow garbled(0, 0, nullptr, CWindow::Default, false, QStringLiteral("Garbled"));
    garbled.contentWidget()->setMinimumSize(200, 100);
    garbled.restoreSavedGeometry();
    EXPECT_EQ(garbled.size(), QSize(200, 100));
    EXPECT_EQ(garbled.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
}

TEST_F(WindowPlacement, MainWindowStoresItsScreenOnce)
{
    CWindow window(0, 0, nullptr, CWindow::Default, false, QStringLiteral("Main"));
    CSystemTools::instance().setMainWindow(&window);
    settings()->setLastScreen(3);
    // The spy is created after setLastScreen(3), so that change is not counted. The first save
    // goes from 3 to 0 and signals; the second writes 0 again and does not.
    QSignalSpy changed(settings(), &CSettingsStorage::lastScreenChanged);
    window.saveGeometry();
    window.saveGeometry();
    // Reset before the ASSERT, which may leave the test early, so that the singleton does not keep
    // a pointer to this local window.
    CSystemTools::instance().setMainWindow(nullptr);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(settings()->lastScreen(), 0);
}

TEST_F(WindowPlacement, ShowNextToFlipsAboveABottomAnchor)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CWindow popup(0);
    popup.contentWidget()->setFixedSize(200, 100);
    // bottom() is the last row inside a QRect, so starting 19 above it with a height of 20 puts
    // the anchor's last row on the screen's last row and leaves no room below.
    const QRect anchor(screen.left() + 100, screen.bottom() - 19, 50, 20);

    EXPECT_EQ(popup.showNextTo(anchor, 8, 1, false), 1);
    // The popup is 100 high and starts 100 above the anchor's top, so its last row touches the
    // anchor; the left edges line up.
    EXPECT_EQ(popup.geometry(), QRect(anchor.left(), anchor.top() - 100, 200, 100));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.border()->pointer().side, 1);
    EXPECT_EQ(popup.border()->pointer().alignment, 1);

    // Room below: the side asked for, the window's top one pixel under the anchor.
    popup.hide();
    const QRect high(screen.left() + 100, screen.top() + 50, 50, 20);
    EXPECT_EQ(popup.showNextTo(high, 8, 1, false), 8);
    EXPECT_EQ(popup.geometry().topLeft(), QPoint(high.left(), high.bottom() + 1));
    EXPECT_EQ(popup.border()->pointer().side, 8);

    // Neither side fits: the first place stays, without a pointer, and the flipped side is reported.
    popup.hide();
    const QRect tall(screen.left() + 100, screen.top(), 50, screen.height());
    EXPECT_EQ(popup.showNextTo(tall, 8, 1, false), 1);
    EXPECT_EQ(popup.border()->pointer(), CBorder::Pointer());
}

TEST_F(WindowPlacement, CentredWithoutParentUsesTheLastScreenOrThePrimary)
{
    // With fewer than eight screens, index 7 names none and the primary screen is used.
    settings()->setLastScreen(7);
    CWindow window(0);
    window.contentWidget()->setFixedSize(200, 100);
    window.showWithStrategy(CWindow::CenteredOnParent);
    // The centre is that of the full screen geometry, not of the available area that default
    // placement uses.
    EXPECT_EQ(window.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
}

TEST_F(WindowPlacement, CentredOnAMinimisedParentRestoresItFirst)
{
    CWindow parent(CWindow::TitleBar | CWindow::MinimizeButton);
    parent.setGeometry(50, 60, 500, 400);
    parent.show();
    parent.showMinimized();
    ASSERT_TRUE(parent.isMinimized());
    CWindow child(0, &parent);
    child.contentWidget()->setFixedSize(100, 50);
    child.showWithStrategy(CWindow::CenteredOnParent);
    EXPECT_FALSE(parent.isMinimized());
    // With the parent restored first, the child is centred on its normal rectangle.
    EXPECT_EQ(child.geometry().center(), parent.geometry().center());
}

TEST_F(WindowPlacement, PlaceDefaultLeavesMovedAndMaximisedWindowsAlone)
{
    CWindow moved(0);
    moved.contentWidget()->setMinimumSize(150, 100);
    // An explicit move() counts as a placement: placeDefault() keeps 33, 44 and the size comes
    // from the content's minimum, 150 x 100.
    moved.move(33, 44);
    moved.placeDefault();
    EXPECT_EQ(moved.geometry(), QRect(33, 44, 150, 100));

    CWindow maximised(0);
    maximised.showMaximized();
    // Taken after maximising, because that geometry depends on the screen.
    const QRect before = maximised.geometry();
    maximised.placeDefault();
    EXPECT_EQ(maximised.geometry(), before);
}
