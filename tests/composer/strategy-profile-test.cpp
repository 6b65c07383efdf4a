/*
 * Pins down what buildStrategyProfile makes of a style, a genre text and the listening switches.
 * The call has two results: the profile it returns, and the provider and weights it writes into
 * the TrendSettings passed to it. Some tests read the profile and others the settings. The density
 * test repeats the trend calculation by hand and expects exactly the same number.
 */
#include "composer/strategy-profile.h"

#include "genres/genre-vocabulary.h"
#include "style/trend-bias.h"

#include <gtest/gtest.h>

namespace
{
ListeningSwitches phaseASwitch(bool on)
{
    ListeningSwitches switches;
    switches.hipHopPhaseA = on;
    return switches;
}

// An empty sub-style means that none was found, which makes the genre depend on the text or the
// family. The number fields all differ, so a value copied from the wrong one would show.
ParsedStyle styleOf(const char* family, const char* subStyle)
{
    ParsedStyle style;
    style.family = family;
    style.profileId = subStyle;
    style.bpm = 141.0f;
    style.rootNote = 9;
    style.scaleName = "Phrygian";
    style.isMinor = true;
    style.progressionName = "i-VI-III-VII";
    style.density = 0.6f;
    style.energy = 0.7f;
    style.darkness = 0.8f;
    style.complexity = 0.4f;
    style.leap = 0.3f;
    style.seed = 1234;
    return style;
}
} // namespace

TEST(StrategyProfile, genreIsTheSubStyleElseTheProfileIdOfTheGenreTextOrFamily)
{
    TrendSettings trends;
    // The sub-style wins even over a different genre text. Without one, the text "boom bap" beats
    // the family "trap", and the family decides only when both are empty.
    EXPECT_EQ(buildStrategyProfile(styleOf("trap", "ukdrill"), "country", {}, trends).genre, "ukdrill");
    EXPECT_EQ(buildStrategyProfile(styleOf("trap", ""), "", {}, trends).genre, genreProfileId("trap"));
    EXPECT_EQ(buildStrategyProfile(styleOf("trap", ""), "boom bap", {}, trends).genre, genreProfileId("boom bap"));
    EXPECT_EQ(buildStrategyProfile(styleOf("rnb", ""), "", {}, trends).genre, genreProfileId("rnb"));
}

TEST(StrategyProfile, copiesTheStyleAndNeverTracesSeedZero)
{
    TrendSettings trends;
    auto style = styleOf("trap", "trap");
    const auto profile = buildStrategyProfile(style, "trap", {}, trends);
    EXPECT_EQ(profile.bpm, 141.0f);
    EXPECT_EQ(profile.rootNote, 9);
    EXPECT_EQ(profile.scaleName, "Phrygian");
    EXPECT_TRUE(profile.isMinor);
    EXPECT_EQ(profile.progressionName, "i-VI-III-VII");
    EXPECT_EQ(profile.seed, 1234u);

    // Seed 0 is raised to 1, so seeds 0 and 1 give the same profile seed.
    for (uint32_t seed : { 0u, 1u })
    {
        style.seed = seed;
        EXPECT_EQ(buildStrategyProfile(style, "trap", {}, trends).seed, 1u);
    }
    // The largest 32-bit seed must come through unchanged, with no wrap to 0 and no cut at the
    // signed maximum.
    style.seed = 0xFFFFFFFFu;
    EXPECT_EQ(buildStrategyProfile(style, "trap", {}, trends).seed, 0xFFFFFFFFu);
}

TEST(StrategyProfile, trendWeightsFollowTheGenreTable)
{
    struct Case
    {
        const char* subStyle;
        bool phaseA;
        bool darkPocket;
        float genreWeight;
        float trendWeight;
    };
    // Country keeps its weights whatever the switches say. Hip hop moves from 0.85 to 0.94 with
    // phase A alone, while trap needs both phase A and the dark pocket. The two weights of a row
    // add up to 1.
    const Case cases[] {
        { "country", true, true, 0.97f, 0.03f },  { "country", false, false, 0.97f, 0.03f },
        { "hiphop", true, false, 0.94f, 0.06f },  { "hiphop", false, false, 0.85f, 0.15f },
        { "trap", true, true, 0.94f, 0.06f },     { "trap", false, true, 0.85f, 0.15f },
        { "trap", true, false, 0.85f, 0.15f },    { "ukdrill", false, false, 0.85f, 0.15f },
    };
    for (const auto& c : cases)
    {
        // The family is trap in every row, so the differences come from the sub-style and the
        // switches.
        auto style = styleOf("trap", c.subStyle);
        style.darkPocket = c.darkPocket;
        // Fresh settings for each case keep the weights of one row from leaking into the next.
        TrendSettings trends;
        buildStrategyProfile(style, "", phaseASwitch(c.phaseA), trends);
        EXPECT_EQ(trends.genreWeight, c.genreWeight) << c.subStyle << c.phaseA << c.darkPocket;
        EXPECT_EQ(trends.trendWeight, c.trendWeight) << c.subStyle << c.phaseA << c.darkPocket;
        ASSERT_NE(trends.provider, nullptr);
    }
}

TEST(StrategyProfile, densityIsTheTrendBiasedDensity)
{
    const auto style = styleOf("trap", "trap");
    TrendSettings trends;
    const auto profile = buildStrategyProfile(style, "trap", phaseASwitch(false), trends);

    // These are the weights that trap gets with phase A off, as in the table above.
    TrendSettings settings { std::make_unique<ManualDatasetTrendProvider>(), 0.85f, 0.15f };
    // The bias is given a blend of complexity and density, not the style's own complexity. Here it
    // is 0.5 * 0.4 + 0.35 * 0.6 = 0.41.
    const float complexity = 0.5f * style.complexity + 0.35f * style.density;
    TrendBias expected;
    buildTrendBias(expected, settings, "trap", {}, style.density, style.energy, style.darkness, complexity, style.bpm, style.leap);
    EXPECT_EQ(profile.density, expected.density);
    // The trap trend asks for busier patterns.
    EXPECT_GT(profile.density, style.density);
}
