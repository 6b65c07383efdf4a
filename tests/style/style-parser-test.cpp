/*
 * Builds a complete style from genre, emotion and reference texts, a take seed and the chart
 * climate. The texts choose family, mood and tempo, the climate steps in when the texts are empty,
 * and the seed varies the details. The result must be repeatable, stay within playable ranges and
 * end in a one-line summary. Most cases pass an invalid climate so that only the texts and the
 * seed can shape the outcome.
 */
#include "style/style-parser.h"

#include "genres/composition-records.h"
#include "song/chart-climate.h"
#include "song/parsed-style.h"
#include "style/reference-songs.h"
#include "style/style-tags.h"

#include <gtest/gtest.h>

namespace
{
// Marks the climate as not usable, which keeps chart data from steering the style.
ChartClimate noClimate()
{
    ChartClimate climate;
    climate.valid = false;
    return climate;
}

// Compares floats exactly, because equal inputs must run through the same arithmetic and even a
// tiny difference would mean that some hidden state leaked in.
void expectSameStyle(const ParsedStyle& a, const ParsedStyle& b)
{
    EXPECT_EQ(a.family, b.family);
    EXPECT_EQ(a.profileId, b.profileId);
    EXPECT_EQ(a.styleTag, b.styleTag);
    EXPECT_EQ(a.scaleName, b.scaleName);
    EXPECT_EQ(a.progressionName, b.progressionName);
    EXPECT_EQ(a.degrees, b.degrees);
    EXPECT_EQ(a.rootNote, b.rootNote);
    EXPECT_EQ(a.bpm, b.bpm);
    EXPECT_EQ(a.swing, b.swing);
    EXPECT_EQ(a.density, b.density);
    EXPECT_EQ(a.energy, b.energy);
    EXPECT_EQ(a.darkness, b.darkness);
    EXPECT_EQ(a.complexity, b.complexity);
    EXPECT_EQ(a.bassPattern, b.bassPattern);
    EXPECT_EQ(a.drumPattern, b.drumPattern);
    EXPECT_EQ(a.hatGrid, b.hatGrid);
    EXPECT_EQ(a.hatOpenRate, b.hatOpenRate);
    EXPECT_EQ(a.rhythm, b.rhythm);
    EXPECT_EQ(a.contour, b.contour);
    EXPECT_EQ(a.leap, b.leap);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.styleSummary, b.styleSummary);
}
} // namespace

TEST(StyleParser, emptyTextsWithoutClimateGiveTheTrapPedal)
{
    CompositionRecords records;
    const auto style = parseStyle({}, {}, {}, 0, noClimate(), records);

    EXPECT_EQ(style.family, "trap");
    EXPECT_EQ(style.scaleName, "Natural Minor");
    EXPECT_TRUE(style.isMinor);
    EXPECT_EQ(style.progressionName, "i - VI (slow pedal)");
    // The pedal holds each chord for two steps: degree 0 twice, then degree 5 twice. Swing and
    // density are also far below the defaults of a new record, so the parser has set them itself.
    EXPECT_EQ(style.degrees, (std::array<int32_t, 4> { 0, 0, 5, 5 }));
    EXPECT_FLOAT_EQ(style.swing, 0.025f);
    EXPECT_FLOAT_EQ(style.density, 0.38f);
    EXPECT_EQ(style.styleTag, "trap-air");
    EXPECT_EQ(style.bars, 8);
    // The summary is checked in two pieces because the key between them depends on the seed.
    EXPECT_TRUE(style.styleSummary.startsWith("TRAP  |  "));
    EXPECT_TRUE(style.styleSummary.contains("Natural Minor  |  i - VI (slow pedal)"));
}

TEST(StyleParser, takeSeedsZeroAndOneAreTheFirstTakeAndTwoDiffers)
{
    CompositionRecords records;
    const auto first = parseStyle("rnb", "smooth", {}, 0, noClimate(), records);
    // Seed 0 means that no take was asked for and must equal take 1, otherwise the first
    // regenerate would change the song.
    expectSameStyle(first, parseStyle("rnb", "smooth", {}, 1, noClimate(), records));

    const auto second = parseStyle("rnb", "smooth", {}, 2, noClimate(), records);
    EXPECT_NE(first.seed, second.seed);
    // Joins several values into one text, so the takes pass as different when any one of them
    // differs.
    EXPECT_NE(first.styleSummary + juce::String(first.bpm) + juce::String(first.density),
              second.styleSummary + juce::String(second.bpm) + juce::String(second.density));
}

TEST(StyleParser, theSameInputsAlwaysGiveTheSameStyle)
{
    CompositionRecords records;
    expectSameStyle(parseStyle("drill", "cold", "night drive", 7, noClimate(), records),
                    parseStyle("drill", "cold", "night drive", 7, noClimate(), records));
}

TEST(StyleParser, hipHopLabelsParseLikeTrap)
{
    CompositionRecords records;
    // Case, hyphens and outer spaces must not matter. Each spelling has to end as the same style
    // as plain Trap, for the first take and for a later one.
    for (const char* label : { "Hip Hop/Trap/Rap", "hip hop/trap/rap", " Hip-Hop ", "Hip Hop", "HIPHOP" })
        for (uint32_t seed : { 0u, 5u })
        {
            SCOPED_TRACE(label);
            expectSameStyle(parseStyle(label, "dark", "", seed, noClimate(), records),
                            parseStyle("Trap", "dark", "", seed, noClimate(), records));
        }
}

TEST(StyleParser, tempoAndSwingAlwaysEndInRange)
{
    CompositionRecords records;
    // 23 genres, 6 emotions, 3 references and 4 seeds make 1656 styles. The largest 32-bit seed is
    // included because adding to it wraps round to 0, and the style's own seed must never be 0.
    const char* genres[] = { "", "trap", "rap", "boombap", "lofi", "house", "drill", "pop", "rnb", "gospel", "rock",
                             "country", "funk", "afrobeats", "amapiano", "reggaeton", "dnb", "ukg", "jersey club",
                             "phonk", "jazz", "edm", "dancehall" };
    const char* emotions[] = { "", "dark", "happy energetic", "sad slow", "aggressive", "chill" };
    const char* references[] = { "", "Blinding Lights", "Midnight Drive - Some Artist" };
    for (const char* genre : genres)
        for (const char* emotion : emotions)
            for (const char* reference : references)
                for (uint32_t seed : { 0u, 2u, 9u, 0xFFFFFFFFu })
                {
                    const auto style = parseStyle(genre, emotion, reference, seed, noClimate(), records);
                    EXPECT_GE(style.bpm, 60.0f) << genre << "/" << emotion << "/" << reference;
                    EXPECT_LE(style.bpm, 200.0f) << genre << "/" << emotion << "/" << reference;
                    EXPECT_GE(style.swing, 0.0f);
                    EXPECT_LE(style.swing, 0.5f);
                    EXPECT_NE(style.seed, 0u);
                }
}

// Rap belongs to the hip hop family, so a dark mood moves it into the pocket with a tempo of 70 to
// 100. Drill stays outside with the same mood. Three seeds show that the variation cannot push a
// style over these limits.
TEST(StyleParser, darkRapFallsIntoThePocketButDarkDrillDoesNot)
{
    CompositionRecords records;
    for (uint32_t seed : { 0u, 3u, 11u })
    {
        const auto pocket = parseStyle("rap", "dark", {}, seed, noClimate(), records);
        EXPECT_EQ(pocket.family, "hiphop");
        EXPECT_TRUE(pocket.darkPocket);
        EXPECT_TRUE(pocket.isMinor);
        EXPECT_TRUE(pocket.hookRepeat);
        EXPECT_GE(pocket.bpm, 70.0f);
        EXPECT_LE(pocket.bpm, 100.0f);
        EXPECT_GE(pocket.darkness, 0.72f);
        EXPECT_TRUE(pocket.styleSummary.contains("  |  dark "));

        EXPECT_FALSE(parseStyle("drill", "dark", {}, seed, noClimate(), records).darkPocket);
    }
}

TEST(StyleParser, aBuiltInReferenceSongKeepsItsExactTempo)
{
    CompositionRecords records;
    int checked = 0;
    for (const auto& song : referenceSongs())
    {
        const auto title = referenceSongTitle(song);
        // Compares addresses, not titles, to skip a song whose title finds another row first. A
        // song whose title matches a style tag is skipped too, since the tag brings a tempo range
        // of its own.
        if (findReferenceSong(title) != &song || matchReferenceStyleTag(title) != nullptr)
            continue;
        for (uint32_t seed : { 0u, 4u })
        {
            const auto style = parseStyle({}, "happy energetic", title, seed, noClimate(), records);
            // The dark pocket limits the tempo, so the song's exact value cannot be expected
            // there.
            if (style.darkPocket)
                continue;
            // The happy mood alone would multiply the tempo by 1.03, so an exact match shows that
            // the reference has the last word.
            EXPECT_EQ(style.bpm, song.bpm) << title;
            EXPECT_EQ(style.matchedReference, title);
            ++checked;
        }
    }
    // Guards against a loop that skipped every song and so passed without checking anything.
    EXPECT_GT(checked, 0);
}

TEST(StyleParser, aValidClimateShapesEmptyTextsAndAnInvalidOneOnlySeedsThem)
{
    CompositionRecords records;
    ChartClimate climate;
    climate.valid = true;
    climate.family = "house";
    climate.line = "charts: house rising";
    climate.energy = 0.9f;
    climate.darkness = 0.2f;
    climate.rhythm = 4;
    climate.contour = 2;
    climate.scaleHint = 0;
    climate.isMinor = false;
    climate.fingerprint = 1234;

    const auto style = parseStyle({}, {}, {}, 0, climate, records);
    EXPECT_EQ(style.family, "house");
    EXPECT_EQ(style.chartSummary, "charts: house rising");
    EXPECT_TRUE(style.styleSummary.endsWith("  |  charts: house rising"));
    EXPECT_EQ(style.rhythm, 4);
    EXPECT_EQ(style.contour, 2);

    // Only the flag changes; family, line and the rest stay filled in. The parser must ignore them
    // and fall back to trap.
    climate.valid = false;
    const auto unshaped = parseStyle({}, {}, {}, 0, climate, records);
    EXPECT_EQ(unshaped.family, "trap");
    EXPECT_TRUE(unshaped.chartSummary.isEmpty());
    // The fingerprint still varies the style seed.
    EXPECT_NE(unshaped.seed, parseStyle({}, {}, {}, 0, noClimate(), records).seed);
}

TEST(StyleParser, summaryListsTheStyleInOrder)
{
    ParsedStyle style;
    style.family = "pop";
    // Root notes wrap at 12, so 14 is 2, which is D. The tempo is cut to a whole number, not
    // rounded: 120.7 prints as 120. Boom is left out because the style does not use the 808,
    // although a patch name is set.
    style.rootNote = 14;
    style.isMinor = false;
    style.scaleName = "Major";
    style.progressionName = "I - V - vi - IV";
    style.bpm = 120.7f;
    style.kitName = "Clean";
    style.uses808 = false;
    style.eight08PatchName = "Boom";
    style.melodyPatchName = "Keys";
    style.matchedReference = "Some Song";
    buildStyleSummary(style);
    EXPECT_EQ(style.styleSummary,
              "POP  |  D major  |  Major  |  I - V - vi - IV  |  120 BPM  |  Clean  |  Keys  |  ref: Some Song");
}

TEST(StyleParser, countryDropsAReferenceThatPullsItToAnotherStyle)
{
    CompositionRecords records;
    const char* reference = "Blinding Lights";
    // The reference must carry a style tag, or there would be no pull for country to resist.
    // Country then has to give the same style as with no reference at all.
    ASSERT_NE(matchReferenceStyleTag(reference), nullptr);
    for (uint32_t seed : { 0u, 6u })
    {
        const auto country = parseStyle("country", "warm", reference, seed, noClimate(), records);
        expectSameStyle(country, parseStyle("country", "warm", "", seed, noClimate(), records));
        EXPECT_EQ(country.family, "country");
        EXPECT_TRUE(country.styleTag.isEmpty());
    }
}

TEST(StyleParser, aTaggedReferenceWithoutGenreChoosesTheTagsSound)
{
    CompositionRecords records;
    const auto* tag = matchReferenceStyleTag("Blinding Lights");
    // Stops here on null, because the tag is read through the pointer below.
    ASSERT_NE(tag, nullptr);
    const auto style = parseStyle("", "", "Blinding Lights", 3, noClimate(), records);
    EXPECT_EQ(style.styleTag, tag->id);
    EXPECT_EQ(style.family, tag->genre);
    // With genre and emotion empty, the tag supplies the family and the tempo range, and the seed
    // may move the tempo only within that range.
    EXPECT_GE(style.bpm, tag->bpmMin);
    EXPECT_LE(style.bpm, tag->bpmMax);
}
