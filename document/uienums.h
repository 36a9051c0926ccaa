#pragma once

#include <QMetaType>
#include <QObject>

class QDataStream;

// Holder of the enums of the user interface that the layers below it carry: those the settings store
// (their numeric values are what users' settings files hold, so they never change) and the pages of
// the main window.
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

    // The main window's pages and the clip properties panel's pages, as flags. A value is a property
    // page when it is not 0 and lies within Prop_Mask; Prop_Duration, Prop_AudioSilence and
    // Prop_Motion only say which popup buttons a scene allows and have no view of their own.
    enum Page : int {
        None = 1,
        MyVideos = 2,
        MediaLibrary = 4,
        AddColor = 8,
        Prop_General = 256,
        Prop_Audio = 512,
        Prop_Trim = 1024,
        Prop_Crop = 2048,
        Prop_Text = 4096,
        Prop_Filters = 8192,
        Prop_Duration = 16384,
        Prop_AudioSilence = 32768,
        Prop_Motion = 65536,
        Prop_Mask = 0xFFF00
    };
    Q_ENUM(Page)
};

QDataStream &operator<<(QDataStream &stream, UiEnums::AutosaveInterval value);
QDataStream &operator>>(QDataStream &stream, UiEnums::AutosaveInterval &value);
QDataStream &operator<<(QDataStream &stream, UiEnums::PreviewQuality value);
QDataStream &operator>>(QDataStream &stream, UiEnums::PreviewQuality &value);
QDataStream &operator<<(QDataStream &stream, UiEnums::DecoderEngine value);
QDataStream &operator>>(QDataStream &stream, UiEnums::DecoderEngine &value);
