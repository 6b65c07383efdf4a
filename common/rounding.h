#pragma once

#include <cmath>
#include <limits>

// Explicit rounding, so that results never depend on the floating-point rounding mode.
namespace rounding
{
/** Nearest whole number, ties to even (2.5 -> 2, 3.5 -> 4). Not finite values pass through. */
inline double halfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    double lower = std::floor(value);
    double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

/** Converts to int without undefined behaviour: NaN gives the fallback, the rest saturates. */
inline int saturatingToInt(double value, int fallback = 0)
{
    if (std::isnan(value))
        return fallback;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

/** Nearest int, ties to even; saturating, NaN gives 0. */
inline int toIntHalfEven(double value)
{
    return saturatingToInt(halfEven(value));
}

/** Nearest int, ties away from zero (2.5 -> 3, -2.5 -> -3); saturating, NaN gives 0. */
inline int toIntHalfAwayFromZero(double value)
{
    return saturatingToInt(std::round(value));
}

/** A value clamped into [low, high] and converted; NaN gives the fallback. */
inline int clampToInt(double value, int low, int high, int fallback)
{
    if (std::isnan(value))
        return fallback;
    if (value <= low)
        return low;
    if (value >= high)
        return high;
    return static_cast<int>(value);
}
} // namespace rounding
