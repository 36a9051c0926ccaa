#pragma once

#include "render/transform.h"

#include <QMetaType>
#include <QPointF>
#include <QVariant>

// An animated transform of a text preset layer: each of angle (degrees), offset (texture units)
// and scale runs from its "from" to its "to" value as the layer's progress runs from 0 to 1.
// Travels inside a QVariant under the metatype name "TransformRanges".
struct TransformRanges
{
    QVariant angleFrom = 0.0f;
    QVariant angleTo = 0.0f;
    QVariant offsetFrom = QPointF(0, 0);
    QVariant offsetTo = QPointF(0, 0);
    QVariant scaleFrom = 1.0f;
    QVariant scaleTo = 1.0f;

    void setAngle(float from, float to);
    void setOffset(const QPointF &from, const QPointF &to);
    void setScale(float from, float to);

    // The ranges a variant holds; the defaults (no change) when it holds none.
    static TransformRanges fromVariant(const QVariant &value);
    static int registerMetaType();
};

Q_DECLARE_METATYPE(TransformRanges)

// The transform at fraction f of the ranges.
MediaItemsUuids::Effects::Properties::Data::Transform lerpTransform(const TransformRanges &ranges, float f);
