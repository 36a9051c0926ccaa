#include "document/croplogic.h"

#include "document/enumstream.h"

QDataStream &operator<<(QDataStream &stream, CropLogic::CropPreset value)
{
    return EnumStream::write(stream, value);
}

QDataStream &operator>>(QDataStream &stream, CropLogic::CropPreset &value)
{
    return EnumStream::read(stream, value);
}
