/*
 * Checks the R&B harmony in two stages: planRnbHarmony picks a chord for each bar, then
 * voiceRnbChord turns the chords into pitches. Both draw from one generator state, so planning has
 * to come first and the same state has to be passed on. Since chords are drawn at random, tests
 * either search for a seed with the wanted quality, run many seeds against a rule, or build the
 * chords by hand.
 */
#include "performers/rnb-chord-voicing.h"

#include "performers/chord-voicing.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include "performers/hip-hop-style.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** The first generator seed whose plan gives bar 0 the quality. */
uint64_t seedWithFirstQuality(const ParsedStyle& style, int quality)
{
    for (uint64_t i = 1; i < 1000; ++i)
    {
        // An odd factor keeps the seeds distinct even though the product wraps at 64 bits, and it
        // spreads the small counters widely.
        const uint64_t seed = i * 0x9E3779B97F4A7C15ULL;
        // Planning advances the state, so a copy is used and the untouched seed can be returned
        // for callers to replay.
        uint64_t state = seed;
        if (planRnbHarmony(style, state).front().quality == quality)
            return seed;
    }
    // The failure is recorded without stopping the test, so a usable seed still has to be
    // returned.
    ADD_FAILURE() << "no seed gives quality " << quality;
    return 1;
}
} // namespace

TEST(RnbChordVoicing, lowRootStaysWithin28And96)
{
    // The root drops an octave and is then held to the range: 38 gives 26, raised to 28, and 110
    // gives 98, lowered to 96.
    EXPECT_EQ(rnbLowRoot(38), 28);
    EXPECT_EQ(rnbLowRoot(52), 40);
    EXPECT_EQ(rnbLowRoot(110), 96);
}

TEST(RnbChordVoicing, voiceLeadingCostOfCommonTonesAndSmallMoves)
{
    // The shared 55 counts in favour and the other notes move by at most 3, so the cost falls
    // below zero.
    EXPECT_NEAR(rnbVoiceLeadingCost({ 48, 55, 60, 63 }, { 51, 55, 58, 62 }), -3.3f, 1e-5f);
    EXPECT_EQ(rnbVoiceLeadingCost({}, { 51, 55 }), 0.0f);
    // A bass leap of ten semitones pays for the three beyond seven.
    EXPECT_NEAR(rnbVoiceLeadingCost({ 48 }, { 58 }), 2.2f * 10.0f + 10.0f + 12.0f, 1e-4f);
}

TEST(RnbChordVoicing, planFollowsTheDegreeRules)
{
    const ParsedStyle minor = hipHopMinorStyle();
    for (uint64_t seed = 1; seed < 60; ++seed)
    {
        uint64_t state = seed;
        const auto chords = planRnbHarmony(minor, state);
        ASSERT_EQ(chords.size(), 8u);
        EXPECT_TRUE(chords[0].quality == RnbQuality::Min9 || chords[0].quality == RnbQuality::Min7);
        for (const auto& c : chords)
        {
            EXPECT_NE(c.quality, RnbQuality::Dom7);
            EXPECT_EQ(c.ninth, c.root + 14);
            EXPECT_EQ(c.sixth, c.root + 9);
            EXPECT_EQ(c.name, rnbQualityName(c.quality));
        }
        // Eight chords must use exactly eight draws. One more or less would shift everything drawn
        // later from the same state.
        uint64_t expected = seed;
        for (int i = 0; i < 8; ++i)
            rng::lcgStep(expected);
        EXPECT_EQ(state, expected);
    }

    ParsedStyle lydian = hipHopMinorStyle();
    lydian.scaleIndex = 7;
    // Four equal degrees put every chord under the same rule, whichever bar it falls in.
    lydian.degrees = { 4, 4, 4, 4 };
    for (uint64_t seed = 1; seed < 60; ++seed)
    {
        uint64_t state = seed;
        for (const auto& c : planRnbHarmony(lydian, state))
        {
            EXPECT_TRUE(c.quality == RnbQuality::Dom7 || c.quality == RnbQuality::Dom9 || c.quality == RnbQuality::Sus4
                        || c.quality == RnbQuality::Shell);
            if (c.quality == RnbQuality::Dom7 || c.quality == RnbQuality::Dom9)
            {
                EXPECT_EQ(c.seventh, c.root + 10);
            }
        }
    }
}

TEST(RnbChordVoicing, firstChordTakesItsOwnRecipe)
{
    const ParsedStyle style = hipHopMinorStyle();
    uint64_t state = seedWithFirstQuality(style, RnbQuality::Min7);
    const auto chords = planRnbHarmony(style, state);
    const auto voicings = voiceRnbChord(chords, state, 0.5f);
    const RnbBarChord& c = chords.front();
    // The recipe lists notes by function, whereas voicings come out in ascending order, hence the
    // sort.
    std::vector<int> expected { rnbLowRoot(c.root), c.third, c.fifth, c.seventh };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(voicings.front().pitches, expected);
    EXPECT_EQ(voicings.front().name, "min7");
    EXPECT_EQ(voicings.size(), chords.size());
}

TEST(RnbChordVoicing, narrowWeightThinsVoicingsToThreeNotes)
{
    const ParsedStyle style = hipHopMinorStyle();
    const uint64_t seed = seedWithFirstQuality(style, RnbQuality::Min9);
    // The limit is strict: 0.4 thins the five notes to three, while exactly 0.45 keeps them all.
    for (float w : { 0.4f, 0.45f })
    {
        uint64_t state = seed;
        const auto voicings = voiceRnbChord(planRnbHarmony(style, state), state, w);
        EXPECT_EQ(voicings.front().pitches.size(), w < 0.45f ? 3u : 5u) << w;
        for (const auto& v : voicings)
        {
            EXPECT_TRUE(std::is_sorted(v.pitches.begin(), v.pitches.end()));
            // Sorted with no equal neighbours means that no pitch occurs twice.
            EXPECT_EQ(std::adjacent_find(v.pitches.begin(), v.pitches.end()), v.pitches.end());
            if (w < 0.45f)
            {
                EXPECT_LE(v.pitches.size(), 3u);
            }
        }
    }
}

TEST(RnbChordVoicing, laterChordLeadsSmoothlyFromThePrevious)
{
    RnbBarChord c;
    c.quality = RnbQuality::Sus2;
    c.root = 50;
    c.third = 53;
    c.fifth = 57;
    c.seventh = 60;
    c.ninth = 64;
    c.sixth = 59;
    // Repeating one chord makes standing still possible, so any movement comes from the voicing
    // tries alone.
    std::vector<RnbBarChord> chords { c, c };
    chords[1].bar = 1;
    uint64_t state = 11;
    const auto voicings = voiceRnbChord(chords, state, 0.5f);
    // The root 50 sounds an octave down at 38, 52 lies two semitones above it and 57 is the fifth.
    EXPECT_EQ(voicings[0].pitches, (std::vector<int> { 38, 52, 57 }));
    EXPECT_EQ(voicings[1].name, "sus2");
    // The tries differ only in lifting the low root an octave; keeping it wins whenever a try keeps it.
    const std::vector<int> kept { 38, 52, 57 };
    const std::vector<int> lifted { 50, 52, 57 };
    EXPECT_TRUE(voicings[1].pitches == kept || voicings[1].pitches == lifted);
    EXPECT_LT(rnbVoiceLeadingCost(kept, kept), rnbVoiceLeadingCost(kept, lifted));
}
