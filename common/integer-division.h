#pragma once

// Division of whole numbers that may be negative (scale degrees below the root, ticks before
// a bar line), rounded towards minus infinity rather than towards zero as C++ does.

/** value / divisor rounded towards minus infinity (divisor > 0). */
inline constexpr int floorDivide(int value, int divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

/** value mod divisor in 0..divisor-1 (divisor > 0). */
inline constexpr int positiveModulo(int value, int divisor)
{
    return ((value % divisor) + divisor) % divisor;
}
