/*
 * Tests the compressor from the outside, through MixFx. Each test prepares a quiet chain, sets
 * only the compressor, runs a signal through it and compares the output or the meters with the
 * gain formula worked out by hand. Constant levels are used wherever the envelope has to settle,
 * because the reduction then depends on the level alone.
 */
#include "fx/fx-meter-snapshots.h"
#include "fx/mix-fx.h"
#include "fx-test-signals.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace
{
/** Steady gain reduction for a constant level: the envelope settles on the level itself. */
float settledReductionDb(float thresholdDb, float ratio, float kneeDb, float levelDb, float* outputDb = nullptr)
{
    MixFx fx;
    prepareQuiet(fx);
    fx.setCompressor(false, thresholdDb, ratio, 1.0f, 50.0f, 0.0f, kneeDb, 1.0f);
    float level = std::pow(10.0f, levelDb / 20.0f);
    float last = 0.0f;
    // One second is a thousand times the 1 ms attack, so the envelope has settled by the end. The
    // callback overwrites last each time, which leaves the final output sample.
    run(fx, static_cast<int>(rate), [level](int, int) { return level; }, [&](int, float l, float) { last = l; });
    if (outputDb != nullptr)
        *outputDb = db(last);
    return fx.compGainReductionDb.load();
}
} // namespace

TEST(MixFxCompressor, SoftKneeCurveFollowsTheQuadraticThenTheRatio)
{
    struct Case
    {
        float overDb, expectedReductionDb;
    };
    // Ratio 4 gives a slope of 0.75, and the knee reaches 3 dB to either side. At 2 dB over, the
    // quadratic gives 0.75 * 25 / 12 = 1.5625; at 4 dB the line gives 3.
    const Case cases[] = { { -4.0f, 0.0f }, { -3.0f, 0.0f }, { 0.0f, 0.5625f }, { 2.0f, 1.5625f }, { 4.0f, 3.0f }, { 10.0f, 7.5f } };
    for (const auto& c : cases)
    {
        float outputDb = 0.0f;
        float reduction = settledReductionDb(-20.0f, 4.0f, 6.0f, -20.0f + c.overDb, &outputDb);
        EXPECT_NEAR(reduction, c.expectedReductionDb, 0.01f) << "over " << c.overDb;
        EXPECT_NEAR(outputDb, -20.0f + c.overDb - c.expectedReductionDb, 0.01f) << "over " << c.overDb;
    }
}

TEST(MixFxCompressor, HardKneeReducesOnlyAboveTheThreshold)
{
    EXPECT_NEAR(settledReductionDb(-12.0f, 2.0f, 0.0f, -13.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(settledReductionDb(-12.0f, 2.0f, 0.0f, -6.0f), 3.0f, 0.01f);
}

TEST(MixFxCompressor, RatioOneStillAppliesMakeupToTheWetPart)
{
    MixFx fx;
    prepareQuiet(fx);
    fx.setCompressor(false, -30.0f, 1.0f, 1.0f, 50.0f, 6.0f, 6.0f, 1.0f);
    EXPECT_GT(fx.getCompAmount(), 0.01f);
    // With ratio 1 the slope is 0, so a sine far above the threshold gains just the 6 dB of
    // makeup.
    EXPECT_NEAR(sineGainDb(fx, 440.0, 0.5f), 6.0f, 0.02f);
    EXPECT_NEAR(fx.compGainReductionDb.load(), 0.0f, 1e-6f);
}

TEST(MixFxCompressor, MixBlendsCompressedAndDrySignal)
{
    MixFx fx;
    prepareQuiet(fx);
    fx.setCompressor(false, -20.0f, 20.0f, 0.1f, 1000.0f, 0.0f, 0.0f, 0.5f);
    float level = 0.5f;
    float last = 0.0f;
    run(fx, static_cast<int>(rate), [level](int, int) { return level; }, [&](int, float l, float) { last = l; });
    // A level of 0.5 is 13.98 dB over, so the reduction is 0.95 * 13.98 = 13.28 dB and the gain
    // about 0.217. Half wet, the output is near 0.304.
    float gain = std::pow(10.0f, -(1.0f - 1.0f / 20.0f) * (db(level) + 20.0f) / 20.0f);
    EXPECT_NEAR(last, level * (0.5f * gain + 0.5f), 1e-3f);
}

TEST(MixFxCompressor, MonoBufferIsCompressedByItsOwnPeak)
{
    MixFx fx;
    prepareQuiet(fx);
    fx.setCompressor(false, -20.0f, 4.0f, 1.0f, 50.0f, 0.0f, 0.0f, 1.0f);
    float last = 0.0f;
    run(fx, static_cast<int>(rate), [](int, int) { return 0.5f; }, [&](int, float l, float) { last = l; }, 1);
    EXPECT_NEAR(db(last), db(0.5f) - 0.75f * (db(0.5f) + 20.0f), 0.01f);
}

TEST(MixFxCompressor, MetersReportLevelsAndHistoryOldestFirst)
{
    MixFx fx;
    prepareQuiet(fx);
    fx.setCompressor(false, -20.0f, 4.0f, 1.0f, 50.0f, 0.0f, 0.0f, 1.0f);
    run(fx, 4096, [](int n, int) { return n < 2048 ? 0.01f : 0.5f; }, [](int, float, float) {});
    CompMeterSnapshot snapshot = compMeterSnapshot(fx);
    EXPECT_NEAR(snapshot.inputDb, db(0.5f), 0.01f);
    EXPECT_GT(snapshot.gainReductionDb, 10.0f);
    EXPECT_EQ(snapshot.historyCount, fxHistoryLength);
    EXPECT_GT(snapshot.history[fxHistoryLength - 1], 10.0f);
    // At one entry per 110 samples the 2048 loud samples fill about 18 entries, so the 40th from
    // the end dates from before them.
    EXPECT_NEAR(snapshot.history[fxHistoryLength - 40], 0.0f, 1e-6f);
}
