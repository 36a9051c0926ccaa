#pragma once

#include <QMetaType>
#include <QObject>

class QDataStream;

// Kinds and modes shared by the document, the project file and the user interface. The clip and
// track kinds are single bits so that sets of kinds can be tested with masks. The values and key
// names are stored in project and settings files: never renumber or rename them.
class Enums
{
    Q_GADGET

public:
    enum ClipType : int {
        UndefinedClip = 1,
        VideoClip = 2,
        AudioClip = 4,
        EffectClip = 8,
        TextClip = 16,
        PhotoClip = 32,
        ColorClip = 64,
        TransitionClip = 128
    };
    Q_ENUM(ClipType)
    // A set of clip kinds, as the library filters take it.
    Q_DECLARE_FLAGS(ClipTypes, ClipType)
    Q_FLAG(ClipTypes)

    enum TrackType : int {
        UndefinedTrack = 1,
        VideoTrack = 2,
        AudioTrack = 4,
        EffectTrack = 8,
        TextTrack = 16,
        TransitionsTrack = 32
    };
    Q_ENUM(TrackType)

    enum FrameScaleStrategy : int { Fit = 0, Crop = 1 };
    Q_ENUM(FrameScaleStrategy)

    enum PiPShapeType : int { Rect = 0, RoundRect = 1, Circle = 2, SourceAspect = 3 };
    Q_ENUM(PiPShapeType)

    enum PiPEffectType : int {
        None = 0,
        Pulsation = 1,
        Quake = 2,
        Rotation = 3,
        Pendulum = 4,
        PendulumEdge = 5,
        Flare = 6
    };
    Q_ENUM(PiPEffectType)

    enum CommandType : int {
        DocAspect = 0,
        CreateClip = 1,
        DeleteClip = 2,
        ClipProperty = 3,
        TrackProperty = 4,
        TrackIndex = 5,
        MoveClipToTrack = 6,
        Undefined = 7
    };
    Q_ENUM(CommandType)

    enum CommandState : int { BeforeUndo = 0, AfterUndo = 1, BeforeRedo = 2, AfterRedo = 3 };
    Q_ENUM(CommandState)

    enum CommandMergeStrategy : int { DontMerge = 0, SamePropSameClip = 1, SamePropAnyClip = 2 };
    Q_ENUM(CommandMergeStrategy)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Enums::ClipTypes)

// The settings file and QVariant streams store these as 32-bit signed integers. Every enum has int
// as its fixed underlying type, so a stored number outside the named values is still a defined value.
QDataStream &operator<<(QDataStream &stream, Enums::ClipType value);
QDataStream &operator>>(QDataStream &stream, Enums::ClipType &value);
QDataStream &operator<<(QDataStream &stream, Enums::FrameScaleStrategy value);
QDataStream &operator>>(QDataStream &stream, Enums::FrameScaleStrategy &value);
