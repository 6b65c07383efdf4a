/*
 * Checks how a hat's gain follows from a product and the RMS of its sample's attack: the product
 * acts on a compressed scale, the attack is matched to a reference by a bounded factor, and the
 * result is capped.
 */
#include "engine/kit-hat-level.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double decibels(double gain)
{
    return 20.0 * std::log10(gain);
}

juce::AudioBuffer<float> constantHit(float level, int channels = 2)
{
    juce::AudioBuffer<float> hit(channels, 44100);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill(hit.getWritePointer(c), level, hit.getNumSamples());
    return hit;
}
} // namespace

TEST(KitHatLevel, theReferenceHatPlaysAtItsLevelAndSofterHatsStayUnderItOnACompressedScale)
{
    EXPECT_NEAR(kithat::voiceGain(kithat::kReferenceProduct, kithat::kReferenceAttackRms), kithat::kReferenceGain, 1e-12);
    // A hat product 20 dB under another plays 9 dB under it: its genre stays the softer one.
    const double loud = kithat::voiceGain(kithat::kReferenceProduct, 0.0);
    const double soft = kithat::voiceGain(kithat::kReferenceProduct / 10.0, 0.0);
    // Both calls pass the same attack, so only the tenfold product ratio, 20 dB, scaled by
    // kSpreadKept remains.
    EXPECT_NEAR(decibels(loud) - decibels(soft), 20.0 * kithat::kSpreadKept, 1e-9);
    EXPECT_LT(kithat::voiceGain(0.001, 0.0), kithat::voiceGain(0.002, 0.0));
}

TEST(KitHatLevel, aQuietHitIsMatchedToAClosedHatsLoudnessByAtMostTwelveDecibels)
{
    // The small product keeps the matched gains below under kCeiling, which would otherwise hide
    // the ratios.
    const double reference = kithat::voiceGain(0.001, kithat::kReferenceAttackRms);
    EXPECT_NEAR(kithat::voiceGain(0.001, kithat::kReferenceAttackRms / 2.0), 2.0 * reference, 1e-12);
    // A hundredth of the reference attack would ask for 100 times the gain; the match stops at
    // kLargestMatch.
    EXPECT_NEAR(kithat::voiceGain(0.001, kithat::kReferenceAttackRms / 100.0), kithat::kLargestMatch * reference, 1e-12);
    EXPECT_NEAR(kithat::voiceGain(0.001, kithat::kReferenceAttackRms * 2.0), reference / 2.0, 1e-12);
}

TEST(KitHatLevel, noHatGoesAboveTheCeilingAndASilentNotePlaysNothing)
{
    EXPECT_DOUBLE_EQ(kithat::voiceGain(1.0, kithat::kReferenceAttackRms / 4.0), kithat::kCeiling);
    EXPECT_DOUBLE_EQ(kithat::voiceGain(0.0, kithat::kReferenceAttackRms), 0.0);
    EXPECT_DOUBLE_EQ(kithat::voiceGain(-1.0, kithat::kReferenceAttackRms), 0.0);
}

TEST(KitHatLevel, theAttackIsTheRmsOfTheFirstTenthOfASecondOverEveryChannel)
{
    EXPECT_NEAR(kithat::attackRms(constantHit(0.25f), 44100.0), 0.25, 1e-6);
    // One channel at 0.5 for 4410 samples, then silence: averaging the whole second would give
    // about 0.158 instead of 0.5.
    auto hit = constantHit(0.5f, 1);
    // What follows the first 100 ms is not heard in the attack.
    juce::FloatVectorOperations::fill(hit.getWritePointer(0, 4410), 0.0f, hit.getNumSamples() - 4410);
    EXPECT_NEAR(kithat::attackRms(hit, 44100.0), 0.5, 1e-6);
    // A buffer without channels or samples gives zero, not the NaN of an empty mean.
    EXPECT_DOUBLE_EQ(kithat::attackRms(juce::AudioBuffer<float>(), 44100.0), 0.0);
}
