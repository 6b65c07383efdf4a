/*
 * Runs the insert chain with the delay as the only working stage and reads the echoes off its
 * output sample by sample. prepareQuiet comes first in each chain test because it switches the
 * delay off; the settings under test go in afterwards. Impulses then show where echoes land and
 * how loud they are, while sines show whether a switch leaves a jump. The sync tests tie note
 * divisions and tempo to milliseconds, and at 44100 Hz a millisecond is 44.1 samples.
 */
#include "fx/fx-meter-snapshots.h"
#include "fx/fx-sync.h"
#include "fx/mix-fx.h"
#include "fx-test-signals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fxtest;

namespace
{
// Mix 1 leaves only the repeats in the output, so a test can read echo levels directly. Fields not
// set here keep their defaults.
DelaySettings echo(float timeMs, float feedback, bool pingPong)
{
    DelaySettings settings;
    settings.timeMs = timeMs;
    settings.feedback = feedback;
    settings.mix = 1.0f;
    settings.pingPong = pingPong;
    return settings;
}

// Adds up an echo that falls between two samples. The centre is truncated, so the window reaches
// one sample further to the right: 16537.5 gives 16534 to 16541. Indices outside the signal are
// skipped.
float sumAround(const std::vector<float>& signal, double centre, int halfWidth = 3)
{
    float sum = 0.0f;
    int middle = static_cast<int>(centre);
    for (int n = middle - halfWidth; n <= middle + halfWidth + 1; ++n)
        if (n >= 0 && n < static_cast<int>(signal.size()))
            sum += signal[static_cast<size_t>(n)];
    return sum;
}
} // namespace

TEST(DelaySync, DivisionsFollowTheTempoAndClamp)
{
    // A beat at 120 BPM lasts 500 ms and division 3 is half of it. Division 99 is out of range and
    // gives the same 250 ms.
    EXPECT_DOUBLE_EQ(syncedDelayMs(120.0, 3), 250.0);
    EXPECT_DOUBLE_EQ(syncedDelayMs(60.0, 6), 2000.0);
    EXPECT_DOUBLE_EQ(syncedDelayMs(120.0, 99), 250.0);
    // 1000 BPM is held at 400, so a beat is 150 ms and division 13 gives 25 ms.
    EXPECT_DOUBLE_EQ(syncedDelayMs(1000.0, 13), 60000.0 / 400.0 / 6.0);
    EXPECT_DOUBLE_EQ(syncedPreDelayMs(120.0, 3), 250.0);
    // The pre-delay has its own lower tempo limit: 1500 ms is a beat at 40 BPM, although 30 was
    // asked for. Division 1 is an eighth of a beat, and division -1 falls back to it.
    EXPECT_DOUBLE_EQ(syncedPreDelayMs(30.0, 1), 1500.0 * 0.125);
    EXPECT_DOUBLE_EQ(syncedPreDelayMs(120.0, -1), 62.5);
    EXPECT_STREQ(delayDivisionNames[8], "1/8 D");
}

TEST(MixFxDelay, SyncedDelayTakesItsTimeFromTheTempo)
{
    MixFx fx;
    prepareQuiet(fx);
    DelaySettings settings = echo(375.0f, 0.0f, false);
    settings.sync = true;
    settings.division = 3;
    fx.setDelay(settings);
    fx.setTempo(Tempo(120.0));
    EXPECT_FLOAT_EQ(fx.delayEffectiveMs.load(), 250.0f);

    std::vector<float> out;
    run(fx, 20000, impulse(), [&](int, float l, float) { out.push_back(l); });
    // 250 ms is exactly 11025 samples, so the echo stays whole on one sample.
    EXPECT_NEAR(out[11025], 1.0f, 1e-5f);

    settings.division = 6;
    fx.setDelay(settings);
    fx.setTempo(Tempo(60.0));
    EXPECT_FLOAT_EQ(fx.delayEffectiveMs.load(), 2000.0f);
}

TEST(MixFxDelay, TempoIsClampedAndTinyChangesAreIgnored)
{
    MixFx fx;
    prepareQuiet(fx);
    fx.setTempo(Tempo(10.0));
    EXPECT_EQ(fx.getTempo(), Tempo(20));
    // A step of 0.0005 BPM is too small to replace the stored tempo.
    fx.setTempo(Tempo(20.0005));
    EXPECT_EQ(fx.getTempo(), Tempo(20));
    fx.setTempo(Tempo(500.0));
    EXPECT_EQ(fx.getTempo(), Tempo(400));
}

TEST(MixFxDelay, EchoesRepeatAtTheDelayAndHalveWithFeedbackOneHalf)
{
    MixFx fx;
    prepareQuiet(fx);
    fx.setDelay(echo(375.0f, 0.5f, false));
    fx.reset();
    std::vector<float> out;
    run(fx, 70000, impulse(), [&](int, float l, float) { out.push_back(l); });
    // 375 ms at 44100 Hz ends on a half sample, so the first echo is split evenly over samples
    // 16537 and 16538.
    const double period = 16537.5;
    EXPECT_NEAR(out[0], 0.0f, 1e-6f) << "mix 1 leaves no dry signal";
    // Each trip round the line can spread an echo over more samples, so its sum is compared rather
    // than its peak. The fourth echo, at 66150, still fits in the run.
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(sumAround(out, period * k), std::pow(0.5f, static_cast<float>(k - 1)), 1e-3f) << "echo " << k;
    EXPECT_NEAR(out[16537], 0.5f, 1e-4f);
    EXPECT_NEAR(out[16538], 0.5f, 1e-4f);
    EXPECT_NEAR(sumAround(out, period * 1.5), 0.0f, 1e-6f);
}

TEST(MixFxDelay, PingPongAlternatesBetweenTheSides)
{
    MixFx fx;
    prepareQuiet(fx);
    fx.setDelay(echo(100.0f, 0.5f, true));
    fx.reset();
    std::vector<float> left, right;
    // The impulse enters on the left only; with equal input on both sides the alternation could
    // not be seen.
    run(fx, 20000, impulse(0, 1.0f, 0), [&](int, float l, float r) {
        left.push_back(l);
        right.push_back(r);
    });
    const int period = 4410;
    EXPECT_NEAR(left[period], 1.0f, 1e-4f);
    EXPECT_NEAR(right[period], 0.0f, 1e-6f);
    EXPECT_NEAR(right[2 * period], 0.5f, 1e-4f);
    EXPECT_NEAR(left[2 * period], 0.0f, 1e-6f);
    EXPECT_NEAR(left[3 * period], 0.25f, 1e-4f);
    EXPECT_NEAR(right[3 * period], 0.0f, 1e-6f);
}

TEST(MixFxDelay, CutSettingsAreClampedAndOffValuesStoredAsOff)
{
    MixFx fx;
    prepareQuiet(fx);
    DelaySettings settings;
    settings.highCutHz = 500.0f;
    settings.lowCutHz = 5.0f;
    fx.setDelay(settings);
    EXPECT_EQ(fx.delaySettings().highCutHz, 1000.0f);
    EXPECT_EQ(fx.delaySettings().lowCutHz, 20.0f);
    // A low cut of 0 means off and stays 0, while 5 Hz counts as a real cut and is raised to 20.
    // Feedback stays below 1 so that the echoes die away.
    settings.highCutHz = 19999.0f;
    settings.lowCutHz = 0.0f;
    settings.timeMs = 5000.0f;
    settings.feedback = 2.0f;
    fx.setDelay(settings);
    EXPECT_EQ(fx.delaySettings().highCutHz, 20000.0f);
    EXPECT_EQ(fx.delaySettings().lowCutHz, 0.0f);
    EXPECT_EQ(fx.delaySettings().timeMs, 2000.0f);
    EXPECT_EQ(fx.delaySettings().feedback, 0.95f);
}

TEST(MixFxDelay, BypassFadesTheEchoesInsteadOfCuttingThem)
{
    MixFx fx;
    prepareQuiet(fx);
    DelaySettings settings = echo(50.0f, 0.5f, false);
    settings.mix = 0.5f;
    fx.setDelay(settings);
    run(fx, 44100, sine(310.0, 0.5f), [](int, float, float) {});

    settings.bypass = true;
    fx.setDelay(settings);
    std::vector<float> out;
    // run counts from 0 again on its second call, so the offset carries the sine on from where the
    // first second ended.
    auto continued = [](int n, int) { return 0.5f * static_cast<float>(std::sin(2.0 * pi * 310.0 * (n + 44100) / rate)); };
    run(fx, 2048, continued, [&](int, float l, float) { out.push_back(l); });
    float largestStep = 0.0f;
    for (size_t n = 1; n < out.size(); ++n)
        largestStep = std::max(largestStep, std::abs(out[n] - out[n - 1]));
    // The steepest step of the sine itself is about 0.022, so the limit is about 0.11.
    float sineStep = 0.5f * static_cast<float>(2.0 * pi * 310.0 / rate);
    EXPECT_LT(largestStep, 5.0f * sineStep) << "no jump when the wet part leaves";
    EXPECT_NEAR(out.back(), continued(2047, 0), 1e-3f);
}

TEST(MixFxDelay, SilentStageClearsItsMemorySoItRestartsFromSilence)
{
    MixFx fx;
    prepareQuiet(fx);
    DelaySettings settings = echo(200.0f, 0.8f, false);
    fx.setDelay(settings);
    run(fx, 4410, sine(500.0, 0.5f), [](int, float, float) {});
    settings.bypass = true;
    fx.setDelay(settings);
    // Feedback 0.8 over fifteen repeats would still leave about 0.035 of the sound after three
    // seconds. The exact zero below therefore needs cleared memory, not mere decay.
    run(fx, 3 * 44100, [](int, int) { return 0.0f; }, [](int, float, float) {});
    settings.bypass = false;
    fx.setDelay(settings);
    EXPECT_EQ(loudestOverSilence(fx, 44100), 0.0f);
}

TEST(MixFxDelay, MeterSnapshotCarriesTheSettingsAndLevels)
{
    MixFx fx;
    prepareQuiet(fx);
    DelaySettings settings = echo(100.0f, 0.4f, true);
    settings.sync = true;
    settings.division = 2;
    fx.setDelay(settings);
    fx.setTempo(Tempo(100.0));
    run(fx, 8000, impulse(), [](int, float, float) {});
    DelayMeterSnapshot snapshot = delayMeterSnapshot(fx);
    // Sync overrides the 100 ms setting: division 2 is one beat, 600 ms at 100 BPM.
    EXPECT_FLOAT_EQ(snapshot.delayMs, 600.0f);
    EXPECT_TRUE(snapshot.sync);
    EXPECT_EQ(snapshot.division, 2);
    EXPECT_FLOAT_EQ(snapshot.bpm, 100.0f);
    EXPECT_FLOAT_EQ(snapshot.feedback, 0.4f);
    EXPECT_TRUE(snapshot.pingPong);
}
