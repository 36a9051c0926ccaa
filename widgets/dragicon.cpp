/*
 * Paints the dragged picture in a small translucent window and keeps a chosen point of it under
 * the cursor. setPicture() fixes the natural size, setScale() and setScaleRange() say how far the
 * shrink has come, and placeAtCursor() turns these into the window's size and position through
 * anchor(). setScale() neither resizes nor repaints, so its caller must do both. paintEvent()
 * draws the frame, then the cropped picture, then the shade over both.
 */
#include "widgets/dragicon.h"

#include "uilib/paint/paintprimitives.h"
#include "uilib/windows/translucentwindowshape.h"

#include <QCursor>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

DragIcon::DragIcon(QWidget *mainWindow)
    : QWidget(mainWindow,
              // On X11 a window is an XDND drop target unless its input region is empty: the icon
              // under the cursor would otherwise take the drop it only shows.
              Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus |
                  Qt::WindowTransparentForInput | Qt::BypassWindowManagerHint)
    , CAnimationShow2(this)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Showing the icon must not take activation from the window the drag started in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without a compositing manager the rounded corners would show black.
    m_shape = new TranslucentWindowShape(this, [this] { return outline(); });
}

DragIcon::~DragIcon() = default;

void DragIcon::setPicture(const QPixmap &pixmap, const QMargins &margins, const QPoint &hotSpot)
{
    m_pixmap = pixmap;
    m_margins = margins;
    m_hotSpot = hotSpot;
    const double ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0;
    const QSize logical(int(std::lround(pixmap.width() / ratio)), int(std::lround(pixmap.height() / ratio)));
    // The natural size is in logical pixels with the margins added: 300 x 200 pixels at ratio 2
    // with margins of 2 give 154 x 104.
    m_naturalSize = logical + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    m_shape->refresh();
}

void DragIcon::setScale(double scale)
{
    m_scale = scale;
}

void DragIcon::setScaleRange(double start, double end)
{
    m_startScale = start;
    m_endScale = end;
}

void DragIcon::setShade(double shade)
{
    m_shade = shade;
    update();
}

void DragIcon::setFrameColor(const QColor &color)
{
    m_frameColor = color;
    update();
}

void DragIcon::setShadeColor(const QColor &color)
{
    m_shadeColor = color;
    update();
}

void DragIcon::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    m_shape->refresh();
    update();
}

// A corner radius of 4 with a top margin of 2 gives an outline radius of 5; a radius of 0 keeps
// the corners square.
QPainterPath DragIcon::outline() const
{
    // The frame is stroked on the edge, half of it outside: its outer curve is the wider one.
    const double radius = m_cornerRadius > 0 ? m_cornerRadius + m_margins.top() / 2.0 : 0.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    return path;
}

QPoint DragIcon::anchor() const
{
    const QSize size(int(std::lround(m_naturalSize.width() * m_scale)),
                     int(std::lround(m_naturalSize.height() * m_scale)));
    const QPointF resting(size.width() / 2, m_verticalAnchor);
    const double range = m_startScale - m_endScale;
    // Equal start and end scales would divide by zero; t is then 1 and the hot spot stays under
    // the cursor.
    const double t = std::abs(range) > 1e-12 ? (m_scale - m_endScale) / range : 1.0;
    if (std::abs(t) <= 1e-12)
        return resting.toPoint();
    if (qFuzzyCompare(t, 1.0))
        return m_hotSpot;
    const QPointF grabbed(m_hotSpot);
    return (resting + (grabbed - resting) * t).toPoint();
}

void DragIcon::placeAtCursor()
{
    const QSize size(int(std::lround(m_naturalSize.width() * m_scale)),
                     int(std::lround(m_naturalSize.height() * m_scale)));
    // No picture, or a scale near zero, leaves nothing to show.
    if (size.isEmpty()) {
        hide();
        return;
    }
    // The size above is rounded just as in anchor(), so the point subtracted here belongs to the
    // size set next.
    move(QCursor::pos() - anchor());
    setFixedSize(size);
}

void DragIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole = rect();
    if (!m_margins.isNull()) {
        QPen pen(m_frameColor, m_margins.top(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        drawRoundedRect(&painter, whole, m_cornerRadius);
    }
    const QRectF inner = whole.marginsRemoved(QMarginsF(m_margins));
    if (!m_pixmap.isNull() && !inner.isEmpty()) {
        // The picture fills the inner rounded rectangle, cropped rather than squeezed: drawn into a
        // layer through the rounded shape, so its edge is as smooth as the frame's.
        // The ratio of what is painted on: a picture made of the widget may have its own.
        const double ratio = painter.paintEngine() && painter.paintEngine()->paintDevice()
                                 ? painter.paintEngine()->paintDevice()->devicePixelRatioF()
                                 : devicePixelRatioF();
        // The layer is counted in device pixels; setting its ratio lets the drawing below go on in
        // logical coordinates.
        QImage layer((whole.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        QPainter shape(&layer);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setRenderHint(QPainter::SmoothPixmapTransform);
        shape.setPen(Qt::NoPen);
        shape.setBrush(Qt::white);
        drawRoundedRect(&shape, inner, m_cornerRadius);
        // Keeps the picture only where the white shape is, in proportion to the shape's alpha,
        // which gives the smooth edge.
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const QSizeF source = m_pixmap.size();
        // Finds the centred part of the pixmap with the inner rectangle's proportions. For 400 x
        // 200 pixels at ratio 1 in an inner 100 x 100, covering is 200 x 100 and factor 0.5, so
        // 200 x 200 pixels are visible and the cut starts at (100, 0).
        const QSizeF covering =
            source.scaled(inner.size() * m_pixmap.devicePixelRatio(), Qt::KeepAspectRatioByExpanding);
        const double factor = covering.width() / source.width();
        const QSizeF visible(inner.width() * m_pixmap.devicePixelRatio() / factor,
                             inner.height() * m_pixmap.devicePixelRatio() / factor);
        const QRectF cut(QPointF((source.width() - visible.width()) / 2, (source.height() - visible.height()) / 2),
                         visible);
        shape.drawPixmap(inner, m_pixmap, cut);
        // The painter has to finish with the layer before the layer is drawn.
        shape.end();
        painter.drawImage(QPointF(0, 0), layer);
    }
    if (m_shade > 1e-12) {
        painter.setOpacity(m_shade);
        // SourceAtop colours only what is already painted, so the transparent corners stay
        // transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_shadeColor);
        drawRoundedRect(&painter, whole, m_cornerRadius);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}
