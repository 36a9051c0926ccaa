#include "uilib/windows/translucentwindowshape.h"

#include "uilib/windows/compositionwatcher.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <QWidget>

#include <cmath>

namespace {

// The pixels whose centres the shape covers, found at the window's device pixel ratio and given in
// its logical coordinates (Qt scales a mask back to the window system's pixels).
QRegion shapeRegion(const QPainterPath &shape, const QSize &size, double ratio)
{
    const QSize deviceSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
    if (deviceSize.isEmpty() || shape.isEmpty())
        return QRegion();
    QBitmap bitmap(deviceSize);
    bitmap.fill(Qt::color0);
    {
        QPainter painter(&bitmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.scale(ratio, ratio);
        painter.drawPath(shape);
    }
    const QRegion device(bitmap);
    if (qFuzzyCompare(ratio, 1.0))
        return device;
    // A logical pixel stays in when any of its device pixels is in: the corners' curve loses nothing.
    QRegion logical;
    for (const QRect &rect : device) {
        const int left = int(std::floor(rect.left() / ratio));
        const int top = int(std::floor(rect.top() / ratio));
        const int right = int(std::ceil((rect.right() + 1) / ratio));
        const int bottom = int(std::ceil((rect.bottom() + 1) / ratio));
        logical += QRect(left, top, right - left, bottom - top);
    }
    return logical;
}

} // namespace

TranslucentWindowShape::TranslucentWindowShape(QWidget *widget, Shape shape)
    : QObject(widget)
    , m_widget(widget)
    , m_shape(std::move(shape))
{
    if (!widget)
        return;
    widget->installEventFilter(this);
    if (CompositionWatcher *watcher = CompositionWatcher::instance())
        connect(watcher, &CompositionWatcher::activeChanged, this, &TranslucentWindowShape::refresh);
    // The shape is first applied when the window shows, before the window system maps it.
}

void TranslucentWindowShape::refresh()
{
    QWidget *widget = m_widget.data();
    if (!widget)
        return;
    CompositionWatcher *watcher = CompositionWatcher::instance();
    const bool cut = widget->isWindow() && !(watcher && watcher->isActive()) && m_shape;
    if (!cut) {
        if (m_masked)
            widget->clearMask();
        m_masked = false;
        return;
    }
    const QRegion region = shapeRegion(m_shape(), widget->size(), widget->devicePixelRatioF());
    // An empty mask would mean no mask at all: a window of no size keeps its last one until it has one.
    if (region.isEmpty())
        return;
    if (!m_masked || widget->mask() != region)
        widget->setMask(region);
    m_masked = true;
}

bool TranslucentWindowShape::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::ScreenChangeInternal:
            refresh();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
