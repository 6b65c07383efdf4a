/*
 * Checks how assignSongParts turns a style into its list of melodic parts, with preset, role, gain
 * and layer role for each. A MelodicLayerPlanning supplies the layers, family candidates and
 * preset picks as replaceable functions, so most tests swap in fixed layers and keep the rest of
 * the genre's planning. An empty plan leads to family-specific parts or a single pluck lead.
 * Family picks are remembered in CompositionRecords and can steer later songs, so the order of
 * calls within a test matters.
 */
#include "genres/composition-records.h"
#include "song/parsed-style.h"
#include "sounds/melodic-layer-planning.h"
#include "sounds/melodic-part-assignment.h"
#include "sounds/preset-catalogue.h"

#include <gtest/gtest.h>

namespace
{
// The density of 0.4 and shift of -5 are markers that a test can find again on the finished part.
// An empty presetId leaves the preset to be chosen, while a filled one asks for that preset.
MelodicLayerSlot layer(int roleNumber, const char* category, const char* soundClass, const char* presetId = "")
{
    MelodicLayerSlot slot;
    slot.roleNumber = roleNumber;
    slot.category = category;
    slot.soundClass = soundClass;
    slot.presetId = presetId;
    slot.density = 0.4f;
    slot.registerShift = -5;
    slot.family = soundClass;
    return slot;
}

/** A planning that plans the given layers; families and presets stay the genre's own. */
MelodicLayerPlanning planningOf(std::vector<MelodicLayerSlot> layers, CompositionRecords& records)
{
    MelodicLayerPlanning planning = genreLayerPlanning(records);
    // The layers are captured by value because the planning is used after this function's
    // parameter is gone.
    planning.planLayers = [layers](const juce::String&, const ParsedStyle&) { return layers; };
    return planning;
}

// Fields not set here keep their defaults, so a test that depends on energy, density or the dark
// pocket sets them itself.
ParsedStyle styleOf(const char* family, uint32_t seed)
{
    ParsedStyle style;
    style.family = family;
    style.seed = seed;
    return style;
}

// Keeps the order of the parts, so index 0 is the lead in these tests.
juce::StringArray idsOf(const ParsedStyle& style)
{
    juce::StringArray ids;
    for (const auto& part : style.melodicParts)
        ids.add(part.instId);
    return ids;
}

// GoogleTest builds a new fixture object for each test, so the pick history starts fresh there.
// Within one test it carries over from one assignSongParts call to the next.
class MelodicPartAssignment : public ::testing::Test
{
protected:
    CompositionRecords records;
};
} // namespace

TEST_F(MelodicPartAssignment, trapLeadTakesTheSeededKeysOrGuitar)
{
    ParsedStyle style = styleOf("trap", 1);
    assignSongParts(style, planningOf({ layer(0, "lead", "bell") }, records), records);
    ASSERT_EQ(style.melodicParts.size(), 1u);
    const PatternPart& lead = style.melodicParts[0];
    // The layer names no preset and asks for a bell, yet the trap lead becomes a keys preset. The
    // family below still says "bell", because it is taken from the layer and not from the preset.
    EXPECT_EQ(lead.instId, "keys-dark-uk");
    EXPECT_EQ(lead.role, "lead");
    EXPECT_EQ(lead.layerRole, "Lead");
    EXPECT_EQ(lead.family, "bell");
    // This lead gets 0.92, above the 0.88 that partGainForRole gives for "lead".
    EXPECT_FLOAT_EQ(lead.gain, 0.92f);
    EXPECT_EQ(lead.colour, partColourForRole("lead"));
    EXPECT_FLOAT_EQ(lead.density, 0.4f);
    EXPECT_EQ(lead.registerShift, -5);
    // The first part also fills the style's melody patch fields, and with one part the summary is
    // just its name.
    EXPECT_EQ(style.melodyPatchId, "keys-dark-uk");
    EXPECT_EQ(style.melodyPatchName, "UK Dark Keys");
    EXPECT_EQ(style.soundSummary, "UK Dark Keys");
}

TEST_F(MelodicPartAssignment, supportingPartsSitUnderTheLeadByFamily)
{
    // Each gain is a base for the kind of part times reductions. A trap pad is 0.52 * 0.9 * 0.82,
    // about 0.384, where 0.9 also applies to strings and 0.82 also to the trap counter. The
    // counter starts from 0.88, which is the table's gain for a lead and not its 0.52 for a
    // counter. In hiphop the dark pocket lowers the piano factor from 0.78 to 0.7.
    const struct
    {
        const char* family;
        const char* category;
        const char* presetId;
        bool darkPocket;
        float gain;
    } cases[] = {
        { "trap", "counter", "pluck-trap-crystal", false, 0.88f * 0.82f },
        { "trap", "pad", "pad-dark", false, 0.52f * 0.9f * 0.82f },
        { "hiphop", "piano", "pno-grand", false, 0.7f * 0.78f },
        { "hiphop", "piano", "pno-grand", true, 0.7f * 0.7f },
        { "boombap", "piano", "ep-velvet", false, 0.7f * 0.72f },
        { "rnb", "piano", "ep-velvet", false, 0.7f * 0.88f },
        { "drill", "strings", "str-cello", false, 0.48f * 0.9f },
    };
    for (const auto& c : cases)
    {
        ParsedStyle style = styleOf(c.family, 2);
        style.darkPocket = c.darkPocket;
        // Both layers name their preset, so no seeded pick can disturb the gains being compared.
        // Role number 3 is what makes the second part a "ChordBed".
        assignSongParts(style, planningOf({ layer(0, "lead", "pluck", "mel-pluck"), layer(3, c.category, "x", c.presetId) }, records), records);
        ASSERT_EQ(style.melodicParts.size(), 2u) << c.family;
        const PatternPart& part = style.melodicParts[1];
        EXPECT_EQ(part.instId, c.presetId) << c.family;
        EXPECT_EQ(part.role, c.category) << c.family;
        EXPECT_EQ(part.layerRole, "ChordBed") << c.family;
        // The expected value is a product of floats, and another order of multiplication may round
        // differently, hence the small tolerance.
        EXPECT_NEAR(part.gain, c.gain, 1e-6f) << c.family << " " << c.presetId;
        EXPECT_EQ(part.colour, partColourForRole(c.category)) << c.family;
    }
}

// A drill song with no planned layers must still have something to play. Its fallback lead uses
// the plain table gain of 0.88.
TEST_F(MelodicPartAssignment, anEmptyPlanGivesTheSinglePluckLead)
{
    ParsedStyle style = styleOf("drill", 9);
    assignSongParts(style, planningOf({}, records), records);
    ASSERT_EQ(style.melodicParts.size(), 1u);
    const PatternPart& lead = style.melodicParts[0];
    EXPECT_EQ(lead.instId, "mel-pluck");
    EXPECT_EQ(lead.role, "lead");
    EXPECT_EQ(lead.layerRole, "Lead");
    EXPECT_EQ(lead.family, "Pluck");
    EXPECT_FLOAT_EQ(lead.gain, 0.88f);
    EXPECT_EQ(style.soundSummary, "Pluck");
}

TEST_F(MelodicPartAssignment, planPresetsAreNeverSharedWhenAnotherFits)
{
    ParsedStyle style = styleOf("drill", 9);
    // The second layer asks for a preset the first has already taken, and the third asks for one
    // the catalogue does not hold. Each must end up with another preset of its own category.
    assignSongParts(style, planningOf({ layer(0, "lead", "pluck", "mel-pluck"), layer(2, "lead", "pluck", "mel-pluck"),
                                        layer(4, "pad", "pad", "no-such-preset") }, records), records);
    const juce::StringArray ids = idsOf(style);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[0], "mel-pluck");
    EXPECT_NE(ids[1], "mel-pluck");
    EXPECT_STREQ(findPresetRecord(ids[1])->category, "lead");
    // An unknown id would look up as "808-long", whose category is "808", so this also proves that
    // the missing id was replaced and not passed on.
    EXPECT_STREQ(findPresetRecord(ids[2])->category, "pad");
    EXPECT_EQ(style.melodicParts[1].layerRole, "CounterMelody");
    EXPECT_EQ(style.melodicParts[2].layerRole, "Texture");
}

TEST_F(MelodicPartAssignment, thePlansPresetChoiceIsAskedForEmptyLayers)
{
    MelodicLayerPlanning planning = planningOf({ layer(0, "lead", "bell"), layer(1, "pad", "pad") }, records);
    juce::StringArray asked;
    planning.pickPreset = [&asked](const juce::String& profileId, int roleNumber, const juce::String&, int seed,
                                   const juce::StringArray& used, float) {
        asked.add(profileId + " " + juce::String(roleNumber) + " " + juce::String(seed) + " " + used.joinIntoString(","));
        return juce::String(roleNumber == 0 ? "bell-drill" : "pad-cold-air");
    };
    ParsedStyle style = styleOf("drill", 10);
    style.profileId = "ukdrill";
    assignSongParts(style, planning, records);
    // The profile id is passed, not the family "drill". The two layers get different seeds, 51 and
    // 70 for song seed 10. The used list is empty on the first call, which leaves the trailing
    // space, and holds the first pick on the second.
    EXPECT_EQ(asked, juce::StringArray({ "ukdrill 0 51 ", "ukdrill 1 70 bell-drill" }));
    EXPECT_EQ(idsOf(style), juce::StringArray({ "bell-drill", "pad-cold-air" }));
}

// Country gets its parts even from an empty plan, and they carry layer roles. The second and third
// gains are the plain table values for "guitar" and "counter".
TEST_F(MelodicPartAssignment, countryGetsThreeGuitars)
{
    ParsedStyle style = styleOf("country", 1);
    assignSongParts(style, planningOf({}, records), records);
    ASSERT_EQ(style.melodicParts.size(), 3u);
    const struct
    {
        const char* id;
        const char* role;
        const char* layerRole;
        float gain;
    } expected[] = {
        { "gtr-nylon", "lead", "Lead", 0.92f },
        { "gtr-electric", "guitar", "Bed", 0.6f },
        { "ctr-guitar", "counter", "CounterMelody", 0.52f },
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const PatternPart& part = style.melodicParts[i];
        EXPECT_EQ(part.instId, expected[i].id);
        EXPECT_EQ(part.role, expected[i].role);
        EXPECT_EQ(part.layerRole, expected[i].layerRole);
        EXPECT_FLOAT_EQ(part.gain, expected[i].gain);
        EXPECT_EQ(part.family, "Guitar");
    }
    EXPECT_EQ(familyPickHistory(records.familyHistory, "country").front().family, "guitar");
    // The history stores a seed derived from the song's: song seed 1 is recorded as 4. Code that
    // matches history entries to songs has to use the derived number.
    EXPECT_EQ(familyPickHistory(records.familyHistory, "country").front().seed, 4);
}

TEST_F(MelodicPartAssignment, busyStylesDrawAThirdRole)
{
    // High energy and density bring in a third part. Strings are again scaled by 0.9, giving
    // 0.432, while the arp keeps its table gain of 0.34.
    const struct
    {
        const char* family;
        const char* ids[3];
        const char* thirdRole;
        float gains[3];
    } cases[] = {
        { "gospel", { "arp-pluck", "ep-velvet", "str-cello" }, "strings", { 0.92f, 0.7f, 0.48f * 0.9f } },
        { "pop", { "mel-pluck", "str-ensemble", "arp-saw" }, "arp", { 0.92f, 0.48f * 0.9f, 0.34f } },
    };
    for (const auto& c : cases)
    {
        ParsedStyle style = styleOf(c.family, 3);
        style.energy = 0.9f;
        style.density = 0.8f;
        assignSongParts(style, planningOf({}, records), records);
        ASSERT_EQ(style.melodicParts.size(), 3u) << c.family;
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(style.melodicParts[i].instId, c.ids[i]) << c.family << " " << i;
            EXPECT_NEAR(style.melodicParts[i].gain, c.gains[i], 1e-6f) << c.family << " " << i;
            // These parts do not come from planned layers and carry no layer role, so readers of
            // the field must accept an empty string.
            EXPECT_TRUE(style.melodicParts[i].layerRole.isEmpty());
        }
        EXPECT_EQ(style.melodicParts[0].role, "lead");
        EXPECT_EQ(style.melodicParts[2].role, c.thirdRole);
    }
}

TEST_F(MelodicPartAssignment, edmLeadsOnPianoOrArpOverAPad)
{
    for (uint32_t seed = 1; seed <= 5; ++seed)
    {
        // The loop shares one set of records, so without this reset the picks of earlier seeds
        // could change the expected ids of later ones.
        resetFamilyPickHistory(records.familyHistory);
        ParsedStyle style = styleOf("edm", seed);
        assignSongParts(style, planningOf({}, records), records);
        const juce::StringArray expected { seed == 5 ? "arp-saw" : "pno-grand", "pad-analog" };
        EXPECT_EQ(idsOf(style), expected) << seed;
        ASSERT_EQ(style.melodicParts.size(), 2u);
        EXPECT_EQ(style.melodicParts[1].role, "pad");
        // 0.468 is the pad gain of 0.52 times 0.9, with no further reduction for this family.
        EXPECT_NEAR(style.melodicParts[1].gain, 0.468f, 1e-6f);
        // EDM has no genre profile of its own: its picks are remembered under "generic".
        EXPECT_EQ(familyPickHistory(records.familyHistory, "generic").size(), 1u);
    }
}

// Assigning twice must replace the list, not append to it, and a song's own recorded pick must not
// push its second run to another family.
TEST_F(MelodicPartAssignment, aSecondRunReplacesThePartsWithTheSameOnes)
{
    for (const char* family : { "trap", "gospel", "country", "reggaeton", "amapiano", "funk", "lofi", "rock", "house" })
    {
        // The last seed is the largest uint32_t. It does not fit in an int, the type in which the
        // preset picker receives its seed, so it covers the conversion.
        for (uint32_t seed : { 1u, 2u, 77u, 0xFFFFFFFFu })
        {
            ParsedStyle style = styleOf(family, seed);
            assignSongParts(style, planningOf({ layer(0, "lead", "pluck") }, records), records);
            const juce::StringArray first = idsOf(style);
            const juce::String summary = style.soundSummary;
            // The records are not reset between the two runs or between songs, so the second run
            // sees the pick that the first one recorded.
            assignSongParts(style, planningOf({ layer(0, "lead", "pluck") }, records), records);
            EXPECT_EQ(idsOf(style), first) << family << " " << seed;
            EXPECT_EQ(style.soundSummary, summary);
            EXPECT_GE(first.size(), 1);
            EXPECT_EQ(style.melodyPatchId, first[0]);
        }
    }
}

TEST_F(MelodicPartAssignment, otherSongsOfTheGenreCanChangeALaterSongOfTheSameSeed)
{
    ParsedStyle first = styleOf("edm", 1);
    assignSongParts(first, planningOf({}, records), records);
    ParsedStyle again = styleOf("edm", 1);
    assignSongParts(again, planningOf({}, records), records);
    // The history already holds this seed's own pick, and the result is still the same.
    EXPECT_EQ(idsOf(again), idsOf(first));

    // Songs with other seeds that picked "piano" push the family choice of seed 1 elsewhere.
    for (int seed = 100; seed < 106; ++seed)
        recordFamilyPick(records.familyHistory, "generic", "piano", seed);
    // Six foreign picks of "piano" are now on record under "generic", the name used for edm. That
    // is enough to move seed 1 to other presets.
    ParsedStyle later = styleOf("edm", 1);
    assignSongParts(later, planningOf({}, records), records);
    EXPECT_NE(idsOf(later), idsOf(first));
}

// A family without a profile answers with the genre "generic" and no candidates, so callers have
// to handle an empty list.
TEST_F(MelodicPartAssignment, theSongsPlanningTakesFamiliesFromTheGenreProfile)
{
    const MelodicLayerPlanning planning = genreLayerPlanning(records);
    const FamilyCandidates house = planning.familyCandidates("house");
    EXPECT_EQ(house.genre, "house");
    ASSERT_FALSE(house.candidates.empty());
    EXPECT_EQ(house.candidates.front().family, "lead");
    EXPECT_FLOAT_EQ(house.candidates.front().weight, 1.4f);

    const FamilyCandidates edm = planning.familyCandidates("edm");
    EXPECT_EQ(edm.genre, "generic");
    EXPECT_TRUE(edm.candidates.empty());
}

TEST_F(MelodicPartAssignment, theSongsPlanningPlansTheGenresLayersAndCataloguePresets)
{
    const MelodicLayerPlanning planning = genreLayerPlanning(records);
    const auto country = planning.planLayers("country", styleOf("country", 5));
    ASSERT_GE(country.size(), 2u);
    EXPECT_EQ(country[0].roleNumber, 0);
    EXPECT_EQ(country[0].category, "guitar");
    EXPECT_EQ(country[0].soundClass, "guitar");
    EXPECT_EQ(country[0].family, "guitar");
    EXPECT_EQ(country[1].roleNumber, 1);
    EXPECT_EQ(country[1].registerShift, -12);
    EXPECT_FLOAT_EQ(country[1].density, 0.7f);
    // House plans no layers, so its songs take the route for an empty plan.
    EXPECT_TRUE(planning.planLayers("house", styleOf("house", 5)).empty());

    EXPECT_EQ(planning.pickPreset("drill", 0, "keys", 3, {}, 0.28f), "keys-dark-uk");
    // When the genre offers no pick the answer is an empty string, not the catalogue's fallback
    // row.
    EXPECT_EQ(planning.pickPreset("generic", 0, "keys", 3, {}, 0.28f), "");
}

TEST_F(MelodicPartAssignment, performerGenresTakeThePlannedLayers)
{
    for (const char* genre : { "trap", "rnb", "hiphop", "ukdrill" })
    {
        ParsedStyle style = styleOf(genre, 12);
        // The plan is made before the style receives its parts and compared with what
        // assignSongParts plans for itself. This holds only while planning gives the same layers
        // for the same style and seed.
        const auto planned = genreLayerPlanning(records).planLayers(genre, style);
        ASSERT_FALSE(planned.empty()) << genre;
        assignSongParts(style, records);
        ASSERT_EQ(style.melodicParts.size(), planned.size()) << genre;
        for (size_t i = 0; i < planned.size(); ++i)
        {
            EXPECT_EQ(style.melodicParts[i].registerShift, planned[i].registerShift) << genre << i;
            EXPECT_EQ(style.melodicParts[i].family, planned[i].family) << genre << i;
        }
    }
}

// Uses the overload without a planning argument, so the genre's real layers are used. Trap seed 1
// must match the result of the fixed bell layer above.
TEST_F(MelodicPartAssignment, genreLayerPlanGivesTheTrapAndCountryParts)
{
    ParsedStyle trap = styleOf("trap", 1);
    assignSongParts(trap, records);
    ASSERT_EQ(trap.melodicParts.size(), 1u);
    EXPECT_EQ(trap.melodicParts[0].instId, "keys-dark-uk");
    EXPECT_EQ(trap.melodicParts[0].role, "lead");
    EXPECT_EQ(trap.melodicParts[0].layerRole, "Lead");
    EXPECT_FLOAT_EQ(trap.melodicParts[0].gain, 0.92f);

    ParsedStyle country = styleOf("country", 1);
    assignSongParts(country, records);
    // The number of country layers is left open here, and just the first two parts are checked.
    ASSERT_GE(country.melodicParts.size(), 2u);
    EXPECT_EQ(country.melodicParts[0].instId, "gtr-nylon");
    EXPECT_EQ(country.melodicParts[0].layerRole, "Lead");
    EXPECT_EQ(country.melodicParts[1].layerRole, "Bed");
}
