/*
 * Computes a render's length in samples and trims the leading delay from its successive blocks,
 * which must arrive in order.
 */
#include "project/render-alignment.h"

#include <algorithm>
#include <cmath>

juce::int64 offlineSongSamples(int bars, int bpm, double sampleRate)
{
    if (bars < 1 || bpm < 1 || !(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return 0;
    return (juce::int64) std::llround(bars * 240.0 / bpm * sampleRate);
}

RenderAlignment::RenderAlignment(int delaySamples)
    : delay(std::max(delaySamples, 0))
{
}

juce::AudioBuffer<float> RenderAlignment::keptPart(juce::AudioBuffer<float>& block)
{
    const int length = block.getNumSamples();
    // With a delay of 700 and blocks of 512, the first drops 512, the second 188, later ones none.
    const int drop = (int) std::min<juce::int64>(delay - dropped, length);
    dropped += drop;
    return juce::AudioBuffer<float>(block.getArrayOfWritePointers(), block.getNumChannels(), drop, length - drop);
}
