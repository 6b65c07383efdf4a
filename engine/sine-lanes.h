#pragma once

// A sine at a fixed step per sample, eight samples at a time. Each lane follows the two-term
// recurrence sin(x + 8w) = 2 cos(8w) sin(x) - sin(x - 8w): a product and a difference per
// sample instead of a sine, and eight lanes keep the chain of products from setting the pace.
// Plain SSE2 pairs, the same on every x86-64 machine.

#include "common/float-lanes.h"

#include <cmath>

using floatlanes::DoublePair;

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
    phase at every stretch; after n rounds its error is at most about n * min(n, 1 / |sin 8w|)
    * 1e-16 (below 1e-12 over a block of a low note). The lanes are named members rather than
    an array so that a copy of them lives in registers. */
class SineLanes
{
public:
    SineLanes(double phase, const SineRotations& rotations)
    {
        const double c = std::cos(phase);
        const double s = std::sin(phase);
        const double* rc = rotations.cosines;
        const double* rs = rotations.sines;
        // sin(phase + j step) for lanes j = 0..7, and the same eight steps earlier.
        auto ahead = [&](int j) { return s * rc[j] + c * rs[j]; };
        auto behind = [&](int j) { return s * rc[j] - c * rs[j]; };
        now0 = DoublePair { ahead(0), ahead(1) };
        now1 = DoublePair { ahead(2), ahead(3) };
        now2 = DoublePair { ahead(4), ahead(5) };
        now3 = DoublePair { ahead(6), ahead(7) };
        before0 = DoublePair { behind(8), behind(7) };
        before1 = DoublePair { behind(6), behind(5) };
        before2 = DoublePair { behind(4), behind(3) };
        before3 = DoublePair { behind(2), behind(1) };
        const double twiceCos = 2.0 * rc[kSineLanes];
        factor = DoublePair { twiceCos, twiceCos };
    }

    /** The sines of the next eight samples, two per pair. */
    void next(DoublePair (&out)[kSineLanePairs])
    {
        out[0] = now0;
        out[1] = now1;
        out[2] = now2;
        out[3] = now3;
        step(now0, before0);
        step(now1, before1);
        step(now2, before2);
        step(now3, before3);
    }

private:
    void step(DoublePair& now, DoublePair& before) const
    {
        const DoublePair after = factor * now - before;
        before = now;
        now = after;
    }

    DoublePair now0, now1, now2, now3;
    DoublePair before0, before1, before2, before3;
    DoublePair factor;
};
