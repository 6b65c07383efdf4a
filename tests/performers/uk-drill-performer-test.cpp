/*
 * Checks the UK drill performer: the lead's melodic cells, the bed's shells and octave pairs, and
 * the layers that mark the bars in which they wait. performDrill fixes the register shift and the
 * generator seed, while drillStyle fixes the root, so cell pitches can be written out as numbers.
 * The style's seed selects the cell. Silent bars are checked through their own labels, because the
 * performer writes an event for them too.
 */
#include "performers/genre-performer.h"

#include "song/parsed-style.h"

#include "performers/hip-hop-style.h"
#include "performers/performer-test-support.h"

#include <gtest/gtest.h>

namespace
{
/** A minor from bar 0's root 57 once the performer's fourth down is taken off a shift of 7. */
constexpr int kShift = 7;

// The root note is fixed because the expected cell pitches are absolute; another root would move
// them all.
ParsedStyle drillStyle(uint32_t seed)
{
    ParsedStyle style = hipHopMinorStyle(seed);
    style.profileId = "ukdrill";
    style.rootNote = 9;
    return style;
}

// Part and seed are copies: the shift is overwritten on the part, whatever the caller had set, and
// the generator advances the seed.
PerformanceResult performDrill(PatternPart part, const PhrasePlan& phrase, const ParsedStyle& style, uint64_t seed = 3)
{
    part.registerShift = kShift;
    PerformanceResult result;
    choosePerformer("ukdrill").perform(result, 0, part, style, steadyArticulation(), phrase, { 0.5f, 0.5f, 0.5f, 0.5f },
                                       {}, seed);
    return result;
}

// Reads only the first pitch, so each event passed in must have at least one.
std::vector<int> pitchesOf(const std::vector<const PerformanceEvent*>& events)
{
    std::vector<int> pitches;
    for (const auto* e : events)
        pitches.push_back(e->pitches.front());
    return pitches;
}
} // namespace

TEST(UKDrillPerformer, seedChoosesTheCell)
{
    const auto result = performDrill(partOfRole("lead", ""), sectionsOnlyPhrase(), drillStyle(4));
    const auto cell = labelledEvents(result, "drill-cell", 0);
    // The root 57 sounds first an octave down, then in place, and the cell ends a semitone below
    // it.
    EXPECT_EQ(pitchesOf(cell), (std::vector<int> { 45, 57, 56 }));
    EXPECT_EQ(cell[1]->start, 4 * 240);
    EXPECT_EQ(cell[0]->kind, 7);
    EXPECT_EQ(cell[2]->kind, PerformanceKind::Note);

    // The largest 32-bit seed must still select a valid cell, here one whose second note falls on
    // step 6 and not on step 4.
    const auto wrapped = performDrill(partOfRole("lead", ""), sectionsOnlyPhrase(), drillStyle(0xFFFFFFFFu));
    const auto fifthFirst = labelledEvents(wrapped, "drill-cell", 0);
    ASSERT_EQ(fifthFirst.size(), 3u);
    EXPECT_EQ(fifthFirst[1]->start, 6 * 240);
    EXPECT_EQ(fifthFirst[1]->pitches.front(), 57);
}

TEST(UKDrillPerformer, leadWithoutCueRestsInOddBarsAndGhostsInDevelop)
{
    const auto result = performDrill(partOfRole("lead", ""), sectionsOnlyPhrase(), drillStyle(4));
    // Without a cue the lead rests in every odd bar.
    EXPECT_EQ(barsOf(labelledEvents(result, "drill-rest")), (std::vector<int> { 1, 3, 5, 7 }));
    const auto ghosts = labelledEvents(result, "drill-ghost");
    ASSERT_EQ(ghosts.size(), 1u);
    // 11040 is step 14 of bar 2. Bar 3, the other develop bar, is a rest, which leaves a single
    // ghost.
    EXPECT_EQ(ghosts[0]->start, 11040);
    const auto develop = labelledEvents(result, "drill-cell", 2);
    ASSERT_EQ(develop.size(), 3u);
    // In develop the second note comes a step later than in bar 0, on step 5.
    EXPECT_EQ(develop[1]->start, (32 + 4) * 240 + 240);

    EXPECT_EQ(labelledEvents(result, "drill-cell", 6).size(), 2u);
    const auto shift = labelledEvents(result, "drill-cell", 4);
    ASSERT_EQ(shift.size(), 3u);
    // The layer shift lifts only the closing note by an octave, from a semitone below the second
    // note to eleven above it.
    EXPECT_EQ(shift[2]->pitches.front(), shift[1]->pitches.front() - 1 + 12);
}

TEST(UKDrillPerformer, layerShiftNeverLiftsAbove96)
{
    ParsedStyle style = drillStyle(1);
    PatternPart part = partOfRole("lead", "");
    PhrasePlan phrase = phraseWithActiveCue(Lead, 0.6f);
    // A shift of 40 on every cue, added to the part's own, leaves little room for the octave lift
    // of bar 4, so the limit of 96 is put to the test.
    for (auto& cues : phrase.barCues)
        cues.front().registerShift = 40;
    const auto result = performDrill(part, phrase, style);
    for (const auto* e : labelledEvents(result, "drill-cell", 4))
        EXPECT_LE(e->pitches.front(), 96);
}

TEST(UKDrillPerformer, pianoBedPlaysCells)
{
    // The name "piano" sends a bed layer to the cells, whereas "keys" gets shells in the next
    // test.
    const auto result = performDrill(partOfRole("piano", "Bed"), phraseWithActiveCue(Bed, 0.6f), drillStyle(4));
    EXPECT_FALSE(labelledEvents(result, "drill-cell").empty());
    EXPECT_TRUE(labelledEvents(result, "drill-shell").empty());
}

TEST(UKDrillPerformer, bedPlaysShellsOrOctavePairsInEvenBars)
{
    const auto result = performDrill(partOfRole("keys", "Bed"), phraseWithActiveCue(Bed, 0.6f), drillStyle(4));
    EXPECT_EQ(barsOf(labelledEvents(result, "bed-space")), (std::vector<int> { 1, 3, 5, 7 }));
    for (int bar : { 0, 4, 6 })
    {
        const auto shell = labelledEvents(result, "drill-shell", bar);
        ASSERT_EQ(shell.size(), 1u) << bar;
        // Shells fall on step 6, 1440 ticks into the bar, except in cadence bar 6, where they land
        // on the downbeat.
        EXPECT_EQ(shell[0]->start, bar * 3840 + (bar == 6 ? 0 : 1440));
        EXPECT_FLOAT_EQ(shell[0]->rake, 0.12f);
    }
    // Bar 2 holds either a shell or an octave pair, never both, and a low octave note must have
    // its high partner.
    const size_t pairs = labelledEvents(result, "drill-oct-lo", 2).size();
    EXPECT_EQ(pairs + labelledEvents(result, "drill-shell", 2).size(), 1u);
    EXPECT_EQ(labelledEvents(result, "drill-oct-hi", 2).size(), pairs);
}

TEST(UKDrillPerformer, waitingLayersWriteTheirWaits)
{
    struct Case
    {
        const char* role;
        LayerRole layerRole;
        const char* wait;
        const char* play;
        std::vector<int> waitBars;
    };
    // Counter and accent layers wait in the same bars; the pad waits in bar 5 and not in bar 4.
    // The five remaining bars give one playing event each.
    const Case cases[] {
        { "counter", CounterMelody, "ans-wait", "drill-ans", { 0, 1, 4 } },
        { "chime", Accent, "ans-wait", "drill-ans", { 0, 1, 4 } },
        { "pad", Texture, "atm-wait", "drill-atm", { 0, 1, 5 } },
    };
    for (const Case& c : cases)
    {
        // Taking the text from the role itself keeps the part's layer role and the cue's role the
        // same.
        const auto result = performDrill(partOfRole(c.role, layerRoleName(c.layerRole).toRawUTF8()),
                                         phraseWithActiveCue(c.layerRole, 0.6f), drillStyle(4));
        EXPECT_EQ(barsOf(labelledEvents(result, c.wait)), c.waitBars) << c.role;
        EXPECT_EQ(labelledEvents(result, c.play).size(), 8u - c.waitBars.size()) << c.role;
    }
    const auto pad = performDrill(partOfRole("pad", "Texture"), phraseWithActiveCue(Texture, 0.6f), drillStyle(4));
    for (const auto* e : labelledEvents(pad, "drill-atm"))
        EXPECT_EQ(e->length, e->bar >= 6 ? 1680 : 2400) << e->bar;
}

TEST(UKDrillPerformer, bassLayerMakesNothing)
{
    // Even with an active cue in every bar, a bass layer leaves no events, not even waits.
    EXPECT_TRUE(performDrill(partOfRole("bass", "Bass"), phraseWithActiveCue(Bass, 0.6f), drillStyle(4)).events.empty());
}
