#pragma once
// A 2-D transform of a text layer, handed to the transforming layer shader through the effect
// property hash: rotation in degrees, offset in texture units, uniform scale. effectBuilder writes
// it to the shader as (offset x, offset y, scale, angle).

#include <QMetaType>
#include <QPointF>

namespace MediaItemsUuids {
namespace Effects {
namespace Properties {
namespace Data {

struct Transform
{
    float angle = 0.0f;
    QPointF offset;
    float scale = 1.0f;

    bool operator==(const Transform &other) const
    {
        return angle == other.angle && offset == other.offset && scale == other.scale;
    }
};

} // namespace Data
} // namespace Properties
} // namespace Effects
} // namespace MediaItemsUuids

Q_DECLARE_METATYPE(MediaItemsUuids::Effects::Properties::Data::Transform)
