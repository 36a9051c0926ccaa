#pragma once

#include <cmath>

// The comparisons every progress, opacity and geometry setter of the animations uses: a value changes
// only when it is not fuzzily equal to the old one, and counts as zero within 1e-12.
namespace animfuzzy {

constexpr double zero = 1e-12;

inline bool equal(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::fmin(std::fabs(a), std::fabs(b));
}

inline bool isZero(double x)
{
    return std::fabs(x) <= zero;
}

} // namespace animfuzzy
