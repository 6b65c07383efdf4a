/*
 * Checks how a key is estimated from summed pitch classes, and how audio blocks get into those
 * sums. The estimate is tested on sums written by hand, the summing on generated sine waves, so a
 * failure points to one half or the other. Pitch classes count semitones from C, which makes A
 * number 9.
 */
#include "neural/chroma-key.h"

#include "common/math-constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Gives each listed pitch class a sum of 1 and sets the block count directly, without any audio.
std::unique_ptr<ChromaAccumulator> accumulatorWithSums(std::initializer_list<int> pitchClasses, int blocks)
{
    auto accumulator = std::make_unique<ChromaAccumulator>();
    for (const int pitchClass : pitchClasses)
        accumulator->sums[static_cast<size_t>(pitchClass)] = 1.0;
    accumulator->blocks = blocks;
    return accumulator;
}

void feedSine(ChromaAccumulator& accumulator, double frequency, float level, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        for (int index = 0; index < kChromaBlockSamples; ++index)
        {
            // Time runs on across the blocks of one call, so the sine has no jump at a block's
            // edge; a new call starts again at 0.
            const double time = static_cast<double>(block * kChromaBlockSamples + index) / accumulator.sampleRate;
            accumulator.frame[static_cast<size_t>(index)] = level * static_cast<float>(std::sin(maths::kTwoPi * frequency * time));
        }
        // The frame must be completely filled before it is counted.
        accumulateChromaFrame(accumulator);
    }
}
} // namespace

TEST(ChromaKey, aMajorTriadGivesItsMajorKeyAndAMinorTriadItsMinorKey)
{
    // A, C sharp and E. The three equal sums are scaled to a total of 1, so A's share is 1/3.
    // Lowering the C sharp to C below is all that makes the key minor.
    const auto major = estimateKeyFromChroma(*accumulatorWithSums({ 9, 1, 4 }, 8));
    EXPECT_EQ(major.key, 9);
    EXPECT_FALSE(major.minor);
    EXPECT_NEAR(major.confidence, 0.184, 0.001);
    EXPECT_NEAR(major.chroma[9], 1.0 / 3.0, 1e-12);

    const auto minor = estimateKeyFromChroma(*accumulatorWithSums({ 9, 0, 4 }, 8));
    EXPECT_EQ(minor.key, 9);
    EXPECT_TRUE(minor.minor);
    EXPECT_NEAR(minor.confidence, 0.767, 0.001);
}

TEST(ChromaKey, fewerThanEightBlocksGiveNoKey)
{
    // The same triad gave a key with 8 blocks. One block fewer yields key -1 and a cleared chroma,
    // not a weak guess.
    const auto estimate = estimateKeyFromChroma(*accumulatorWithSums({ 9, 0, 4 }, 7));
    EXPECT_EQ(estimate.key, -1);
    EXPECT_EQ(estimate.confidence, 0.0);
    EXPECT_EQ(estimate.chroma[9], 0.0);
}

TEST(ChromaKey, aToneCountsForItsPitchAndSilenceCountsForNothing)
{
    ChromaAccumulator accumulator;
    feedSine(accumulator, 440.0, 0.0f, 2);
    // A silent block isn't even counted, so silence can't help to reach the 8 blocks an estimate
    // needs.
    EXPECT_EQ(accumulator.blocks, 0);

    feedSine(accumulator, 440.0, 0.5f, 2);
    EXPECT_EQ(accumulator.blocks, 2);
    // Each counted block adds 1 in total whatever its level, so two blocks of A give 2.
    EXPECT_NEAR(accumulator.sums[9], 2.0, 1e-9);

    // 0.4 semitones above A is no tempered pitch; 0.3 semitones still counts as A.
    ChromaAccumulator detuned;
    // About 450.3 Hz, against 447.7 Hz for the tone that still counts. The refused block leaves
    // the count at 0.
    feedSine(detuned, 440.0 * std::pow(2.0, 0.4 / 12.0), 0.5f, 1);
    EXPECT_EQ(detuned.blocks, 0);
    feedSine(detuned, 440.0 * std::pow(2.0, 0.3 / 12.0), 0.5f, 1);
    EXPECT_EQ(detuned.blocks, 1);
    EXPECT_NEAR(detuned.sums[9], 1.0, 1e-9);
}
