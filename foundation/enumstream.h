#pragma once

#include <QDataStream>

// Enum values travel in streams (settings file, QVariant streams) as 32-bit signed integers,
// whatever underlying type the compiler picks for the enum.
namespace EnumStream {

template<typename E> QDataStream &write(QDataStream &stream, E value)
{
    return stream << static_cast<qint32>(value);
}

template<typename E> QDataStream &read(QDataStream &stream, E &value)
{
    qint32 raw = 0;
    stream >> raw;
    value = static_cast<E>(raw);
    return stream;
}

} // namespace EnumStream
