/*
 * Checks the bar recipes for pads, strings, piano, guitar and comping. A test builds a style and a
 * plan, plays some bars into a bench, then works out the same bar's chord tones and compares them
 * with the notes that were written. Steps are sixteenths of 240 ticks, sixteen to a bar of 3840.
 * Comping differs from the rest in that its voicing depends on the random state and updates the
 * plan, so those tests drive the writer directly.
 */
#include "melodic-test-support.h"
#include "composer/chord-layer-recipes.h"

#include <gtest/gtest.h>

using namespace melodictest;

namespace
{
struct Played
{
    int pitch;
    int velocity;
};

std::vector<Played> pitchesAndVelocities(const std::vector<NoteEvent>& notes)
{
    std::vector<Played> played;
    for (const auto& note : notes)
        played.push_back({ note.pitch, note.vel });
    return played;
}

// Rebuilds the bar a recipe was given, so expected pitches follow the chord tones instead of being
// fixed numbers. The base lies 48 semitones above the plan's root.
MelodicBar barFor(const ParsedStyle& style, const MelodicSongPlan& plan, int b)
{
    return melodicBarOf(style, plan, plan.rootNote + 48, b);
}
} // namespace

TEST(ChordLayerRecipes, padVoicesByFamily)
{
    struct Case
    {
        const char* family;
        std::vector<int> velocities;
        std::vector<int> toneIndex;
    };
    // toneIndex names the chord tone behind each voice. Boombap leaves out tone 1, and pop adds a
    // fourth voice.
    const Case cases[] = {
        { "hiphop", { 44, 38, 36 }, { 0, 1, 2 } },
        { "boombap", { 44, 36 }, { 0, 2 } },
        { "pop", { 58, 52, 48, 42 }, { 0, 1, 2, 3 } },
    };
    for (const auto& c : cases)
    {
        auto style = plainStyle(c.family);
        style.darkness = 0.3f;
        Bench bench("pad");
        const auto plan = planFor(style, 0, 0);
        playBars(bench, playPadBar, style, plan, 1);
        const auto bar = barFor(style, plan, 0);
        const auto played = pitchesAndVelocities(bench.notes());
        ASSERT_EQ(played.size(), c.velocities.size()) << c.family;
        for (size_t i = 0; i < played.size(); ++i)
        {
            // The lowest voice is the root dropped by an octave; the others stay where the chord
            // puts them.
            const int tone = bar.tones[static_cast<size_t>(c.toneIndex[i])] - (i == 0 ? 12 : 0);
            EXPECT_EQ(played[i].pitch, tone) << c.family << " " << i;
            EXPECT_EQ(played[i].velocity, c.velocities[i]) << c.family << " " << i;
            // Fifteen of the sixteen steps, so the pad lets go one step before the next bar.
            EXPECT_EQ(bench.notes()[i].dur, 15 * 240);
        }
    }
}

TEST(ChordLayerRecipes, stringsHoldTheThirdUnderTheRaisedFifthInTheThirdBar)
{
    auto style = plainStyle("pop");
    Bench bench("strings");
    const auto plan = planFor(style, 0, 0);
    playBars(bench, playStringsBar, style, plan, 4);
    const auto bar = barFor(style, plan, 2);
    const auto third = notesInBar(bench.notes(), 2);
    ASSERT_EQ(third.size(), 2u);
    // The moving voice comes first in the list: the fifth, an octave up and one step shorter than
    // the third held beneath it.
    EXPECT_EQ(third[0].pitch, bar.tones[2] + 12);
    EXPECT_EQ(third[0].dur, 14 * 240);
    EXPECT_EQ(third[1].pitch, bar.tones[1]);
    EXPECT_EQ(third[1].dur, 15 * 240);
    EXPECT_EQ(third[1].start, 2 * 3840);
    // The first bar's strings enter on step 2, at tick 480, not on the bar line.
    EXPECT_EQ(notesInBar(bench.notes(), 0)[0].start, 2 * 240);
}

TEST(ChordLayerRecipes, darkPocketPianoRestsInTheAnswerBars)
{
    auto style = plainStyle("hiphop");
    style.darkPocket = true;
    Bench bench("piano");
    playBars(bench, playPianoBar, style, planFor(style, 2, 3), 12);
    // The rests fall on the second bar of each group of four, so 12 bars show the pattern three
    // times.
    for (const int b : { 1, 5, 9 })
        EXPECT_TRUE(notesBetweenSteps(bench.notes(), b, 0, 15).empty()) << b;
    EXPECT_EQ(notesBetweenSteps(bench.notes(), 0, 0, 15).size(), 4u);
    EXPECT_EQ(notesBetweenSteps(bench.notes(), 3, 0, 15).size(), 2u);
}

TEST(ChordLayerRecipes, pianoStabsFollowTheRhythm)
{
    auto style = plainStyle("pop");
    Bench bench("piano");
    const auto plan = planFor(style, 2, 0);
    playBars(bench, playPianoBar, style, plan, 3);
    const auto bar = barFor(style, plan, 2);
    const auto stabs = notesInBar(bench.notes(), 2);
    ASSERT_EQ(stabs.size(), 4u);
    const std::array<int, 4> steps { 2, 6, 10, 14 };
    // The stabs break the chord up in the order root, fifth, third, then the fourth tone.
    const std::array<int, 4> tones { bar.tones[0], bar.tones[2], bar.tones[1], bar.tones[3] };
    for (size_t i = 0; i < stabs.size(); ++i)
    {
        // The first stab lands at 7680 + 480 = 8160.
        EXPECT_EQ(stabs[i].start, 2 * 3840 + steps[i] * 240);
        EXPECT_EQ(stabs[i].pitch, tones[i]);
    }
    // The same rhythm plays one stab fewer in the first bar, so the pattern depends on the bar as
    // well.
    EXPECT_EQ(notesInBar(bench.notes(), 0).size(), 3u);
}

TEST(ChordLayerRecipes, guitarHitsByFamilyRhythmAndBar)
{
    struct Case
    {
        const char* family;
        int rhythm;
        int bar;
        std::vector<int> steps;
    };
    // The same rhythm can change with the bar: pop rhythm 0 plays steps 0, 6 and 10 in bar 0, and
    // 4, 11 and 14 in bar 1. Country rhythm 5 and pop rhythm 6 share one row of hits.
    const Case cases[] = {
        { "country", 2, 1, { 0, 4, 8, 12 } }, { "country", 5, 0, { 0, 3, 8, 13 } }, { "pop", 1, 0, { 4, 11, 14 } },
        { "pop", 2, 0, { 2, 7, 12 } },         { "pop", 2, 1, { 0, 6, 10 } },        { "pop", 0, 1, { 4, 11, 14 } },
        { "pop", 0, 0, { 0, 6, 10 } },         { "pop", 6, 1, { 0, 3, 8, 13 } },
    };
    for (const auto& c : cases)
    {
        const auto& hits = guitarHitsFor(plainStyle(c.family), c.rhythm, c.bar);
        // Only the first count entries of steps are hits, so the rest are left out of the
        // comparison.
        EXPECT_EQ(std::vector<int>(hits.steps.begin(), hits.steps.begin() + hits.count), c.steps)
            << c.family << " " << c.rhythm << " " << c.bar;
    }
}

TEST(ChordLayerRecipes, countryGuitarStrumsFourVoicesDownAndUp)
{
    auto style = plainStyle("country");
    style.scaleIndex = 0;
    style.density = 0.5f;
    Bench bench("guitar");
    const auto plan = planFor(style, 2, 0);
    playBars(bench, playGuitarBar, style, plan, 2);
    for (int b = 0; b < 2; ++b)
    {
        const auto bar = barFor(style, plan, b);
        // Voices from low to high: root an octave down, third, fifth, root an octave up.
        const std::vector<int> down { bar.tones[0] - 12, bar.tones[1], bar.tones[2], bar.tones[0] + 12 };
        // The range opens one step before the bar because a strum may start slightly ahead of the
        // beat.
        const auto notes = notesBetweenSteps(bench.notes(), b, -1, 15);
        ASSERT_EQ(notes.size(), 16u) << b;
        for (int hit = 0; hit < 4; ++hit)
        {
            const int grid = (16 * b + 4 * hit) * 240;
            const auto first = notes[static_cast<size_t>(4 * hit)];
            // The first string may stray up to 8 ticks from the grid, a small part of a 240-tick
            // step.
            EXPECT_LE(std::abs(first.start - grid), 8) << b << " " << hit;
            for (int string = 0; string < 4; ++string)
            {
                // Odd hits are up strokes and read the voices backwards: on hit 1, string 0 takes
                // voice 3, the high root.
                const size_t voice = static_cast<size_t>(hit % 2 == 0 ? string : 3 - string);
                EXPECT_EQ(notes[static_cast<size_t>(4 * hit + string)].pitch, down[voice]) << b << " " << hit;
            }
        }
    }
}

TEST(ChordLayerRecipes, guitarUpStrokeStartsOnTheHighestOfThreeVoices)
{
    auto style = plainStyle("pop");
    style.density = 0.5f;
    Bench bench("guitar");
    const auto plan = planFor(style, 3, 0);
    playBars(bench, playGuitarBar, style, plan, 2);
    for (int b = 0; b < 2; ++b)
    {
        const auto bar = barFor(style, plan, b);
        const auto notes = notesBetweenSteps(bench.notes(), b, -1, 15);
        // Four hits of three voices, so hit h starts at index 3 * h and ends two notes later.
        ASSERT_EQ(notes.size(), 12u) << b;
        for (size_t hit = 0; hit < 4; ++hit)
        {
            const bool up = hit % 2 == 1;
            EXPECT_EQ(notes[3 * hit].pitch, up ? bar.tones[2] : bar.tones[0]);
            EXPECT_EQ(notes[3 * hit + 2].pitch, up ? bar.tones[0] : bar.tones[2]);
        }
    }
}

namespace
{
MelodicLayer compingLayer(float density)
{
    MelodicLayer layer = layerForDensity(density, 0.5f);
    layer.layerRole = ChordBed;
    layer.registerBase = 48;
    return layer;
}
} // namespace

TEST(ChordLayerRecipes, compingStabStrumsTwoStrings)
{
    auto style = plainStyle("hiphop");
    int stabs = 0;
    // The kind of comping figure is drawn at random, so many seeds are tried and only those that
    // gave a stab are judged.
    for (uint64_t seed = 1; seed < 60; ++seed)
    {
        Bench bench("pad");
        bench.state = seed;
        // A new plan for each seed, because comping stores its top note in it and would carry that
        // into the next try.
        auto plan = planFor(style, 0, 0);
        const auto layer = compingLayer(0.2f);
        auto writer = bench.writer();
        playChordCompingBar(writer, style, plan, layer, barFor(style, plan, 0));
        if (bench.parts[0].label != "stab")
            continue;
        ++stabs;
        ASSERT_EQ(bench.notes().size(), 2u);
        // The two strings are a fifth apart, and the upper one is what the plan remembers.
        EXPECT_EQ(bench.notes()[1].pitch - bench.notes()[0].pitch, 7);
        EXPECT_EQ(plan.compingTop, bench.notes()[1].pitch);
    }
    // Without this the test would pass even if no seed produced a stab.
    EXPECT_GT(stabs, 0);
}

TEST(ChordLayerRecipes, trapCompingHitsOncePerBar)
{
    for (const char* family : { "trap", "drill" })
    {
        auto style = plainStyle(family);
        Bench bench("guitar");
        auto plan = planFor(style, 0, 0);
        plan.defaults.weights = { 0.5f, 0.0f, 0.4f, 1.0f };
        auto layer = compingLayer(0.9f);
        layer.articulation.rake = 0.5f;
        auto writer = bench.writer();
        // One writer and one plan serve all eight bars, so what a bar leaves in them carries over
        // to the next.
        for (int b = 0; b < 8; ++b)
            playChordCompingBar(writer, style, plan, layer, barFor(style, plan, b));
        for (int b = 0; b < 8; ++b)
        {
            EXPECT_FALSE(notesBetweenSteps(bench.notes(), b, -1, 2).empty()) << family << " " << b;
            // Works in both directions: trap must have nothing after its opening hit, while drill
            // must have more notes in each bar.
            EXPECT_EQ(notesBetweenSteps(bench.notes(), b, 4, 15).empty(), juce::String(family) == "trap") << family << " " << b;
        }
    }
}
