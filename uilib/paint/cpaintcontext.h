#pragma once

#include <QMarginsF>
#include <QPainter>
#include <QRectF>

class QPaintDevice;
class QStyleOption;

// What every paint operation of the library's drawing code receives: the painter to use, the device
// pixel ratio and the rectangle to fill. At a fractional ratio the painter's translation and the
// rectangle's edges are moved onto whole device pixels, so hairlines and fills stay crisp. The painter
// state is saved on construction and restored on destruction: nothing a paint operation changes leaks
// out.
class CPaintContext
{
public:
    // Paints on a device with a painter of its own, over the whole device.
    explicit CPaintContext(QPaintDevice *device);
    // Paints with a painter that somebody else began (an item delegate, a style), over the option's rect.
    CPaintContext(QPainter *painter, const QStyleOption &option);
    ~CPaintContext();

    CPaintContext(const CPaintContext &) = delete;
    CPaintContext &operator=(const CPaintContext &) = delete;

    QPainter *painter() { return m_sharedPainter ? m_sharedPainter : &m_painter; }
    double devicePixelRatio() const { return m_devicePixelRatio; }
    QRectF rect() const { return m_rect; }

    QMarginsF snapMargins(const QMarginsF &margins) const;
    // Onto the device-pixel grid at a fractional ratio (unchanged at a whole one): snapRect rounds the
    // position and the size each on its own, snapEdges rounds the four edges and keeps what lies
    // between them.
    QRectF snapRect(const QRectF &rect) const;
    QRectF snapEdges(const QRectF &rect) const;

private:
    void setUp(const QRect &rect);

    QPainter m_painter;
    QPainter *m_sharedPainter = nullptr;
    double m_devicePixelRatio = 1.0;
    QRectF m_rect;
};
