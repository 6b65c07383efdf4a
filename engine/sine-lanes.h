#pragma once

// A sine at a fixed step per sample, eight samples at a time. Each lane follows the two-term
// recurrence sin(x + 8w) = 2 cos(8w) sin(x) - sin(x - 8w): a product and a difference per
// sample instead of a sine, and eight lanes keep the chain of products from setting the pace.
// Plain SSE2 pairs, the same on every x86-64 machine.

#include <cmath>

typedef double DoublePair __attribute__((vector_size(16)));

inline constexpr int kSineLanes = 8;
inline constexpr int kSineLanePairs = kSineLanes / 2;

/** Cosines and sines of 0..8 steps of one note's phase step, worked out once per note. */
struct SineRotations
{
    double step = -1.0; // radians per sample these belong to
    double cosines[kSineLanes + 1] = {};
    double sines[kSineLanes + 1] = {};

    void prepare(double phaseStep)
    {
        if (phaseStep == step)
            return;
        step = phaseStep;
        for (int k = 0; k <= kSineLanes; ++k)
        {
            cosines[k] = std::cos(k * phaseStep);
            sines[k] = std::sin(k * phaseStep);
        }
    }
};

/** sin of phase, phase + step, ..., eight samples per call of next. Started from the exact
    phase at every stretch; over a stretch of n rounds its error stays near n * 1e-16. */
class SineLanes
{
public:
    SineLanes(double phase, const SineRotations& rotations)
    {
        const double c = std::cos(phase);
        const double s = std::sin(phase);
        const double* rc = rotations.cosines;
        const double* rs = rotations.sines;
        for (int pair = 0; pair < kSineLanePairs; ++pair)
        {
            const int j = 2 * pair;
            now[pair] = DoublePair { s * rc[j] + c * rs[j], s * rc[j + 1] + c * rs[j + 1] };
            before[pair] = DoublePair { s * rc[kSineLanes - j] - c * rs[kSineLanes - j],
                                        s * rc[kSineLanes - j - 1] - c * rs[kSineLanes - j - 1] };
        }
        const double twiceCos = 2.0 * rc[kSineLanes];
        factor = DoublePair { twiceCos, twiceCos };
    }

    /** The sines of the next eight samples, two per pair. */
    void next(DoublePair (&out)[kSineLanePairs])
    {
        for (int pair = 0; pair < kSineLanePairs; ++pair)
        {
            out[pair] = now[pair];
            const DoublePair after = factor * now[pair] - before[pair];
            before[pair] = now[pair];
            now[pair] = after;
        }
    }

private:
    DoublePair now[kSineLanePairs];
    DoublePair before[kSineLanePairs];
    DoublePair factor;
};
