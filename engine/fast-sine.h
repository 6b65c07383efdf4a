#pragma once

#include "common/math-constants.h"

#include <cstdint>

// Sine for the oscillator voices, which call it several times per voice and sample. Range
// reduction in two parts keeps it accurate (error below 1e-11) over the phases the voices reach
// between wraps; the library sine costs several times more.
namespace fastsine
{
inline double sine(double x)
{
    constexpr double inverseTwoPi = 0.15915494309189535;
    // 2 pi as the nearest double and the part of it that the double leaves out.
    constexpr double twoPiHigh = maths::kTwoPi;
    constexpr double twoPiLow = 2.4492935982947064e-16;

    // Whole turns by truncation, which stays inline; the voices' phases are far below 2^53.
    double scaled = x * inverseTwoPi;
    double turns = (double) (int64_t) (scaled + (scaled >= 0.0 ? 0.5 : -0.5));
    double r = (x - turns * twoPiHigh) - turns * twoPiLow; // -pi..pi
    if (r > maths::kHalfPi)
        r = maths::kPi - r;
    else if (r < -maths::kHalfPi)
        r = -maths::kPi - r;
    double r2 = r * r;
    // Taylor series to the 15th power; its error on [-pi/2, pi/2] is below 1e-11.
    double p = -7.6471637318198164e-13;
    p = p * r2 + 1.6059043836821615e-10;
    p = p * r2 - 2.5052108385441720e-08;
    p = p * r2 + 2.7557319223985893e-06;
    p = p * r2 - 1.9841269841269841e-04;
    p = p * r2 + 8.3333333333333333e-03;
    p = p * r2 - 1.6666666666666667e-01;
    return r + r * r2 * p;
}
} // namespace fastsine
