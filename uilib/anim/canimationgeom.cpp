/*
 * Animates a widget's geometry by feeding rectangles to the base class's movement and applying
 * each one as a position and a size.
 */
#include "uilib/anim/canimationgeom.h"

#include <QWidget>

CAnimationGeom::CAnimationGeom(QWidget *widget)
    : CAnimationBase(widget)
{
}

void CAnimationGeom::animateTo(const QRect &target, bool animated, int durationMs, bool wait)
{
    setNextDurationMs(durationMs);
    QWidget *current = widget();
    if (!current)
        return;
    // Starting from the present geometry lets a retarget continue from where the widget stands.
    run(current->geometry(), target, animated, wait);
}

void CAnimationGeom::apply(const QVariant &value)
{
    QWidget *w = widget();
    if (!w)
        return;
    const QRect rect = value.toRect();
    w->move(rect.topLeft());
    const QSizePolicy policy = w->sizePolicy();
    const bool fixedWidth = policy.horizontalPolicy() == QSizePolicy::Fixed;
    const bool fixedHeight = policy.verticalPolicy() == QSizePolicy::Fixed;
    if (fixedWidth)
        w->setFixedWidth(rect.width());
    if (fixedHeight)
        w->setFixedHeight(rect.height());
    // Only the free axis changes here. With a Fixed width and a free height, the width was set
    // above and is passed back unchanged, while the height comes from the rectangle.
    if (!fixedWidth || !fixedHeight)
        w->resize(fixedWidth ? w->width() : rect.width(), fixedHeight ? w->height() : rect.height());
}
