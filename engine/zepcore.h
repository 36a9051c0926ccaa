#pragma once

#include <QObject>

// Holder of the engine enums that travel in signals between the engine and the pages. Never
// instantiated. LongtermOperationType and CacheState are registered as metatypes (plain and
// qualified names) when the engine root is first used, so queued signals can carry them.
class ZEPCore
{
    Q_GADGET

public:
    // Phases of preparing reversed clips; the event's argument is a percentage.
    enum LongtermOperationType { ReverseBegin = 0, ReverseProgress = 1, ReverseEnd = 2 };
    Q_ENUM(LongtermOperationType)

    // The preview mode the property pages set on the player together with a focus clip.
    enum Mode { ModeNormal = 0, ModeCrop = 1, ModeTrim = 2, ModePip = 3, ModeVoiceOnly = 4, ModeSilent = 5 };
    Q_ENUM(Mode)

    // Fill state of the media processor's frame queue.
    enum CacheState { Low = 0, BelowNormal = 1, Normal = 2 };
    Q_ENUM(CacheState)

    ZEPCore() = delete;
};

Q_DECLARE_METATYPE(ZEPCore::LongtermOperationType)
Q_DECLARE_METATYPE(ZEPCore::CacheState)
