/*
 * Drives CPanelDraw through layout, painting, setters, window mask and the loss of its widget. The
 * painting tests render into a transparent image and compare single pixels, which gives exact
 * results without a screen. A panel needs a paint rectangle before it can lay itself out or paint,
 * so the tests set one first, except for the test of that very rule. Most panels have no widget;
 * the mask and lifetime tests give them one.
 */
#include "uilib/draw/cpaneldraw.h"
#include "uilib/paint/cpaintcontext.h"

#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class CountingPanel : public CPanelDraw
{
public:
    using CPanelDraw::CPanelDraw;
    // Counts the call and passes it on, so the panel still behaves as the base class does.
    void appearanceChanged() override
    {
        ++appearanceCalls;
        CPanelDraw::appearanceChanged();
    }
    int appearanceCalls = 0;
};

// The image holds logical * ratio device pixels, for example 30 x 15 for 20 x 10 at 1.5. With the
// ratio set, a painter works in logical units, while pixel() still addresses device pixels.
QImage canvas(const QSize &logical, double ratio)
{
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the tests rely on unpainted pixels being 0.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

// Paints the panel through a shared painter, as item delegates and host widgets do.
QImage paintPanel(CPanelDraw &panel, const QSize &logical, double ratio, const QColor &border, const QColor &background)
{
    QImage image = canvas(logical, ratio);
    QPainter painter(&image);
    QStyleOption option;
    // The option covers the whole canvas, but this does not replace the panel's own paint
    // rectangle: without one nothing is drawn.
    option.rect = QRect(QPoint(0, 0), logical);
    {
        // The block ends the context while its painter is still alive and before the image is
        // returned.
        CPaintContext context(&painter, option);
        panel.paintPanel(context, border, background);
    }
    return image;
}

QPainterPath ellipseOutline(const CPanelDraw *, const QRect &rect)
{
    QPainterPath path;
    // Converting to QRectF first keeps the full width: 100 x 60 shrinks to an ellipse from x = 10
    // to 90 and y = 10 to 50.
    path.addEllipse(QRectF(rect).adjusted(10, 10, -10, -10));
    return path;
}

QPainterPath emptyOutline(const CPanelDraw *, const QRect &)
{
    return QPainterPath();
}

} // namespace

TEST(PanelDraw, ContentRectAndSizeHintFollowMarginsBorderAndPadding)
{
    CPanelDraw panel(nullptr);
    panel.setMargins(QMargins(4, 4, 4, 4));
    panel.setBorderWidths(QMargins(1, 1, 1, 1));
    panel.setPadding(QMargins(6, 6, 6, 6));
    panel.setPaintRect(QRect(0, 0, 100, 40));
    panel.updateLayout();
    // Each side takes 4 + 1 + 6 = 11. QRect corners are inclusive, so the right end is 100 - 11 -
    // 1 = 88 and the bottom 40 - 11 - 1 = 28. Without content the size hint is 2 * 11 = 22.
    EXPECT_EQ(panel.contentRect(), QRect(QPoint(11, 11), QPoint(88, 28)));
    EXPECT_EQ(panel.sizeHint(), QSize(22, 22));
    EXPECT_EQ(panel.minimumSizeHint(), QSize(22, 22));
}

TEST(PanelDraw, WithoutPaintRectPaintsNothing)
{
    CPanelDraw panel(nullptr);
    panel.setBorderWidths(QMargins(1, 1, 1, 1));
    const QImage image = paintPanel(panel, QSize(20, 20), 1.0, Qt::red, Qt::blue);
    EXPECT_EQ(image, canvas(QSize(20, 20), 1.0));
    // The layout stays dirty, so it can still be done once a rectangle arrives.
    EXPECT_TRUE(panel.isLayoutDirty());
}

TEST(PanelDraw, BorderAndFillAreIndependent)
{
    struct Case
    {
        QMargins widths;
        QColor border;
        QColor background;
        QRgb edge;
        QRgb inner;
    };
    // A border without a fill leaves the inside at 0, fully transparent. With zero widths the
    // border colour is ignored and the fill reaches the edge.
    const Case cases[] = {
        {QMargins(1, 1, 1, 1), Qt::red, Qt::transparent, qRgb(255, 0, 0), 0},
        {QMargins(0, 0, 0, 0), Qt::red, Qt::blue, qRgb(0, 0, 255), qRgb(0, 0, 255)},
        {QMargins(1, 1, 1, 1), Qt::red, Qt::blue, qRgb(255, 0, 0), qRgb(0, 0, 255)},
    };
    for (const Case &c : cases) {
        CPanelDraw panel(nullptr);
        panel.setBorderWidths(c.widths);
        panel.setPaintRect(QRect(0, 0, 20, 10));
        const QImage image = paintPanel(panel, QSize(20, 10), 1.0, c.border, c.background);
        EXPECT_EQ(image.pixel(0, 5), c.edge);
        EXPECT_EQ(image.pixel(10, 5), c.inner);
    }
}

TEST(PanelDraw, UnequalBordersDrawBandsAndFillFollowsInsideFlag)
{
    // With opaque colours the flag must not change the picture: the band covers the bottom two
    // rows either way.
    for (bool inside : {false, true}) {
        CPanelDraw panel(nullptr);
        panel.setBorderWidths(QMargins(0, 0, 0, 2));
        panel.setFillInsideBorder(inside);
        panel.setPaintRect(QRect(0, 0, 20, 10));
        const QImage image = paintPanel(panel, QSize(20, 10), 1.0, Qt::red, Qt::blue);
        // Both ends and the middle are sampled, which shows that the zero-width sides get no red.
        for (int x : {0, 10, 19}) {
            EXPECT_EQ(image.pixel(x, 9), qRgb(255, 0, 0));
            EXPECT_EQ(image.pixel(x, 8), qRgb(255, 0, 0));
            EXPECT_EQ(image.pixel(x, 7), qRgb(0, 0, 255));
            EXPECT_EQ(image.pixel(x, 0), qRgb(0, 0, 255));
        }
    }
}

TEST(PanelDraw, BorderPenSnapsToWholeDevicePixelsAtFractionalRatio)
{
    CPanelDraw panel(nullptr);
    panel.setBorderWidths(QMargins(1, 1, 1, 1));
    panel.setPaintRect(QRect(0, 0, 20, 10));
    // 1 * 1.5 = 1.5 device pixels rounds to 2, and the pen width is given in logical units, hence
    // 2 / 1.5.
    EXPECT_DOUBLE_EQ(panel.borderPen(Qt::red, 1.5).widthF(), 2.0 / 1.5);
    // One logical pixel at 1.5 becomes two whole device pixels of border.
    const QImage image = paintPanel(panel, QSize(20, 10), 1.5, Qt::red, Qt::blue);
    EXPECT_EQ(image.pixel(0, 7), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 7), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 7), qRgb(0, 0, 255));
}

TEST(PanelDraw, EqualSettersRepaintOnceAndOpacityIsClamped)
{
    CountingPanel panel(nullptr);
    const CStateColors colors(Qt::red);
    panel.setBorderColors(colors);
    panel.setBorderColors(colors);
    // The second call passes an equal value and must stop before appearanceChanged(), or every
    // repeated setter would cost a repaint.
    EXPECT_EQ(panel.appearanceCalls, 1);
    panel.setOpacity(1.7);
    EXPECT_EQ(panel.opacity(), 1.0);
    panel.setOpacity(-0.2);
    EXPECT_EQ(panel.opacity(), 0.0);
}

TEST(PanelDraw, MaskFollowsOutlineCallback)
{
    QWidget widget;
    widget.resize(100, 60);
    CPanelDraw panel(&widget);
    panel.setBorderWidths(QMargins(2, 2, 2, 2));
    panel.setPaintSize(widget.size());
    panel.setShapePathCallback(emptyOutline);
    panel.updateLayout();
    // An empty outline means no mask at all, not a mask that hides the whole widget.
    EXPECT_TRUE(widget.mask().isEmpty());

    panel.setShapePathCallback(ellipseOutline);
    panel.updateLayout();
    const QRegion mask = widget.mask();
    EXPECT_TRUE(mask.contains(QPoint(50, 30)));
    EXPECT_FALSE(mask.contains(QPoint(2, 2)));
    // The stroke of (2 + 1) reaches 1.5 pixels beyond the ellipse's left end at x = 10.
    EXPECT_TRUE(mask.contains(QPoint(9, 30)));
    // The mask begins at 10 - 1.5 = 8.5, so 9 is inside and 7 outside. Pixel 8 is cut in half and
    // is left untested.
    EXPECT_FALSE(mask.contains(QPoint(7, 30)));

    // Going back to an empty outline must also remove the mask set before.
    panel.setShapePathCallback(emptyOutline);
    panel.updateLayout();
    EXPECT_TRUE(widget.mask().isEmpty());
}

TEST(PanelDraw, ForgetsDestroyedWidget)
{
    auto *widget = new QWidget;
    CPanelDraw panel(widget);
    EXPECT_EQ(panel.widget(), widget);
    // The panel outlives its widget here, so it must notice the deletion instead of keeping a
    // dangling pointer.
    delete widget;
    EXPECT_EQ(panel.widget(), nullptr);
    panel.setOpacity(0.5); // repaint of a gone widget is skipped
}
