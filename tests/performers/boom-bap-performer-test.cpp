/*
 * Tests the boom-bap performer at two levels. The groove, slice and chop operation builders are
 * called directly, with the slices fed into the operations. Whole performances go through the
 * performer lookup and are judged by their labelled events. Many tests sweep seeds or bar counts,
 * since the rules have to hold for whatever the random draws produce.
 */
#include "performers/boom-bap-performer.h"

#include "performers/genre-performer.h"
#include "song/parsed-style.h"

#include "performers/hip-hop-style.h"
#include "performers/performer-test-support.h"

#include <gtest/gtest.h>

namespace
{
// The layer, articulation, four 0.5 values and empty anchor list are fixed here, so differences
// between results come from the part, phrase, style or seed.
PerformanceResult performBoomBap(const PatternPart& part, const PhrasePlan& phrase, const ParsedStyle& style,
                                 uint64_t seed = 5)
{
    PerformanceResult result;
    choosePerformer("boombap").perform(result, 0, part, style, steadyArticulation(), phrase, { 0.5f, 0.5f, 0.5f, 0.5f },
                                       {}, seed);
    return result;
}
} // namespace

TEST(BoomBapPerformer, drumPatternSetsTheGroove)
{
    struct Case
    {
        int drumPattern;
        float swing;
        int push;
    };
    // The negative pattern -3 gives the same groove as 0. Pattern 12 lands between 0 and 5, so the
    // groove does not simply grow with the number.
    for (const Case c : { Case { 5, 0.36f, 5 }, Case { -3, 0.3f, 3 }, Case { 0, 0.3f, 3 }, Case { 12, 0.33f, 4 } })
    {
        const ChopGroove groove = chopGrooveOf(c.drumPattern);
        EXPECT_FLOAT_EQ(groove.swing, c.swing) << c.drumPattern;
        EXPECT_EQ(groove.pushTicks, c.push) << c.drumPattern;
    }
}

TEST(BoomBapPerformer, slicesCutTheFirstChord)
{
    const ParsedStyle style = hipHopMinorStyle();
    uint64_t state = 3;
    // Before the shift of 2 the tones are 48, 51, 55 and 60, which become 50, 53, 57 and 62.
    const auto slices = buildChopSlices(style, 2, state);
    ASSERT_EQ(slices.size(), 4u);
    // C natural minor, degree 0: C, E flat, G and C an octave up, two semitones higher.
    EXPECT_EQ(slices[0].pitch, 50);
    EXPECT_EQ(slices[1].pitch, 53);
    EXPECT_EQ(slices[2].pitch, 57);
    EXPECT_EQ(slices[3].pitch, 62);
    EXPECT_EQ(slices[2].lengthSteps, 3);
    EXPECT_EQ(slices[1].name, "src1");
}

TEST(BoomBapPerformer, chopOperationsFollowTheirRules)
{
    const ParsedStyle style = hipHopMinorStyle();
    const PhrasePlan phrase = sectionsOnlyPhrase();
    for (uint64_t seed = 1; seed < 200; ++seed)
    {
        // Multiplying by a large odd constant turns small neighbouring seeds into widely different
        // start states. The product may wrap, which is well defined for unsigned integers.
        uint64_t state = seed * 0x9E3779B97F4A7C15ULL;
        const auto slices = buildChopSlices(style, 0, state);
        const auto ops = buildChopOps(slices, phrase, 8, state);
        ASSERT_GE(ops.size(), 32u);
        EXPECT_EQ(ops.front().kind, ChopKind::Retrigger);
        for (const auto& op : ops)
        {
            if (op.kind == ChopKind::Octave)
            {
                // An octave operation drops its slice by 12 semitones, except for src0, which
                // stays at its own pitch.
                EXPECT_EQ(op.transpose, op.slice.name == "src0" ? 0 : -12);
            }
            if (op.kind == ChopKind::Restart)
            {
                // A restart sounds only on step 0, at full velocity. On any other step it is a
                // silence, marked both by the muted slice and by a velocity of 0.
                EXPECT_EQ(op.slice.muted, op.step != 0) << op.step;
                EXPECT_EQ(op.velocityPercent, op.step != 0 ? 0 : 100);
            }
            EXPECT_GE(op.step, 0);
            EXPECT_LE(op.step, 15);
        }
    }
}

TEST(BoomBapPerformer, leadPlaysTheChopsInPitchRange)
{
    ParsedStyle style = hipHopMinorStyle();
    // Root 11 and a register shift of 40 push the part upwards: a slice at 48 would reach 48 + 11
    // + 40 = 99 if both were simply added. The range check therefore tests the limiting, not just
    // ordinary pitches.
    style.rootNote = 11;
    PatternPart part = partOfRole("sample", "Lead");
    part.registerShift = 40;
    for (uint64_t seed = 1; seed < 40; ++seed)
    {
        const auto result = performBoomBap(part, sectionsOnlyPhrase(), style, seed);
        for (const auto& e : result.events)
            for (int p : e.pitches)
            {
                EXPECT_GE(p, 30);
                EXPECT_LE(p, 90);
            }
        EXPECT_EQ(labelledEvents(result, "bb-cadence").size(), 2u);
    }
}

TEST(BoomBapPerformer, barsLimitThePlayedBars)
{
    struct Case
    {
        int bars;
        int lastBar;
    };
    // A count of 0 plays the full eight bars, ending at bar index 7, and 12 is cut down to the
    // same eight.
    for (const Case c : { Case { 4, 3 }, Case { 0, 7 }, Case { 12, 7 } })
    {
        ParsedStyle style = hipHopMinorStyle();
        style.bars = c.bars;
        const auto result = performBoomBap(partOfRole("lead", ""), sectionsOnlyPhrase(), style);
        int last = 0;
        for (const auto& e : result.events)
            last = std::max(last, e.bar);
        EXPECT_EQ(last, c.lastBar) << c.bars;
    }
}

TEST(BoomBapPerformer, otherLayersLeanOnTheSlices)
{
    const ParsedStyle style = hipHopMinorStyle();
    PhrasePlan beds = phraseWithActiveCue(ChordBed, 0.4f);
    // Switching off one cue must silence that bar completely, so the loop below looks at every
    // event and not only at those labelled bb-bed.
    beds.barCues[3].front().active = false;
    const auto bed = performBoomBap(partOfRole("keys", "Bed"), beds, style);
    const auto bedBars = barsOf(labelledEvents(bed, "bb-bed"));
    EXPECT_EQ(bedBars.size(), 5u);
    for (const auto& e : bed.events)
        EXPECT_NE(e.bar, 3);

    const auto counter = performBoomBap(partOfRole("counter", "CounterMelody"),
                                        phraseWithActiveCue(CounterMelody, 0.5f), style);
    const auto answers = labelledEvents(counter, "bb-ans");
    EXPECT_EQ(barsOf(answers), (std::vector<int> { 2, 3, 4, 5, 6, 7 }));
    // A bar is 3840 ticks, or 240 per step with sixteen steps. The answer starts in bar 2 at 2640
    // ticks, which is step 11 counted from zero, plus 27 ticks of delay: 10347 in total.
    EXPECT_EQ(answers[0]->start, 27 + 2 * 3840 + 2640);

    const auto dust = performBoomBap(partOfRole("pad", "Texture"), phraseWithActiveCue(Texture, 0.5f), style);
    EXPECT_EQ(barsOf(labelledEvents(dust, "bb-dust")), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7 }));
}
