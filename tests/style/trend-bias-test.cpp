/*
 * Checks how trend data nudges a song's base values. A provider turns genre and mood into a signal
 * of small deltas, and buildTrendBias scales these by the trend weight, adds them to the base
 * values and clamps the results. The base values are passed as density, energy, darkness,
 * complexity, tempo and leap. With no provider, only the clamping remains.
 */
#include "style/trend-bias.h"

#include <gtest/gtest.h>

namespace
{
// Builds a new provider for each call, since the settings own it through a unique_ptr.
TrendSettings manualSettings(float genreWeight, float trendWeight)
{
    return { std::make_unique<ManualDatasetTrendProvider>(), genreWeight, trendWeight };
}
} // namespace

TEST(TrendBias, weightsAreKeptWithinTheirRanges)
{
    // Each expected pair sums to 1. A genre weight of 0.4 is raised to 0.55, leaving 0.45 for the
    // trend; a genre weight of 1.0 leaves nothing, so the requested 0.5 becomes 0.
    const struct
    {
        float genreWeight, trendWeight, expectedGenre, expectedTrend;
    } cases[] = {
        { 0.85f, 0.15f, 0.85f, 0.15f },
        { 0.97f, 0.03f, 0.97f, 0.03f },
        { 0.4f, 0.6f, 0.55f, 0.45f },
        { 1.0f, 0.5f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        TrendBias bias;
        buildTrendBias(bias, manualSettings(c.genreWeight, c.trendWeight), "trap", "", 0.5f, 0.5f, 0.5f, 0.5f,
                       120.0f, 0.5f);
        EXPECT_NEAR(bias.genreWeight, c.expectedGenre, 1.0e-6f);
        EXPECT_NEAR(bias.trendWeight, c.expectedTrend, 1.0e-6f);
    }
}

TEST(TrendBias, aSmallTrendWeightNudgesTrapEnergy)
{
    TrendBias bias;
    buildTrendBias(bias, manualSettings(0.97f, 0.03f), "trap", "", 0.5f, 0.5f, 0.5f, 0.5f, 140.0f, 0.4f);
    // The trap energy delta of 0.06 times the trend weight 0.03 is 0.0018, added to the base of
    // 0.5.
    EXPECT_NEAR(bias.energy, 0.5018f, 1.0e-6f);
    EXPECT_TRUE(bias.signal.applied);
    EXPECT_EQ(bias.signal.provider, "manual_dataset");
    EXPECT_EQ(bias.signal.version, "1.0");
    EXPECT_EQ(bias.signal.note, "manual_dataset biases for trap");
}

TEST(TrendBias, rowsFollowTheLowerCasedGenreAndMood)
{
    const ManualDatasetTrendProvider provider;
    // A dark mood lifts trap's darkness from 0.04 to 0.1 but leaves rnb's at 0. "trap soul" gets
    // no deltas because the genre must match as a whole text, not by a word inside it; its signal
    // still counts as applied and prefers minor.
    const struct
    {
        const char* genre;
        const char* mood;
        float energy, darkness, density, complexity;
        bool prefersMinor;
        const char* modes;
    } cases[] = {
        { "Trap", "Dark night", 0.06f, 0.1f, 0.08f, 0.05f, true, "Natural Minor|Phrygian" },
        { "TRAP", "happy", 0.06f, 0.04f, 0.08f, 0.05f, true, "Natural Minor|Phrygian" },
        { "hiphop", "", 0.06f, 0.04f, 0.02f, 0.05f, true, "Natural Minor|Phrygian" },
        { "rnb", "dark", -0.04f, 0.0f, -0.05f, 0.06f, true, "Dorian" },
        { "house", "", 0.1f, 0.0f, 0.06f, 0.0f, false, "Major|Minor" },
        { "country", "", 0.0f, 0.0f, 0.0f, 0.0f, false, "Major" },
        { "boombap", "dark", -0.05f, 0.03f, 0.0f, -0.02f, true, "" },
        { "trap soul", "dark", 0.0f, 0.0f, 0.0f, 0.0f, true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.genre);
        const auto signal = provider.biasesFor(c.genre, c.mood);
        EXPECT_TRUE(signal.applied);
        // Lower-casing is for the lookup alone: the signal reports the genre as typed.
        EXPECT_EQ(signal.genre, c.genre);
        EXPECT_FLOAT_EQ(signal.energyDelta, c.energy);
        EXPECT_FLOAT_EQ(signal.darknessDelta, c.darkness);
        EXPECT_FLOAT_EQ(signal.densityDelta, c.density);
        EXPECT_FLOAT_EQ(signal.complexityDelta, c.complexity);
        EXPECT_EQ(signal.bpmDelta, 0.0f);
        EXPECT_EQ(signal.leapDelta, 0.0f);
        EXPECT_EQ(signal.prefersMinor, c.prefersMinor);
        // Joining the modes checks their order as well as their content.
        EXPECT_EQ(signal.preferredModes.joinIntoString("|"), c.modes);
    }
}

TEST(TrendBias, withoutAProviderTheOutputsAreTheClampedBaseValues)
{
    // The weights are ordinary ones, so it is the null provider alone that switches the bias off.
    const TrendSettings settings { nullptr, 0.85f, 0.15f };
    TrendBias bias;
    buildTrendBias(bias, settings, "trap", "dark", 0.99f, 0.01f, 0.5f, 0.4f, 250.0f, 0.3f);
    EXPECT_FALSE(bias.signal.applied);
    EXPECT_EQ(bias.signal.provider, "none");
    // Density and energy are pulled in to 0.95 and 0.05, and the tempo of 250 to 200; the values
    // already in range pass through unchanged.
    EXPECT_FLOAT_EQ(bias.density, 0.95f);
    EXPECT_FLOAT_EQ(bias.energy, 0.05f);
    EXPECT_FLOAT_EQ(bias.darkness, 0.5f);
    EXPECT_FLOAT_EQ(bias.complexity, 0.4f);
    EXPECT_FLOAT_EQ(bias.bpm, 200.0f);
    EXPECT_FLOAT_EQ(bias.leap, 0.3f);
}

TEST(TrendBias, aStudiosSettingsStartWithTheManualDataset)
{
    // Default construction must supply a working provider, so callers need not set one up.
    const TrendSettings settings;
    ASSERT_NE(settings.provider, nullptr);
    EXPECT_EQ(settings.provider->name(), "manual_dataset");
    EXPECT_FALSE(settings.provider->isOnline());
    EXPECT_FLOAT_EQ(settings.genreWeight, 0.85f);
    EXPECT_FLOAT_EQ(settings.trendWeight, 0.15f);
}
