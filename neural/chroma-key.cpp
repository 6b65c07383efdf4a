/*
 * Turns audio blocks into a key estimate in two stages that share a ChromaAccumulator. The caller
 * fills frame and sampleRate; accumulateChromaFrame then transforms the block, picks its spectral
 * peaks and adds one normalised twelve-part vector to sums, counting it in blocks. A block that is
 * too quiet or not tonal leaves both untouched, though spectrum is overwritten.
 * estimateKeyFromChroma only reads the accumulator, so it can run between frames; it names a key
 * only when the best of the 24 rotated profiles is both strong and distinct.
 */
#include "neural/chroma-key.h"

#include "common/integer-division.h"
#include "common/math-constants.h"
#include "common/rounding.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bins 2 to 4094 are the widest search, so the neighbours read at bin - 1 and bin + 1 stay between
// DC and the Nyquist bin, 4096.
constexpr int kHighestBin = kChromaBlockSamples / 2 - 2;
constexpr int kLowestBin = 2;
// Divided by the sample rate, these give bins: at 44.1 kHz, 75 Hz lies near bin 13.9 and 2 kHz
// near bin 371.5.
constexpr double kLowestFrequencyTimesBlock = 75.0 * kChromaBlockSamples;
constexpr double kHighestFrequencyTimesBlock = 2000.0 * kChromaBlockSamples;
constexpr float kSilentPeak = 0.01f;
constexpr float kPeakShareOfLoudest = 0.12f;
constexpr float kLogFloor = 1e-12f;
constexpr double kFarthestFromPitchSemitones = 0.35;
constexpr double kLeastTonalShare = 0.2;
constexpr int kLeastBlocksForKey = 8;
constexpr double kLeastChromaTotal = 1e-9;
constexpr double kLeastKeyCorrelation = 0.5;
constexpr double kLeastKeyConfidence = 0.08;

using KeyProfile = std::array<double, 12>;
constexpr KeyProfile kMajorProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
constexpr KeyProfile kMinorProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

KeyProfile withoutMean(const KeyProfile& profile)
{
    double mean = 0.0;
    for (const double weight : profile)
        mean += weight;
    mean /= 12.0;
    KeyProfile centred {};
    for (size_t index = 0; index < centred.size(); ++index)
        centred[index] = profile[index] - mean;
    return centred;
}

// How far between bins the true peak lies, from a parabola through the log magnitudes.
float peakOffset(float below, float peak, float above)
{
    const float a = std::log(std::max(below, kLogFloor));
    const float b = std::log(std::max(peak, kLogFloor));
    const float c = std::log(std::max(above, kLogFloor));
    const float curvature = a - 2.0f * b + c;
    // Three points in a line have no vertex, and the division below would blow up. Otherwise the
    // offset leans to the larger neighbour: logs 0, 1 and 0.5 give a curvature of -1.5 and an
    // offset of about +0.17 bin.
    if (std::abs(curvature) <= kLogFloor)
        return 0.0f;
    return std::clamp(0.5f * (a - c) / curvature, -0.5f, 0.5f);
}
} // namespace

void accumulateChromaFrame(ChromaAccumulator& accumulator)
{
    auto& spectrum = accumulator.spectrum;
    std::fill(spectrum.begin(), spectrum.end(), 0.0f);
    for (int index = 0; index < kChromaBlockSamples; ++index)
    {
        // The Hann window fades the block to zero at both ends, which limits leakage between bins.
        // It is applied to a copy because the transform works in place and needs twice the block's
        // length.
        const double window = 0.5 - 0.5 * std::cos(maths::kTwoPi * index / (kChromaBlockSamples - 1));
        spectrum[static_cast<size_t>(index)] = accumulator.frame[static_cast<size_t>(index)] * static_cast<float>(window);
    }
    accumulator.transform.performFrequencyOnlyForwardTransform(spectrum.data(), false);

    const double rate = accumulator.sampleRate;
    const int lowest = std::max(kLowestBin, rounding::saturatingToInt(kLowestFrequencyTimesBlock / rate));
    const int highest = std::min(kHighestBin, rounding::saturatingToInt(kHighestFrequencyTimesBlock / rate));
    if (lowest > highest)
        return;

    float loudest = 0.0f;
    double total = 0.0;
    for (int bin = lowest; bin <= highest; ++bin)
    {
        loudest = std::max(loudest, spectrum[static_cast<size_t>(bin)]);
        total += spectrum[static_cast<size_t>(bin)];
    }
    if (loudest < kSilentPeak)
        return;

    std::array<double, 12> chroma {};
    double tonal = 0.0;
    for (int bin = lowest; bin <= highest; ++bin)
    {
        const float magnitude = spectrum[static_cast<size_t>(bin)];
        const float below = spectrum[static_cast<size_t>(bin - 1)];
        const float above = spectrum[static_cast<size_t>(bin + 1)];
        // The strict test below and the loose one above make two equal neighbouring bins count as
        // one peak, the lower of them.
        if (magnitude < kPeakShareOfLoudest * loudest || !(magnitude > below) || !(magnitude >= above))
            continue;
        const double frequency = rate * (bin + static_cast<double>(peakOffset(below, magnitude, above))) / kChromaBlockSamples;
        // MIDI note numbers: 440 Hz is 69, and 69 modulo 12 is 9, the pitch class A. A peak at 450
        // Hz lies 0.39 semitone above that and is dropped as out of tune.
        const double note = 69.0 + 12.0 * std::log2(frequency / 440.0);
        const double nearest = rounding::halfEven(note);
        if (std::abs(note - nearest) > kFarthestFromPitchSemitones)
            continue;
        // The square root keeps one loud note from drowning the others: magnitudes 100 and 1 count
        // as 10 and 1. The tonal share keeps raw magnitudes, as total does.
        chroma[static_cast<size_t>(positiveModulo(rounding::saturatingToInt(nearest), 12))] += std::sqrt(magnitude);
        tonal += magnitude;
    }
    if (total <= 0.0 || tonal / total < kLeastTonalShare)
        return;

    double chromaSum = 0.0;
    for (const double weight : chroma)
        chromaSum += weight;
    if (chromaSum <= 0.0)
        return;
    // Each accepted block adds exactly 1 in all, so loud and quiet passages weigh the same.
    for (size_t pitchClass = 0; pitchClass < chroma.size(); ++pitchClass)
        accumulator.sums[pitchClass] += chroma[pitchClass] / chromaSum;
    ++accumulator.blocks;
}

KeyEstimate estimateKeyFromChroma(const ChromaAccumulator& accumulator)
{
    KeyEstimate estimate;
    double total = 0.0;
    for (const double sum : accumulator.sums)
        total += sum;
    if (total <= kLeastChromaTotal || accumulator.blocks < kLeastBlocksForKey)
        return estimate;

    std::array<double, 12> centred {};
    double centredSquares = 0.0;
    for (size_t pitchClass = 0; pitchClass < centred.size(); ++pitchClass)
    {
        estimate.chroma[pitchClass] = accumulator.sums[pitchClass] / total;
        centred[pitchClass] = estimate.chroma[pitchClass] - 1.0 / 12.0;
        centredSquares += centred[pitchClass] * centred[pitchClass];
    }

    // Below any correlation, which cannot fall under -1, so the first candidate always takes the
    // lead.
    double best = -2.0;
    double second = -2.0;
    int bestTonic = -1;
    bool bestMinor = false;
    for (const bool minor : { false, true })
    {
        const auto profile = withoutMean(minor ? kMinorProfile : kMajorProfile);
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            double product = 0.0;
            double profileSquares = 0.0;
            for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
            {
                // Rotates the profile to the tonic: for tonic 9 (A), pitch class 9 reads entry 0
                // and pitch class 0 (C) reads entry 3.
                const double weight = profile[static_cast<size_t>(positiveModulo(pitchClass - tonic, 12))];
                product += centred[static_cast<size_t>(pitchClass)] * weight;
                profileSquares += weight * weight;
            }
            // Both vectors have their mean removed, so this is a Pearson correlation. A perfectly
            // flat chroma has no variance; the floor then gives 0 instead of a division by zero.
            const double correlation = product / std::sqrt(std::max(centredSquares * profileSquares, 1e-12));
            if (correlation > best)
            {
                second = best;
                best = correlation;
                bestTonic = tonic;
                bestMinor = minor;
            }
            else if (correlation > second)
            {
                second = correlation;
            }
        }
    }

    // Scales the match by its lead over the runner-up, with a lead of a third or more counting in
    // full. Best 0.8 and second 0.7 give 0.24; a second of 0.78 gives 0.048, too close to name a
    // key. The estimate then still carries its chroma.
    const double confidence = std::clamp(best, 0.0, 1.0) * std::clamp(3.0 * (best - second), 0.0, 1.0);
    if (best < kLeastKeyCorrelation || confidence < kLeastKeyConfidence)
        return estimate;
    estimate.key = bestTonic;
    estimate.minor = bestMinor;
    estimate.confidence = confidence;
    return estimate;
}
