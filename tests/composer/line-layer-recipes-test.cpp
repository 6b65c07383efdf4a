/*
 * Plays the lead, counter, arpeggio and bell recipes bar by bar on a test bench and checks the
 * notes they leave there. A style and a plan go in, playBars calls one recipe for a run of bars,
 * and notesInBar picks out the bar to inspect. Positions are in ticks: 240 to a step and 16 steps,
 * or 3840 ticks, to a bar. Phrases are four bars long, which is why many expectations repeat with
 * the bar number modulo 4.
 */
#include "melodic-test-support.h"
#include "song/scale-steps.h"
#include "composer/line-layer-recipes.h"
#include "support/note-fields.h"

#include <gtest/gtest.h>

using namespace melodictest;

TEST(LineLayerRecipes, boomBapLeadThinsTheAnswerAndTheCadence)
{
    for (const int rhythm : { 0, 2, 6 })
    {
        auto style = plainStyle("boombap");
        style.density = 0.46f;
        style.aiAssisted = true;
        Bench bench;
        const auto plan = planFor(style, rhythm, 3);
        playBars(bench, playLeadBar, style, plan, 8);
        // Note counts for the four bars of a phrase: full motif, thinned answer, full motif, then
        // a cadence one note short. Eight bars prove that the pattern repeats.
        const std::array<size_t, 4> expected { 5, 2, 5, 4 };
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(notesInBar(bench.notes(), b).size(), expected[static_cast<size_t>(b % 4)]) << rhythm << " " << b;
        const auto answer = notesInBar(bench.notes(), 1);
        // The two notes left in the answer are its first and third motif positions, hence indexes
        // 0 and 2.
        EXPECT_EQ(answer[0].start, 3840 + plan.answer[0].step * 240);
        EXPECT_EQ(answer[1].start, 3840 + plan.answer[2].step * 240);
    }
}

TEST(LineLayerRecipes, leadCadenceLandsOnTheChordRootForFourSteps)
{
    auto style = plainStyle("pop");
    style.energy = 0.5f;
    style.darkness = 0.3f;
    Bench bench;
    playBars(bench, playLeadBar, style, planFor(style, 0, 0), 4);
    const auto cadenceBar = notesInBar(bench.notes(), 3);
    ASSERT_EQ(cadenceBar.size(), 5u);
    EXPECT_EQ(cadenceBar.back().pitch, scaleStepPitch(48, 1, style.degrees[3]));
    // The closing note is held for four steps, 960 ticks, while the opening one stops 6 ticks
    // short of its two steps, at 474.
    EXPECT_EQ(cadenceBar.back().dur, 4 * 240);
    EXPECT_EQ(cadenceBar.front().dur, 2 * 240 - 6);
    EXPECT_EQ(cadenceBar.front().vel, 90 + 11 + 8);
}

TEST(LineLayerRecipes, hookRepeatPlaysTheContourOnEachEvenBarsOwnDegree)
{
    auto style = plainStyle("pop");
    style.hookRepeat = true;
    style.energy = 0.9f;
    style.darkness = 0.3f;
    style.leap = 0.9f;
    Bench bench;
    const auto plan = planFor(style, 1, 5);
    playBars(bench, playLeadBar, style, plan, 8);
    // Even bars carry the hook. Bars 0 and 4 share a chord degree, as do 2 and 6, so the same
    // contour sounds at the same pitches again four bars later.
    for (const int b : { 0, 2, 4, 6 })
    {
        const auto bar = notesInBar(bench.notes(), b);
        ASSERT_EQ(bar.size(), 5u);
        for (size_t k = 0; k < bar.size(); ++k)
        {
            int pitch = scaleStepPitch(12 * plan.baseOctave, 1, style.degrees[static_cast<size_t>(b % 4)] + plan.contour[k]);
            // The expected pitch is folded by a single octave into 55 to 88: 54 becomes 66 and 89
            // becomes 77.
            if (pitch < 55)
                pitch += 12;
            if (pitch > 88)
                pitch -= 12;
            EXPECT_EQ(bar[k].pitch, pitch) << b << " " << k;
        }
    }
    EXPECT_EQ(pitchesOf(notesInBar(bench.notes(), 0)), pitchesOf(notesInBar(bench.notes(), 4)));
}

TEST(LineLayerRecipes, darkPocketLeadStaysBetween55And76)
{
    for (int contour = 0; contour < 7; ++contour)
        for (int root = 0; root < 12; root += 5)
        {
            auto style = plainStyle("hiphop");
            style.darkPocket = true;
            Bench bench;
            auto plan = planFor(style, contour % 8, contour);
            plan.rootNote = root;
            playBars(bench, playLeadBar, style, plan, 8);
            for (const auto& note : bench.notes())
            {
                EXPECT_GE(note.pitch, 55);
                EXPECT_LE(note.pitch, 76);
            }
            // The last bar of a dark pocket phrase keeps two notes.
            EXPECT_EQ(notesInBar(bench.notes(), 3).size(), 2u);
        }
}

TEST(LineLayerRecipes, aiAssistedLeadMayAddPickupsAndGhosts)
{
    auto style = plainStyle("pop");
    style.aiAssisted = true;
    style.density = 0.9f;
    // Extra notes are drawn at random, so one seed may add none; the largest count over 29 seeds
    // shows that they can appear.
    size_t most = 0;
    for (uint64_t seed = 1; seed < 30; ++seed)
    {
        Bench bench;
        bench.state = seed;
        playBars(bench, playLeadBar, style, planFor(style, 0, 0), 4);
        most = std::max(most, bench.notes().size());
        const auto& notes = bench.notes();
        for (size_t i = 1; i < notes.size(); ++i)
            if (notes[i].dur == 120)
            {
                EXPECT_EQ(notes[i].vel, notes[i - 1].vel - 28) << notes[i].start;
                const int move = notes[i].pitch - notes[i - 1].pitch;
                EXPECT_TRUE(move == 2 || move == -1) << move;
            }
    }
    // Four bars of five motif notes make 20, so a larger total needs at least one added note.
    EXPECT_GT(most, 20u);
}

TEST(LineLayerRecipes, counterAnswersWithThreeNotesInTheFirstBarAndLaterInRnb)
{
    auto pop = plainStyle("pop");
    auto rnb = plainStyle("rnb");
    Bench popBench("counter");
    Bench rnbBench("counter");
    playBars(popBench, playCounterBar, pop, planFor(pop, 0, 1), 4);
    playBars(rnbBench, playCounterBar, rnb, planFor(rnb, 0, 1), 4);
    EXPECT_EQ(notesInBar(popBench.notes(), 0).size(), 3u);
    EXPECT_EQ(notesInBar(popBench.notes(), 1).size(), 4u);
    // Equal counts are required before the loop pairs the notes by index.
    ASSERT_EQ(popBench.notes().size(), rnbBench.notes().size());
    for (size_t i = 0; i < popBench.notes().size(); ++i)
        EXPECT_EQ(rnbBench.notes()[i].start, popBench.notes()[i].start + 240);
    EXPECT_EQ(popBench.notes()[0].start, (3 + 2) * 240);
    EXPECT_EQ(popBench.notes()[0].vel, 62);
}

TEST(LineLayerRecipes, arpeggioPlaysEighthsOrQuarters)
{
    for (const float density : { 0.4f, 0.6f })
    {
        auto style = plainStyle("edm");
        style.density = density;
        style.energy = 0.7f;
        Bench bench("arp");
        playBars(bench, playArpBar, style, planFor(style, 0, 0), 2);
        // The second bar is used so that a missing bar offset would show. At density 0.4 its last
        // note starts at 3840 + 3 * 4 * 240 = 6720.
        const auto bar = notesInBar(bench.notes(), 1);
        ASSERT_EQ(bar.size(), density < 0.5f ? 4u : 8u);
        const int step = density < 0.5f ? 4 : 2;
        for (size_t k = 0; k < bar.size(); ++k)
            EXPECT_EQ(bar[k].start, 3840 + static_cast<int>(k) * step * 240);
        EXPECT_EQ(bar[0].pitch, scaleStepPitch(60, 1, style.degrees[1]));
        // Notes last one step less 4 ticks at both densities, so quarters leave more silence
        // between them than eighths.
        EXPECT_EQ(bar[0].dur, 236);
    }
}

TEST(LineLayerRecipes, bellsRestOnThePhraseStartAndNeedEnergyInItsThirdBar)
{
    for (const float energy : { 0.5f, 0.6f })
    {
        auto style = plainStyle("pop");
        style.energy = energy;
        Bench bench("bells");
        playBars(bench, playBellsBar, style, planFor(style, 0, 0), 12);
        for (const int b : { 0, 4, 8 })
            EXPECT_TRUE(notesInBar(bench.notes(), b).empty()) << b;
        // The two energies lie on either side of the limit: at 0.5 the third bar is silent, at 0.6
        // it has one bell.
        EXPECT_EQ(notesInBar(bench.notes(), 2).size(), energy > 0.55f ? 1u : 0u);
        const auto fifth = notesInBar(bench.notes(), 5);
        ASSERT_EQ(fifth.size(), 1u);
        // Four scale steps above the chord's degree is its fifth. The bell falls on step 12 of bar
        // 5, tick 22080, and rings for three steps.
        EXPECT_EQ(fifth[0].pitch, scaleStepPitch(72, 1, style.degrees[1] + 4));
        EXPECT_EQ(fifth[0].start, (5 * 16 + 12) * 240);
        EXPECT_EQ(fifth[0].dur, 720);
    }
}
