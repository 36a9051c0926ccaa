/*
 * Streams three of the UiEnums enums through QDataStream by handing stream and value to
 * EnumStream, so writing and reading of an enum share one helper; Page gets no operators here and
 * so is not streamed by this code.
 */
#include "document/uienums.h"

#include "foundation/enumstream.h"

QDataStream &operator<<(QDataStream &stream, UiEnums::AutosaveInterval value)
{
    return EnumStream::write(stream, value);
}

QDataStream &operator>>(QDataStream &stream, UiEnums::AutosaveInterval &value)
{
    return EnumStream::read(stream, value);
}

QDataStream &operator<<(QDataStream &stream, UiEnums::PreviewQuality value)
{
    return EnumStream::write(stream, value);
}

QDataStream &operator>>(QDataStream &stream, UiEnums::PreviewQuality &value)
{
    return EnumStream::read(stream, value);
}

QDataStream &operator<<(QDataStream &stream, UiEnums::DecoderEngine value)
{
    return EnumStream::write(stream, value);
}

QDataStream &operator>>(QDataStream &stream, UiEnums::DecoderEngine &value)
{
    return EnumStream::read(stream, value);
}
