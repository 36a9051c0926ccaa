#pragma once

#include "foundation/enums.h"

#include <QMetaType>
#include <QObject>

class QDataStream;
class QDebug;

// Holder of the clip-level enum and the small structs that travel as clip property values.
class ClipProperties
{
    Q_GADGET

public:
    // Anchor of a title in the frame. "Rigth" is the stored spelling and must stay.
    enum PositionEnum : int {
        Position_Unknown = 0,
        Position_LeftTop = 1,
        Position_CenterTop = 2,
        Position_RightTop = 3,
        Position_LeftCenter = 4,
        Position_Center = 5,
        Position_RigthCenter = 6,
        Position_LeftBottom = 7,
        Position_CenterBottom = 8,
        Position_RightBottom = 9,
        Position_MaxNumber = 10
    };
    Q_ENUM(PositionEnum)

    // Right-angle rotation and mirroring. There is no natural order: QVariant comparison of two
    // values is by equality only, so the ordering operator always answers false.
    struct RotateFlipStruct
    {
        qint32 angle = 0; // degrees, a multiple of 90
        bool hFlip = false;
        bool vFlip = false;

        bool operator==(const RotateFlipStruct &other) const
        {
            return angle == other.angle && hFlip == other.hFlip && vFlip == other.vFlip;
        }
        bool operator!=(const RotateFlipStruct &other) const { return !(*this == other); }
        bool operator<(const RotateFlipStruct &) const { return false; }
    };

    // Geometry and animation of a picture-in-picture inset over the main picture.
    struct PiPGeometryStruct
    {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
        double angle = 0.0;
        Enums::PiPShapeType shapeType = Enums::SourceAspect;
        Enums::PiPEffectType effectType = Enums::None;

        bool operator==(const PiPGeometryStruct &other) const
        {
            return x == other.x && y == other.y && width == other.width && height == other.height &&
                   angle == other.angle && shapeType == other.shapeType && effectType == other.effectType;
        }
        bool operator!=(const PiPGeometryStruct &other) const { return !(*this == other); }
    };
};

Q_DECLARE_METATYPE(ClipProperties::RotateFlipStruct)
Q_DECLARE_METATYPE(ClipProperties::PiPGeometryStruct)

QDataStream &operator<<(QDataStream &stream, ClipProperties::PositionEnum value);
QDataStream &operator>>(QDataStream &stream, ClipProperties::PositionEnum &value);
// "RotateFlip(angle: 90, hFlip: 1, vFlip: 0)"
QDebug operator<<(QDebug debug, const ClipProperties::RotateFlipStruct &value);
