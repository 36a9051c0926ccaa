/*
 * Lays out the lines of a title, then paints the box, the glow and the glyphs onto one
 * premultiplied canvas and flips its rows at the end. The order inside render() matters: the font
 * gets its pixel size before layoutText() breaks the lines with it, and drawText() and drawGlow()
 * then read the stored layouts. The glow reuses drawText() to paint a mask, which TextGlowField
 * turns into an alpha per pixel.
 */
#include "titles/textrender.h"

#include "titles/textglowfield.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <cmath>
#include <cstring>

namespace {

constexpr QRgb kMaskBackground = 0xFF000000u;

// Rows swapped in place: the picture is a whole frame, and a mirrored copy would cost another one.
void mirrorRows(QImage &image)
{
    const qsizetype bytes = image.bytesPerLine();
    std::vector<uchar> spare(static_cast<size_t>(bytes));
    for (int top = 0, bottom = image.height() - 1; top < bottom; ++top, --bottom) {
        uchar *a = image.scanLine(top);
        uchar *b = image.scanLine(bottom);
        std::memcpy(spare.data(), a, size_t(bytes));
        std::memcpy(a, b, size_t(bytes));
        std::memcpy(b, spare.data(), size_t(bytes));
    }
}

// Premultiplied "over" of one colour at an alpha, as QPainter composes a straight-alpha picture.
QRgb over(QRgb destination, QRgb straightColour, int alpha)
{
    // The colour's own alpha is dropped in favour of the argument. Black at alpha 128 over opaque
    // white: keep is 127, each colour channel becomes (255 * 127 + 127) / 255 = 127, and the alpha
    // is 128 + 127 = 255.
    const QRgb source = qPremultiply(qRgba(qRed(straightColour), qGreen(straightColour), qBlue(straightColour), alpha));
    const int keep = 255 - alpha;
    const auto channel = [keep](int s, int d) { return s + (d * keep + 127) / 255; };
    return qRgba(channel(qRed(source), qRed(destination)), channel(qGreen(source), qGreen(destination)),
                 channel(qBlue(source), qBlue(destination)), channel(qAlpha(source), qAlpha(destination)));
}

} // namespace

TextRender::TextRender(const QString &text, const QSize &size)
    : lines(text.split(QLatin1Char('\n'), Qt::KeepEmptyParts, Qt::CaseSensitive))
    , outputSize(size)
{
}

TextRender::~TextRender() = default;

void TextRender::render(QImage &output)
{
    // For 1920x1080 the scale is 1.875, the margin int(37.5) = 37, and the area starts at 74 and
    // measures 1772 by 932.
    scale = std::max(outputSize.width(), outputSize.height()) / 1024.0;
    const int margin = int(scale * 20.0);
    const QRectF area(2 * margin, 2 * margin, outputSize.width() - 4 * margin, outputSize.height() - 4 * margin);

    // The size is derived from fontSize each time, not from the font's present size, so a second
    // render() does not compound the scaling.
    QFont sized(font);
    // Qt refuses a pixel size of 0; a tiny output still gets the smallest font instead of a warning.
    sized.setPixelSize(std::max(1, int(fontSize * scale * textScale)));
    font = sized;

    const QSizeF blockSize = layoutText(area.size());
    // The block measures the text and places the box and textRect. Of its position only the top
    // reaches the glyphs, whose horizontal place comes from the line alignment within the layouts.
    QRectF block(QPointF(0, 0), blockSize);
    if (alignment & Qt::AlignLeft)
        block.moveLeft(area.left());
    if (alignment & Qt::AlignHCenter)
        block.moveLeft(area.center().x() - block.width() / 2.0);
    if (alignment & Qt::AlignRight)
        block.moveRight(area.right());
    if (alignment & Qt::AlignTop)
        block.moveTop(area.top());
    if (alignment & Qt::AlignVCenter)
        block.moveTop(area.center().y() - block.height() / 2.0);
    if (alignment & Qt::AlignBottom)
        block.moveBottom(area.bottom());
    textRect = QRectF(block.toRect()).adjusted(-margin, -margin, margin, margin);

    QImage canvas(outputSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QPainter::RenderHints hints = QPainter::Antialiasing | QPainter::TextAntialiasing;
    if (backgroundBrush.color().isValid()) {
        QPainter painter(&canvas);
        painter.setRenderHints(hints);
        painter.fillRect(block.adjusted(-margin, -margin, margin, margin), backgroundBrush);
    }
    // Each line was laid out across the area's full width, so it carries its own alignment.
    const QPointF offset(2 * margin, block.top());
    if (glow.isEnabled())
        drawGlow(canvas, offset, block);
    {
        // The scope ends this painter before mirrorRows() writes to the canvas rows directly.
        QPainter painter(&canvas);
        painter.setRenderHints(hints);
        drawText(painter, offset);
    }
    // Only the pixels are flipped; textRect keeps its top-down coordinates.
    mirrorRows(canvas);
    output = canvas;
}

QSizeF TextRender::layoutText(const QSizeF &available)
{
    layouts.clear();
    QTextOption option(alignment);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);

    qreal width = 0;
    qreal y = 0;
    // One layout per source line, blank ones included, so layouts[i] belongs to lines[i];
    // drawText() relies on that pairing. y runs on across the layouts, which makes every line
    // position relative to the top of the block.
    for (const QString &text : qAsConst(lines)) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // The full width lets the option's alignment place the line; the natural width below
            // keeps the measured block tight around the text.
            line.setLineWidth(available.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
            width = std::max(width, line.naturalTextWidth());
        }
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }
    return QSizeF(width, y);
}

void TextRender::drawText(QPainter &painter, const QPointF &offset) const
{
    const bool outlined = outlinePen != QPen(Qt::NoPen);
    for (size_t i = 0; i < layouts.size(); ++i) {
        const QTextLayout &layout = *layouts[i];
        const QString &text = lines.at(int(i));
        for (int n = 0; n < layout.lineCount(); ++n) {
            const QTextLine line = layout.lineAt(n);
            const QRectF r = line.naturalTextRect().translated(offset);
            const qreal baseline = r.bottom() - line.descent();
            QPainterPath path;
            path.addText(QPointF(r.left(), baseline), layout.font(), text.mid(line.textStart(), line.textLength()));

            // A gradient runs from the ascent to the descent of every line, not across the block.
            const QRectF lineBox(r.left(), baseline - line.ascent(), r.width(), line.ascent() + line.descent());
            painter.fillPath(path, mapGradientToRect(textBrush, lineBox));
            if (outlined) {
                QPen pen(outlinePen);
                // Replaces the pen's own width, so the outline follows the glyph size: 2.4 pixels
                // for a 120 pixel font, half of it on each side of the contour.
                pen.setWidthF(layout.font().pixelSize() * 0.02);
                painter.strokePath(path, pen);
            }
        }
    }
}

void TextRender::drawGlow(QImage &canvas, const QPointF &offset, const QRectF &block) const
{
    // The glyphs lie across the area's width and within the block's lines (give or take what a
    // glyph sticks out of its line box), so the mask covers that band of rows only.
    const int pad = font.pixelSize() / 2 + 2;
    // The extra row makes up for the rounding of top and height, and the intersection clips to the
    // output. With a top of 470, a height of 140 and a 120 pixel font, pad is 62 and the band is
    // 265 rows from 408.
    const QRect rows =
        QRect(0, int(std::floor(block.top())) - pad, outputSize.width(), int(std::ceil(block.height())) + 2 * pad + 1) &
        QRect(QPoint(0, 0), outputSize);
    if (rows.isEmpty())
        return;
    QImage mask(rows.size(), QImage::Format_ARGB32);
    mask.fill(kMaskBackground);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        maskPainter.translate(-rows.topLeft());
        drawText(maskPainter, offset);
    }
    // The radius is meant for a 1920 pixel wide output and is truncated: 10 becomes 6 at a width
    // of 1280.
    const int pixelRadius = int(float(glow.radius) * outputSize.width() / 1920);
    const TextGlowField field(mask, rows.topLeft(), outputSize, pixelRadius);
    const QRect reach = field.reach();
    const QRgb colour = glow.color.rgba();
    for (int y = reach.top(); y <= reach.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        for (int x = reach.left(); x <= reach.right(); ++x) {
            // The field is asked in canvas coordinates, since it was given the band's origin, and
            // the glow colour's alpha goes in here because over() ignores the one in the colour.
            const int alpha = field.alpha(x, y, glow.color.alpha());
            if (alpha > 0)
                line[x] = over(line[x], colour, alpha);
        }
    }
}

QImage TextRender::glowImage(const QImage &mask, int pixelRadius, const QColor &color)
{
    QImage out(mask.size(), QImage::Format_ARGB32);
    out.fill(qRgba(color.red(), color.green(), color.blue(), 0));
    const TextGlowField field(mask, QPoint(0, 0), mask.size(), pixelRadius);
    const QRect reach = field.reach();
    for (int y = reach.top(); y <= reach.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = reach.left(); x <= reach.right(); ++x)
            line[x] = qRgba(color.red(), color.green(), color.blue(), field.alpha(x, y, color.alpha()));
    }
    return out;
}

QBrush TextRender::mapGradientToRect(const QBrush &brush, const QRectF &rect)
{
    const QGradient *gradient = brush.gradient();
    if (!gradient)
        return brush;
    // In a rectangle at (100, 50) of 200 by 40, the fraction (0, 1) lands on (100, 90).
    const auto map = [&rect](const QPointF &p) {
        return QPointF(rect.x() + p.x() * rect.width(), rect.y() + p.y() * rect.height());
    };
    switch (gradient->type()) {
    case QGradient::LinearGradient: {
        const auto *source = static_cast<const QLinearGradient *>(gradient);
        QLinearGradient mapped(map(source->start()), map(source->finalStop()));
        // Stops are fractions along the gradient and need no mapping. The new gradient stays in
        // Qt's default logical mode, so the mapped points count as painter coordinates.
        mapped.setStops(source->stops());
        mapped.setSpread(source->spread());
        return QBrush(mapped);
    }
    case QGradient::RadialGradient: {
        const auto *source = static_cast<const QRadialGradient *>(gradient);
        QRadialGradient mapped(map(source->center()), source->centerRadius(), map(source->focalPoint()),
                               source->focalRadius());
        mapped.setStops(source->stops());
        mapped.setSpread(source->spread());
        return QBrush(mapped);
    }
    case QGradient::ConicalGradient: {
        const auto *source = static_cast<const QConicalGradient *>(gradient);
        QConicalGradient mapped(map(source->center()), source->angle());
        mapped.setStops(source->stops());
        mapped.setSpread(source->spread());
        return QBrush(mapped);
    }
    default:
        return brush;
    }
}
