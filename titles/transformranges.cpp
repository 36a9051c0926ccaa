/*
 * Stores the start and end values of a transform, carries them through QVariant, and blends angle,
 * offset and scale by one common fraction into a finished transform.
 */
#include "titles/transformranges.h"

void TransformRanges::setAngle(float from, float to)
{
    angleFrom = from;
    angleTo = to;
}

void TransformRanges::setOffset(const QPointF &from, const QPointF &to)
{
    offsetFrom = from;
    offsetTo = to;
}

void TransformRanges::setScale(float from, float to)
{
    scaleFrom = from;
    scaleTo = to;
}

TransformRanges TransformRanges::fromVariant(const QVariant &value)
{
    registerMetaType();
    if (value.canConvert<TransformRanges>())
        return value.value<TransformRanges>();
    // A variant of another kind yields default ranges instead of an error.
    return TransformRanges();
}

int TransformRanges::registerMetaType()
{
    static const int id = qRegisterMetaType<TransformRanges>("TransformRanges");
    return id;
}

// f is not clamped: 0 gives the start, 1 the end, and values outside extrapolate. An angle from 10
// to 30 at 0.25 gives 10 + 20 * 0.25 = 15.
MediaItemsUuids::Effects::Properties::Data::Transform lerpTransform(const TransformRanges &ranges, float f)
{
    MediaItemsUuids::Effects::Properties::Data::Transform result;
    const float angleFrom = ranges.angleFrom.toFloat();
    result.angle = angleFrom + (ranges.angleTo.toFloat() - angleFrom) * f;
    const QPointF offsetFrom = ranges.offsetFrom.toPointF();
    const QPointF offsetTo = ranges.offsetTo.toPointF();
    result.offset = QPointF(offsetFrom.x() + (offsetTo.x() - offsetFrom.x()) * double(f),
                            offsetFrom.y() + (offsetTo.y() - offsetFrom.y()) * double(f));
    const float scaleFrom = ranges.scaleFrom.toFloat();
    result.scale = scaleFrom + (ranges.scaleTo.toFloat() - scaleFrom) * f;
    return result;
}
