#pragma once

#include <QColor>

// Soft glow around a Qt-drawn title. The radius is in pixels of a 1920-pixel-wide frame and scales
// with the frame; the colour's alpha scales the glow's opacity. The offsets only switch the glow on
// (a preset with offsets but radius 0 still glows with a one-pixel kernel); they never move it.
struct TextGlow
{
    int offsetX = 0;
    int offsetY = 0;
    int radius = 0;
    QColor color;

    bool isEnabled() const { return offsetX != 0 || offsetY != 0 || radius != 0; }
};
