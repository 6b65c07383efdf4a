#pragma once

// The circle constants, as the nearest doubles: every oscillator, filter design and window
// of the studio uses these, so their phases and coefficients agree to the last bit.
namespace maths
{
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kHalfPi = kPi / 2.0;
} // namespace maths
