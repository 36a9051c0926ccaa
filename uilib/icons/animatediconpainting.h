#pragma once

#include "uilib/paint/paintprimitives.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

// The canvas the animated icons draw on: a transparent pixmap of the logical size at the ratio, and
// its logical rectangle snapped to device pixels.
struct AnimatedIconCanvas
{
    AnimatedIconCanvas(const QSize &logical, double ratio)
        : pixmap(createPixmap(logical, ratio))
        , box(snapRectToPixels(ratio, QRectF(0, 0, logical.width(), logical.height())))
    {
    }

    QPixmap pixmap;
    QRectF box;
};

// A stroke of a whole number of device pixels.
inline double snappedStrokeWidth(double ratio, int width)
{
    return nearestPixel(ratio * width) / ratio;
}
