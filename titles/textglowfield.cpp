/*
 * Turns the glyph pixels of a title mask into glow opacity that can be looked up per frame pixel.
 * The constructor does the heavy work once: it finds the box of glyph pixels, sums their alpha
 * into square cells, spreads the non-empty cells with the kernel into m_accumulator and stores the
 * normaliser. alpha() then reads that grid through accumulated() and changes nothing, so lookups
 * can come in any order. Without a usable glyph pixel the grid stays empty, and the empty m_reach
 * keeps alpha() from reading it.
 */
#include "titles/textglowfield.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kMaskBackground = 0xFF000000u;

// Weights by squared distance in cells; the disc's radius is measured in full-resolution pixels.
struct GlowKernel
{
    int radiusCells = 0;
    int maxD = 0;
    std::vector<float> weightBySquaredDistance;
    float total = 0.0f;

    // Radius 50 with cells of 4 pixels gives maxD = floor(2500 / 16) = 156 and radiusCells = 12.
    // Radius 0 gives a single weight of 1 and a total of 1, so the normaliser is not zero.
    GlowKernel(int pixelRadius, int cell)
    {
        const double r2 = double(pixelRadius) * pixelRadius;
        maxD = int(std::floor(r2 / (double(cell) * cell)));
        radiusCells = int(std::floor(std::sqrt(double(maxD))));
        weightBySquaredDistance.resize(size_t(maxD) + 1);
        for (int d = 0; d <= maxD; ++d) {
            // The + 1 keeps the ratio below 1, so the rim's weights stay above zero, and it avoids
            // 0 / 0 at radius 0.
            const float ratio = float(double(d) * cell * cell / (r2 + 1.0));
            weightBySquaredDistance[size_t(d)] = 1.0f - ratio * ratio;
        }
        for (int k = -radiusCells; k <= radiusCells; ++k)
            for (int l = -radiusCells; l <= radiusCells; ++l)
                if (k * k + l * l <= maxD)
                    total += weightBySquaredDistance[size_t(k * k + l * l)];
    }
};

// Rounds down for negative a too, where plain division rounds towards zero: floorDiv(-5, 4) is -2,
// not -1. b must be positive.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

TextGlowField::TextGlowField(const QImage &maskIn, const QPoint &maskOrigin, const QSize &frameSize, int pixelRadius)
    : m_radius(std::max(0, pixelRadius))
{
    const QImage mask = maskIn.convertToFormat(QImage::Format_ARGB32);
    const int r = m_radius;
    // Only pixels at least r inside the frame spread.
    const QRect band = QRect(QPoint(r, r), QPoint(frameSize.width() - 1 - r, frameSize.height() - 1 - r)) &
                       QRect(maskOrigin, mask.size());
    QRect bounds;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y - maskOrigin.y()));
        for (int x = band.left(); x <= band.right(); ++x)
            if (line[x - maskOrigin.x()] != kMaskBackground)
                bounds |= QRect(x, y, 1, 1);
    }
    if (bounds.isEmpty())
        return;

    // Rounding keeps one-pixel cells up to radius 17; 18 / 12 = 1.5 becomes 2, and radius 50 gives
    // 4.
    m_cell = r <= kExactRadius ? 1 : int(std::lround(double(r) / kExactRadius));
    const GlowKernel kernel(r, m_cell);
    const int reachMargin = r + 2 * m_cell;
    m_reach = bounds.adjusted(-reachMargin, -reachMargin, reachMargin, reachMargin) & QRect(QPoint(0, 0), frameSize);

    // The grid covers the reach, cells aligned to multiples of the cell size in the frame.
    const int gx0 = floorDiv(m_reach.left(), m_cell) - 1;
    const int gy0 = floorDiv(m_reach.top(), m_cell) - 1;
    m_gridOrigin = QPoint(gx0 * m_cell, gy0 * m_cell);
    // One spare cell lies on each side of the reach, so that accumulated() has a neighbour to
    // blend with at the edges. With cells of 4, a reach from x = 10 to 21 touches cells 2 to 5 and
    // the grid holds cells 1 to 6.
    m_cellsX = floorDiv(m_reach.right(), m_cell) + 2 - gx0;
    m_cellsY = floorDiv(m_reach.bottom(), m_cell) + 2 - gy0;

    std::vector<float> weights(size_t(m_cellsX) * m_cellsY, 0.0f);
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y - maskOrigin.y()));
        float *row = weights.data() + size_t(floorDiv(y, m_cell) - gy0) * m_cellsX;
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const QRgb p = line[x - maskOrigin.x()];
            // A fully transparent pixel also differs from the background: it widens the bounds but
            // adds 0 here.
            if (p != kMaskBackground)
                row[floorDiv(x, m_cell) - gx0] += qAlpha(p) / 255.0f;
        }
    }

    // A scatter, so that the many empty cells of a title cost nothing.
    m_accumulator.assign(weights.size(), 0.0f);
    const int rc = kernel.radiusCells;
    for (int cy = 0; cy < m_cellsY; ++cy) {
        for (int cx = 0; cx < m_cellsX; ++cx) {
            const float w = weights[size_t(cy) * m_cellsX + cx];
            if (w == 0.0f)
                continue;
            for (int k = -rc; k <= rc; ++k) {
                const int ty = cy + k;
                if (ty < 0 || ty >= m_cellsY)
                    continue;
                float *row = m_accumulator.data() + size_t(ty) * m_cellsX;
                for (int l = -rc; l <= rc; ++l) {
                    const int d = k * k + l * l;
                    const int tx = cx + l;
                    if (d <= kernel.maxD && tx >= 0 && tx < m_cellsX)
                        row[tx] += kernel.weightBySquaredDistance[size_t(d)] * w;
                }
            }
        }
    }
    // The cells hold sums, not averages: a fully covered one weighs m_cell * m_cell. Scaling the
    // total alike makes full coverage come out as 1 at every cell size.
    m_normaliser = kernel.total * float(m_cell * m_cell);
}

float TextGlowField::accumulated(int x, int y) const
{
    if (m_cell == 1)
        return m_accumulator[size_t(y - m_gridOrigin.y()) * m_cellsX + (x - m_gridOrigin.x())];
    // Bilinear between cell centres.
    const float cx = (x - m_gridOrigin.x() - (m_cell - 1) * 0.5f) / m_cell;
    // With cells of 4 the centre lies 1.5 pixels past the cell's first pixel, so offset 4 gives (4
    // - 1.5) / 4 = 0.625, a blend of cells 0 and 1.
    const float cy = (y - m_gridOrigin.y() - (m_cell - 1) * 0.5f) / m_cell;
    const int x0 = std::clamp(int(std::floor(cx)), 0, m_cellsX - 1);
    const int y0 = std::clamp(int(std::floor(cy)), 0, m_cellsY - 1);
    const int x1 = std::min(x0 + 1, m_cellsX - 1);
    const int y1 = std::min(y0 + 1, m_cellsY - 1);
    const float fx = std::clamp(cx - x0, 0.0f, 1.0f);
    const float fy = std::clamp(cy - y0, 0.0f, 1.0f);
    const auto at = [this](int i, int j) { return m_accumulator[size_t(j) * m_cellsX + i]; };
    const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    return top + (bottom - top) * fy;
}

int TextGlowField::alpha(int x, int y, int colourAlpha) const
{
    // Also the bounds check for accumulated(), whose direct path does not clamp its index.
    if (!m_reach.contains(x, y))
        return 0;
    // Under full coverage a colour alpha of 128 gives 170; 255 would give 339 and is clamped to
    // 255.
    const float factor = 1.333f / m_normaliser * float(colourAlpha);
    return std::clamp(int(factor * accumulated(x, y)), 0, 255);
}
