#include "online/offline-planner.h"

#include "common/decimal-text.h"
#include "online/chart-climate-builder.h"
#include "song/seeded-random.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
UserTaste tasteWithSamples(int samples)
{
    UserTaste taste;
    taste.energy = 1.0f;
    taste.darkness = 0.0f;
    taste.density = 1.0f;
    taste.swing = 0.0f;
    taste.leap = 1.0f;
    taste.family = "lofi";
    taste.summary = "prefs: lofi/calm";
    taste.samples = samples;
    return taste;
}

void expectSamePlan(const AiPlan& a, const AiPlan& b)
{
    EXPECT_EQ(a.valid, b.valid);
    EXPECT_EQ(a.summary, b.summary);
    EXPECT_EQ(a.energy, b.energy);
    EXPECT_EQ(a.darkness, b.darkness);
    EXPECT_EQ(a.density, b.density);
    EXPECT_EQ(a.swing, b.swing);
    EXPECT_EQ(a.leap, b.leap);
    EXPECT_EQ(a.rhythm, b.rhythm);
    EXPECT_EQ(a.contour, b.contour);
    EXPECT_EQ(a.hookRepeat, b.hookRepeat);
    EXPECT_EQ(a.scaleHint, b.scaleHint);
    EXPECT_EQ(a.isMinor, b.isMinor);
    EXPECT_EQ(a.family, b.family);
    EXPECT_EQ(a.tasteApplied, b.tasteApplied);
}

AiPlan plainPlan(const juce::String& genre, const juce::String& emotion, const juce::String& reference, uint32_t seed)
{
    return planOffline(genre, emotion, reference, ChartClimate {}, seed, UserTaste {});
}

constexpr std::array<const char*, 8> kFamilyTable { "trap", "drill", "hiphop", "rnb", "pop", "phonk", "boombap", "house" };

bool inFamilyTable(const juce::String& family)
{
    return std::find(kFamilyTable.begin(), kFamilyTable.end(), family) != kFamilyTable.end();
}
} // namespace

TEST(OfflinePlanner, darkTrapTakesTheDarkStyleButKeepsTheTrapFamily)
{
    for (uint32_t seed : { 1u, 2u, 77u, 4096u, 0xFFFFFFFFu })
    {
        const auto plan = plainPlan("trap", "dark, confident", "", seed);
        EXPECT_TRUE(plan.valid);
        EXPECT_EQ(plan.family, "trap") << seed;
        EXPECT_GE(plan.darkness, 0.68f);
        EXPECT_LE(plan.darkness, 0.92f);
        EXPECT_GE(plan.energy, 0.28f);
        EXPECT_LE(plan.energy, 0.55f);
        EXPECT_GE(plan.density, 0.30f);
        EXPECT_LE(plan.density, 0.52f);
        EXPECT_GE(plan.leap, 0.18f);
        EXPECT_LE(plan.leap, 0.34f);
        EXPECT_EQ(plan.scaleHint, 1);
        EXPECT_TRUE(plan.isMinor);
        EXPECT_TRUE(plan.hookRepeat);
        EXPECT_TRUE(plan.rhythm == 2 || plan.rhythm == 3 || plan.rhythm == 6 || plan.rhythm == 7) << plan.rhythm;
        EXPECT_TRUE(plan.contour == 0 || plan.contour == 2 || plan.contour == 3 || plan.contour == 4) << plan.contour;
        EXPECT_FALSE(plan.tasteApplied);
    }
}

TEST(OfflinePlanner, emptyTextsDrawTheAxesInTheirOrderFromTheSeededStream)
{
    for (uint32_t seed : { 0u, 1u, 12345u, 0xDEADBEEFu })
    {
        uint64_t state = rng::stateFromSeed(seed * 0x9E3779B1u + 0x9E3779B9u);
        const auto jitter = [&state](float base, float amplitude) { return base + amplitude * (rng::unitFloat(state) - 0.5f); };
        const float energy = juce::jlimit(0.15f, 0.98f, jitter(0.55f, 0.34f));
        const float darkness = juce::jlimit(0.10f, 0.95f, jitter(0.50f, 0.34f));
        const float density = juce::jlimit(0.22f, 0.95f, jitter(0.55f, 0.36f));
        const float swing = juce::jlimit(0.0f, 0.40f, jitter(0.12f, 0.18f));
        const float leap = juce::jlimit(0.12f, 0.92f, jitter(0.40f, 0.32f));
        const int rhythm = static_cast<int>(rng::unitFloat(state) * 8.0f);
        const int contour = static_cast<int>(rng::unitFloat(state) * 10.0f);
        const bool hook = rng::unitFloat(state) < 0.35f + 0.35f * energy;

        const auto plan = plainPlan("", "", "", seed);
        EXPECT_EQ(plan.energy, energy) << seed;
        EXPECT_EQ(plan.darkness, darkness);
        EXPECT_EQ(plan.density, density);
        EXPECT_EQ(plan.swing, swing);
        EXPECT_EQ(plan.leap, leap);
        EXPECT_EQ(plan.rhythm, rhythm);
        EXPECT_EQ(plan.contour, contour);
        EXPECT_EQ(plan.hookRepeat, hook);
        EXPECT_TRUE(inFamilyTable(plan.family)) << plan.family;
        EXPECT_GE(plan.scaleHint, 0);
        EXPECT_LE(plan.scaleHint, 7);
    }
}

TEST(OfflinePlanner, emptyTextsGiveTrapExceptForTheRandomFamilyPick)
{
    int picked = 0;
    constexpr int seeds = 2000;
    for (uint32_t seed = 1; seed <= seeds; ++seed)
    {
        const auto plan = plainPlan("", "", "", seed);
        ASSERT_TRUE(inFamilyTable(plan.family)) << plan.family;
        picked += plan.family != "trap" ? 1 : 0;
    }
    // A pick of "trap" from the table looks like no pick: 0.22 * 7 / 8 of the seeds change family.
    const double share = picked / static_cast<double>(seeds);
    EXPECT_GT(share, 0.14);
    EXPECT_LT(share, 0.25);
}

TEST(OfflinePlanner, aGenreOfSpacesCountsAsEmpty)
{
    for (uint32_t seed : { 3u, 9u, 31u, 1000u })
        expectSamePlan(plainPlan("   ", "", "", seed), plainPlan("", "", "", seed));
}

TEST(OfflinePlanner, sameInputsGiveTheSamePlanAndTheSeedMovesTheJitter)
{
    const auto first = plainPlan("drill", "cold hype", "some song", 42);
    expectSamePlan(first, plainPlan("drill", "cold hype", "some song", 42));
    const auto other = plainPlan("drill", "cold hype", "some song", 43);
    EXPECT_TRUE(first.energy != other.energy || first.darkness != other.darkness || first.density != other.density);
}

TEST(OfflinePlanner, keywordRulesChooseTheFamilyWhenTheGenreNamesNone)
{
    struct Case
    {
        const char* emotion;
        int tasteSamples;
        const char* family;
    };
    const Case cases[] {
        { "uk drill energy", 0, "drill" }, { "amapiano log drum", 0, "amapiano" }, { "deep house", 0, "house" },
        { "edm drop", 0, "house" },        { "smooth r&b", 0, "rnb" },             { "lofi study", 0, "lofi" },
        { "boom bap", 0, "boombap" },      { "plain words", 0, "trap" },           { "plain words", 3, "lofi" },
    };
    for (const auto& c : cases)
    {
        auto taste = tasteWithSamples(c.tasteSamples);
        const auto plan = planOffline("zzz", c.emotion, "", ChartClimate {}, 5, taste);
        EXPECT_EQ(plan.family, c.family) << c.emotion;
    }
}

TEST(OfflinePlanner, theGenreTextDecidesTheFamilyLast)
{
    ChartClimate climate;
    climate.valid = true;
    climate.family = "jazz";
    for (uint32_t seed = 1; seed <= 40; ++seed)
        EXPECT_EQ(planOffline("Drill", "amapiano", "", climate, seed, UserTaste {}).family, "drill");
}

TEST(OfflinePlanner, aValidClimateFamilyIsTakenAboutHalfTheTime)
{
    ChartClimate climate;
    climate.valid = true;
    climate.family = "jazz";
    int taken = 0;
    constexpr int seeds = 1000;
    for (uint32_t seed = 1; seed <= seeds; ++seed)
        taken += planOffline("zzz", "amapiano", "", climate, seed, UserTaste {}).family == "jazz" ? 1 : 0;
    EXPECT_GT(taken, seeds * 45 / 100);
    EXPECT_LT(taken, seeds * 65 / 100);
}

TEST(OfflinePlanner, aValidClimatePullsEnergyDarknessAndLeap)
{
    ChartClimate climate;
    climate.valid = true;
    climate.family = {};
    climate.energy = 0.98f;
    climate.darkness = 0.95f;
    climate.leap = 0.92f;
    for (uint32_t seed : { 1u, 8u, 99u })
    {
        const auto plain = plainPlan("zzz", "", "", seed);
        const auto warmed = planOffline("zzz", "", "", climate, seed, UserTaste {});
        EXPECT_GT(warmed.energy, plain.energy);
        EXPECT_GT(warmed.leap, plain.leap);
        // Without a climate family no draw is spent, so density and swing, which are not
        // blended, come out exactly the same.
        EXPECT_EQ(warmed.density, plain.density);
        EXPECT_EQ(warmed.swing, plain.swing);
    }
}

TEST(OfflinePlanner, aChartClimatePlansLikeTheDefaultClimate)
{
    ChartStore store(sandbox::freshFolder("planner-charts").getChildFile("charts.json"));
    const auto climate = buildChartClimate("Afrobeats", store);
    for (uint32_t seed : { 1u, 2u, 3u })
        expectSamePlan(planOffline("afrobeats", "warm", "", climate, seed, UserTaste {}),
                       planOffline("afrobeats", "warm", "", ChartClimate {}, seed, UserTaste {}));
}

TEST(OfflinePlanner, darkHipHopArtistsGiveTheDarkHipHopStyle)
{
    for (const char* reference : { "westside gunn", "Griselda", "The Weeknd", "Conway the Machine" })
    {
        const auto plan = plainPlan("", "hip hop", reference, 11);
        EXPECT_EQ(plan.family, "hiphop") << reference;
        EXPECT_EQ(plan.scaleHint, 1);
        EXPECT_TRUE(plan.hookRepeat);
        EXPECT_GE(plan.darkness, 0.68f);
    }
}

TEST(OfflinePlanner, chorusOrHookInTheTextAlwaysRepeatsTheHook)
{
    for (uint32_t seed = 1; seed <= 50; ++seed)
        EXPECT_TRUE(plainPlan("pop", "soft sad", "big chorus", seed).hookRepeat);
}

TEST(OfflinePlanner, summaryLineNamesFamilyAxesRhythmAndContour)
{
    bool sawWithoutHook = false;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        const auto plan = plainPlan("pop", "calm", "", seed);
        const auto expected = "Composition: pop  e" + decimaltext::halfUp(plan.energy, 2) + "  d"
                              + decimaltext::halfUp(plan.darkness, 2) + "  r" + juce::String(plan.rhythm) + "  c"
                              + juce::String(plan.contour) + (plan.hookRepeat ? "  hook" : "");
        EXPECT_EQ(plan.summary, expected);
        sawWithoutHook = sawWithoutHook || !plan.hookRepeat;
    }
    EXPECT_TRUE(sawWithoutHook);
}

TEST(OfflinePlanner, tasteRateGrowsWithSamplesBetweenItsLimits)
{
    EXPECT_EQ(userTasteRate(1), 0.08f);
    EXPECT_EQ(userTasteRate(2), 0.08f);
    EXPECT_FLOAT_EQ(userTasteRate(5), 0.1f);
    EXPECT_EQ(userTasteRate(15), 0.18f);
    EXPECT_EQ(userTasteRate(100), 0.18f);
}

TEST(OfflinePlanner, tasteBlendsTheAxesAndJoinsTheSummary)
{
    AiPlan plan;
    plan.valid = true;
    plan.energy = 0.5f;
    plan.darkness = 0.5f;
    plan.density = 0.5f;
    plan.swing = 0.5f;
    plan.leap = 0.5f;
    plan.summary = "Composition: trap";
    applyUserTaste(plan, tasteWithSamples(1));
    EXPECT_FLOAT_EQ(plan.energy, 0.54f);
    EXPECT_FLOAT_EQ(plan.darkness, 0.46f);
    EXPECT_FLOAT_EQ(plan.density, 0.54f);
    EXPECT_FLOAT_EQ(plan.swing, 0.46f);
    EXPECT_FLOAT_EQ(plan.leap, 0.54f);
    EXPECT_EQ(plan.family, "lofi");
    EXPECT_TRUE(plan.tasteApplied);
    EXPECT_EQ(plan.summary, "Composition: trap | prefs: lofi/calm");

    AiPlan bare;
    bare.family = "house";
    applyUserTaste(bare, tasteWithSamples(100));
    EXPECT_FLOAT_EQ(bare.energy, 0.82f * 0.55f + 0.18f);
    EXPECT_EQ(bare.family, "house");
    EXPECT_EQ(bare.summary, "prefs: lofi/calm");
}

TEST(OfflinePlanner, aTasteWithoutSamplesChangesNothing)
{
    const auto before = plainPlan("rnb", "moody", "", 9);
    auto after = before;
    applyUserTaste(after, tasteWithSamples(0));
    expectSamePlan(before, after);
    EXPECT_FALSE(after.tasteApplied);
}

TEST(OfflinePlanner, plannedTasteIsTheLastStep)
{
    const auto taste = tasteWithSamples(4);
    auto expected = plainPlan("house", "party", "", 21);
    applyUserTaste(expected, taste);
    expectSamePlan(planOffline("house", "party", "", ChartClimate {}, 21, taste), expected);
}

TEST(OfflinePlanner, hostileTextsStillPlanInsideTheRanges)
{
    const auto longText = juce::String::repeatedString(juce::String::fromUTF8("dark trap \x01\n\xe2\x80\xa8"), 4000);
    for (const auto& genre : { longText, juce::String::fromUTF8("h\xc3\xadp h\xc3\xb3p \xf0\x9f\x94\xa5"), juce::String("\t\r\n") })
    {
        const auto plan = plainPlan(genre, longText, genre, 7);
        EXPECT_TRUE(plan.valid);
        EXPECT_GE(plan.energy, 0.15f);
        EXPECT_LE(plan.energy, 0.98f);
        EXPECT_GE(plan.density, 0.22f);
        EXPECT_LE(plan.density, 0.95f);
        EXPECT_GE(plan.scaleHint, 0);
        EXPECT_LE(plan.scaleHint, 7);
        EXPECT_TRUE(plan.family.isNotEmpty());
    }
}
