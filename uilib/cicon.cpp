/*
 * Composes and places the state images of an icon, while subclasses supply the images by
 * overriding the virtual pixmap(). Both painting paths take the pixel ratio from the painter's
 * device, ask for an image made for that ratio and align it by its logical size. The animated path
 * first layers up to two state images on one canvas. A null image ends either path without
 * drawing.
 */
#include "uilib/cicon.h"

#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/canimationstate.h"
#include "uilib/paint/paintprimitives.h"

#include <QPainter>
#include <QRect>

#include <cmath>

// Each state comes after the one fallbackState names for it, so loading in this order finds the
// substitute already handled: Pressed precedes Checked, which precedes CheckedHover.
const quint32 CIcon::kStates[8] = {Normal,  Hover,        Pressed,        Disabled,
                                   Checked, CheckedHover, CheckedPressed, CheckedDisabled};

namespace {

QSize logicalSizeOf(const QPixmap &pm)
{
    return QSizeF(pm.width() / pm.devicePixelRatio(), pm.height() / pm.devicePixelRatio()).toSize();
}

} // namespace

CIcon::~CIcon() = default;

// Repeated calls walk a chain that ends at 0: CheckedHover gives Checked, then Pressed, then
// Normal, then 0. A combination of flags gives 0 at once.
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
    // QSize counts as invalid only when a side is negative, as in a default-made one; 0 x 0
    // passes.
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
    // A tinted icon is drawn at full opacity, even when disabled, because the colour expresses the
    // state.
    double opacity = tinted ? 1.0 : state.inactiveOpacity();
    painter.setOpacity(opacity);
    painter.drawPixmap(QPointF(0, 0), pixmap(devicePixelRatio, size, color, state.checked ? Checked : Normal));
    if (tinted)
        return canvas; // the tint colour already carries the state blend
    // Press wins over hover, so at most one image is laid over the resting one.
    if (state.pressed) {
        painter.setOpacity(opacity * state.pressedProgress);
        painter.drawPixmap(QPointF(0, 0),
                           pixmap(devicePixelRatio, size, color, state.checked ? CheckedPressed : Pressed));
    } else if (!state.disabled && std::abs(state.hoveredProgress) > 1e-12) {
        // setOpacity replaces the earlier value, so the base opacity is multiplied in again: 0.5
        // with a hover progress of 0.4 draws at 0.2.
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
    QPointF topLeft = alignRect(alignment, rect, logicalSizeOf(pm), false).topLeft();
    // At ratio 1.25, x = 3 falls on device pixel 3.75; rounding to 4 and dividing back gives 3.2.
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
    painter->drawPixmap(QPointF(alignRect(alignment, rect, logicalSizeOf(pm), false).topLeft()), pm);
}

void CIcon::paintAnimated(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const QSize &size,
                          const QColor &color, const CAnimationWidget *animation) const
{
    paintAnimated(painter, rect, alignment, size, color, CAnimationState::of(animation));
}
