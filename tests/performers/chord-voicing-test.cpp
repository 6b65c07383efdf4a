/*
 * Tests how a bar's chord becomes playable pitches: the four chord tones are worked out from the
 * style, a voicing is drawn from them, and the result is moved by octaves towards a target. The
 * first two steps are deterministic and checked against fixed numbers or tables where possible,
 * while the voicing choice is swept over seeds or compared with a parallel random generator.
 */
#include "performers/chord-voicing.h"

#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <gtest/gtest.h>

TEST(ChordTones, naturalMinorSixthDegree)
{
    ParsedStyle style;
    style.rootNote = 0;
    style.scaleIndex = 1;
    style.degrees = { 0, 5, 3, 6 };
    int root = 0, third = 0, fifth = 0, seventh = 0;
    // Bar 1 has degree 5, which is 8 semitones above C in natural minor, so the root is 48 + 8 =
    // 56.
    chordTones(style, 1, 0, root, third, fifth, seventh);
    EXPECT_EQ((std::vector<int> { root, third, fifth, seventh }), (std::vector<int> { 56, 60, 63, 67 }));
    // Bar 5 wraps round the four degrees to bar 1, and the shift of 12 lifts its root from 56 to
    // 68.
    chordTones(style, 5, 12, root, third, fifth, seventh);
    EXPECT_EQ(root, 68);

    style.scaleIndex = 42; // above 7: natural minor
    chordTones(style, 1, 0, root, third, fifth, seventh);
    EXPECT_EQ(seventh, 67);
    style.scaleIndex = 5; // five-step pentatonic wraps sooner
    style.degrees = { 4, 0, 0, 0 };
    chordTones(style, 0, 0, root, third, fifth, seventh);
    EXPECT_EQ(root, 58);
    // The third lies two scale steps above degree 4. Step 6 of a five-note scale is step 1 an
    // octave higher: 48 + 12 + 3 = 63.
    EXPECT_EQ(third, 63);
}

TEST(FitRegister, octaveShiftsAsWorkedThrough)
{
    struct Case
    {
        std::vector<int> in;
        int target;
        std::vector<int> out;
    };
    // Whole octaves are added or removed, so the intervals survive: { 110, 120 } falls by 24 to {
    // 86, 96 }. A target of 0 leaves the pitches where they are.
    const Case cases[] = {
        { { 60, 64, 67 }, 73, { 60, 64, 67 } }, { { 60, 64, 67 }, 79, { 72, 76, 79 } }, { { 110, 120 }, 90, { 86, 96 } },
        { { 5, 10 }, 40, { 29, 34 } },          { { 60, 66 }, 60, { 48, 54 } },         { { 60 }, 0, { 60 } },
        { {}, 70, {} },
    };
    for (const auto& c : cases)
    {
        auto pitches = c.in;
        fitRegister(pitches, c.target);
        EXPECT_EQ(pitches, c.out) << c.target;
    }
}

TEST(ChooseChordVoicing, densityThinsAndStabIsRootAndFifth)
{
    for (uint64_t seed = 1; seed < 200; ++seed)
    {
        uint64_t state = seed;
        // The last argument is the density, and 0.2 allows two pitches at most. The state moves on
        // with each call, so the three calls in one pass use different draws.
        const auto sparse = chooseChordVoicing(60, 63, 67, 70, true, 0, state, 0.9f, 0.2f);
        EXPECT_LE(sparse.pitches.size(), 2u);
        if (sparse.kind == ChordVoicingKind::Stab)
        {
            EXPECT_EQ(sparse.pitches, (std::vector<int> { 60, 67 }));
        }
        const auto middle = chooseChordVoicing(60, 63, 67, 70, true, 0, state, 0.9f, 0.45f);
        EXPECT_LE(middle.pitches.size(), 3u);
        const auto full = chooseChordVoicing(60, 63, 67, 70, true, 72, state, 0.5f, 0.9f);
        EXPECT_TRUE(std::is_sorted(full.pitches.begin(), full.pitches.end()));
        EXPECT_EQ(full.kindName, chordVoicingKindName(full.kind));
    }
}

TEST(ChooseChordVoicing, drawsOneOrTwoStepsAndDropsDuplicates)
{
    uint64_t state = 9;
    // A twin generator takes exactly one draw. Equal states afterwards prove that the triad used
    // one draw too, and the twin's value predicts which kind was picked.
    uint64_t probe = 9;
    const float u = rng::unitFloat(probe);
    const auto triad = chooseChordVoicing(60, 64, 67, 71, false, 0, state, 0.5f, 0.9f);
    EXPECT_EQ(state, probe);
    EXPECT_EQ(
        triad.kind, u < 0.45f ? ChordVoicingKind::Triad : (u < 0.75f ? ChordVoicingKind::Open : ChordVoicingKind::Broken));

    uint64_t low = 3;
    const auto clamped = chooseChordVoicing(5, 0, 7, 10, false, 0, low, 0.1f, 0.9f);
    EXPECT_EQ(std::adjacent_find(clamped.pitches.begin(), clamped.pitches.end()), clamped.pitches.end());
}
