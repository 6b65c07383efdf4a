/*
 * Estimates a take's key from three windows at its start, middle and end. Each window's louder
 * channel is copied sample by sample into one shared accumulator, and every full block goes to
 * accumulateChromaFrame before the final estimate. An empty optional means only that shouldStop
 * ended the work.
 */
#include "neural/take-key.h"

#include <algorithm>
#include <array>
#include <memory>

namespace
{
constexpr double kLongestWindowSeconds = 20.0;
constexpr std::array<const char*, 12> kKeyNames { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

double windowRms(const juce::AudioBuffer<float>& take, int channel, int start, int length)
{
    if (take.hasBeenCleared())
        return 0.0;
    return take.getRMSLevel(channel, start, length);
}

/** The louder channel over the window; the first one when they are equal. */
int louderChannel(const juce::AudioBuffer<float>& take, int start, int length)
{
    if (take.getNumChannels() < 2)
        return 0;
    return windowRms(take, 1, start, length) > windowRms(take, 0, start, length) ? 1 : 0;
}
} // namespace

std::optional<KeyEstimate> estimateTakeKey(const juce::AudioBuffer<float>& take, double sampleRate,
                                           const std::function<bool()>& shouldStop)
{
    const int length = take.getNumSamples();
    // A third of the take at most, so the windows never overlap: 30 s gives 10 s windows from 0,
    // 10 and 20 s, while 120 s gives 20 s windows from 0, 50 and 100 s.
    const int window = std::min(static_cast<int>(kLongestWindowSeconds * sampleRate), length / 3);
    auto accumulator = std::make_unique<ChromaAccumulator>();
    accumulator->sampleRate = sampleRate;
    // Fewer than three samples leave no window; the untouched accumulator is estimated instead.
    if (window <= 0 || take.getNumChannels() < 1)
        return estimateKeyFromChroma(*accumulator);

    // The fill count carries over between windows, so a block may span two of them.
    for (const int start : { 0, (length - window) / 2, length - window })
    {
        const float* samples = take.getReadPointer(louderChannel(take, start, window), start);
        for (int index = 0; index < window; ++index)
        {
            // Asked once per block's worth of samples, beginning with each window's first.
            if (index % kChromaBlockSamples == 0 && shouldStop && shouldStop())
                return std::nullopt;
            accumulator->frame[static_cast<size_t>(accumulator->filled++)] = samples[index];
            if (accumulator->filled == kChromaBlockSamples)
            {
                accumulateChromaFrame(*accumulator);
                // Without this reset the next sample would be written past the block.
                accumulator->filled = 0;
            }
        }
    }
    return estimateKeyFromChroma(*accumulator);
}

juce::String keyName(const KeyEstimate& estimate)
{
    // A key outside 0 to 11 has no name; key 9 with minor set gives "A minor".
    if (estimate.key < 0 || estimate.key >= static_cast<int>(kKeyNames.size()))
        return {};
    return juce::String(kKeyNames[static_cast<size_t>(estimate.key)]) + (estimate.minor ? " minor" : " major");
}
