#pragma once

#include <QMargins>
#include <QSize>

// An arrow glyph: the box it is drawn in, centred in the target rectangle less the margins, which
// way it points, and whether it is a filled triangle (line width 0) or an open chevron.
struct ArrowGeometry
{
    enum Direction { Up = 1, Down = 2, Left = 3, Right = 4 };

    QSize size;
    QMargins margins;
    int direction = Down;
    double lineWidth = 0.0;

    bool operator==(const ArrowGeometry &o) const
    {
        return size == o.size && margins == o.margins && direction == o.direction && lineWidth == o.lineWidth;
    }
    bool operator!=(const ArrowGeometry &o) const { return !(*this == o); }
};
