/*
 * Tests the hip-hop performer one layer at a time. A part and a phrase plan go in through a shared
 * helper, and the resulting events are picked out by label and bar. The role of the part decides
 * which kind of playing is heard, the cues and the two-bar sections decide when, and the anchors
 * steer the pitch of the counter-melody. Expected times are in ticks, 3840 to the bar and 960 to
 * the beat.
 */
#include "performers/genre-performer.h"

#include "genres/layer-plan.h"
#include "performers/performance-engine.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"

#include "performers/hip-hop-style.h"
#include "performers/performer-test-support.h"

#include <gtest/gtest.h>

namespace
{
// The articulation is derived from the part's role and layer number, as a real layer's would be.
// The default anchors are eight copies of 60, one for each bar; only tests concerned with anchors
// need to pass others.
PerformanceResult performLayer(const PatternPart& part, const PhrasePlan& phrase, const ParsedStyle& style,
                               std::vector<int> anchors = std::vector<int>(8, 60), int layer = 0, uint64_t seed = 5)
{
    PerformanceResult result;
    const auto articulation = makeFamilyArticulation(PianoKeys, "hiphop", layerRoleOfPart(part, layer));
    choosePerformer("hiphop").perform(result, layer, part, style, articulation, phrase, { 0.44f, 0.4f, 0.58f, 0.52f }, anchors,
                                      seed);
    return result;
}
} // namespace

TEST(HipHopPerformer, leadStatesTheChordOnTheBeats)
{
    const auto result = performLayer(partOfRole("lead", ""), sectionsOnlyPhrase(), hipHopMinorStyle());
    const auto bar0 = labelledEvents(result, "hh-statement", 0);
    ASSERT_EQ(bar0.size(), 3u);
    // Bar 0 spells the C minor chord upwards as 60, 63 and 67. Bar 1 has degree 5, so its two
    // notes are the root 68 and third 72.
    EXPECT_EQ(bar0[0]->pitches[0], 60);
    EXPECT_EQ(bar0[1]->pitches[0], 63);
    EXPECT_EQ(bar0[2]->pitches[0], 67);
    EXPECT_EQ(bar0[0]->kind, 7);
    EXPECT_EQ(bar0[1]->kind, PerformanceKind::Note);
    const auto bar1 = labelledEvents(result, "hh-statement", 1);
    ASSERT_EQ(bar1.size(), 2u);
    EXPECT_EQ(bar1[0]->pitches[0], 68);
    EXPECT_EQ(bar1[1]->pitches[0], 72);
    const auto bar2 = labelledEvents(result, "hh-statement", 2);
    ASSERT_EQ(bar2.size(), 4u);
    // Bar 2 starts at 7680 and its fourth beat is 2880 later, at 10560. The tolerance leaves room
    // for small timing shifts.
    EXPECT_NEAR(bar2[3]->start, 2 * 3840 + 2880, 4);
    for (const auto& e : result.events)
        EXPECT_EQ(e.layer, 0);
}

TEST(HipHopPerformer, barsToPerform)
{
    // Zero and negative counts fall back to eight bars, counts above eight are cut to eight, and 3
    // is used as given. A bass part without an active cue yields one gap per bar, which makes the
    // event count equal the bar count.
    const std::pair<int, size_t> cases[] = { { 0, 8 }, { -3, 8 }, { 8, 8 }, { 12, 8 }, { 3, 3 } };
    for (const auto& [bars, expected] : cases)
    {
        ParsedStyle style = hipHopMinorStyle();
        style.bars = bars;
        const auto rests = performLayer(partOfRole("bass", "bass"), sectionsOnlyPhrase(), style);
        EXPECT_EQ(rests.events.size(), expected) << bars;
        for (const auto& e : rests.events)
            EXPECT_EQ(e.kind, PerformanceKind::Gap);
    }
    // With an active bass cue the performer emits nothing, not even gaps.
    const auto bass = performLayer(partOfRole("bass", "bass"), phraseWithActiveCue(Bass), hipHopMinorStyle());
    EXPECT_TRUE(bass.events.empty());
}

TEST(HipHopPerformer, chordBedStrumsReinforcesAndLifts)
{
    const auto result = performLayer(partOfRole("piano", "ChordBed"), phraseWithActiveCue(ChordBed, 0.5f), hipHopMinorStyle(), {}, 2);
    for (int bar = 0; bar < 8; ++bar)
    {
        const auto chords = labelledEvents(result, "hh-keys-ans", bar);
        ASSERT_EQ(chords.size(), 1u);
        EXPECT_EQ(chords[0]->kind, PerformanceKind::Rake);
        EXPECT_EQ(chords[0]->layer, 2);
        // Bars 1 and 5 answer on the second beat and the others on the third. Bar 5 therefore
        // starts near 5 * 3840 + 960 = 20160.
        const int expected = bar * 3840 + (bar % 4 == 1 ? 960 : 1920);
        EXPECT_NEAR(chords[0]->start, expected, 4);
        // Integer division by two turns the bar into its section number, so the extra chord
        // appears in both bars of one section and nowhere else.
        EXPECT_EQ(labelledEvents(result, "hh-reinforce", bar).size(), bar / 2 == PhraseSection::Develop ? 1u : 0u);
        const auto lifts = labelledEvents(result, "hh-lift", bar);
        EXPECT_EQ(lifts.size(), bar / 2 == PhraseSection::LayerShift ? 1u : 0u);
        if (!lifts.empty())
        {
            EXPECT_EQ(lifts[0]->rake, 0.22f);
            EXPECT_FALSE(lifts[0]->rakeUp);
        }
    }
    // Lowering the density from 0.5 to 0.4 is enough to lose the lift.
    const auto thin = performLayer(partOfRole("piano", "ChordBed"), phraseWithActiveCue(ChordBed, 0.4f), hipHopMinorStyle());
    EXPECT_TRUE(labelledEvents(thin, "hh-lift", 4).empty());
}

TEST(HipHopPerformer, countersTexturesAndMallets)
{
    // The anchors lie deliberately outside the usable range. An anchor is limited to 19 to 91 and
    // the counter plays 5 semitones above it, so 100 gives 91 + 5 = 96 and 10 gives 19 + 5 = 24.
    std::vector<int> anchors(8, 100);
    anchors[3] = 10;
    const auto counter
        = performLayer(partOfRole("counter", "CounterMelody"), phraseWithActiveCue(CounterMelody), hipHopMinorStyle(), anchors);
    EXPECT_TRUE(labelledEvents(counter, "hh-counter", 0).empty());
    EXPECT_TRUE(labelledEvents(counter, "hh-counter", 1).empty());
    EXPECT_EQ(labelledEvents(counter, "hh-counter", 2)[0]->pitches[0], 96);
    EXPECT_EQ(labelledEvents(counter, "hh-counter", 3)[0]->pitches[0], 24);
    // The answer comes 2520 ticks into the bar, 360 ticks ahead of the fourth beat.
    EXPECT_EQ(labelledEvents(counter, "hh-counter", 2)[0]->start, 2 * 3840 + 2520);

    const auto texture = performLayer(partOfRole("pad", "Texture"), phraseWithActiveCue(Texture), hipHopMinorStyle());
    for (int bar = 0; bar < 8; ++bar)
    {
        const auto rolls = labelledEvents(texture, "hh-texture", bar);
        ASSERT_EQ(rolls.size(), bar < 2 ? 0u : 1u);
        if (bar >= 2)
        {
            // The roll begins on the bar line in one section and half a beat later, at 480 ticks,
            // in the others that have it.
            EXPECT_EQ(rolls[0]->start, bar * 3840 + (bar / 2 == PhraseSection::LayerShift ? 0 : 480));
        }
    }

    const auto accent = performLayer(partOfRole("bells", "Accent"), phraseWithActiveCue(Accent), hipHopMinorStyle());
    std::vector<int> malletBars;
    for (const auto& e : accent.events)
        malletBars.push_back(e.bar);
    // Accents sound only in the second half of each four-bar group.
    EXPECT_EQ(malletBars, (std::vector<int> { 2, 3, 6, 7 }));
}

TEST(HipHopPerformer, aBedWhoseTextIsLeadStates)
{
    // The role text takes priority over the layer role: a "lead" part states the chord although
    // its layer is a bed, and a "piano" part answers with chords although its layer is a texture.
    const auto result = performLayer(partOfRole("lead", "Bed"), phraseWithActiveCue(Bed), hipHopMinorStyle());
    EXPECT_FALSE(labelledEvents(result, "hh-statement", 0).empty());
    const auto keys = performLayer(partOfRole("piano", "Texture"), phraseWithActiveCue(Texture), hipHopMinorStyle());
    EXPECT_FALSE(labelledEvents(keys, "hh-keys-ans", 0).empty());
}
