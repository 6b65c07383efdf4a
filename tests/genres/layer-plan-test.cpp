/*
 * Checks the plan of melodic layers that buildLayerPlan derives from a genre profile, a parsed
 * style and the composition records. The seed steers which optional layers and families appear, so
 * most rules are tried over many seeds, and chance outcomes are judged by a range of counts. The
 * records are both input and output: the listening switch is read from them, and the chosen lead
 * family is written to their history, which later calls can see.
 */
#include "genres/layer-plan.h"

#include "genres/composition-records.h"
#include "genres/melodic-family-history.h"
#include "song/parsed-style.h"

#include <gtest/gtest.h>

namespace
{
GenreProfile profileWithId(const char* id)
{
    GenreProfile profile = builtInGenreProfile(id);
    // The id is set again so that the genre rules see exactly the requested text, whatever id the
    // looked-up profile carries.
    profile.id = id;
    return profile;
}

ParsedStyle styleWithSeed(uint32_t seed)
{
    ParsedStyle style;
    style.seed = seed;
    return style;
}
} // namespace

TEST(LayerPlan, countryPlansGuitarsThatStrum)
{
    CompositionRecords records;
    int withCounter = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        ParsedStyle style = styleWithSeed(seed);
        // The style's family outranks the profile: Folk brings the guitar plan with its strum
        // motif even though the profile is trap.
        style.family = "Folk";
        const LayerPlan plan = buildLayerPlan(profileWithId("trap"), style, records);
        ASSERT_GE(plan.layers.size(), 2u);
        EXPECT_EQ(plan.motifKind, "strum");
        EXPECT_EQ(plan.layers[0].role, Lead);
        EXPECT_EQ(plan.layers[0].name, "guitar");
        EXPECT_EQ(plan.layers[1].role, Bed);
        EXPECT_EQ(plan.layers[1].registerShift, -12);
        EXPECT_EQ(plan.layers[1].family, "guitar");
        if (plan.layers.size() == 3)
        {
            ++withCounter;
            EXPECT_EQ(plan.layers[2].name, "counter");
            EXPECT_EQ(plan.roleNames, (juce::StringArray { "Lead", "Bed", "CounterMelody" }));
        }
        EXPECT_EQ(plan.articulationNames[0], "Guitar");
    }
    // The counter layer is left to chance, so the count is only bounded: 9 to 34 of the 60 seeds,
    // roughly 15 to 57 percent.
    EXPECT_GT(withCounter, 8);
    EXPECT_LT(withCounter, 35);
}

TEST(LayerPlan, genericAndHousePlanNoLayers)
{
    CompositionRecords records;
    for (const char* id : { "generic", "house" })
    {
        const LayerPlan plan = buildLayerPlan(profileWithId(id), styleWithSeed(9), records);
        EXPECT_TRUE(plan.layers.empty()) << id;
        EXPECT_TRUE(plan.motifKind.isEmpty()) << id;
        EXPECT_EQ(plan.defaults.weights, LayerDefaults {}.weights) << id;

        // A dark pocket overrides the empty plan of these genres, so the same id and seed now give
        // one or two layers.
        ParsedStyle dark = styleWithSeed(9);
        dark.darkPocket = true;
        const LayerPlan darkPlan = buildLayerPlan(profileWithId(id), dark, records);
        EXPECT_FALSE(darkPlan.layers.empty());
        EXPECT_LE(darkPlan.layers.size(), 2u);
    }
}

TEST(LayerPlan, darkPocketCapsLayersAndSetsWeights)
{
    CompositionRecords records;
    for (bool phaseA : { true, false })
    {
        records.listening.hipHopPhaseA = phaseA;
        for (uint32_t seed = 1; seed < 20; ++seed)
        {
            ParsedStyle style = styleWithSeed(seed);
            style.darkPocket = true;
            const LayerPlan plan = buildLayerPlan(profileWithId("trap"), style, records);
            EXPECT_LE(plan.layers.size(), 2u);
            // The switch moves 0.02 of weight from the first entry to the second; their sum is
            // 0.82 either way.
            EXPECT_EQ(plan.defaults.weights[0], phaseA ? 0.3f : 0.32f);
            EXPECT_EQ(plan.defaults.weights[1], phaseA ? 0.52f : 0.5f);
            EXPECT_EQ(plan.motifKind, phaseA ? "sparse-keys" : "sparse");
            EXPECT_EQ(plan.layers.front().role, Lead);
        }
    }
}

TEST(LayerPlan, samePlanEveryCallAndSortedByRole)
{
    CompositionRecords records;
    bool seedsDiffer = false;
    for (const char* id : { "trap", "rnb", "hiphop", "boombap", "ukdrill", "drill" })
    {
        const LayerPlan first = buildLayerPlan(profileWithId(id), styleWithSeed(42), records);
        // This call runs with the history the first one left in the records, so it also shows that
        // repeating a seed is not disturbed by its own recorded pick.
        const LayerPlan again = buildLayerPlan(profileWithId(id), styleWithSeed(42), records);
        ASSERT_FALSE(first.layers.empty()) << id;
        EXPECT_EQ(first.roleNames, again.roleNames) << id;
        EXPECT_EQ(first.layerFamilies, again.layerFamilies) << id;
        for (size_t i = 0; i < first.layers.size(); ++i)
        {
            EXPECT_EQ(first.layers[i].name, again.layers[i].name);
            EXPECT_EQ(first.layers[i].density, again.layers[i].density);
            // The plan names families but leaves the preset open.
            EXPECT_TRUE(first.layers[i].presetId.isEmpty());
            if (i > 0)
            {
                // Strictly less means two things at once: layers are in role order, and no role
                // appears twice.
                EXPECT_LT(first.layers[i - 1].role, first.layers[i].role);
            }
        }
        EXPECT_EQ(first.layers.front().role, Lead);
        EXPECT_LE(static_cast<int>(first.layers.size()), first.defaults.maxLayers);
        // One differing seed in one genre is enough, since neighbouring seeds may well draw the
        // same families. Once a difference is found, the short circuit stops building further
        // plans.
        for (uint32_t seed = 43; seed < 50; ++seed)
            seedsDiffer
                = seedsDiffer || buildLayerPlan(profileWithId(id), styleWithSeed(seed), records).layerFamilies != first.layerFamilies;
    }
    EXPECT_TRUE(seedsDiffer);
}

TEST(LayerPlan, lowEnergyKeepsTheTableDensityScale)
{
    CompositionRecords records;
    const GenreProfile profile = profileWithId("rnb");
    ParsedStyle style = styleWithSeed(5);
    const LayerPlan plan = buildLayerPlan(profile, style, records);
    EXPECT_EQ(plan.motifKind, "lyrical");
    // The weight scales the table density of 0.48 around a factor of 1: a weight of 0.5 gives 0.25
    // + 0.75 and leaves 0.48 unchanged.
    EXPECT_EQ(plan.layers.front().density, 0.48f * (plan.defaults.weights[0] * 0.5f + 0.75f));
}

TEST(LayerPlan, boomBapLeadOnSampleIsPiano)
{
    CompositionRecords records;
    GenreProfile profile = profileWithId("boombap");
    // A pool with a single entry takes chance out of the family pick, so the name rule can be
    // tested alone: sample is renamed to piano, guitar keeps its name.
    profile.instrumentPool = { { "sample", 1.0f } };
    const LayerPlan plan = buildLayerPlan(profile, styleWithSeed(3), records);
    EXPECT_EQ(plan.layers.front().family, "sample");
    EXPECT_EQ(plan.layers.front().name, "piano");
    profile.instrumentPool = { { "guitar", 1.0f } };
    EXPECT_EQ(buildLayerPlan(profile, styleWithSeed(3), records).layers.front().name, "guitar");
}

TEST(LayerPlan, poolSpellingReachesTheNameRule)
{
    CompositionRecords records;
    records.listening.hipHopPhaseA = true;
    GenreProfile profile = profileWithId("hiphop");
    // The family keeps the pool's spelling, and the name rule compares it with case. Keys
    // therefore misses the piano rule and ends as pad, so changing the case of a pool word changes
    // the layer.
    for (const char* word : { "Keys", "keys" })
    {
        profile.instrumentPool = { { word, 1.0f } };
        for (uint32_t seed = 1; seed < 40; ++seed)
        {
            const LayerPlan plan = buildLayerPlan(profile, styleWithSeed(seed), records);
            for (const auto& layer : plan.layers)
                if (layer.role == ChordBed)
                {
                    EXPECT_EQ(layer.family, word);
                    EXPECT_EQ(layer.name, juce::String(word) == "Keys" ? "pad" : "piano");
                }
        }
    }
}

TEST(LayerPlan, recordsTheLeadFamilyForTheGenre)
{
    CompositionRecords records;
    const LayerPlan plan = buildLayerPlan(profileWithId("trap"), styleWithSeed(11), records);
    const auto history = familyPickHistory(records.familyHistory, "trap");
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().family, plan.layers.front().family);
    // The entry holds 14 for a style seed of 11, so the history's seeds can't be compared directly
    // with style seeds.
    EXPECT_EQ(history.front().seed, 14);
}

TEST(LayerPlan, classifyLayerNameComparesExactly)
{
    // Index 0 gives Lead even for pad. At index 1 the exact word pad gives Texture, while Pad
    // misses the match and gets Bed.
    EXPECT_EQ(classifyLayerName("pad", 0), Lead);
    EXPECT_EQ(classifyLayerName("bells", 2), CounterMelody);
    EXPECT_EQ(classifyLayerName("Pad", 1), Bed);
    EXPECT_EQ(classifyLayerName("pad", 1), Texture);
    EXPECT_EQ(classifyLayerName("guitar", 3), ChordBed);
}
