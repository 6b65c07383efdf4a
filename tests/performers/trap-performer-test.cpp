/*
 * Checks the trap performer, whose events depend on the layer, the bar's section, the cue density
 * and the style's seed. performTrap plays one part into a fresh result, and the tests pick events
 * out by label and bar. Times are in ticks, with 240 to a step and 3840 to a bar. With humanising
 * off, starts are exact and the number of random draws can be counted.
 */
#include "performers/genre-performer.h"

#include "performers/chord-voicing.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include "performers/hip-hop-style.h"
#include "performers/performer-test-support.h"

#include <gtest/gtest.h>

namespace
{
// The seed goes into the style, where it decides which hook pattern is played. Swing is 0 by
// default so that notes stay on the grid.
ParsedStyle trapStyle(uint32_t seed, float swing = 0.0f)
{
    ParsedStyle style = hipHopMinorStyle(seed);
    style.profileId = "trap";
    style.swing = swing;
    return style;
}

// The state is taken by reference, so a test can see afterwards how far the generator has moved.
PerformanceResult performTrap(const PatternPart& part, const PhrasePlan& phrase, const ParsedStyle& style,
                              uint64_t& state, const FamilyArticulation& a = steadyArticulation())
{
    PerformanceResult result;
    choosePerformer("trap").perform(result, 0, part, style, a, phrase, { 0.5f, 0.5f, 0.5f, 0.5f }, {}, state);
    return result;
}

PerformanceResult performTrap(const PatternPart& part, const PhrasePlan& phrase, const ParsedStyle& style)
{
    // Tests that don't look at the state share this start value and so get repeatable draws.
    uint64_t state = 9;
    return performTrap(part, phrase, style, state);
}

std::vector<int> startsOf(const std::vector<const PerformanceEvent*>& events)
{
    std::vector<int> starts;
    for (const auto* e : events)
        starts.push_back(e->start);
    return starts;
}
} // namespace

TEST(TrapPerformer, swingMovesOnlyTheOddSteps)
{
    const auto result = performTrap(partOfRole("lead", ""), sectionsOnlyPhrase(), trapStyle(1, 1.0f));
    // Seed 1 puts the hook on steps 0, 3, 9 and 12. Full swing delays the odd steps 3 and 9 by 32
    // ticks and leaves 0 and 12 alone.
    EXPECT_EQ(startsOf(labelledEvents(result, "trap-hook", 0)), (std::vector<int> { 0, 720 + 32, 2160 + 32, 2880 }));
    const auto straight = performTrap(partOfRole("lead", ""), sectionsOnlyPhrase(), trapStyle(0, 1.0f));
    // Seed 0 uses only the even steps 0, 4, 8 and 14, so even full swing moves nothing.
    EXPECT_EQ(startsOf(labelledEvents(straight, "trap-hook", 0)), (std::vector<int> { 0, 960, 1920, 3360 }));
}

TEST(TrapPerformer, hookPlaysChordTonesAThirdAboveTheRegister)
{
    const ParsedStyle style = trapStyle(0);
    int root = 0, third = 0, fifth = 0, seventh = 0;
    // The expected pitches come from the same chordTones helper, with bar 0 as its second
    // argument, so the test follows the harmony and not fixed numbers.
    chordTones(style, 0, 3, root, third, fifth, seventh);
    const auto result = performTrap(partOfRole("lead", ""), sectionsOnlyPhrase(), style);
    const auto hook = labelledEvents(result, "trap-hook", 0);
    ASSERT_EQ(hook.size(), 4u);
    EXPECT_EQ(hook[0]->pitches, std::vector<int> { root + 12 });
    EXPECT_EQ(hook[1]->pitches, std::vector<int> { fifth });
    EXPECT_EQ(hook[2]->pitches, std::vector<int> { root });
    EXPECT_EQ(hook[3]->pitches, std::vector<int> { third });
    EXPECT_EQ(hook[0]->kind, 7);
    EXPECT_EQ(hook[1]->kind, PerformanceKind::Note);
}

TEST(TrapPerformer, leadWithoutCueTakesAirInBarsOneAndFive)
{
    const auto result = performTrap(partOfRole("lead", ""), sectionsOnlyPhrase(), trapStyle(0));
    // Bars 1 and 5 are the second of each group of four. The air event replaces the hook there, so
    // bar 1 has no hook notes.
    EXPECT_EQ(barsOf(labelledEvents(result, "trap-air")), (std::vector<int> { 1, 5 }));
    const auto hookBars = barsOf(labelledEvents(result, "trap-hook"));
    EXPECT_EQ(std::count(hookBars.begin(), hookBars.end(), 1), 0);
    EXPECT_EQ(std::count(hookBars.begin(), hookBars.end(), 0), 4);

    // A cue of density 0.55 fills the two resting bars, while 0.5 still leaves them open.
    const auto dense = performTrap(partOfRole("lead", ""), phraseWithActiveCue(Lead, 0.55f), trapStyle(0));
    EXPECT_TRUE(labelledEvents(dense, "trap-air").empty());
    const auto thin = performTrap(partOfRole("lead", ""), phraseWithActiveCue(Lead, 0.5f), trapStyle(0));
    EXPECT_EQ(barsOf(labelledEvents(thin, "trap-air")), (std::vector<int> { 1, 5 }));
}

TEST(TrapPerformer, sectionsShapeTheHook)
{
    const auto develop = performTrap(partOfRole("lead", ""), sectionsOnlyPhrase(), trapStyle(6));
    // Bar 2 is the first develop bar, and this seed's hook keeps only two notes there.
    EXPECT_EQ(labelledEvents(develop, "trap-hook", 2).size(), 2u);

    const ParsedStyle style = trapStyle(3);
    int root = 0, third = 0, fifth = 0, seventh = 0;
    chordTones(style, 4, 3, root, third, fifth, seventh);
    const auto result = performTrap(partOfRole("lead", ""), sectionsOnlyPhrase(), style);
    const auto shift = labelledEvents(result, "trap-hook", 4);
    ASSERT_EQ(shift.size(), 5u);
    // In the layer-shift bar a low note falls on step 7: the chord's root an octave down, but not
    // below 24.
    EXPECT_EQ(shift[2]->start, (4 * 16 + 7) * 240);
    EXPECT_EQ(shift[2]->pitches, std::vector<int> { std::max(root - 12, 24) });
    EXPECT_EQ(shift[2]->kind, 7);

    const auto cadence = labelledEvents(result, "trap-hook", 6);
    ASSERT_FALSE(cadence.empty());
    // The first cadence note becomes a block, and its velocity must stay within 120.
    EXPECT_EQ(cadence[0]->kind, PerformanceKind::Block);
    EXPECT_LE(cadence[0]->velocity, 120);
}

TEST(TrapPerformer, withoutHumanisingEachHookNoteDrawsTwice)
{
    const PhrasePlan phrase = sectionsOnlyPhrase();
    uint64_t state = 77;
    const auto result = performTrap(partOfRole("lead", ""), phrase, trapStyle(0), state);
    uint64_t expected = 77;
    // Two draws for each hook note must account for the whole change of state, so the air events
    // may not draw anything. An extra draw anywhere would alter all later notes.
    for (size_t i = 0; i < 2 * labelledEvents(result, "trap-hook").size(); ++i)
        rng::lcgStep(expected);
    EXPECT_EQ(state, expected);
}

TEST(TrapPerformer, padMarksTheEvenBars)
{
    const auto result = performTrap(partOfRole("pad", "Texture"), phraseWithActiveCue(Texture, 0.5f), trapStyle(0));
    const auto pads = labelledEvents(result, "trap-pad");
    EXPECT_EQ(barsOf(pads), (std::vector<int> { 0, 2, 4, 6 }));
    // Index 1 is bar 2, which begins at 7680, so the pad enters two steps late. It lasts nine
    // steps and ends at 10320, before the next bar at 11520.
    EXPECT_EQ(pads[1]->start, 8160);
    EXPECT_EQ(pads[1]->length, 2160);
    EXPECT_EQ(pads[1]->kind, PerformanceKind::Roll);
    EXPECT_EQ(pads[1]->rakeJitter, 1);
}

TEST(TrapPerformer, answersFallLateInTheLaterBars)
{
    const auto result
        = performTrap(partOfRole("counter", "CounterMelody"), phraseWithActiveCue(CounterMelody, 0.5f), trapStyle(0, 1.0f));
    const auto answers = labelledEvents(result, "trap-ans");
    // The establish bars 0 and 1 stay silent, and so does bar 4, where the layer shift begins.
    EXPECT_EQ(barsOf(answers), (std::vector<int> { 2, 3, 5, 6, 7 }));
    // 2640 is step 11, an odd step, so full swing adds its 32 ticks.
    EXPECT_EQ(answers[0]->start, 2 * 3840 + 2640 + 32);
}

TEST(TrapPerformer, bedLayersPlayKeysOnlyUnderThePianoName)
{
    // Both parts have the same layer role and cue; only the role name "piano" lets a bed layer
    // play.
    EXPECT_TRUE(performTrap(partOfRole("strings", "Bed"), phraseWithActiveCue(Bed, 0.5f), trapStyle(0)).events.empty());
    const auto result = performTrap(partOfRole("piano", "Bed"), phraseWithActiveCue(Bed, 0.5f), trapStyle(0));
    const auto keys = labelledEvents(result, "trap-keys");
    EXPECT_EQ(barsOf(keys), (std::vector<int> { 0, 2, 4, 6 }));
    EXPECT_EQ(keys[0]->pitches.size(), 2u);
    EXPECT_FLOAT_EQ(keys[0]->rake, 0.2f);
    // At density 0.2 even the piano plays no keys.
    EXPECT_TRUE(labelledEvents(performTrap(partOfRole("piano", "Bed"), phraseWithActiveCue(Bed, 0.2f), trapStyle(0)),
                               "trap-keys")
                    .empty());
}

TEST(TrapPerformer, performsUpToEightBarsAndMarksMissingCues)
{
    struct Case
    {
        int bars;
        size_t expected;
    };
    // Zero and negative bar counts fall back to eight, 12 is cut to eight, and 3 is kept.
    for (const Case c : { Case { 0, 8 }, Case { -3, 8 }, Case { 12, 8 }, Case { 3, 3 } })
    {
        ParsedStyle style = trapStyle(0);
        style.bars = c.bars;
        const auto result = performTrap(partOfRole("pad", "Texture"), sectionsOnlyPhrase(), style);
        EXPECT_EQ(labelledEvents(result, "trap-space").size(), c.expected) << c.bars;
        // A pad without cues writes one marker a bar and nothing else, so the total equals the
        // number of bars played.
        EXPECT_EQ(result.events.size(), c.expected) << c.bars;
    }
}
