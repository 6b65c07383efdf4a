/*
 * The attack RMS of a hit becomes a correction that voiceGain multiplies with the compressed level
 * product, under a fixed ceiling.
 */
#include "engine/kit-hat-level.h"

#include <algorithm>
#include <cmath>

namespace kithat
{
double attackRms(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int channels = audio.getNumChannels();
    const int frames = std::min(audio.getNumSamples(), (int) std::lround(std::max(sampleRate, 1.0) * kAttackSeconds));
    if (channels == 0 || frames <= 0)
        return 0.0;
    double squares = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const float* x = audio.getReadPointer(c);
        for (int i = 0; i < frames; ++i)
            squares += (double) x[i] * x[i];
    }
    return std::sqrt(squares / ((double) channels * frames));
}

double voiceGain(double levelProduct, double hitAttackRms)
{
    // The negated test also turns a NaN product into silence.
    if (!(levelProduct > 0.0))
        return 0.0;
    // An RMS of 0.056 gives a gain of 2, and anything below 0.028 stops at 4; a silent hit takes 1
    // instead of dividing by zero.
    const double match = hitAttackRms > 0.0
                             ? std::clamp(kReferenceAttackRms / hitAttackRms, 1.0 / kLargestMatch, kLargestMatch)
                             : 1.0;
    const double heard = kReferenceGain * std::pow(levelProduct / kReferenceProduct, kSpreadKept);
    return std::clamp(heard * match, 0.0, kCeiling);
}
} // namespace kithat
