#pragma once

#include "foundation/time.h"

// Two times changed as one property: (position, length) for "PosDurationPair" and
// (left trim, right trim) for "LeftRightTrimSize".
struct TimePair
{
    Time first;
    Time second;

    bool operator==(const TimePair &other) const { return first == other.first && second == other.second; }
    bool operator!=(const TimePair &other) const { return !(*this == other); }
};

Q_DECLARE_TYPEINFO(TimePair, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(TimePair)
