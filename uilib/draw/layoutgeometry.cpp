/*
 * Places a size inside a rectangle, once in whole pixels and once in floating point, with the same
 * steps in both. The result starts at the outer top left, so an axis without a flag stays there.
 */
#include "uilib/draw/layoutgeometry.h"

#include <cmath>

QRect alignRect(Qt::Alignment alignment, const QRect &outer, const QSize &size, bool clip)
{
    if (size == outer.size())
        return outer;
    QRect result(outer.topLeft(), size);
    if (alignment & Qt::AlignLeft)
        result.moveLeft(outer.left());
    // An outer x of 10 and width of 100 with a size 40 wide gives 10 + 30 = 40; a size wider than
    // the outer rectangle sticks out on both sides unless clipped.
    if (alignment & Qt::AlignHCenter)
        result.moveLeft(outer.x() + (outer.width() - size.width()) / 2);
    if (alignment & Qt::AlignRight)
        result.moveRight(outer.right());
    if (alignment & Qt::AlignTop)
        result.moveTop(outer.top());
    if (alignment & Qt::AlignVCenter)
        result.moveTop(outer.top() + (outer.height() - size.height()) / 2);
    if (alignment & Qt::AlignBottom)
        result.moveBottom(outer.bottom());
    return clip ? result.intersected(outer) : result;
}

namespace {

bool nearlyEqual(double a, double b)
{
    // The tolerance is relative to the larger value; two zeros pass as 0 <= 0.
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

} // namespace

QRectF alignRectF(Qt::Alignment alignment, const QRectF &outer, const QSizeF &size, bool clip)
{
    if (nearlyEqual(size.width(), outer.width()) && nearlyEqual(size.height(), outer.height()))
        return outer;
    QRectF result(outer.topLeft(), size);
    if (alignment & Qt::AlignLeft)
        result.moveLeft(outer.left());
    if (alignment & Qt::AlignHCenter)
        result.moveLeft(outer.x() + (outer.width() - size.width()) / 2.0);
    if (alignment & Qt::AlignRight)
        result.moveRight(outer.right());
    if (alignment & Qt::AlignTop)
        result.moveTop(outer.top());
    if (alignment & Qt::AlignVCenter)
        result.moveTop(outer.top() + (outer.height() - size.height()) / 2.0);
    if (alignment & Qt::AlignBottom)
        result.moveBottom(outer.bottom());
    return clip ? result.intersected(outer) : result;
}
