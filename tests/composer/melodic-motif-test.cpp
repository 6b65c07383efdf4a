/*
 * Checks how a style is turned into the choices behind a motif: rhythm row, answer rhythm,
 * contour, octave, layer counts and the chord tones of a bar. Most checks are tables of cases, one
 * struct per row. Where a choice may be random, a second state makes the same draw alongside, so
 * both the value and the number of draws are pinned. That matters because the state is shared with
 * later composing, and an extra draw would change the notes that follow.
 */
#include "melodic-test-support.h"
#include "composer/melodic-motif.h"
#include "song/seeded-random.h"

#include <gtest/gtest.h>

using namespace melodictest;

TEST(MelodicMotif, rhythmIndexFollowsTheVariantAndTheFamily)
{
    struct Case
    {
        const char* family;
        bool darkPocket;
        int rhythm;
        int variant;
        int expected;
    };
    // For trap the index is rhythm plus variant, wrapped at 8: 4 + 4 gives 0. A rhythm beyond the
    // table is held to the last row first, so 11 gives 7 rather than 3. Other families map some of
    // the results to different rows.
    const Case cases[] = {
        { "boombap", false, 5, 6, 6 }, { "hiphop", false, 3, 4, 0 }, { "hiphop", false, 3, 5, 0 },
        { "hiphop", false, 3, 2, 4 },  { "boombap", false, 3, 4, 2 }, { "lofi", false, 1, -3, 2 },
        { "hiphop", true, 4, 1, 3 },   { "hiphop", false, 6, 0, 6 },  { "trap", false, 4, 4, 0 },
        { "trap", false, 11, 0, 7 },
    };
    for (const auto& c : cases)
    {
        auto style = plainStyle(c.family);
        style.darkPocket = c.darkPocket;
        style.rhythm = c.rhythm;
        style.styleVariant = c.variant;
        uint64_t state = 7;
        EXPECT_EQ(motifRhythmIndex(style, state), c.expected) << c.family << " " << c.rhythm << " " << c.variant;
        EXPECT_EQ(state, 7u) << "a fixed rhythm draws nothing";
    }

    auto drawn = plainStyle("trap");
    uint64_t state = 99;
    // Starts equal to the state above and makes the same single draw, giving both the expected
    // index and the expected state afterwards.
    uint64_t expectedState = 99;
    EXPECT_EQ(motifRhythmIndex(drawn, state), rng::topBits3(expectedState));
    EXPECT_EQ(state, expectedState);
}

TEST(MelodicMotif, answerRhythmOfTheDarkPocketShortensAndMovesTheMotif)
{
    auto style = plainStyle("hiphop");
    style.darkPocket = true;
    const MotifRhythm answer = answerRhythm(style, 0);
    // Pairs of step and length in steps. The last one, 12 and 3, ends at step 15, inside the bar.
    const MotifRhythm expected { { { 0, 2 }, { 3, 1 }, { 6, 1 }, { 9, 2 }, { 12, 3 } } };
    for (size_t k = 0; k < answer.size(); ++k)
    {
        EXPECT_EQ(answer[k].step, expected[k].step) << k;
        EXPECT_EQ(answer[k].length, expected[k].length) << k;
    }

    struct Case
    {
        int rhythm;
        int variant;
        int row;
    };
    style.darkPocket = false;
    // The expected row is rhythm + 1 + variant % 2, wrapped at 8. Rhythm 3 with variant 3 gives 5,
    // rhythm 7 with variant 0 gives 0, and variant -1 cancels the 1 because the remainder keeps
    // its sign.
    for (const Case c : { Case { 0, 0, 1 }, Case { 7, 0, 0 }, Case { 6, 1, 0 }, Case { 0, -1, 0 }, Case { 3, 3, 5 } })
    {
        style.styleVariant = c.variant;
        EXPECT_EQ(answerRhythm(style, c.rhythm)[0].step, motifRhythmTable[static_cast<size_t>(c.row)][0].step);
        EXPECT_EQ(answerRhythm(style, c.rhythm)[4].step, motifRhythmTable[static_cast<size_t>(c.row)][4].step);
    }
}

TEST(MelodicMotif, contourIndexFromTheStyle)
{
    struct Case
    {
        const char* family;
        int contour;
        bool darkPocket;
        float darkness;
        float energy;
        int expected;
    };
    // The dark pocket gives contour 3 even when the style asks for another. A requested 9 is held
    // to 6, the last contour, and -1 leaves the choice to darkness and energy.
    const Case cases[] = {
        { "trap", 5, true, 0.2f, 0.2f, 3 },   { "trap", 5, false, 0.2f, 0.2f, 5 }, { "trap", 9, false, 0.2f, 0.2f, 6 },
        { "trap", -1, false, 0.7f, 0.9f, 1 }, { "trap", -1, false, 0.8f, 0.9f, 3 }, { "rnb", -1, false, 0.5f, 0.5f, 2 },
        { "lofi", -1, true, 0.5f, 0.5f, 3 },  { "hiphop", 1, true, 0.5f, 0.5f, 3 },
    };
    for (const auto& c : cases)
    {
        auto style = plainStyle(c.family);
        style.contour = c.contour;
        style.darkPocket = c.darkPocket;
        style.darkness = c.darkness;
        style.energy = c.energy;
        uint64_t state = 3;
        EXPECT_EQ(motifContourIndex(style, state), c.expected) << c.family << " " << c.contour;
        EXPECT_EQ(state, 3u);
    }

    auto drawn = plainStyle("pop");
    drawn.darkness = 0.3f;
    drawn.energy = 0.5f;
    drawn.styleVariant = 5;
    uint64_t state = 41;
    uint64_t expectedState = 41;
    // With variant 5 the draw of 0 to 2 gives 5, 6 or 0, as the sum wraps at seven contours.
    EXPECT_EQ(motifContourIndex(drawn, state), (5 + rng::below(expectedState, 3)) % 7);
    EXPECT_EQ(state, expectedState);
}

TEST(MelodicMotif, layerCountsComeFromTheDensityOrTheFallback)
{
    struct Case
    {
        float density;
        float fallback;
        float used;
        int sustain;
        int stabs;
        int broken;
    };
    // Densities of 0 and 0.01 count as unset and use the fallback. The fallback is not limited, so
    // 2.0 and -1.0 are kept as they are, giving complexity factors of 1.9 and 0.1, while the note
    // counts stay within small bounds.
    for (const Case c : { Case { 0.0f, 0.3f, 0.3f, 2, 3, 3 }, Case { 0.5f, 0.9f, 0.5f, 3, 3, 4 },
                          Case { 0.9f, 0.1f, 0.9f, 4, 4, 5 }, Case { 0.01f, 2.0f, 2.0f, 4, 4, 6 },
                          Case { 0.01f, -1.0f, -1.0f, 2, 3, 2 } })
    {
        const MelodicLayer layer = layerForDensity(c.density, c.fallback);
        EXPECT_FLOAT_EQ(layer.density, c.used);
        EXPECT_EQ(layer.sustainCount, c.sustain) << c.density;
        EXPECT_EQ(layer.stabCount, c.stabs) << c.density;
        EXPECT_EQ(layer.brokenCount, c.broken) << c.density;
        EXPECT_FLOAT_EQ(layer.complexityFactor, 0.7f + 0.6f * c.used);
    }
}

TEST(MelodicMotif, baseOctaveAndBarChordTones)
{
    auto style = plainStyle("trap");
    style.darkness = 0.3f;
    style.energy = 0.9f;
    EXPECT_EQ(motifBaseOctave(style), 5);
    // The dark pocket lowers the motif by one octave even at high energy.
    style.darkPocket = true;
    EXPECT_EQ(motifBaseOctave(style), 4);

    const auto plan = planFor(style, 2, 0);
    // Bar 5 is the second bar of its phrase, so it takes the answer rhythm.
    const MelodicBar bar = melodicBarOf(style, plan, 48 + 3, 5);
    EXPECT_EQ(bar.phrasePosition, 1);
    EXPECT_EQ(bar.degree, 5);
    // On root 51, scale steps 5, 7, 9 and 11 of the minor scale lie 8, 12, 15 and 19 semitones up,
    // which gives these four tones.
    EXPECT_EQ(bar.tones, (std::array<int, 4> { 59, 63, 66, 70 }));
    EXPECT_EQ(bar.rhythm[3].step, plan.answer[3].step);
}
