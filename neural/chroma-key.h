#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// The musical key of a stretch of audio: 8,192-sample blocks are windowed and transformed,
// the spectral peaks between 75 Hz and 2 kHz fold onto the twelve pitch classes, the tonal
// blocks are averaged, and the average is matched against the major and minor key profiles.

inline constexpr int kChromaBlockOrder = 13;
inline constexpr int kChromaBlockSamples = 1 << kChromaBlockOrder;

/** One analysis: allocated once, fed block by block by one thread. Pitch-class index 0 = C. */
struct ChromaAccumulator
{
    double sampleRate = 44100.0;
    juce::dsp::FFT transform { kChromaBlockOrder };
    std::array<float, kChromaBlockSamples> frame {};
    std::array<float, 2 * kChromaBlockSamples> spectrum {};
    std::array<double, 12> sums {};
    int filled = 0; // samples collected in frame, kept by the feeding caller
    int blocks = 0; // accepted blocks
};

struct KeyEstimate
{
    int key = -1; // tonic pitch class 0..11, -1 = no key
    bool minor = false;
    double confidence = 0.0;
    std::array<double, 12> chroma {};
};

/** Analyses the full frame; adds it to the sums when it is tonal enough. The caller resets
    filled afterwards. */
void accumulateChromaFrame(ChromaAccumulator& accumulator);

/** The key the accumulated blocks suggest; no key with fewer than eight accepted blocks. */
KeyEstimate estimateKeyFromChroma(const ChromaAccumulator& accumulator);
