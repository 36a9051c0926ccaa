/*
 * Subtracts the bounds and flips a negative difference; an invalid one passes through.
 */
#include "foundation/timerange.h"

Time TimeRange::length() const noexcept
{
    const Time difference = end - start;
    if (!difference.isValid() || difference.ticks() >= 0)
        return difference;
    return difference.negated();
}
