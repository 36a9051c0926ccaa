#include "uilib/cicon.h"

#include "uilib/paint/canimationstate.h"
#include "uilib/paint/paintprimitives.h"

#include <QPainter>
#include <QRect>

#include <cmath>

const quint32 CIcon::kStates[8] = {Normal,  Hover,        Pressed,        Disabled,
                                   Checked, CheckedHover, CheckedPressed, CheckedDisabled};

namespace {

// The outer rectangle when the size fits it exactly, else a rectangle of the size moved by the
// alignment bits (centring with integer division), unclipped.
QRect alignedRect(Qt::Alignment alignment, const QRect &outer, const QSize &size)
{
    if (outer.size() == size)
        return outer;
    QRect result(outer.topLeft(), size);
    if (alignment & Qt::AlignLeft)
        result.moveLeft(outer.left());
    if (alignment & Qt::AlignHCenter)
        result.moveLeft(outer.x() + (outer.width() - size.width()) / 2);
    if (alignment & Qt::AlignRight)
        result.moveRight(outer.right());
    if (alignment & Qt::AlignTop)
        result.moveTop(outer.top());
    if (alignment & Qt::AlignVCenter)
        result.moveTop(outer.y() + (outer.height() - size.height()) / 2);
    if (alignment & Qt::AlignBottom)
        result.moveBottom(outer.bottom());
    return result;
}

QSize logicalSizeOf(const QPixmap &pm)
{
    return QSizeF(pm.width() / pm.devicePixelRatio(), pm.height() / pm.devicePixelRatio()).toSize();
}

} // namespace

CIcon::~CIcon() = default;

quint32 CIcon::fallbackState(quint32 state)
{
    switch (state) {
    case Hover:
    case Pressed:
    case Disabled:
        return Normal;
    case Checked:
        return Pressed;
    case CheckedHover:
    case CheckedPressed:
    case CheckedDisabled:
        return Checked;
    default:
        return 0;
    }
}

QPixmap CIcon::pixmap(double devicePixelRatio, const QSize &size, const QColor &color, quint32 state) const
{
    Q_UNUSED(color)
    Q_UNUSED(state)
    const QSize logical = logicalSize(size);
    if (!logical.isValid())
        return QPixmap();
    return createPixmap(logical, devicePixelRatio);
}

QPixmap CIcon::animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &color,
                              const CAnimationState &state) const
{
    const QSize logical = logicalSize(size);
    if (!logical.isValid())
        return QPixmap();
    QPixmap canvas = createPixmap(logical, devicePixelRatio);
    QPainter painter(&canvas);
    const bool tinted = color.isValid();
    double opacity = tinted ? 1.0 : state.inactiveOpacity();
    painter.setOpacity(opacity);
    painter.drawPixmap(QPointF(0, 0), pixmap(devicePixelRatio, size, color, state.checked ? Checked : Normal));
    if (tinted)
        return canvas; // the tint colour already carries the state blend
    if (state.pressed) {
        painter.setOpacity(opacity * state.pressedProgress);
        painter.drawPixmap(QPointF(0, 0),
                           pixmap(devicePixelRatio, size, color, state.checked ? CheckedPressed : Pressed));
    } else if (!state.disabled && std::abs(state.hoveredProgress) > 1e-12) {
        painter.setOpacity(opacity * state.hoveredProgress);
        painter.drawPixmap(QPointF(0, 0), pixmap(devicePixelRatio, size, color, state.checked ? CheckedHover : Hover));
    }
    return canvas;
}

void CIcon::paint(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const QSize &size, const QColor &color,
                  quint32 state) const
{
    if (!painter || !painter->device())
        return;
    const double r = painter->device()->devicePixelRatioF();
    const QPixmap pm = pixmap(r, logicalSize(size), color, state);
    if (pm.isNull())
        return;
    QPointF topLeft = alignedRect(alignment, rect, logicalSizeOf(pm)).topLeft();
    if (isFractionalRatio(r))
        topLeft = QPointF(nearestPixel(topLeft.x() * r) / r, nearestPixel(topLeft.y() * r) / r);
    painter->drawPixmap(topLeft, pm);
}

void CIcon::paintAnimated(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const QSize &size,
                          const QColor &color, const CAnimationState &state) const
{
    if (!painter || !painter->device())
        return;
    const double r = painter->device()->devicePixelRatioF();
    const QPixmap pm = animatedPixmap(r, logicalSize(size), color, state);
    if (pm.isNull())
        return;
    painter->drawPixmap(QPointF(alignedRect(alignment, rect, logicalSizeOf(pm)).topLeft()), pm);
}
