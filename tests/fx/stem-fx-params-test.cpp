/*
 * Checks the two-way mapping between a channel's simple knobs and its detailed effect settings.
 * stemFxFromKnobs expands knob positions into equaliser, compressor, delay, reverb and limiter
 * values, overwriting details as it goes; stemFxKnobPositions derives the positions from the
 * details. The tests pin the end points, the inputs that are held to range and the details that
 * must survive, then run both calls in sequence to show that they agree.
 */
#include "fx/stem-fx-params.h"

#include <gtest/gtest.h>

TEST(StemFxKnobs, DefaultKnobsGiveAFlatQuietChannel)
{
    StemFxParams p;
    // Neither value has a knob of its own, yet the expansion rewrites both: release returns to 200
    // ms, and a limiter knob at rest puts the ceiling at 0.
    p.compRelease = 50.0f;
    p.limitCeil = -3.0f;
    stemFxFromKnobs(p);
    EXPECT_TRUE(p.enabled);
    EXPECT_FALSE(p.eq.bypass);
    ASSERT_EQ(p.eq.numBands, 3);
    const int types[] = { eqtype::lowShelf, eqtype::bell, eqtype::highShelf };
    const float freqs[] = { 180.0f, 1200.0f, 3200.0f };
    const float qs[] = { 0.7f, 0.8f, 0.7f };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(p.eq.bands[i].type, types[i]);
        EXPECT_EQ(p.eq.bands[i].freq, freqs[i]);
        EXPECT_EQ(p.eq.bands[i].gain, 0.0f);
        EXPECT_EQ(p.eq.bands[i].q, qs[i]);
    }
    EXPECT_EQ(p.compThresh, -6.0f);
    EXPECT_EQ(p.compRatio, 1.0f);
    EXPECT_EQ(p.compRelease, 200.0f);
    EXPECT_EQ(p.delayMix, 0.0f);
    EXPECT_EQ(p.reverbWet, 0.0f);
    EXPECT_EQ(p.limitInput, 0.0f);
    EXPECT_EQ(p.limitCeil, 0.0f);
    EXPECT_EQ(p.limitThresh, -0.5f);
}

TEST(StemFxKnobs, ARestingDelayKnobResetsTheWholeStageTimeIncluded)
{
    StemFxParams p;
    p.delayTime = 610.0f;
    p.delaySync = true;
    p.delayPingPong = true;
    p.delayLowCut = 300.0f;
    // Low enough to count as resting, so the settings checked below return to defaults. The 0.002
    // used further down already counts as sounding: it gives a mix of 0.002 * 0.42 = 0.00084 and
    // keeps time and sync.
    p.delay = 0.0005f;
    stemFxFromKnobs(p);
    EXPECT_EQ(p.delayMix, 0.0f);
    EXPECT_EQ(p.delayTime, 375.0f);
    EXPECT_FLOAT_EQ(p.delayFeedback, 0.22f);
    EXPECT_FALSE(p.delaySync);
    EXPECT_FALSE(p.delayPingPong);
    EXPECT_EQ(p.delayLowCut, 0.0f);

    StemFxParams q;
    q.delayTime = 610.0f;
    q.delaySync = true;
    q.delay = 0.002f;
    stemFxFromKnobs(q);
    EXPECT_FLOAT_EQ(q.delayMix, 0.00084f);
    EXPECT_TRUE(q.delaySync);
    EXPECT_EQ(q.delayTime, 610.0f) << "a delay that sounds keeps its time";
}

TEST(StemFxKnobs, KnobsOutsideTheirRangeAreHeld)
{
    StemFxParams p;
    // Each knob is held to 0..1 before it is scaled, so 3.0 gives the same 8 dB as 1.0, and -1.0
    // gives the resting ratio of 1.
    p.eqLow = 3.0f;
    p.comp = -1.0f;
    p.delay = 2.0f;
    p.limit = 5.0f;
    stemFxFromKnobs(p);
    EXPECT_EQ(p.eq.bands[0].gain, 8.0f);
    EXPECT_EQ(p.compRatio, 1.0f);
    EXPECT_FLOAT_EQ(p.delayMix, 0.42f);
    EXPECT_FLOAT_EQ(p.delayFeedback, 0.57f);
    EXPECT_EQ(p.limitInput, 6.0f);
    EXPECT_FLOAT_EQ(p.limitCeil, -1.6f);
}

TEST(StemFxKnobs, AWiderEqualiserKeepsItsExtraBands)
{
    StemFxParams p;
    // More than the three bands the knobs drive: the expansion must not cut the count back to 3 or
    // touch the notch in band 3.
    p.eq.numBands = 5;
    p.eq.bands[3] = { eqtype::notch, 400.0f, 0.0f, 5.0f, 0, false };
    p.eqMid = 1.0f;
    stemFxFromKnobs(p);
    EXPECT_EQ(p.eq.numBands, 5);
    EXPECT_EQ(p.eq.bands[1].gain, 6.0f);
    EXPECT_EQ(p.eq.bands[3].type, eqtype::notch);
    EXPECT_EQ(p.eq.bands[3].freq, 400.0f);
}

TEST(StemFxKnobs, PositionsFollowTheDetails)
{
    StemFxParams p;
    // Threshold and ratio both describe the half position: 9 of 18 dB and 3.5 of 7. The delay mix
    // is twice full scale and stops at 1, and the negative limiter input stops at 0.
    p.compThresh = -15.0f;
    p.compRatio = 4.5f;
    p.delayMix = 0.84f;
    p.reverbWet = 0.275f;
    p.limitInput = -3.0f;
    stemFxKnobPositions(p);
    EXPECT_FLOAT_EQ(p.comp, 0.5f);
    EXPECT_EQ(p.delay, 1.0f);
    EXPECT_FLOAT_EQ(p.reverb, 0.5f);
    EXPECT_EQ(p.limit, 0.0f);

    StemFxParams one;
    one.eq.numBands = 1;
    one.eq.bands[0].gain = 4.0f;
    // Lies beyond the single band in use, so it must not move the mid knob, which keeps its 0.3.
    // The low knob does follow: 4 / 16 + 0.5 = 0.75.
    one.eq.bands[1].gain = 6.0f;
    one.eqMid = 0.3f;
    one.eqHigh = 0.9f;
    stemFxKnobPositions(one);
    EXPECT_FLOAT_EQ(one.eqLow, 0.75f);
    EXPECT_EQ(one.eqMid, 0.3f);
    EXPECT_EQ(one.eqHigh, 0.9f);
}

TEST(StemFxKnobs, KnobsSurviveARoundTrip)
{
    StemFxParams p;
    // Positions away from the ends, since held or resting values would not come back unchanged.
    p.eqLow = 0.2f;
    p.eqMid = 0.7f;
    p.eqHigh = 0.9f;
    p.comp = 0.4f;
    p.delay = 0.3f;
    p.reverb = 0.6f;
    p.limit = 0.25f;
    StemFxParams back = p;
    stemFxFromKnobs(back);
    stemFxKnobPositions(back);
    EXPECT_NEAR(back.eqLow, p.eqLow, 1e-6f);
    EXPECT_NEAR(back.eqMid, p.eqMid, 1e-6f);
    EXPECT_NEAR(back.eqHigh, p.eqHigh, 1e-6f);
    EXPECT_NEAR(back.comp, p.comp, 1e-6f);
    EXPECT_NEAR(back.delay, p.delay, 1e-6f);
    EXPECT_NEAR(back.reverb, p.reverb, 1e-6f);
    EXPECT_NEAR(back.limit, p.limit, 1e-6f);
}

TEST(StemNames, ChannelsAndTheMixHaveNames)
{
    EXPECT_EQ(stemName(0), "KICK");
    EXPECT_EQ(stemName(4), "808s");
    EXPECT_EQ(stemName(7), "FX SAMPLES");
    // Index 8 follows the eight channels, 0 to 7; 9 and -1 probe just past either end.
    EXPECT_EQ(stemName(8), "MIX");
    EXPECT_EQ(stemName(9), "");
    EXPECT_EQ(stemName(-1), "");
}
