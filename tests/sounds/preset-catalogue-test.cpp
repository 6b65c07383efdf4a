/*
 * Checks the preset catalogue and the values derived from it. An id is looked up in two tables of
 * rows, and presetToneParams then turns the row into envelope and filter settings, using an
 * override or a rule for the category. Lookup always yields a row for the ids tried here, with
 * "808-long" as the fallback, so callers that need to detect a bad id must compare ids. Role words
 * have their own small table of colours and gains.
 */
#include "sounds/preset-catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(PresetCatalogue, holdsThirtyTwoSpecialAndSixtySevenMainRowsWithUniqueIds)
{
    EXPECT_EQ(specialPresetRows().size(), 32u);
    EXPECT_EQ(mainPresetRows().size(), 67u);
    std::set<std::string> ids;
    for (auto rows : {specialPresetRows(), mainPresetRows()})
        for (const auto& row : rows)
        {
            // insert reports false for a repeated id, across both tables, since a duplicate would
            // hide one of the rows from lookup.
            EXPECT_TRUE(ids.insert(row.id).second) << row.id;
            EXPECT_GE(row.voiceKind, 0);
            EXPECT_LE(row.voiceKind, 12);
            // Addresses are compared, not contents. The row lists are copied into the loop, so
            // they must be views onto the one stored table for this to hold.
            EXPECT_EQ(findPresetRecord(row.id), &row) << row.id;
        }
    EXPECT_STREQ(mainPresetRows().front().id, "808-long");
}

// Matching is exact: a capital letter or a trailing space is enough to miss.
TEST(PresetCatalogue, unknownEmptyOrMiscasedIdsFallBackTo808Long)
{
    for (const char* id : {"", "no-such-preset", "Pno-grand", "pno-grand "})
        EXPECT_STREQ(findPresetRecord(id)->id, "808-long") << id;
}

// "studio-grand" and "pno-grand" share a voice kind but differ in decay, 1.8 against 1.85, so a
// lookup that mixed up the two rows would show here.
TEST(PresetCatalogue, specialRowsAndMainRowsKeepTheirOwnValues)
{
    const InstSpec* studio = findPresetRecord("studio-grand");
    EXPECT_EQ(studio->voiceKind, 12);
    EXPECT_FLOAT_EQ(studio->decay, 1.8f);
    EXPECT_STREQ(studio->displayName, "Studio Grand Piano");
    const InstSpec* grand = findPresetRecord("pno-grand");
    EXPECT_EQ(grand->voiceKind, 12);
    EXPECT_FLOAT_EQ(grand->decay, 1.85f);
    const InstSpec* shortOne = findPresetRecord("808-short");
    EXPECT_STREQ(shortOne->displayName, "808 Short");
    EXPECT_STREQ(shortOne->category, "808");
    EXPECT_STREQ(shortOne->genres, "hiphop|jersey|pop|rnb");
    EXPECT_FLOAT_EQ(shortOne->glide, 0.4f);
    EXPECT_FLOAT_EQ(shortOne->attack, 0.003f);
}

namespace
{
PresetTone toneOf(const char* id)
{
    PresetTone tone;
    presetToneParams(tone, *findPresetRecord(id));
    return tone;
}
} // namespace

// These ids have tone values of their own. A change to a category rule should leave them
// untouched.
TEST(PresetTones, overrideRowsWinOverTheCategoryRule)
{
    PresetTone shortOne = toneOf("808-short");
    EXPECT_FLOAT_EQ(shortOne.ampHold, 0.028f);
    EXPECT_FLOAT_EQ(shortOne.ampDecay, 0.68f);
    EXPECT_FLOAT_EQ(shortOne.filterEnvAmount, 0.38f);
    EXPECT_TRUE(shortOne.oneShot);

    PresetTone growl = toneOf("bass-808-growl");
    EXPECT_FLOAT_EQ(growl.ampDecay, 2.0f);
    EXPECT_FLOAT_EQ(growl.filterEnvAmount, 0.55f);

    PresetTone rhodes = toneOf("pno-rhodes");
    PresetTone melRhodes = toneOf("mel-rhodes");
    EXPECT_FLOAT_EQ(rhodes.ampDecay, 0.95f);
    EXPECT_FLOAT_EQ(melRhodes.ampDecay, 0.95f);

    PresetTone cold = toneOf("pad-cold-air");
    EXPECT_FLOAT_EQ(cold.filterBase, 0.14f);
    EXPECT_FLOAT_EQ(cold.ampDelay, 0.012f);
    EXPECT_FALSE(cold.oneShot);

    PresetTone log = toneOf("bass-log");
    EXPECT_FLOAT_EQ(log.ampRelease, 0.035f);
    EXPECT_FLOAT_EQ(log.filterBase, 0.6f);
    EXPECT_FALSE(log.oneShot);
}

TEST(PresetTones, categoryRulesDeriveFromTheRow)
{
    struct Case
    {
        const char* id;
        float ampAttack;
        float ampDecay;
        float filterAttack;
        bool oneShot;
    };
    const Case cases[] = {
        {"808-long", 0.004f, 2.4f, 0.003f, true},
        {"bass-sub", 0.006f, 0.8f * 0.45f, 0.004f, false},
        {"bass-finger", 0.006f, 0.18f, 0.004f, false},
        {"modal-wood", 0.003f, 0.65f * 0.35f, 0.004f, false},
        {"studio-choir", 0.1f, 2.0f * 0.35f, 0.1f * 0.8f, false},
    };
    for (const auto& c : cases)
    {
        PresetTone tone = toneOf(c.id);
        EXPECT_FLOAT_EQ(tone.ampAttack, c.ampAttack) << c.id;
        EXPECT_FLOAT_EQ(tone.ampDecay, c.ampDecay) << c.id;
        EXPECT_FLOAT_EQ(tone.filterAttack, c.filterAttack) << c.id;
        EXPECT_EQ(tone.oneShot, c.oneShot) << c.id;
    }

    // A copy, so the catalogue row stays unchanged. The new id keeps rules tied to "808-long" out
    // and leaves the category to decide. The decay of 0.3 comes out as 0.55, so very short 808s
    // are lengthened.
    InstSpec madeUp = *findPresetRecord("808-long");
    madeUp.id = "made-up-808";
    madeUp.decay = 0.3f;
    PresetTone tone;
    presetToneParams(tone, madeUp);
    EXPECT_FLOAT_EQ(tone.ampDecay, 0.55f);
}

TEST(PresetTones, referencePresetsTakeTheirOwnShapes)
{
    PresetTone velvet = toneOf("ref-velvet-ep");
    EXPECT_FLOAT_EQ(velvet.ampAttack, 0.012f);
    EXPECT_FLOAT_EQ(velvet.ampDecay, 1.25f);
    // The filter amount is scaled down to 0.38 * 0.55, about 0.209.
    EXPECT_FLOAT_EQ(velvet.filterEnvAmount, 0.38f * 0.55f);
    EXPECT_TRUE(velvet.oneShot);

    PresetTone warmPad = toneOf("ref-warm-pad");
    EXPECT_FLOAT_EQ(warmPad.ampDecay, 0.65f);
    EXPECT_FLOAT_EQ(warmPad.attackCurve, 1.4f);
    EXPECT_FLOAT_EQ(warmPad.ampAttack, 0.16f);

    PresetTone duskLead = toneOf("ref-dusk-lead");
    EXPECT_FLOAT_EQ(duskLead.ampDecay, 0.24f);

    PresetTone subBass = toneOf("ref-sub-bass");
    EXPECT_FLOAT_EQ(subBass.ampDecay, 0.45f);
    EXPECT_FLOAT_EQ(subBass.ampSustain, 0.58f);
}

TEST(PresetRoleTables, colourAndGainFollowTheRoleWord)
{
    // Colours are ARGB with full alpha. Role words are case-sensitive: "Lead" and the empty word
    // get the fallback, which has the lead's colour but a gain of 0.7 instead of 0.88.
    struct Case
    {
        const char* role;
        uint32_t colour;
        float gain;
    };
    const Case cases[] = {
        {"pad", 0xFF94A3B8u, 0.52f},     {"piano", 0xFFFDE68Au, 0.7f},  {"guitar", 0xFFFDBA74u, 0.6f},
        {"strings", 0xFFC4B5FDu, 0.48f}, {"lead", 0xFFFB7185u, 0.88f},  {"counter", 0xFF67E8F9u, 0.52f},
        {"arp", 0xFF86EFACu, 0.34f},     {"bells", 0xFFF9A8D4u, 0.42f}, {"bass", 0xFFFB7185u, 0.7f},
        {"Lead", 0xFFFB7185u, 0.7f},     {"", 0xFFFB7185u, 0.7f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(partColourForRole(c.role), c.colour) << c.role;
        EXPECT_FLOAT_EQ(partGainForRole(c.role), c.gain) << c.role;
    }
}
