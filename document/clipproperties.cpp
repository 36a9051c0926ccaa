/*
 * Streams the position enum through the shared EnumStream helpers and prints a rotation for
 * debugging.
 */
#include "document/clipproperties.h"

#include "foundation/enumstream.h"

#include <QDebug>

QDataStream &operator<<(QDataStream &stream, ClipProperties::PositionEnum value)
{
    return EnumStream::write(stream, value);
}

QDataStream &operator>>(QDataStream &stream, ClipProperties::PositionEnum &value)
{
    return EnumStream::read(stream, value);
}

QDebug operator<<(QDebug debug, const ClipProperties::RotateFlipStruct &value)
{
    // Puts the caller's spacing back on return; nospace() would otherwise stay in force on the
    // stream.
    QDebugStateSaver saver(debug);
    debug.nospace() << "RotateFlip(angle: " << value.angle << ", hFlip: " << int(value.hFlip)
                    << ", vFlip: " << int(value.vFlip) << ")";
    return debug;
}
