/*
 * Checks the painting helpers by drawing into small images and reading single pixels back. The
 * first part covers the paint context, which at fractional device ratios moves the painter's
 * translation and the rectangle's edges onto whole device pixels and puts the painter back when it
 * is destroyed. The rest covers the free functions for snapping, shapes, arrows, text fitting,
 * tinting and pixmaps. Whole ratios have to pass through unchanged, even where a coordinate is
 * fractional.
 */
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Width and height are device pixels, so 100 at a ratio of 1.25 covers 80 logical units. A new
// QImage has undefined contents, and the fill makes untouched pixels read as 0.
QImage canvas(int width, int height, double ratio = 1.0)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

// Scaling and translating in doubles leaves tiny errors, so a plain comparison with the rounded
// value could fail.
bool isWhole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}

} // namespace

TEST(PaintContext, FractionalRatioMovesTranslationAndEdgesOntoWholePixels)
{
    QImage image = canvas(100, 100, 1.25);
    QPainter painter(&image);
    painter.translate(0.3 / 1.25, 0.3 / 1.25); // 0.3 device pixels
    QStyleOption option;
    option.rect = QRect(3, 5, 10, 7);
    {
        // The block ends the context while the painter is still active, so that the restored
        // translation can be checked after it.
        CPaintContext context(&painter, option);
        EXPECT_EQ(context.devicePixelRatio(), 1.25);
        const QTransform device = context.painter()->deviceTransform();
        EXPECT_TRUE(isWhole(device.dx())) << device.dx();
        EXPECT_TRUE(isWhole(device.dy())) << device.dy();
        // The rectangle is in logical units that already make up for the snapping, so its edges
        // have to be mapped through the device transform to be judged.
        const QRectF rect = context.rect();
        for (double x : {rect.left(), rect.right()})
            EXPECT_TRUE(isWhole(device.map(QPointF(x, 0)).x())) << x;
        for (double y : {rect.top(), rect.bottom()})
            EXPECT_TRUE(isWhole(device.map(QPointF(0, y)).y())) << y;
        // The edges land on the device pixels nearest to where they were: 3 x 1.25 + 0.3 = 4.05 -> 4 and
        // 13 x 1.25 + 0.3 = 16.55 -> 17.
        EXPECT_NEAR(device.map(QPointF(rect.left(), 0)).x(), 4.0, 1e-9);
        EXPECT_NEAR(device.map(QPointF(rect.right(), 0)).x(), 17.0, 1e-9);
    }
    // The context restores what it changed.
    EXPECT_NEAR(painter.deviceTransform().dx(), 0.3, 1e-9);
}

TEST(PaintContext, WholeRatioChangesNothing)
{
    QImage image = canvas(100, 100, 2.0);
    QPainter painter(&image);
    // 0.15 x 2 = 0.3 device pixels. At a whole ratio even this fraction of a pixel is left alone.
    painter.translate(0.15, 0);
    QStyleOption option;
    option.rect = QRect(3, 5, 10, 7);
    CPaintContext context(&painter, option);
    EXPECT_EQ(context.rect(), QRectF(3, 5, 10, 7));
    EXPECT_NEAR(context.painter()->deviceTransform().dx(), 0.3, 1e-9);

    QImage own = canvas(40, 30);
    // Given a device and no painter, the context opens its own painter and takes the whole device
    // as its rectangle. The image has to outlive it, which the order of declaration ensures.
    CPaintContext deviceContext(&own);
    EXPECT_EQ(deviceContext.rect(), QRectF(0, 0, 40, 30));
    EXPECT_TRUE(deviceContext.painter()->isActive());
    EXPECT_EQ(deviceContext.snapMargins(QMarginsF(0.3, 0, 0, 0)), QMarginsF(0.3, 0, 0, 0));
}

TEST(PaintContext, SnapsRectanglesByTheirSidesOrByTheirEdges)
{
    QImage image = canvas(100, 100, 1.5);
    QPainter painter(&image);
    QStyleOption option;
    option.rect = QRect(0, 0, 100, 100);
    CPaintContext context(&painter, option);
    // x 0.5 -> 0.75 device pixels rounds to 1; width 2.5 -> 3.75 to 4; the sum differs from the edge.
    const QRectF rect(0.5, 0.5, 2.5, 2.5);
    // By sides, position and width are each rounded on their own, so equal widths stay equal
    // wherever they start. By edges, left and right are rounded instead and the width is what
    // remains between them, so rectangles that share an edge still meet.
    const QRectF bySides = context.snapRect(rect);
    EXPECT_DOUBLE_EQ(bySides.x() * 1.5, 1.0);
    EXPECT_DOUBLE_EQ(bySides.width() * 1.5, 4.0);
    const QRectF byEdges = context.snapEdges(rect);
    EXPECT_DOUBLE_EQ(byEdges.left() * 1.5, 1.0);
    EXPECT_DOUBLE_EQ(byEdges.right() * 1.5, 5.0); // 4.5 rounds away from zero
    QImage whole = canvas(10, 10, 2.0);
    CPaintContext wholeContext(&whole);
    EXPECT_EQ(wholeContext.snapRect(rect), rect);
    EXPECT_EQ(wholeContext.snapEdges(rect), rect);
}

TEST(PaintPrimitives, SnappingAtFractionalRatios)
{
    // 0.3 x 2 = 0.6 is no whole pixel, yet a whole ratio returns the rectangle as it came.
    EXPECT_EQ(snapRectToPixels(2.0, QRectF(0.3, 0.3, 1, 1)), QRectF(0.3, 0.3, 1, 1));
    const QRectF snapped = snapRectToPixels(1.5, QRectF(0.5, 0.5, 2, 2));
    EXPECT_DOUBLE_EQ(snapped.left() * 1.5, 1.0);  // 0.75 rounds to 1
    EXPECT_DOUBLE_EQ(snapped.right() * 1.5, 4.0); // 3.75 rounds to 4
    // Each margin is rounded for itself: 1.25 to 1, 2.5 to 3, 0.25 to 0 and 0.5 to 1. A thin
    // margin can therefore vanish.
    const QMarginsF margins = snapMarginsToPixels(1.25, QMarginsF(1, 2, 0.2, 0.4));
    EXPECT_DOUBLE_EQ(margins.left() * 1.25, 1.0);
    EXPECT_DOUBLE_EQ(margins.top() * 1.25, 3.0); // 2.5 rounds away from zero
    EXPECT_DOUBLE_EQ(margins.right(), 0.0);
    EXPECT_DOUBLE_EQ(margins.bottom() * 1.25, 1.0);
}

TEST(PaintPrimitives, InterpolateRectEnds)
{
    const QRectF from(0.1, 0.2, 10.3, 10.4);
    const QRectF to(5, 5, 20, 20);
    EXPECT_EQ(interpolateRect(from, to, 0.0), from);
    // Progress this close to 1 counts as the end, so an animation finishes on its target.
    EXPECT_EQ(interpolateRect(from, to, 1.0 - 1e-13), to);
    // Position and size are interpolated separately: x goes halfway from 0 to 10, the width
    // halfway from 10 to 20.
    EXPECT_EQ(interpolateRect(QRectF(0, 0, 10, 10), QRectF(10, 10, 20, 20), 0.5), QRectF(5, 5, 15, 15));
}

TEST(PaintPrimitives, OutlinedRectangleKeepsTheStrokeInside)
{
    for (bool inside : {false, true}) {
        QImage image = canvas(20, 20);
        QPainter painter(&image);
        // The half-transparent pen shows what lies under the stroke, which an opaque one would
        // hide.
        painter.setPen(QPen(QColor(0, 0, 255, 128), 2));
        painter.setBrush(QColor(255, 0, 0));
        drawRectOutlined(&painter, QRectF(2, 2, 10, 10), inside);
        drawRectOutlined(&painter, QRectF(), inside); // invalid: nothing
        painter.end();
        // The rectangle covers pixels 2 to 11. A stroke centred on its edge would spill into
        // pixels 1 and 12.
        EXPECT_EQ(image.pixel(1, 1), 0u);
        EXPECT_EQ(image.pixel(12, 12), 0u);
        EXPECT_EQ(image.pixelColor(6, 6), QColor(255, 0, 0));
        // On the stroke: over the fill without the flag, over nothing with it.
        const QColor stroke = image.pixelColor(2, 3);
        // Without the flag the fill reaches under the stroke, and 128 over opaque red gives 255.
        // With it the fill stops at the stroke's inner edge, which leaves the pen's own 128.
        EXPECT_EQ(stroke.alpha(), inside ? 128 : 255) << inside;
        // This pixel lies in the corner, where the left and bottom bands of the stroke cross.
        // Painting both bands there would add up to an alpha of about 192 and not 128.
        EXPECT_EQ(image.pixelColor(3, 11).alpha(), inside ? 128 : 255) << inside;
    }
}

TEST(PaintPrimitives, RoundedOutlinesAndRadii)
{
    auto draw = [](const CornerRadii &radii) {
        QImage image = canvas(20, 20);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        drawRoundedRectRadii(&painter, QRectF(0, 0, 20, 20), radii);
        return image;
    };
    const QImage plain = draw(CornerRadii(0));
    for (QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(19, 19), QPoint(0, 19)})
        EXPECT_EQ(qAlpha(plain.pixel(corner)), 255);
    // The first and third radius belong to the top left and bottom right corners; the zeros keep
    // the other two square.
    const QImage mixed = draw(CornerRadii(4, 0, 4, 0));
    EXPECT_EQ(qAlpha(mixed.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(mixed.pixel(19, 0)), 255);
    EXPECT_EQ(qAlpha(mixed.pixel(19, 19)), 0);
    EXPECT_EQ(qAlpha(mixed.pixel(0, 19)), 255);

    const QPainterPath path = roundedRectPath(QRectF(0, 0, 20, 20), CornerRadii(4, 0, 4, 0));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 20, 20));
    EXPECT_TRUE(path.contains(QPointF(19.9, 0.1)));
    // The arc's centre is (4, 4), and this point is 3.8 x 1.41, about 5.4, away from it. That is
    // beyond the radius of 4, so it lies in the cut-off corner.
    EXPECT_FALSE(path.contains(QPointF(0.2, 0.2)));

    QImage rounded = canvas(20, 20);
    QPainter painter(&rounded);
    painter.setPen(QPen(Qt::blue, 2));
    painter.setBrush(Qt::red);
    drawRoundedRect(&painter, QRectF(), 4); // invalid: nothing
    drawRoundedRect(&painter, QRectF(0, 0, 20, 20), 6);
    painter.end();
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
    // The middle of the top edge is clear of both rounded corners, so the pixel is fully covered
    // by the pen and has no antialiased mix.
    EXPECT_EQ(rounded.pixelColor(10, 0), QColor(0, 0, 255));
    EXPECT_EQ(rounded.pixelColor(10, 10), QColor(255, 0, 0));
}

TEST(PaintPrimitives, FilledArrowPointsDown)
{
    QImage image = canvas(20, 20);
    QPainter painter(&image);
    ArrowGeometry arrow;
    arrow.size = QSize(8, 5);
    arrow.direction = ArrowGeometry::Down;
    // The glyph is centred: (20 - 8) / 2 = 6 from the left and (20 - 5) / 2 = 7.5 from the top.
    drawArrow(&painter, QRectF(0, 0, 20, 20), Qt::black, arrow);
    arrow.direction = 9; // unknown: nothing
    // The rectangle for the unknown direction is the top strip, which the first arrow leaves
    // empty, so anything drawn here would show at (10, 2).
    drawArrow(&painter, QRectF(0, 0, 20, 4), Qt::red, arrow);
    painter.end();
    // The glyph box is (6, 7.5)-(14, 12.5): wide at the top, a point at the bottom.
    EXPECT_GT(qAlpha(image.pixel(7, 8)), 128);
    EXPECT_GT(qAlpha(image.pixel(12, 8)), 128);
    EXPECT_EQ(qAlpha(image.pixel(7, 12)), 0);
    // Close to the tip the arrow is only about 1.6 pixels wide and covers part of this pixel, so
    // any alpha above zero will do.
    EXPECT_GT(qAlpha(image.pixel(10, 11)), 0);
    EXPECT_EQ(qAlpha(image.pixel(10, 2)), 0);
}

TEST(PaintPrimitives, FitFontToRectStaysPositiveAndFits)
{
    QFont font;
    font.setPixelSize(40);
    const QString text = QStringLiteral("Проверка шрифта");
    const QRectF box(0, 0, 120, 30);
    const QFont fitted = fitFontToRect(font, box, text, false, 0.5);
    // Checked first, because the sizes below are derived from it and a font without a pixel size
    // reports -1.
    ASSERT_GT(fitted.pixelSize(), 0);
    const QRectF bounds = QFontMetricsF(fitted).boundingRect(box, 0, text);
    EXPECT_LE(bounds.width(), box.width() + 2);
    QFont larger = fitted;
    // Three pixels more must overflow the box, which shows that the search stops near the largest
    // fitting size and not merely at a small one.
    larger.setPixelSize(fitted.pixelSize() + 3);
    EXPECT_GT(QFontMetricsF(larger).boundingRect(box, 0, text).width(), box.width());

    // No size fits half a pixel, so the search has to end at a size that is still valid.
    const QFont never = fitFontToRect(font, QRectF(0, 0, 0.5, 0.5), text, true, 0.5);
    EXPECT_GT(never.pixelSize(), 0);
    EXPECT_EQ(fitFontToRect(font, box, QString(), false, 0.5), font); // nothing to fit
}

TEST(PaintPrimitives, LayoutTextLinesElidesTheLastLine)
{
    QFont font;
    font.setPixelSize(12);
    const double spacing = QFontMetricsF(font).lineSpacing();
    const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    // The height holds two lines, and the cast cuts off any fraction of the spacing; two lines are
    // still expected. The text is far too long for them, so the second ends in an ellipsis.
    const QStringList lines = layoutTextLines(font, QSize(60, int(2 * spacing)), text);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    EXPECT_EQ(layoutTextLines(font, QSize(1000, 100), QStringLiteral("short")), QStringList{"short"});
}

TEST(PaintPrimitives, TintImageRoundsPremultipliedChannels)
{
    QImage image(3, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(10, 10, 10, 128));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    image.setPixel(2, 0, qRgba(0, 0, 0, 255));
    // The tint's own alpha of 10 is ignored and each pixel keeps its alpha. The channels are
    // premultiplied: 255 x 128 / 255 = 128 and 128 x 128 / 255 = 64.25, rounded to 64. An empty
    // pixel stays 0.
    tintImage(image, QColor(255, 128, 0, 10));
    EXPECT_EQ(image.pixel(0, 0), qRgba(128, 64, 0, 128));
    EXPECT_EQ(image.pixel(1, 0), 0u);
    EXPECT_EQ(image.pixel(2, 0), qRgba(255, 128, 0, 255));

    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.fill(Qt::white);
    // A format without alpha cannot hold the result, so the caller's image is itself converted;
    // its pixels count as opaque.
    tintImage(rgb, Qt::red);
    EXPECT_EQ(rgb.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(rgb.pixel(0, 0), qRgba(255, 0, 0, 255));
}

TEST(PaintPrimitives, PixmapsRoundUpToWholeDevicePixels)
{
    const QPixmap pixmap = createPixmap(QSize(10, 10), 1.25, Qt::red);
    // 10 x 1.25 = 12.5 device pixels are rounded up, so that the pixmap covers the whole logical
    // area. The last pixel at (12, 12) has to be filled as well.
    EXPECT_EQ(pixmap.size(), QSize(13, 13));
    EXPECT_EQ(pixmap.devicePixelRatio(), 1.25);
    EXPECT_EQ(pixmap.toImage().pixelColor(12, 12), QColor(Qt::red));

    QWidget widget;
    widget.resize(30, 20);
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::blue);
    widget.setPalette(palette);
    const QPixmap grabbed = grabWidgetPixmap(&widget, 0);
    // A pixmap's size is in device pixels, so 30x20 holds for a device ratio of 1.
    EXPECT_EQ(grabbed.size(), QSize(30, 20));
    EXPECT_EQ(grabbed.toImage().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_FALSE(grabWidgetPixmap(&widget, 3).isNull());
    // Without a widget the answer is a null pixmap, which callers can test for.
    EXPECT_TRUE(grabWidgetPixmap(nullptr).isNull());
}
