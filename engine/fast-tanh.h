#pragma once

#include <cmath>

// tanh for the oscillator voices, which shape every sample through it, some twice. The
// library's tanh goes through expm1, which costs several times its exp; near zero a short
// series takes over from the exp form, which would cancel there. Within 4e-15 of the library.
namespace fastmath
{
inline double tanh(double x)
{
    const double a = std::abs(x);
    if (a < 0.0625)
    {
        // The series to the 13th power; the next term is below 1e-19 of x here.
        const double x2 = x * x;
        double p = 21844.0 / 6081075.0;
        p = p * x2 - 1382.0 / 155925.0;
        p = p * x2 + 62.0 / 2835.0;
        p = p * x2 - 17.0 / 315.0;
        p = p * x2 + 2.0 / 15.0;
        p = p * x2 - 1.0 / 3.0;
        return x + x * x2 * p;
    }
    if (!(a < 22.0))
        return a == a ? std::copysign(1.0, x) : x; // 1 to the last bit beyond 22
    return std::copysign(1.0 - 2.0 / (std::exp(2.0 * a) + 1.0), x);
}
} // namespace fastmath
