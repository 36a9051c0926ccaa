/*
 * Checks helpers that align, place and fit rectangles, find screens, empty layouts and turn
 * painter paths into regions. The placement tests mostly compare exact rectangles, with screen
 * positions derived from the primary screen's geometry so that they hold at different resolutions.
 * Many expectations depend on QRect's integer convention, where right() is x + width - 1 and
 * bottom() is y + height - 1. The layout and window test builds a small widget tree and checks
 * both what is deleted and where the chain of parents ends.
 */
#include "uilib/helpers/uihelpers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

TEST(AppHelpers, AlignRectTable)
{
    const QRect container(10, 20, 100, 50);
    struct Case
    {
        int alignment;
        QSize size;
        bool clip;
        QRect expected;
    };
    // Centring 20x10 gives x = 10 + (100 - 20) / 2 = 50 and y = 20 + (50 - 10) / 2 = 40. No flag
    // means top left, and right wins over left: 10 + 100 - 20 = 90. With clip set, a width of 200
    // is cut to the container's 100.
    const Case cases[] = {
        {0, QSize(20, 10), false, QRect(10, 20, 20, 10)},
        {Qt::AlignCenter, QSize(20, 10), false, QRect(50, 40, 20, 10)},
        {Qt::AlignLeft | Qt::AlignRight, QSize(20, 10), false, QRect(90, 20, 20, 10)},
        {Qt::AlignBottom, QSize(20, 10), false, QRect(10, 60, 20, 10)},
        {Qt::AlignCenter, QSize(200, 10), true, QRect(10, 40, 100, 10)},
        {Qt::AlignCenter, QSize(100, 50), true, container},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alignment);
        EXPECT_EQ(alignRect(c.alignment, container, c.size, c.clip), c.expected);
    }
    // Centring truncates toward zero: (2 - 5) / 2 = -1.
    EXPECT_EQ(alignRect(Qt::AlignHCenter, QRect(0, 0, 2, 2), QSize(5, 2), false).x(), -1);
    // The floating-point version keeps the half: (2 - 5) / 2 = -1.5.
    EXPECT_EQ(alignRectF(Qt::AlignHCenter, QRectF(0, 0, 2, 2), QSizeF(5, 2), false).x(), -1.5);
}

TEST(AppHelpers, ScreenAtCountsOneExtraPixelOnTheRightAndBottom)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    // QRect's last column is x + width - 1, so this point is already one past it and still counts.
    // For a screen 800 wide at 0, x = 800 is found and 801 is not.
    EXPECT_EQ(screenAt(QPoint(area.x() + area.width(), area.y())), screen);
    EXPECT_EQ(screenAt(QPoint(area.x(), area.y() + area.height())), screen);
    EXPECT_EQ(screenAt(QPoint(area.x() + area.width() + 1, area.y())), nullptr);
    EXPECT_EQ(screenAtOrPrimary(QPoint(-10000, -10000)), screen);
}

TEST(AppHelpers, KeepOnScreenTable)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect reference(area.center(), QSize(1, 1));
    // Wider than the screen: the left lands on the screen's left and is cut there, the right edge kept.
    const QRect wide = keepOnScreen(reference, QRect(area.x() + 50, area.y() + 10, area.width() + 100, 30), 0, 0);
    EXPECT_EQ(wide.left(), area.left());
    EXPECT_EQ(wide.right(), area.right());
    // Past the bottom right: moved back inside, size kept.
    const QRect moved = keepOnScreen(reference, QRect(area.right() - 5, area.bottom() - 5, 40, 30), 0, 0);
    // A width of 40 starting at right() - 39 ends exactly on right(), and a height of 30 starting
    // at bottom() - 29 ends on bottom().
    EXPECT_EQ(moved, QRect(area.right() - 39, area.bottom() - 29, 40, 30));
    // A rectangle inside stays.
    EXPECT_EQ(keepOnScreen(reference, QRect(area.x() + 5, area.y() + 5, 10, 10), 0, 0),
              QRect(area.x() + 5, area.y() + 5, 10, 10));
}

TEST(AppHelpers, PlaceBesideTable)
{
    const QRect anchor(100, 100, 50, 20);
    const QRect popup(0, 0, 30, 40);
    struct Case
    {
        int side;
        int alignment;
        QPoint offset;
        QRect expected;
    };
    // Below: y = 100 + 20 + 4 = 124. Above: x = 100 + 50 - 30 = 120 and y = 100 - 40 = 60. Third
    // row, on the right with the offset added: x = 100 + 50 + 2 = 152 and y = 100 + 3 = 103. Last
    // row, on the left and centred vertically: x = 100 - 30 = 70 and y = 100 + (20 - 40) / 2 = 90.
    const Case cases[] = {
        {8, 1, QPoint(4, 0), QRect(100, 124, 30, 40)}, // below, left edges together, 4 px gap
        {1, 2, QPoint(0, 0), QRect(120, 60, 30, 40)},  // above, right edges together
        {4, 32, QPoint(2, 3), QRect(152, 103, 30, 40)},
        {2, 128, QPoint(0, 0), QRect(70, 90, 30, 40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side * 1000 + c.alignment);
        EXPECT_EQ(placeBeside(anchor, popup, c.side, c.alignment, c.offset), c.expected);
    }
}

TEST(AppHelpers, FitRectIntoScalesThenMovesInside)
{
    const QRect bounds(0, 0, 100, 100);
    // 200x100 shrinks to 100x50; at x = 50 that would reach 150, so it moves to x = 0, while y =
    // 50 already fits.
    EXPECT_EQ(fitRectInto(QRect(50, 50, 200, 100), bounds, Qt::KeepAspectRatio), QRect(0, 50, 100, 50));
    EXPECT_EQ(fitRectInto(QRect(-10, 90, 20, 20), bounds, Qt::KeepAspectRatio), QRect(0, 80, 20, 20));
    // Without the aspect ratio the rectangle keeps its corner and is cut to the 50x50 that remains
    // up to the bounds.
    EXPECT_EQ(fitRectInto(QRect(50, 50, 200, 100), bounds, Qt::IgnoreAspectRatio), QRect(50, 50, 50, 50));
}

TEST(AppHelpers, LayoutsAreEmptiedWithTheirWidgetsAndNestedLayouts)
{
    QWidget parent;
    auto *layout = new QVBoxLayout(&parent);
    // A QPointer turns null when its object is destroyed, so the checks below prove that the
    // widgets were deleted and not merely taken out of the layout.
    QPointer<QWidget> direct = new QWidget;
    layout->addWidget(direct);
    auto *nested = new QHBoxLayout;
    QPointer<QWidget> inner = new QWidget;
    nested->addWidget(inner);
    layout->addLayout(nested);
    clearLayout(layout);
    EXPECT_EQ(layout->count(), 0);
    EXPECT_TRUE(direct.isNull());
    EXPECT_TRUE(inner.isNull());

    auto *child = new QWidget(&parent);
    auto *grandchild = new QWidget(child);
    // Qt::Popup makes this a window of its own although it has a parent, so the search has to
    // continue through the parents past the first window it meets.
    auto *popup = new QWidget(grandchild, Qt::Popup);
    invalidateLayoutsRecursively(&parent); // reaches every level without a layout of its own
    EXPECT_EQ(outermostWindow(grandchild), &parent);
    EXPECT_EQ(outermostWindow(popup), &parent) << "a popup's owner chain ends at the top-level";
}

TEST(AppHelpers, RegionFromPathCoversThePathOrEverythingOutsideIt)
{
    QPainterPath square;
    square.addRect(QRectF(2, 2, 4, 4));
    // The square spans 2 to 6 on both axes, so (4, 4) lies in it and (8, 8) does not. The first
    // flag swaps the two.
    const QRegion inside = regionFromPath(1.0, QSize(10, 10), QPoint(0, 0), square, 0, false, false);
    EXPECT_TRUE(inside.contains(QPoint(4, 4)));
    EXPECT_FALSE(inside.contains(QPoint(8, 8)));
    const QRegion outside = regionFromPath(1.0, QSize(10, 10), QPoint(0, 0), square, 0, true, false);
    EXPECT_FALSE(outside.contains(QPoint(4, 4)));
    EXPECT_TRUE(outside.contains(QPoint(8, 8)));
    // At ratio 2 the square spans 4 to 12, which brings (9, 9) inside.
    const QRegion doubled = regionFromPath(2.0, QSize(10, 10), QPoint(0, 0), square, 0, false, false);
    EXPECT_TRUE(doubled.contains(QPoint(9, 9))) << "device pixels at ratio 2";
    // The region spans 1 to 4, which halves to 0.5 to 2. The result grows outward to whole pixels,
    // 0 to 2.
    EXPECT_EQ(scaleRegion(QRegion(1, 1, 3, 3), 0.5).boundingRect(), QRect(0, 0, 2, 2));
}
