/*
 * Pins the built-in genre profiles: which one a free genre text selects, and selected values from
 * each table. Nothing is read from disk, so a failure here points at the built-in data or the text
 * matching, not at a profile file. Floats are compared exactly, which works because the expected
 * literals carry the f suffix; 0.85 as a double would not equal the stored float.
 */
#include "genres/genre-profile.h"

#include <gtest/gtest.h>

TEST(BuiltInGenreProfiles, genreTextsPickTheirProfile)
{
    // More specific texts win over general ones: "uk drill" has its own profile while "chicago
    // drill" shares the plain drill one. Empty and unknown texts give generic, not an error.
    const std::pair<const char*, const char*> cases[] = {
        { "uk drill", "ukdrill" }, { "chicago drill", "drill" }, { "", "generic" },     { "dubstep", "generic" },
        { "Trap", "trap" },        { "R&B", "rnb" },             { "deep house", "house" }, { "Boom Bap", "boombap" },
        { "folk", "country" },     { "Hip-Hop", "hiphop" },
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ(builtInGenreProfile(text).id, id) << text;
}

TEST(BuiltInGenreProfiles, poolsAndLayerDefaultsAsTabled)
{
    for (const char* id : { "generic", "hiphop", "trap", "boombap", "ukdrill", "drill", "rnb", "country", "house" })
    {
        // A profile id is itself a valid genre text and has to lead back to the same profile. The
        // ASSERT ends the test if it does not, as the checks below would then describe the wrong
        // profile.
        const auto profile = builtInGenreProfile(id);
        ASSERT_EQ(profile.id, id);
        EXPECT_EQ(profile.instrumentPool.empty(), juce::String(id) == "generic") << id;
        // The three trap and drill profiles set a layer limit of 3; the others leave it at 0.
        const bool ownsLayers = juce::StringArray { "trap", "ukdrill", "drill" }.contains(id);
        EXPECT_EQ(profile.layerDefaults.maxLayers, ownsLayers ? 3 : 0) << id;
        EXPECT_TRUE(profile.layerDefaults.layerFlag) << id;
    }

    const auto house = builtInGenreProfile("house");
    EXPECT_EQ(house.drums.swing, 0.0f);
    EXPECT_EQ(house.drums.hatOpenRate, 0.85f);
    EXPECT_EQ(house.drums.pocket, "four_on_floor");
    EXPECT_EQ(house.bassRole, "pulse");

    const auto trap = builtInGenreProfile("trap");
    EXPECT_EQ(trap.bpmDefault, 140.0f);
    EXPECT_EQ(trap.phraseLengths, (std::array<int, 4> { 2, 2, 4, 8 }));
    EXPECT_EQ(trap.layerDefaults.weights, (std::array<float, 4> { 0.22f, 0.45f, 0.5f, 0.28f }));
    EXPECT_EQ(trap.layerDefaults.motifBars, 1.0f);
    // Guards front() and back(), which are undefined on an empty vector.
    ASSERT_EQ(trap.instrumentPool.size(), 12u);
    EXPECT_EQ(trap.instrumentPool.front().category, "bell");
    EXPECT_EQ(trap.instrumentPool.back().category, "sample");
    EXPECT_EQ(trap.emotionOverlays[1].restBiasAdd, -0.05f);
    EXPECT_EQ(trap.progressions[2].name, "i-bII-i-VII");
    EXPECT_EQ(trap.progressions[2].degrees, (std::array<int, 4> { 0, 1, 0, 6 }));

    const auto hiphop = builtInGenreProfile("hiphop");
    EXPECT_EQ(hiphop.aliases.size(), 6);
    ASSERT_EQ(hiphop.artistOverlays.size(), 1u);
    EXPECT_EQ(hiphop.artistOverlays[0].melodyRoleHint, "sparse_motif");
    EXPECT_TRUE(hiphop.melody.rhythmFirstMotif);
    EXPECT_TRUE(hiphop.drums.hatTicks);

    const auto boombap = builtInGenreProfile("boombap");
    EXPECT_EQ(boombap.drums.hatGrid, 8);
    EXPECT_EQ(boombap.bassRole, "walking");
    EXPECT_EQ(boombap.melody.humanize, 0.3f);

    const auto ukdrill = builtInGenreProfile("ukdrill");
    EXPECT_EQ(ukdrill.melody.tension, 0.78f);
    EXPECT_EQ(ukdrill.arrangement.preferQA, 0.65f);
    EXPECT_EQ(ukdrill.emotionOverlays.size(), 3u);

    const auto country = builtInGenreProfile("country");
    EXPECT_EQ(country.instrumentPool.front().weight, 2.4f);
    EXPECT_EQ(country.arrangement.preferAaba, 0.7f);
    EXPECT_TRUE(country.emotionOverlays.empty());
}
