#pragma once

#include "foundation/time.h"

// A start and an end, such as the time slider's selection. Both bounds start out "not set".
struct TimeRange
{
    Time start = Time::invalid();
    Time end = Time::invalid();

    bool isValid() const noexcept { return start.isValid() && end.isValid(); }
    // The bounds may come in either order; the length is never negative.
    Time length() const noexcept;
};

Q_DECLARE_TYPEINFO(TimeRange, Q_MOVABLE_TYPE);
