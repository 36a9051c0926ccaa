/*
 * Lays out a title's lines, places them as one block and paints box, glow and glyphs onto a
 * canvas. render() fixes the scale and the font first, because layoutText() measures with them;
 * the layouts it stores are then read by drawText(). drawGlow() runs drawText() a second time onto
 * a black mask, and glowImage() turns that mask into a blurred picture by collecting the coverage,
 * spreading it over a kernel and converting the sums to alpha. Large radii take a detour through a
 * coarser grid, which is interpolated back to pixels.
 */
#include "render/textrender.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <cmath>

namespace {

constexpr QRgb kMaskBackground = 0xFF000000u;

// Weights of the glow kernel by squared distance d: 1 - (d / (r^2 + 1))^2, with the disc's radius
// measured in full-resolution pixels while the cells may be `cell` pixels wide.
struct GlowKernel
{
    int radiusCells = 0;
    int maxD = 0; // the disc: squared distances in cells up to this
    std::vector<float> weightBySquaredDistance; // index: squared distance in cells
    float total = 0.0f;

    // Radius 40 with cells of 3 gives maxD = floor(1600 / 9) = 177 and radiusCells = 13. Radius 0
    // leaves a single weight of 1, so there is still a total to divide by.
    GlowKernel(int pixelRadius, int cell)
    {
        const double r2 = double(pixelRadius) * pixelRadius;
        maxD = int(std::floor(r2 / (double(cell) * cell)));
        radiusCells = int(std::floor(std::sqrt(double(maxD))));
        weightBySquaredDistance.resize(size_t(maxD) + 1);
        for (int d = 0; d <= maxD; ++d) {
            const double pixelsSquared = double(d) * cell * cell;
            // The added 1 keeps the rim's weight above zero: for radius 2 and cells of 1, d = 4
            // gives a ratio of 0.8 and a weight of 0.36.
            const float ratio = float(pixelsSquared / (r2 + 1.0));
            weightBySquaredDistance[size_t(d)] = 1.0f - ratio * ratio;
        }
        for (int k = -radiusCells; k <= radiusCells; ++k)
            for (int l = -radiusCells; l <= radiusCells; ++l)
                if (k * k + l * l <= maxD)
                    total += weightBySquaredDistance[size_t(k * k + l * l)];
    }
};

// Spreads every non-zero weight over the kernel's disc (the accumulation is a scatter so that the
// many empty cells of a title cost nothing).
void spread(const std::vector<float> &weights, int width, int height, const GlowKernel &kernel,
            std::vector<float> &accumulator)
{
    const int r = kernel.radiusCells;
    const int maxD = kernel.maxD;
    accumulator.assign(size_t(width) * height, 0.0f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float w = weights[size_t(y) * width + x];
            if (w == 0.0f)
                continue;
            for (int k = -r; k <= r; ++k) {
                const int ty = y + k;
                if (ty < 0 || ty >= height)
                    continue;
                float *row = accumulator.data() + size_t(ty) * width;
                for (int l = -r; l <= r; ++l) {
                    const int d = k * k + l * l;
                    const int tx = x + l;
                    if (d <= maxD && tx >= 0 && tx < width)
                        row[tx] += kernel.weightBySquaredDistance[size_t(d)] * w;
                }
            }
        }
    }
}

// The glyph coverage of the mask: 1 where a glyph painted over the opaque black background, 0 on the
// background and within `border` pixels of the picture's edge.
std::vector<float> coverage(const QImage &mask, int border, QRect &bounds)
{
    const int width = mask.width();
    const int height = mask.height();
    std::vector<float> weights(size_t(width) * height, 0.0f);
    bounds = QRect();
    for (int y = border; y < height - border; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = border; x < width - border; ++x) {
            // In an opaque mask each touched pixel counts in full, so a faint antialiased edge
            // weighs as much as the middle of a stroke.
            if (line[x] != kMaskBackground) {
                weights[size_t(y) * width + x] = qAlpha(line[x]) / 255.0f;
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return weights;
}

std::vector<float> downsample(const std::vector<float> &weights, int width, int height, int cell, int &cellsX,
                              int &cellsY)
{
    // Rounded up so that a partial cell takes the remainder: 10 pixels in cells of 4 make 3 cells,
    // the last one covering 2 pixels.
    cellsX = (width + cell - 1) / cell;
    cellsY = (height + cell - 1) / cell;
    std::vector<float> cells(size_t(cellsX) * cellsY, 0.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            cells[size_t(y / cell) * cellsX + x / cell] += weights[size_t(y) * width + x];
    return cells;
}

// Normalised glow strength at full resolution, interpolated between cell centres.
float sampleCells(const std::vector<float> &cells, int cellsX, int cellsY, int cell, int x, int y)
{
    // Cell i has its centre at pixel i * cell + (cell - 1) / 2, so with cells of 3, pixel 1 maps
    // to 0, pixel 2 to 0.33 and pixel 4 to 1.
    const float cx = (x - (cell - 1) * 0.5f) / cell;
    const float cy = (y - (cell - 1) * 0.5f) / cell;
    // Beyond the outermost centres the clamps hold the edge cell's value instead of extrapolating.
    const int x0 = std::clamp(int(std::floor(cx)), 0, cellsX - 1);
    const int y0 = std::clamp(int(std::floor(cy)), 0, cellsY - 1);
    const int x1 = std::min(x0 + 1, cellsX - 1);
    const int y1 = std::min(y0 + 1, cellsY - 1);
    const float fx = std::clamp(cx - x0, 0.0f, 1.0f);
    const float fy = std::clamp(cy - y0, 0.0f, 1.0f);
    const auto at = [&](int i, int j) { return cells[size_t(j) * cellsX + i]; };
    const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    return top + (bottom - top) * fy;
}

} // namespace

// Empty parts are kept so that blank lines in the title still take up height.
TextRender::TextRender(const QString &text, const QSize &size)
    : lines(text.split(QLatin1Char('\n'), Qt::KeepEmptyParts, Qt::CaseSensitive))
    , outputSize(size)
{
}

TextRender::~TextRender() = default;

void TextRender::render(QImage &output)
{
    // An output of 1920 x 1080 gives a scale of 1.875 and a margin of int(37.5) = 37, so the text
    // area starts at 74 and measures 1772 x 932. The double inset leaves room for the box, which
    // reaches one margin beyond the block.
    scale = std::max(outputSize.width(), outputSize.height()) / 1024.0;
    const int margin = int(scale * 20.0);
    const QRectF area(2 * margin, 2 * margin, outputSize.width() - 4 * margin, outputSize.height() - 4 * margin);

    QFont sized(font);
    // Qt refuses a pixel size of 0; a tiny output still gets the smallest font instead of a warning.
    sized.setPixelSize(std::max(1, int(fontSize * scale * textScale)));
    // layoutText() reads the member, so the sized font has to be stored first. Its size is derived
    // from fontSize each time, so a second render() does not compound the scaling.
    font = sized;

    const QSizeF blockSize = layoutText(area.size());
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
    // These are canvas coordinates, from before the vertical mirroring at the end.
    textRect = QRectF(block.toRect()).adjusted(-margin, -margin, margin, margin);

    QImage canvas(outputSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The painter's scope ends before the canvas is read, and the order inside it sets the
        // stacking: box, glow, then glyphs.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        if (backgroundBrush.color().isValid())
            painter.fillRect(block.adjusted(-margin, -margin, margin, margin), backgroundBrush);
        // Each line was laid out across the area's full width, so it carries its own alignment.
        const QPointF offset(2 * margin, block.top());
        if (glow.isEnabled())
            drawGlow(painter, offset);
        drawText(painter, offset);
    }
    output = canvas.mirrored(false, true);
}

// y runs on across the layouts, so the lines of the title stack in one coordinate system that
// starts at the block's top. The returned width is that of the widest line, not the available
// width, so the block fits closely around the text.
QSizeF TextRender::layoutText(const QSizeF &available)
{
    layouts.clear();
    QTextOption option(alignment);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);

    qreal width = 0;
    qreal y = 0;
    for (const QString &text : qAsConst(lines)) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // Setting the width makes Qt break the line; its height, its text length and the start
            // of the next line depend on it.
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

// Serves the canvas and the glow mask alike, so the glow follows the outline too. Layouts and
// lines are paired by index, so lines must not change after layoutText().
void TextRender::drawText(QPainter &painter, const QPointF &offset) const
{
    const bool outlined = outlinePen != QPen(Qt::NoPen);
    for (size_t i = 0; i < layouts.size(); ++i) {
        const QTextLayout &layout = *layouts[i];
        const QString &text = lines.at(int(i));
        for (int n = 0; n < layout.lineCount(); ++n) {
            const QTextLine line = layout.lineAt(n);
            const QRectF r = line.naturalTextRect().translated(offset);
            // addText() places glyphs by their baseline, not by the top of the line.
            const qreal baseline = r.bottom() - line.descent();
            QPainterPath path;
            path.addText(QPointF(r.left(), baseline), layout.font(), text.mid(line.textStart(), line.textLength()));

            // A gradient runs from the ascent to the descent of every line, not across the block.
            const QRectF lineBox(r.left(), baseline - line.ascent(), r.width(), line.ascent() + line.descent());
            painter.fillPath(path, mapGradientToRect(textBrush, lineBox));
            if (outlined) {
                QPen pen(outlinePen);
                // Replaces the pen's own width: a 75 pixel font gets 1.5 pixels. The stroke is
                // centred on the contour, so half of it covers the fill.
                pen.setWidthF(layout.font().pixelSize() * 0.02);
                painter.strokePath(path, pen);
            }
        }
    }
}

void TextRender::drawGlow(QPainter &painter, const QPointF &offset) const
{
    QImage mask(outputSize, QImage::Format_ARGB32);
    mask.fill(kMaskBackground);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHints(painter.renderHints());
        drawText(maskPainter, offset);
    }
    // The glow radius is relative to an output 1920 pixels wide: 20 becomes 40 at a width of 3840.
    const int pixelRadius = int(float(glow.radius) * outputSize.width() / 1920);
    painter.drawImage(QPointF(0, 0), glowImage(mask, pixelRadius, glow.color));
}

QImage TextRender::glowImage(const QImage &maskIn, int pixelRadius, const QColor &color)
{
    const QImage mask = maskIn.convertToFormat(QImage::Format_ARGB32);
    const int width = mask.width();
    const int height = mask.height();
    const int r = std::max(0, pixelRadius);
    QImage out(mask.size(), QImage::Format_ARGB32);
    out.fill(qRgba(color.red(), color.green(), color.blue(), 0));

    QRect bounds;
    const std::vector<float> weights = coverage(mask, r, bounds);
    if (bounds.isEmpty())
        return out;

    // Radius 40 gives round(3.33) = 3. Radii 13 to 17 still round to 1 and take the exact path; 18
    // is the first to use cells of 2.
    const int cell = r <= kExactGlowRadius ? 1 : int(std::lround(double(r) / kExactGlowRadius));
    const GlowKernel kernel(r, cell);
    int cellsX = width;
    int cellsY = height;
    std::vector<float> accumulator;
    float normaliser = kernel.total;
    if (cell == 1) {
        spread(weights, width, height, kernel, accumulator);
    } else {
        const std::vector<float> cells = downsample(weights, width, height, cell, cellsX, cellsY);
        spread(cells, cellsX, cellsY, kernel, accumulator);
        // downsample() adds weights up without averaging, so a fully covered area sums to cell x
        // cell times the kernel's total.
        normaliser = kernel.total * float(cell * cell);
    }

    // A pixel whose whole disc is covered sums to the normaliser and gets 1.333 times the colour's
    // alpha, so with an opaque colour the glow saturates at about three quarters of that sum.
    const float factor = 1.333f / normaliser * float(color.alpha());
    const QRect reach = bounds.adjusted(-r - 2 * cell, -r - 2 * cell, r + 2 * cell, r + 2 * cell) & out.rect();
    for (int y = reach.top(); y <= reach.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = reach.left(); x <= reach.right(); ++x) {
            const float sum = cell == 1 ? accumulator[size_t(y) * width + x]
                                        : sampleCells(accumulator, cellsX, cellsY, cell, x, y);
            const int alpha = std::min(255, int(factor * sum));
            line[x] = qRgba(color.red(), color.green(), color.blue(), std::max(0, alpha));
        }
    }
    return out;
}

QBrush TextRender::mapGradientToRect(const QBrush &brush, const QRectF &rect)
{
    const QGradient *gradient = brush.gradient();
    if (!gradient)
        return brush;
    // The fraction (0.5, 1) in a rectangle of 400 x 40 at (100, 50) becomes (300, 90).
    const auto map = [&rect](const QPointF &p) {
        return QPointF(rect.x() + p.x() * rect.width(), rect.y() + p.y() * rect.height());
    };
    switch (gradient->type()) {
    case QGradient::LinearGradient: {
        const auto *source = static_cast<const QLinearGradient *>(gradient);
        QLinearGradient mapped(map(source->start()), map(source->finalStop()));
        // The constructor takes only the geometry, so stops and spread have to be carried over
        // separately.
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
