/*
 * Turns two cut frequencies into one-pole gains, 1 - exp(-2 pi f / rate), with neutral gains for a
 * cut that is off.
 */
#include "fx/cut-filter.h"

#include "common/math-constants.h"

#include <algorithm>
#include <cmath>

CutFilterCoefficients cutFilterCoefficients(double sampleRate, float lowCutHz, float highCutHz)
{
    CutFilterCoefficients k;
    k.lowOn = lowCutHz >= 20.0f;
    // 200 Hz at 48000 Hz gives 0.0258.
    k.lowK = k.lowOn ? static_cast<float>(1.0 - std::exp(-maths::kTwoPi * std::min(lowCutHz, 2000.0f) / sampleRate)) : 0.0f;
    k.highOn = highCutHz > 0.0f && highCutHz < 19999.0f;
    k.highK = k.highOn ? static_cast<float>(1.0 - std::exp(-maths::kTwoPi * std::clamp(highCutHz, 1000.0f, 20000.0f) / sampleRate)) : 1.0f;
    return k;
}
