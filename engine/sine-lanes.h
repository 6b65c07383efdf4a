#pragma once

// A sine at a fixed step per sample, four samples at a time: four rotating unit vectors a step
// apart, each turned by four steps per round, so a stretch of a note costs a few products per
// sample instead of a sine. Plain SSE2 pairs, the same on every x86-64 machine.

#include <cmath>

typedef double DoublePair __attribute__((vector_size(16)));

/** Cosines and sines of 0..4 steps of one note's phase step, worked out once per note. */
struct SineRotations
{
    static constexpr int kLanes = 4;

    double step = -1.0; // radians per sample these belong to
    double cosines[kLanes + 1] = {};
    double sines[kLanes + 1] = {};

    void prepare(double phaseStep)
    {
        if (phaseStep == step)
            return;
        step = phaseStep;
        for (int k = 0; k <= kLanes; ++k)
        {
            cosines[k] = std::cos(k * phaseStep);
            sines[k] = std::sin(k * phaseStep);
        }
    }
};

/** sin of phase, phase + step, ... four samples per call of next. Started from the exact phase
    at every stretch, so its rounding error stays near 1e-13 however long the note. */
class SineLanes
{
public:
    SineLanes(double phase, const SineRotations& rotations)
    {
        const double c = std::cos(phase);
        const double s = std::sin(phase);
        const double* rc = rotations.cosines;
        const double* rs = rotations.sines;
        cosLow = DoublePair { c, c * rc[1] - s * rs[1] };
        sinLow = DoublePair { s, s * rc[1] + c * rs[1] };
        cosHigh = DoublePair { c * rc[2] - s * rs[2], c * rc[3] - s * rs[3] };
        sinHigh = DoublePair { s * rc[2] + c * rs[2], s * rc[3] + c * rs[3] };
        turnCos = DoublePair { rc[4], rc[4] };
        turnSin = DoublePair { rs[4], rs[4] };
    }

    /** The sines of the next four samples, lanes 0-1 and 2-3. */
    void next(DoublePair& low, DoublePair& high)
    {
        low = sinLow;
        high = sinHigh;
        const DoublePair cl = cosLow * turnCos - sinLow * turnSin;
        sinLow = sinLow * turnCos + cosLow * turnSin;
        cosLow = cl;
        const DoublePair ch = cosHigh * turnCos - sinHigh * turnSin;
        sinHigh = sinHigh * turnCos + cosHigh * turnSin;
        cosHigh = ch;
    }

private:
    DoublePair cosLow, sinLow, cosHigh, sinHigh;
    DoublePair turnCos, turnSin;
};
