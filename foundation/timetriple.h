#pragma once

#include "foundation/time.h"

// (position, left trim, right trim) changed as one property, "PosTrimTriple".
struct TimeTriple
{
    Time first;
    Time second;
    Time third;

    bool operator==(const TimeTriple &other) const
    {
        return first == other.first && second == other.second && third == other.third;
    }
    bool operator!=(const TimeTriple &other) const { return !(*this == other); }
};

Q_DECLARE_TYPEINFO(TimeTriple, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(TimeTriple)
