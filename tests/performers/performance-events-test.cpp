/*
 * Pins down how performance events are built and appended, how role texts become layer roles, and
 * which performer a profile id selects. A built event is moved into a result, which holds it from
 * then on. The look-ups run through tables of cases, where unknown or empty text has to land on a
 * default.
 */
#include "performers/genre-performer.h"
#include "performers/performance-events.h"

#include "song/arrangement.h"

#include <gtest/gtest.h>

TEST(PerformanceEvents, constructorsAndAppend)
{
    // A start of -30 is raised to 0, but a velocity of 0 stays 0.
    const auto e = makePerformanceEvent(PerformanceKind::Block, Bed, 2, 3, -30, 480, 61, 0, "x");
    EXPECT_EQ(e.start, 0);
    EXPECT_EQ(e.velocity, 0);
    EXPECT_EQ(e.pitches, std::vector<int> { 61 });
    EXPECT_EQ(e.rake, 0.0f);
    EXPECT_TRUE(e.rakeUp);

    const auto chop = makeChopEvent(1, 2, 100, 64, 90, "bb-dust");
    EXPECT_EQ(chop.kind, PerformanceKind::Answer);
    EXPECT_EQ(chop.role, CounterMelody);
    EXPECT_EQ(chop.length, 480);

    PerformanceResult result;
    PerformanceEvent moved = chop;
    appendPerformanceEvent(result, std::move(moved));
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.events[0].label, "bb-dust");
    // Appending empties the source event, so read nothing from it afterwards.
    EXPECT_TRUE(moved.pitches.empty());
    EXPECT_TRUE(moved.label.isEmpty());
}

TEST(PerformanceEvents, layerRoleTexts)
{
    // Case and outer spaces are ignored and a hyphen or underscore may join the words, but an
    // inner space may not: "chord bed" falls back to Lead.
    const std::pair<const char*, LayerRole> cases[] = {
        { " Counter-Melody ", CounterMelody }, { "pad", Lead },       { "Chord_Bed", ChordBed }, { " chord-bed ", ChordBed },
        { "CHORDBED", ChordBed },              { "chord bed", Lead }, { "atm", Texture },        { "stab", Accent },
        { "bass", Bass },                      { "", Lead },          { "bed", Bed },
    };
    for (const auto& [text, role] : cases)
        EXPECT_EQ(classifyLayerRole(text), role) << text;

    PatternPart part;
    // With no layerRole set, the role decides, and "pad" gives Texture here although the
    // classifier alone gives Lead.
    part.role = "pad";
    EXPECT_EQ(layerRoleOfPart(part, 1), Texture);
    part.layerRole = "accent";
    EXPECT_EQ(layerRoleOfPart(part, 1), Accent);
}

TEST(GenrePerformers, choosePerformerByProfileId)
{
    const std::pair<const char*, const char*> cases[] = {
        { "RnB", "performer.rnb.harmony-first" },        { "UKDrill", "performer.ukdrill.sparse-dark" },
        { "chicagodrill", "performer.ukdrill.sparse-dark" }, { "nydrill", "performer.ukdrill.sparse-dark" },
        { "drill", "performer.ukdrill.sparse-dark" },    { "Phonk", "performer.trap.hook-space" },
        { "trap", "performer.trap.hook-space" },         { "boombap", "performer.boombap.chop-groove" },
        { "uk drill", "performer.hiphop.role-interact" }, { "house", "performer.hiphop.role-interact" },
        { "generic", "performer.hiphop.role-interact" }, { "", "performer.hiphop.role-interact" },
    };
    for (const auto& [id, performer] : cases)
        EXPECT_EQ(choosePerformer(id).id(), performer) << id;
    // Comparing addresses shows that both ids share one object, so any state kept in it would be
    // shared too.
    EXPECT_EQ(&choosePerformer("trap"), &choosePerformer("phonk"));
}
