/*
 * Streams two of the enums through EnumStream, which carries each value as a qint32.
 */
#include "foundation/enums.h"

#include "foundation/enumstream.h"

QDataStream &operator<<(QDataStream &stream, Enums::ClipType value)
{
    return EnumStream::write(stream, value);
}

QDataStream &operator>>(QDataStream &stream, Enums::ClipType &value)
{
    // Nothing checks the range: a stored 3 comes back as a ClipType without a name.
    return EnumStream::read(stream, value);
}

QDataStream &operator<<(QDataStream &stream, Enums::FrameScaleStrategy value)
{
    return EnumStream::write(stream, value);
}

QDataStream &operator>>(QDataStream &stream, Enums::FrameScaleStrategy &value)
{
    return EnumStream::read(stream, value);
}
