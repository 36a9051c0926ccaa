/*
 * Paints a path into an off-screen image and turns its opaque pixels into the widget's mask. An
 * empty size leaves the current mask in place.
 */
#include "uilib/draw/widgetmask.h"

#include "uilib/paint/paintprimitives.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <QWidget>

void setWidgetMaskFromPath(QWidget *widget, const QSize &size, const QPoint &offset, const QPainterPath &path,
                           double strokeWidth)
{
    if (!widget || size.isEmpty())
        return;
    const double ratio = widget->devicePixelRatioF();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        painter.scale(ratio, ratio);
        painter.translate(offset);
        // The width is rounded in device pixels, then divided back because the painter is scaled.
        QPen pen(Qt::black, nearestPixel(strokeWidth * ratio) / ratio);
        painter.setPen(pen);
        painter.setBrush(Qt::black);
        painter.drawPath(path);
    }
    QRegion region(QBitmap::fromImage(image.createAlphaMask()));
    // Widget masks use logical coordinates.
    if (ratio != 1.0)
        region = QTransform::fromScale(1.0 / ratio, 1.0 / ratio).map(region);
    widget->setMask(region);
}
