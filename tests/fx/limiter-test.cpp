/*
 * Drives a MixFx chain with generated signals and checks its limiter from the outside, through the
 * output samples, the readings on the chain and the meter snapshot. The helpers build the settings
 * and load them into a quiet chain, then run feeds samples in and hands the output to a callback,
 * which keeps a peak or collects the samples. Each test makes its own chain, so no envelope or
 * delay line carries over. Expected numbers follow from the decibel settings and from 44100
 * samples a second.
 */
#include "fx/fx-meter-snapshots.h"
#include "fx/mix-fx.h"
#include "fx-test-signals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fxtest;

namespace
{
// True peak detection is on unless a caller turns it off. The tests that count on exact sample
// values or delays pass false, so that peaks between samples don't shift the result.
LimiterSettings limiterWith(float inputDb, float ceilingDb, float lookaheadMs, bool truePeak = true)
{
    LimiterSettings settings;
    settings.inputDb = inputDb;
    settings.ceilingDb = ceilingDb;
    settings.lookaheadMs = lookaheadMs;
    settings.truePeak = truePeak;
    return settings;
}

// The settings go in before the reset, which keeps them, so a test starts from a limiter already
// set. A later setLimiter without a reset is a change in mid-sound.
void prepareLimiter(MixFx& fx, const LimiterSettings& settings)
{
    prepareQuiet(fx);
    fx.setLimiter(settings);
    fx.reset();
}
} // namespace

TEST(MixFxLimiter, LoudSineNeverPassesTheSoftCeiling)
{
    MixFx fx;
    prepareLimiter(fx, limiterWith(18.0f, -1.0f, 1.5f));
    float loudest = 0.0f;
    run(fx, 44100, sine(997.0, 1.0f), [&](int, float l, float r) { loudest = std::max({ loudest, std::abs(l), std::abs(r) }); });
    // 0.891251 is -1 dB as a factor, and the soft ceiling may exceed it by 2 percent, to about
    // 0.909.
    EXPECT_LE(loudest, 1.02f * 0.891251f);
    // The sine peaks at 0 dB, so 18 dB of input gain against a -1 dB ceiling calls for about 19 dB
    // of reduction.
    EXPECT_GT(fx.limiterGainReductionDb.load(), 15.0f);
}

TEST(MixFxLimiter, OverIndicatorHoldsForAQuarterSecond)
{
    MixFx fx;
    // A lone full-scale click with a long lookahead and a fast release: the envelope recovers
    // before the click leaves the lookahead line, so the soft ceiling has to catch it.
    LimiterSettings settings = limiterWith(18.0f, -1.0f, 10.0f, false);
    settings.releaseMs = 20.0f;
    prepareLimiter(fx, settings);
    juce::AudioBuffer<float> buffer(2, block);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    float loudest = 0.0f;
    fx.process(buffer);
    for (int n = 0; n < block; ++n)
        loudest = std::max(loudest, std::abs(buffer.getSample(0, n)));
    // 1.0115795 is 0.1 dB as a factor. The click must come out between about 0.9016 and 0.9091,
    // which is over the ceiling yet still held by the soft ceiling.
    EXPECT_GT(loudest, 0.891251f * 1.0115795f);
    EXPECT_LE(loudest, 0.891251f * 1.02f);
    ASSERT_TRUE(fx.limiterOver.load());
    int held = 0;
    while (fx.limiterOver.load())
    {
        // process works in place, so the buffer holds the last output and must be cleared to feed
        // silence.
        buffer.clear();
        fx.process(buffer);
        held += block;
        // Ends the loop after a second if the indicator stays lit.
        ASSERT_LT(held, 44100);
    }
    // 250 ms is 11025 samples. The flag is read between blocks, hence the tolerance of one block.
    EXPECT_NEAR(held, 11025, block) << "the hold runs 250 ms after the last over";
}

TEST(MixFxLimiter, LookaheadDelaysTheSignal)
{
    struct Case
    {
        float lookaheadMs;
        int expectedDelay;
    };
    // 10 ms gives 441 samples, and 1.5 ms gives 66.15, which becomes 66. The 0.5 impulse stays
    // below the 0 dB ceiling, so its peak marks the delay undisturbed by gain reduction.
    for (const Case& c : { Case { 0.0f, 0 }, Case { 10.0f, 441 }, Case { 1.5f, 66 } })
    {
        MixFx fx;
        prepareLimiter(fx, limiterWith(0.0f, 0.0f, c.lookaheadMs, false));
        std::vector<float> out;
        run(fx, 2048, impulse(100, 0.5f), [&](int, float l, float) { out.push_back(l); });
        int loudest = static_cast<int>(std::max_element(out.begin(), out.end()) - out.begin());
        EXPECT_EQ(loudest, 100 + c.expectedDelay) << c.lookaheadMs << " ms";
    }
}

TEST(MixFxLimiter, StereoLinkChoosesSharedOrSeparateEnvelopes)
{
    // The two values lie on either side of 0.5, where the expected behaviour changes from separate
    // to shared envelopes.
    for (float link : { 0.3f, 0.8f })
    {
        MixFx fx;
        LimiterSettings settings = limiterWith(0.0f, -6.0f, 0.0f, false);
        settings.stereoLink = link;
        prepareLimiter(fx, settings);
        float quietSide = 0.0f;
        run(fx, 22050, [](int n, int ch) { return ch == 0 ? static_cast<float>(std::sin(0.05 * n)) : 0.1f * static_cast<float>(std::sin(0.05 * n)); },
            [&](int n, float, float r) {
                // The first half is left out so that the envelopes have settled before the level
                // is taken.
                if (n > 11025)
                    quietSide = std::max(quietSide, std::abs(r));
            });
        // The loud side peaks near 1.0 against a ceiling of about 0.5, so a shared gain halves the
        // quiet side from 0.1 to about 0.05.
        if (link <= 0.5f)
            EXPECT_NEAR(quietSide, 0.1f, 2e-3f) << "a quiet side keeps its own level";
        else
            EXPECT_LT(quietSide, 0.07f) << "a linked quiet side follows the loud one";
    }
}

TEST(MixFxLimiter, TruePeakCatchesPeaksBetweenSamples)
{
    auto reduction = [](bool truePeak) {
        MixFx fx;
        prepareLimiter(fx, limiterWith(0.0f, -1.0f, 1.5f, truePeak));
        // A quarter-rate sine sampled at ±45° never shows its crest in the samples.
        run(fx, 8192, [](int n, int) { return 1.2f * static_cast<float>(std::sin(pi / 2.0 * n + pi / 4.0)); },
            [](int, float, float) {});
        return fx.limiterGainReductionDb.load();
    };
    // The samples reach 1.2 * 0.707 = 0.849, under the ceiling of 0.891, while the crest of 1.2
    // lies about 2.6 dB above it. Only the true peak detector has something to reduce.
    EXPECT_NEAR(reduction(false), 0.0f, 1e-6f);
    EXPECT_GT(reduction(true), 0.5f);
}

TEST(MixFxLimiter, BypassFadesOutOverAFewMilliseconds)
{
    MixFx fx;
    prepareLimiter(fx, limiterWith(12.0f, -6.0f, 0.0f, false));
    run(fx, 4410, sine(200.0, 0.5f), [](int, float, float) {});
    LimiterSettings off = limiterWith(12.0f, -6.0f, 0.0f, false);
    off.bypass = true;
    fx.setLimiter(off);
    std::vector<float> out;
    // The sample index starts again at 0 in this run, so adding 4410 continues the sine where the
    // first run stopped. Otherwise the signal itself could jump.
    run(fx, 4410, [](int n, int) { return 0.5f * static_cast<float>(std::sin(2.0 * pi * 200.0 * (n + 4410) / rate)); },
        [&](int, float l, float) { out.push_back(l); });
    float step = 0.0f;
    for (size_t n = 1; n < 200; ++n)
        step = std::max(step, std::abs(out[n] - out[n - 1]));
    // A 200 Hz sine at 0.5 moves by at most about 0.014 a sample, so 0.05 leaves room for the fade
    // but not for a hard switch.
    EXPECT_LT(step, 0.05f);
    EXPECT_NEAR(out.back(), 0.5f * static_cast<float>(std::sin(2.0 * pi * 200.0 * (4409 + 4410) / rate)), 1e-3f);
}

TEST(MixFxLimiter, MetersAndSnapshotReportLevels)
{
    MixFx fx;
    prepareLimiter(fx, limiterWith(6.0f, -3.0f, 1.0f));
    run(fx, 8192, sine(440.0, 0.5f), [](int, float, float) {});
    LimiterMeterSnapshot snapshot = limiterMeterSnapshot(fx);
    // The input meter reads after the input gain: 0.5 is about -6 dB, and 6 dB more brings it near
    // 0 dB. The -3 dB ceiling then needs about 3 dB of reduction.
    EXPECT_NEAR(snapshot.inputLeftDb, db(0.5f) + 6.0f, 0.1f);
    EXPECT_NEAR(snapshot.outputLeftDb, -3.0f, 0.2f);
    EXPECT_FLOAT_EQ(snapshot.ceilingDb, -3.0f);
    EXPECT_GT(snapshot.gainReductionDb, 2.0f);
    EXPECT_GT(snapshot.history[fxHistoryLength - 1], 2.0f);
}
