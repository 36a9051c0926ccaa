/*
 * Draws the basic shapes, arrows and text layouts that painting code is built from, and holds the
 * rounding rules that put them on device pixels. The snapping helpers multiply by the pixel ratio,
 * round and divide again, and leave values alone at a whole ratio. The shape functions take pen
 * and brush from the painter, keep the outline inside the given rectangle and put back the painter
 * settings they change. The rest fits text and fonts into a given space, or makes and recolours
 * pixmaps and images. No state is kept between calls.
 */
#include "uilib/paint/paintprimitives.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// Exported by QtWidgets (the blur of QGraphicsBlurEffect); not declared in a public header.
void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly,
                  int transposed = 0);

namespace {

bool isZero(double v)
{
    return std::abs(v) <= 1e-12;
}

bool isFuzzyOne(double p)
{
    return std::abs(p - 1.0) * 1e12 <= std::min(std::abs(p), 1.0);
}

// The ends are returned as they are, so a finished animation lands exactly on its target. Progress
// is not clamped: a value above 1 runs past the target.
double interpolateEdge(double from, double to, double progress)
{
    if (isZero(progress))
        return from;
    if (isFuzzyOne(progress))
        return to;
    return from + (to - from) * progress;
}

// A pen of width 0 gives 0 just like no pen, so callers that test the width treat the two alike.
double penWidthOf(const QPainter *painter)
{
    const QPen &pen = painter->pen();
    return pen.style() == Qt::NoPen ? 0.0 : pen.widthF();
}

// A painter that is not active has no device and counts as ratio 1.
double deviceRatioOf(const QPainter *painter)
{
    return painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
}

} // namespace

// True for 1.25 or 1.5, false for 1 and 2, where logical edges at whole numbers already fall on
// device pixels.
bool isFractionalRatio(double ratio)
{
    return std::abs(ratio - std::trunc(ratio)) > 1e-12;
}

double nearestPixel(double v)
{
    return std::round(v); // std::round rounds halves away from zero
}

QRectF snapRectToPixels(double ratio, const QRectF &rect)
{
    if (!isFractionalRatio(ratio))
        return rect;
    // Edges are rounded, not the size, so rectangles that share an edge still share it afterwards.
    // At ratio 1.5 the edges 1 and 4 become device pixels 2 and 6, which is 1.33 to 4 in logical
    // units.
    auto snap = [ratio](double e) { return nearestPixel(e * ratio) / ratio; };
    return QRectF(QPointF(snap(rect.left()), snap(rect.top())), QPointF(snap(rect.right()), snap(rect.bottom())));
}

QMarginsF snapMarginsToPixels(double ratio, const QMarginsF &margins)
{
    if (!isFractionalRatio(ratio))
        return margins;
    auto snap = [ratio](double v) { return nearestPixel(v * ratio) / ratio; };
    return QMarginsF(snap(margins.left()), snap(margins.top()), snap(margins.right()), snap(margins.bottom()));
}

// Moves the four edges independently, rather than position and size, so an edge that is equal in
// both rectangles keeps its place throughout.
QRectF interpolateRect(const QRectF &from, const QRectF &to, double progress)
{
    const double bottom = interpolateEdge(from.bottom(), to.bottom(), progress);
    const double right = interpolateEdge(from.right(), to.right(), progress);
    const double top = interpolateEdge(from.top(), to.top(), progress);
    const double left = interpolateEdge(from.left(), to.left(), progress);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void drawRectOutlined(QPainter *painter, const QRectF &rect, bool fillInsideStroke)
{
    if (!painter || !rect.isValid())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const double w = penWidthOf(painter);
    if (isZero(w)) {
        painter->fillRect(rect, painter->brush());
        painter->restore();
        return;
    }
    // Leaving out the strip under the stroke matters for a translucent pen, which would otherwise
    // show the brush through it.
    const QRectF fill = fillInsideStroke ? rect.adjusted(w, w, -w, -w) : rect;
    // A rectangle thinner than two pen widths has no inside left; the outline is still drawn.
    if (fill.isValid())
        painter->fillRect(fill, painter->brush());
    painter->setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves in by half the width. With a pen of 2 it
    // runs 1 inside the edge and covers the outer 2 pixels.
    painter->drawRect(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    painter->restore();
}

void drawRoundedRect(QPainter *painter, const QRectF &rect, double radius, bool fillInsideStroke)
{
    if (!painter || !rect.isValid())
        return;
    if (isZero(radius)) {
        drawRectOutlined(painter, rect, false);
        return;
    }
    // Kept because the fill is drawn without a pen, and the stroke afterwards needs the caller's
    // pen back.
    const QPen pen = painter->pen();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const double w = penWidthOf(painter);
    if (w <= 1e-12) {
        painter->drawRoundedRect(rect, radius, radius);
        painter->restore();
        return;
    }
    painter->setPen(Qt::NoPen);
    if (fillInsideStroke)
        painter->drawRoundedRect(rect.adjusted(w, w, -w, -w), radius - w, radius - w);
    else
        painter->drawRoundedRect(rect, radius + w / 2, radius + w / 2);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    painter->restore();
}

// Walks clockwise from the end of the top left corner. Qt measures arc angles counter-clockwise
// from three o'clock, so each corner sweeps -90. A corner of radius 0 skips its arc and stays
// square, as the two lines meet there. Radii are not limited here: two that add up to more than
// their shared side make the outline double back.
QPainterPath roundedRectPath(const QRectF &rect, const CornerRadii &radii)
{
    const double x = rect.x();
    const double y = rect.y();
    const double right = x + rect.width();
    const double bottom = y + rect.height();
    const double tl = radii.topLeft;
    const double tr = radii.topRight;
    const double br = radii.bottomRight;
    const double bl = radii.bottomLeft;
    QPainterPath path;
    path.moveTo(x + tl, y);
    path.lineTo(right - tr, y);
    if (tr > 0)
        path.arcTo(QRectF(right - 2 * tr, y, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(right, bottom - br);
    if (br > 0)
        path.arcTo(QRectF(right - 2 * br, bottom - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(x + bl, bottom);
    if (bl > 0)
        path.arcTo(QRectF(x, bottom - 2 * bl, 2 * bl, 2 * bl), -90, -90);
    path.lineTo(x, y + tl);
    if (tl > 0)
        path.arcTo(QRectF(x, y, 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void drawRoundedRectRadii(QPainter *painter, const QRectF &rect, const CornerRadii &radii, bool fillInsideStroke)
{
    if (!painter)
        return;
    if (radii.allEqual()) {
        if (radii.topLeft > 0)
            drawRoundedRect(painter, rect, radii.topLeft, fillInsideStroke);
        else
            drawRectOutlined(painter, rect, false);
        return;
    }
    const double w = penWidthOf(painter);
    // Half a pen width inwards, so that the stroke does not reach outside the rectangle.
    const QRectF shape = w > 1e-12 ? rect.adjusted(w / 2, w / 2, -w / 2, -w / 2) : rect;
    // Just this one hint changes, so it is put back by hand instead of saving the whole painter
    // state.
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawPath(roundedRectPath(shape, radii));
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

void drawAlignedLine(QPainter *painter, const QPointF &from, const QPointF &to)
{
    if (!painter)
        return;
    const int n = static_cast<int>(std::trunc(deviceRatioOf(painter) + 0.5)) + 1;
    const QPointF shift = (n % 2 != 0) ? QPointF(0.5, 0.5) : QPointF(0, 0);
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawLine(from + shift, to + shift);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

// Centres a box of the glyph's size in the rectangle less the margins, then joins three points in
// it: two arm ends and, between them, the tip. An unknown direction draws nothing, which is why
// the last case of the switch can stand for Right.
void drawArrow(QPainter *painter, const QRectF &rect, const QColor &color, const ArrowGeometry &geometry)
{
    if (!painter || geometry.direction < ArrowGeometry::Up || geometry.direction > ArrowGeometry::Right)
        return;
    const double r = deviceRatioOf(painter);
    const QRectF target = rect - snapMarginsToPixels(r, QMarginsF(geometry.margins));
    QRectF box(QPointF(0, 0), QSizeF(geometry.size));
    box.moveCenter(target.center());
    // Snapping comes after centring, since centring can put the box between device pixels again.
    box = snapRectToPixels(r, box);
    // Keeps the round caps and the round tip inside the box: a line width of 2 pulls the points in
    // by 1. A filled triangle has width 0 and uses the full box.
    const double inset = geometry.lineWidth / 2;
    const double left = box.left() + inset;
    const double top = box.top() + inset;
    const double right = box.right() - inset;
    const double bottom = box.bottom() - inset;
    const double midX = (left + right) / 2;
    const double midY = (top + bottom) / 2;
    QPolygonF line;
    switch (geometry.direction) {
    case ArrowGeometry::Up:
        line << QPointF(left, bottom) << QPointF(midX, top) << QPointF(right, bottom);
        break;
    case ArrowGeometry::Down:
        line << QPointF(left, top) << QPointF(midX, bottom) << QPointF(right, top);
        break;
    case ArrowGeometry::Left:
        line << QPointF(right, top) << QPointF(left, midY) << QPointF(right, bottom);
        break;
    default:
        line << QPointF(left, top) << QPointF(right, midY) << QPointF(left, bottom);
        break;
    }
    QPainterPath path;
    path.addPolygon(line);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (std::abs(geometry.lineWidth) <= 1e-12) {
        // Closing joins the two arm ends and turns the open chevron into a triangle.
        path.closeSubpath();
        painter->fillPath(path, color);
    } else {
        painter->strokePath(path, QPen(color, geometry.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter->restore();
}

// Breaks the text into lines of the given width and puts what no longer fits into an elided last
// line. The height is tested after a line is created, so even a height below one line yields an
// entry.
QStringList layoutTextLines(const QFont &font, const QSize &size, const QString &text)
{
    QStringList lines;
    const QFontMetricsF metrics(font);
    const double spacing = metrics.lineSpacing();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how many characters the line takes, so it has to be set before the
        // length is read.
        line.setLineWidth(size.width());
        line.setPosition(QPointF(0, y));
        // Asks for room for this line and one more; without it, this line is the last and receives
        // the rest of the text. With a spacing of 20 and a height of 50, the first line passes (50
        // >= 40), the second does not (50 < 60), and two lines come back.
        if (size.height() >= y + 2 * spacing) {
            lines << text.mid(line.textStart(), line.textLength());
        } else {
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, size.width());
            break;
        }
        y += spacing;
    }
    layout.endLayout();
    return lines;
}

// Searches for a large font size at which the text still fits, growing after a fit and shrinking
// after a miss. The step is halved on misses, and the search ends on a fit once the step is no
// larger than the precision. From 12 points with precision 1, for a text that fits up to 13: 12,
// 18, 12, 15, 12, 13.5, 12, then done.
QFont fitFontToRect(const QFont &font, const QRectF &rect, const QString &text, bool wordWrap, double precision)
{
    QFont probe = font;
    // The search runs in points, with 0.75 points to a pixel; pixelSize() is -1 for a font that
    // was set in points.
    double size = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : font.pointSizeF();
    if (!(size > 0.0) || text.isEmpty() || !(precision > 0.0))
        return font;
    // Starts above the precision in either case; otherwise the first fit would end the search
    // before it had grown at all.
    double step = precision >= size / 2 ? 4 * precision : size / 2;
    const int flags = wordWrap ? Qt::TextWordWrap : 0;
    // A text that fits at every size would make the search grow for ever; the bound stops it at a
    // size no screen needs.
    for (int iteration = 0; iteration < 200; ++iteration) {
        probe.setPointSizeF(size);
        const QRectF bounds = QFontMetricsF(probe).boundingRect(rect, flags, text);
        if (bounds.width() <= rect.width() && bounds.height() <= rect.height()) {
            if (step <= precision)
                break;
            size += step;
        } else {
            // A size of zero or less is no valid font size, so the search stops at the last one
            // tried, even if the text does not fit there.
            if (size - step <= 0)
                break;
            size -= step;
            if (step > precision)
                step /= 2;
        }
    }
    QFont result = font;
    // The result is set in pixels even if the font came in points: 12 points become 16 pixels.
    result.setPixelSize(static_cast<int>(nearestPixel(size / 0.75)));
    return result;
}

QPixmap createPixmap(const QSize &size, double ratio, const QColor &fill)
{
    // Rounded up so that the logical size is fully covered: 10 at ratio 1.25 needs 12.5 and gets
    // 13 device pixels.
    QPixmap pixmap(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(fill);
    return pixmap;
}

QPixmap grabWidgetPixmap(QWidget *widget, int blurRadius, QWidget::RenderFlags flags, const QRect &source)
{
    if (!widget)
        return QPixmap();
    const QSize logical = source.isEmpty() ? widget->size() : source.size();
    const double r = widget->devicePixelRatioF();
    QPixmap pixmap(static_cast<int>(nearestPixel(logical.width() * r)),
                   static_cast<int>(nearestPixel(logical.height() * r)));
    pixmap.setDevicePixelRatio(r);
    // A new pixmap holds undefined pixels, and parts the widget does not paint would show them.
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(0, 0), source.isEmpty() ? QRegion() : QRegion(source), flags);
    if (blurRadius > 0) {
        // At ratio 1 the painter works in device pixels and the image maps one to one, so the blur
        // radius counts device pixels too. The painter is ended before the real ratio is set
        // again.
        pixmap.setDevicePixelRatio(1.0);
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&pixmap);
        qt_blurImage(&painter, image, blurRadius, true, false);
        painter.end();
        pixmap.setDevicePixelRatio(r);
    }
    return pixmap;
}

// Replaces the colour of each pixel and keeps its alpha, so the image serves as a mask; the alpha
// of the given colour is not used. An image in another format is converted in place, so the
// caller's format can change.
void tintImage(QImage &image, const QColor &color)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    const uint red = static_cast<uint>(color.red());
    const uint green = static_cast<uint>(color.green());
    const uint blue = static_cast<uint>(color.blue());
    // Computes c * a / 255 with shifts and rounding: 255 and 128 give 128, 100 and 128 give 50.
    // Premultiplied pixels need their channels scaled by alpha like this.
    auto scale = [](uint c, uint a) {
        const uint ca = c * a;
        return (ca + (ca >> 8) + 0x80) >> 8;
    };
    for (int y = 0; y < image.height(); ++y) {
        // The non-const scanLine detaches the image first, so other copies sharing its data keep
        // their pixels.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uint a = static_cast<uint>(qAlpha(line[x]));
            if (a == 0)
                line[x] = 0;
            else if (premultiplied)
                line[x] = qRgba(static_cast<int>(scale(red, a)), static_cast<int>(scale(green, a)),
                                static_cast<int>(scale(blue, a)), static_cast<int>(a));
            else
                line[x] = qRgba(color.red(), color.green(), color.blue(), static_cast<int>(a));
        }
    }
}
