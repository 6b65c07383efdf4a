/*
 * Checks how planSongPresets turns a family, a seed and a style tag into a kit, an 808, a bass and
 * melodic parts. The planned() helpers build a fresh ParsedStyle, run the planner on it and return
 * the filled result. Expected ids and gains are written out, so a changed catalogue row or seed
 * rule shows up here as a changed plan. The last test feeds a finished plan back in and expects
 * the same values again.
 */
#include "genres/composition-records.h"
#include "song/parsed-style.h"
#include "sounds/melodic-layer-planning.h"
#include "sounds/preset-catalogue.h"
#include "sounds/song-sound-plan.h"

#include <gtest/gtest.h>

namespace
{
ParsedStyle styleOf(const char* family, uint32_t seed, const char* tag = "")
{
    ParsedStyle style;
    style.family = family;
    style.seed = seed;
    style.styleTag = tag;
    return style;
}

ParsedStyle planned(const char* family, uint32_t seed, const char* tag, CompositionRecords& records)
{
    ParsedStyle style = styleOf(family, seed, tag);
    planSongPresets(style, records);
    return style;
}

ParsedStyle planned(const char* family, uint32_t seed, CompositionRecords& records)
{
    return planned(family, seed, "", records);
}

class SongSoundPlan : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so records start fresh there, but all plans
    // within one test share them. The expected picks must therefore not depend on how many songs
    // were planned before.
    CompositionRecords records;
};
} // namespace

TEST_F(SongSoundPlan, kitStyleFollowsFamilyEraAndSeed)
{
    // For trap and house an odd seed gives the modern kit and an even one the retro kit. Gospel
    // gets the same retro kit from seeds 1 and 2.
    const struct
    {
        const char* family;
        uint32_t seed;
        const char* kitId;
    } cases[] = {
        { "trap", 1, "trap-modern" },     { "trap", 2, "trap-retro" },     { "house", 2, "house-retro" },
        { "house", 3, "house-modern" },   { "gospel", 1, "rnb-retro" },    { "gospel", 2, "rnb-retro" },
        { "soul", 4, "trap-modern" },     { "boombap", 3, "boom-retro" },  { "country", 5, "country-kit" },
        { "folk", 6, "country-kit" },     { "lofi", 1, "lofi-retro" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(planned(c.family, c.seed, records).kitId, c.kitId) << c.family << " " << c.seed;

    const ParsedStyle odd = planned("pop", 1, records);
    const ParsedStyle even = planned("pop", 2, records);
    // Seeds 1 and 2 must split the two pop kits between them; which seed gets which is left open.
    EXPECT_NE(odd.kitId, even.kitId);
    for (const ParsedStyle* pop : { &odd, &even })
        EXPECT_TRUE(pop->kitId == "rnb-modern" || pop->kitId == "pop-modern") << pop->kitId;

    const ParsedStyle trap = planned("trap", 2, records);
    EXPECT_EQ(trap.kitName, "Trap Retro");
    EXPECT_EQ(trap.kitEra, "Retro");
}

TEST_F(SongSoundPlan, theLowEndFollowsTheFamily)
{
    for (const char* family : { "hiphop", "ukhiphop" })
        for (uint32_t seed : { 1u, 2u, 9u })
        {
            const ParsedStyle style = planned(family, seed, records);
            EXPECT_TRUE(style.uses808) << family;
            EXPECT_EQ(style.eight08PatchId, "808-short") << family << " " << seed;
            EXPECT_EQ(style.eight08PatchName, "808 Short");
        }

    const ParsedStyle ukdrill = planned("ukdrill", 7, records);
    EXPECT_TRUE(ukdrill.uses808);
    EXPECT_EQ(ukdrill.eight08PatchId, "bass-808-growl");
    // No bass row lists ukdrill: seed 7 + 23 picks the last of all seven bass rows.
    EXPECT_EQ(ukdrill.bassPatchId, "bass-sub");

    const ParsedStyle rnb = planned("rnb", 4, records);
    EXPECT_FALSE(rnb.uses808);
    // An 808 patch is filled in even though uses808 is false, so a patch id alone doesn't tell
    // that the song plays an 808. Code that needs to know must look at the flag.
    EXPECT_EQ(rnb.eight08PatchId, "808-short");
    EXPECT_EQ(rnb.bassPatchId, "bass-finger");
    EXPECT_EQ(rnb.bassPatchName, "Finger Bass");
    EXPECT_FALSE(rnb.melodicParts.empty());

    EXPECT_FALSE(planned("pop", 1, records).uses808);
    EXPECT_TRUE(planned("phonk", 1, records).uses808);
}

TEST_F(SongSoundPlan, streetTagGivesATrapHookOverAWarmPad)
{
    const ParsedStyle style = planned("trap", 1, "street", records);
    // The order matters: part 0 is the lead and part 1 its companion. The size is asserted first
    // because both are taken by reference right after.
    ASSERT_EQ(style.melodicParts.size(), 2u);
    const PatternPart& lead = style.melodicParts[0];
    const PatternPart& companion = style.melodicParts[1];
    EXPECT_EQ(lead.instId, "ref-trap-pluck");
    EXPECT_EQ(lead.name, "Trap Silk Pluck");
    EXPECT_EQ(lead.role, "lead");
    EXPECT_EQ(lead.layerRole, "Lead");
    EXPECT_FLOAT_EQ(lead.gain, 0.58f);
    EXPECT_EQ(lead.colour, partColourForRole("lead"));
    EXPECT_EQ(companion.instId, "ref-warm-pad");
    EXPECT_EQ(companion.role, "pad");
    EXPECT_EQ(companion.layerRole, "ChordBed");
    EXPECT_FLOAT_EQ(companion.gain, 0.32f);
    EXPECT_EQ(companion.colour, partColourForRole("pad"));
    // The tag fixes the short 808 here, while the night tag further down leaves trap with one of
    // its seeded 808s.
    EXPECT_EQ(style.eight08PatchId, "808-short");
    EXPECT_EQ(style.bassPatchId, "ref-pulse-bass");
    EXPECT_EQ(style.bassPatchName, "Round Pulse Bass");
    // The melody patch repeats the lead part, and the summary joins the part names in order with "
    // + ". Reordering the parts would change both.
    EXPECT_EQ(style.melodyPatchId, "ref-trap-pluck");
    EXPECT_EQ(style.melodyPatchName, "Trap Silk Pluck");
    EXPECT_EQ(style.soundSummary, "Trap Silk Pluck + Warm Analog Pad");
}

TEST_F(SongSoundPlan, tagsPickTheirLeadAndCompanion)
{
    // Rows that share a tag but differ in seed show what the seed may change: night with seeds 1
    // and 2 swaps ref-velvet-ep for ref-dusk-lead, while companion, gains and bass stay the same.
    // The trap-air row has its own balance, 0.68 over 0.16, against 0.76 over 0.34 in the others.
    const struct
    {
        const char* family;
        const char* tag;
        uint32_t seed;
        const char* lead;
        float leadGain;
        const char* companion;
        float companionGain;
        const char* bass;
    } cases[] = {
        { "trap", "trap-air", 3, "trap-air-reed", 0.68f, "trap-shadow-ensemble", 0.16f, "ref-pulse-bass" },
        { "hiphop", "night", 1, "ref-velvet-ep", 0.76f, "ref-warm-pad", 0.34f, "ref-sub-bass" },
        { "hiphop", "night", 2, "ref-dusk-lead", 0.76f, "ref-warm-pad", 0.34f, "ref-sub-bass" },
        { "pop", "retro", 1, "ref-neon-keys", 0.76f, "ref-warm-pad", 0.34f, "ref-pulse-bass" },
        { "pop", "synth", 2, "ref-silk-bell", 0.76f, "ref-air-pad", 0.34f, "ref-pulse-bass" },
        { "rnb", "silk", 1, "ref-clean-guitar", 0.76f, "ref-warm-pad", 0.34f, "ref-sub-bass" },
        { "pop", "acoustic", 1, "gtr-nylon", 0.76f, "ref-velvet-ep", 0.34f, "ref-pulse-bass" },
        { "pop", "acoustic", 2, "pno-grand", 0.76f, "ref-velvet-ep", 0.34f, "ref-pulse-bass" },
        { "pop", "charts", 2, "ref-silk-bell", 0.76f, "ref-velvet-ep", 0.34f, "ref-pulse-bass" },
        { "pop", "pulse", 1, "ref-clean-guitar", 0.76f, "ref-velvet-ep", 0.34f, "ref-pulse-bass" },
    };
    for (const auto& c : cases)
    {
        const ParsedStyle style = planned(c.family, c.seed, c.tag, records);
        // Stops the test before parts 0 and 1 are indexed if a plan has another number of parts.
        ASSERT_EQ(style.melodicParts.size(), 2u) << c.tag;
        EXPECT_EQ(style.melodicParts[0].instId, c.lead) << c.tag << " " << c.seed;
        EXPECT_FLOAT_EQ(style.melodicParts[0].gain, c.leadGain) << c.tag;
        EXPECT_EQ(style.melodicParts[1].instId, c.companion) << c.tag;
        EXPECT_FLOAT_EQ(style.melodicParts[1].gain, c.companionGain) << c.tag;
        EXPECT_EQ(style.bassPatchId, c.bass) << c.tag;
    }
}

TEST_F(SongSoundPlan, trapTagLeadsAreHashedFromTheSeed)
{
    juce::StringArray leads;
    // Enough seeds for all seven leads to turn up: an even spread would give each about 57 of the
    // 400. Far fewer seeds could miss one and fail the count below.
    for (uint32_t seed = 0; seed < 400; ++seed)
    {
        const ParsedStyle style = planned("trap", seed, "trap-shadow", records);
        const juce::String lead = style.melodicParts[0].instId;
        leads.addIfNotAlreadyThere(lead);
        // ref-trap-strings also starts with "ref-", so it has to be tested first; otherwise 0.58
        // would be expected for it instead of 0.48.
        const float expectedGain = lead == "ref-trap-strings" ? 0.48f : lead.startsWith("ref-") ? 0.58f : 0.68f;
        EXPECT_FLOAT_EQ(style.melodicParts[0].gain, expectedGain) << lead;
        // The strings lead is the one exception that gets the electric piano instead of the
        // ensemble, so lead and companion have to be chosen together.
        EXPECT_EQ(style.melodicParts[1].instId, lead == "ref-trap-strings" ? "ref-velvet-ep" : "trap-shadow-ensemble");
        EXPECT_EQ(style.eight08PatchId, "808-short");
    }
    EXPECT_EQ(leads.size(), 7);
}

TEST_F(SongSoundPlan, nightTagOnTrapKeepsTheSeeded808)
{
    // The 808 may vary with the seed among three patches, none of them 808-short, but the tag
    // still sets the bass for each seed.
    for (uint32_t seed = 0; seed < 30; ++seed)
    {
        const ParsedStyle style = planned("trap", seed, "night", records);
        EXPECT_TRUE(style.eight08PatchId == "808-dirty" || style.eight08PatchId == "808-long"
                    || style.eight08PatchId == "bass-808-growl")
            << style.eight08PatchId;
        EXPECT_EQ(style.bassPatchId, "ref-sub-bass");
    }
}

TEST_F(SongSoundPlan, countryIgnoresTheTag)
{
    const ParsedStyle style = planned("country", 1, "street", records);
    // Three parts, where the street tag gives trap a lead and a companion only.
    ASSERT_EQ(style.melodicParts.size(), 3u);
    EXPECT_EQ(style.melodicParts[0].instId, "gtr-nylon");
    EXPECT_EQ(style.melodicParts[0].family, "Guitar");
}

TEST_F(SongSoundPlan, planningTwiceGivesTheSamePlan)
{
    for (const char* family : { "trap", "hiphop", "house", "gospel", "edm", "country", "afrobeats", "" })
        for (const char* tag : { "", "street", "trap-air", "silk" })
            for (uint32_t seed : { 0u, 1u, 2u, 12345u })
            {
                // The second call starts from a style that already holds parts, patches and a
                // summary. The planner must replace them: appending would double the parts, and
                // reading its own earlier picks as input could shift the choice.
                ParsedStyle style = styleOf(family, seed, tag);
                planSongPresets(style, records);
                // A copy, since the next call overwrites style in place.
                const ParsedStyle first = style;
                planSongPresets(style, records);
                EXPECT_EQ(style.kitId, first.kitId);
                EXPECT_EQ(style.eight08PatchId, first.eight08PatchId);
                EXPECT_EQ(style.bassPatchId, first.bassPatchId);
                EXPECT_EQ(style.melodyPatchId, first.melodyPatchId);
                EXPECT_EQ(style.soundSummary, first.soundSummary) << family << " " << tag << " " << seed;
                // The sizes must agree before the loop below indexes both lists with the same i.
                ASSERT_EQ(style.melodicParts.size(), first.melodicParts.size());
                for (size_t i = 0; i < first.melodicParts.size(); ++i)
                {
                    EXPECT_EQ(style.melodicParts[i].instId, first.melodicParts[i].instId);
                    // Exact comparison is right here: the same inputs go through the same
                    // arithmetic, so even the last bit has to match.
                    EXPECT_EQ(style.melodicParts[i].gain, first.melodicParts[i].gain);
                }
            }
}
