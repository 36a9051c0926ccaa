#pragma once

#include "foundation/time.h"

#include <QMetaType>
#include <QString>

class QDebug;

// A transition at one end of a clip: its length (the overlap with the neighbour), the neighbour it
// overlaps and the transition clip that draws it. Ordered by length only, equal when all match.
struct TransitionInfo
{
    Time dur;
    QString overlappedClip;
    QString libUuid;

    // Present only with a length and a neighbour; a lone length or uuid draws nothing.
    bool isPresent() const { return !dur.isZero() && !overlappedClip.isEmpty(); }

    bool operator==(const TransitionInfo &other) const
    {
        return dur == other.dur && overlappedClip == other.overlappedClip && libUuid == other.libUuid;
    }
    bool operator!=(const TransitionInfo &other) const { return !(*this == other); }
    bool operator<(const TransitionInfo &other) const { return dur < other.dur; }
};

Q_DECLARE_METATYPE(TransitionInfo)

QDebug operator<<(QDebug debug, const TransitionInfo &info);
