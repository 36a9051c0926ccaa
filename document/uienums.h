#pragma once

#include <QMetaType>
#include <QObject>

class QDataStream;

// Holder of the enums that the settings store. Their numeric values are what users' settings files
// hold, so they never change.
class UiEnums
{
    Q_GADGET

public:
    enum AutosaveInterval : int {
        Every_1_mins = 1,
        Every_2_mins = 2,
        Every_3_mins = 3,
        Every_5_mins = 5,
        Every_10_mins = 10,
        Every_15_mins = 15,
        Every_20_mins = 20
    };
    Q_ENUM(AutosaveInterval)

    enum PreviewQuality : int { Lowest = 0, Low = 1, Normal = 2 };
    Q_ENUM(PreviewQuality)

    enum DecoderEngine : int { Dx9 = 0, Dx11 = 1 };
    Q_ENUM(DecoderEngine)
};

QDataStream &operator<<(QDataStream &stream, UiEnums::AutosaveInterval value);
QDataStream &operator>>(QDataStream &stream, UiEnums::AutosaveInterval &value);
QDataStream &operator<<(QDataStream &stream, UiEnums::PreviewQuality value);
QDataStream &operator>>(QDataStream &stream, UiEnums::PreviewQuality &value);
QDataStream &operator<<(QDataStream &stream, UiEnums::DecoderEngine value);
QDataStream &operator>>(QDataStream &stream, UiEnums::DecoderEngine &value);
