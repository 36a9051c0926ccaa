#pragma once

#include <QMetaType>
#include <QObject>

class QDataStream;

// Framing of video and photo clips into the project's frame.
class CropLogic
{
    Q_GADGET

public:
    enum CropPreset : int { BlackBars = 0, BlurredBars = 1, RemoveBlackBars = 2, Custom = 3, Invalid = 4 };
    Q_ENUM(CropPreset)
};

QDataStream &operator<<(QDataStream &stream, CropLogic::CropPreset value);
QDataStream &operator>>(QDataStream &stream, CropLogic::CropPreset &value);
