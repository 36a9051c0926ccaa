#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// The spread glyph coverage behind a title's glow. Every glyph pixel of the mask (anything but
// opaque black) spreads its alpha with the weight 1 - (d / (r^2 + 1))^2 over the disc of radius r
// (d the squared distance in pixels); pixels closer than r to the frame's edge spread nothing.
// The glow's alpha is 1.333 / (kernel total) x the accumulated weight x the colour's alpha.
//
// Above kExactRadius the spreading runs on a grid of f x f cells, f = round(r / kExactRadius),
// aligned to the frame, with the same kernel at about kExactRadius cells of radius, and is
// interpolated back bilinearly: a 4K glow then costs milliseconds instead of seconds. The glow is
// smooth over r pixels, so the result stays within 2 alpha levels of the direct sum (tested); its
// reach may pass r by up to two cells, where the exact weights are already near zero.
class TextGlowField
{
public:
    static constexpr int kExactRadius = 12;

    // mask covers the frame from maskOrigin on (it may be a band of the frame's rows).
    TextGlowField(const QImage &mask, const QPoint &maskOrigin, const QSize &frameSize, int pixelRadius);

    // The frame pixels the glow may reach; empty when there is no glyph.
    QRect reach() const { return m_reach; }
    int cellSize() const { return m_cell; }
    // The glow's alpha at a frame pixel for a colour of that alpha.
    int alpha(int x, int y, int colourAlpha) const;

private:
    float accumulated(int x, int y) const;

    int m_radius = 0;
    int m_cell = 1;
    QRect m_reach;
    QPoint m_gridOrigin; // frame position of cell (0, 0)'s top-left corner
    int m_cellsX = 0;
    int m_cellsY = 0;
    std::vector<float> m_accumulator;
    float m_normaliser = 1.0f;
};
