/*
 * Prepares a painter for one paint operation and puts it back afterwards. Both constructors end in
 * setUp, which saves the painter state, reads the device's pixel ratio and, at a fractional ratio,
 * aligns origin and rectangle. The destructor undoes that save, so a shared painter must outlive
 * the context, and saves made in between must be balanced by their own restores.
 */
#include "uilib/paint/cpaintcontext.h"

#include "uilib/paint/paintprimitives.h"

#include <QPaintDevice>
#include <QStyleOption>

#include <cmath>

CPaintContext::CPaintContext(QPaintDevice *device)
{
    if (device)
        m_painter.begin(device);
    setUp(device ? QRect(0, 0, device->width(), device->height()) : QRect());
}

CPaintContext::CPaintContext(QPainter *painter, const QStyleOption &option)
    : m_sharedPainter(painter)
{
    setUp(option.rect);
}

CPaintContext::~CPaintContext()
{
    // The same test as in setUp: a painter without a device was never saved there.
    QPainter *effective = painter();
    if (effective && effective->device())
        effective->restore();
}

QMarginsF CPaintContext::snapMargins(const QMarginsF &margins) const
{
    return snapMarginsToPixels(m_devicePixelRatio, margins);
}

QRectF CPaintContext::snapRect(const QRectF &rect) const
{
    if (!isFractionalRatio(m_devicePixelRatio))
        return rect;
    const double r = m_devicePixelRatio;
    // Rounding the size by itself keeps it independent of position. At ratio 1.5, x 1 and width 1
    // become 2 device pixels each, while snapEdges would leave a width of 1.
    auto snap = [r](double v) { return nearestPixel(v * r) / r; };
    return QRectF(snap(rect.x()), snap(rect.y()), snap(rect.width()), snap(rect.height()));
}

QRectF CPaintContext::snapEdges(const QRectF &rect) const
{
    return snapRectToPixels(m_devicePixelRatio, rect);
}

void CPaintContext::setUp(const QRect &rect)
{
    QPainter *effective = painter();
    if (!effective || !effective->device())
        return;
    effective->save();
    const double r = effective->device()->devicePixelRatioF();
    m_devicePixelRatio = r;
    double x = rect.x();
    double y = rect.y();
    double w = rect.width();
    double h = rect.height();
    if (isFractionalRatio(r)) {
        const QTransform device = effective->deviceTransform();
        const double dx = device.dx();
        const double dy = device.dy();
        const double shiftX = nearestPixel(dx) - dx;
        const double shiftY = nearestPixel(dy) - dy;
        effective->translate(shiftX / r, shiftY / r);
        // Each edge lands on the whole device pixel nearest to where it was before the shift.
        const double left = x * r + dx;
        const double right = (x + w) * r + dx;
        const double top = y * r + dy;
        const double bottom = (y + h) * r + dy;
        const double leftMove = nearestPixel(left) - left;
        const double topMove = nearestPixel(top) - top;
        // The painter has already moved by the shift, so it is taken out again here. At ratio 1.5
        // with no translation, x 1 and width 9 span device pixels 1.5 to 15 and become 2 to 15.
        x -= (shiftX - leftMove) / r;
        w += ((nearestPixel(right) - right) - leftMove) / r;
        y -= (shiftY - topMove) / r;
        h += ((nearestPixel(bottom) - bottom) - topMove) / r;
    }
    m_rect = QRectF(x, y, w, h);
}
