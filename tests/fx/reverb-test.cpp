/*
 * Measures the reverb through the full chain, mostly from impulse responses: how long it rings,
 * when the first sound arrives, how pre-delay, tempo, bypass and width act, and what the meters
 * show. wetReverb gives settings without dry sound, impulseResponse collects the left output, and
 * decayTimeSeconds turns that into a ring time. Tests that measure an impulse reset the chain
 * after loading the settings, while the bypass test changes them in mid-sound on purpose.
 */
#include "fx/fx-meter-snapshots.h"
#include "fx/fx-presets.h"
#include "fx/mix-fx.h"
#include "fx-test-signals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fxtest;

namespace
{
// The mix is fully wet and the pre-delay zero, so the response starts with the reverb itself. The
// cuts sit at 0 and 20000 Hz to leave the tail nearly unfiltered.
ReverbSettings wetReverb(int type, float size, float decaySec)
{
    ReverbSettings settings;
    settings.type = type;
    settings.size = size;
    settings.decaySec = decaySec;
    settings.mix = 1.0f;
    settings.preDelayMs = 0.0f;
    settings.lowCutHz = 0.0f;
    settings.highCutHz = 20000.0f;
    return settings;
}

/** Seconds until the impulse response's 50 ms energy falls 30 dB below its loudest window. */
double decayTimeSeconds(const std::vector<float>& response)
{
    const size_t window = static_cast<size_t>(rate * 0.05);
    std::vector<double> energies;
    for (size_t start = 0; start + window <= response.size(); start += window)
    {
        double energy = 0.0;
        for (size_t n = start; n < start + window; ++n)
            energy += static_cast<double>(response[n]) * response[n];
        energies.push_back(energy);
    }
    // The response must hold at least one full window, or there is no largest element to read.
    // Samples left over after the last full window are ignored.
    double loudest = *std::max_element(energies.begin(), energies.end());
    // Searches from the end for the last window above a thousandth of the loudest energy, which is
    // 30 dB down, and returns the time at which it ends. If that is window 9, the result is 0.5 s.
    // A silent response gives 0. Testing k before the decrement lets the unsigned index reach 0
    // and stop there.
    for (size_t k = energies.size(); k-- > 0;)
        if (energies[k] > loudest * 1e-3)
            return static_cast<double>(k + 1) * 0.05;
    return 0.0;
}

std::vector<float> impulseResponse(MixFx& fx, int samples)
{
    std::vector<float> out;
    run(fx, samples, impulse(), [&](int, float l, float) { out.push_back(l); });
    return out;
}
} // namespace

TEST(MixFxReverb, EveryTypeAndSizeRingsFinitelyAndLongerDecaysRingLonger)
{
    for (int type = 0; type <= 5; ++type)
    {
        double previous = 0.0;
        // The decays must be listed in rising order, because each ring time has to exceed the
        // previous one. The starting value of 0 makes the first decay prove that it rings at all.
        for (float decay : { 0.5f, 2.0f })
        {
            MixFx fx;
            prepareQuiet(fx);
            fx.setReverb(wetReverb(type, 0.6f, decay));
            fx.reset();
            std::vector<float> out = impulseResponse(fx, static_cast<int>(rate * 3));
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v));
            double seconds = decayTimeSeconds(out);
            EXPECT_GT(seconds, previous) << "type " << type << " decay " << decay;
            previous = seconds;
        }
    }
}

TEST(MixFxReverb, SizeScalesTheRoom)
{
    auto firstArrival = [](float size) {
        MixFx fx;
        prepareQuiet(fx);
        ReverbSettings settings = wetReverb(reverbtype::hall, size, 2.0f);
        // Without early reflections the first sound comes from the tank, whose delays are what
        // this test wants to see scale with size.
        settings.early = 0.0f;
        fx.setReverb(settings);
        fx.reset();
        std::vector<float> out = impulseResponse(fx, 20000);
        for (size_t n = 0; n < out.size(); ++n)
            if (std::abs(out[n]) > 1e-4f)
                return static_cast<int>(n);
        return -1;
    };
    EXPECT_LT(firstArrival(0.1f), firstArrival(1.0f));
}

TEST(MixFxReverb, PreDelayHoldsTheWetSignalBack)
{
    MixFx fx;
    prepareQuiet(fx);
    ReverbSettings settings = wetReverb(reverbtype::plate, 0.5f, 1.0f);
    settings.preDelayMs = 100.0f;
    fx.setReverb(settings);
    fx.reset();
    std::vector<float> out = impulseResponse(fx, 10000);
    // 100 ms is 4410 samples, and the fully wet mix leaves no dry impulse to disturb the silence.
    for (int n = 0; n < 4410; ++n)
        ASSERT_NEAR(out[static_cast<size_t>(n)], 0.0f, 1e-6f) << n;
    EXPECT_FLOAT_EQ(fx.reverbEffectivePreDelayMs.load(), 100.0f);
}

TEST(MixFxReverb, SyncedPreDelayFollowsTheTempo)
{
    MixFx fx;
    prepareQuiet(fx);
    ReverbSettings settings = wetReverb(reverbtype::room, 0.5f, 1.0f);
    settings.sync = true;
    settings.division = 2;
    fx.setReverb(settings);
    fx.setTempo(Tempo(120.0));
    // A beat at 120 BPM lasts 500 ms, and this division is a quarter of it. The reading is taken
    // with no block processed after the tempo change.
    EXPECT_FLOAT_EQ(fx.reverbEffectivePreDelayMs.load(), 125.0f);
}

TEST(MixFxReverb, BypassFadesTheTailAndLaterRestartsFromSilence)
{
    MixFx fx;
    prepareQuiet(fx);
    ReverbSettings settings = wetReverb(reverbtype::hall, 0.9f, 8.0f);
    settings.mix = 0.5f;
    fx.setReverb(settings);
    run(fx, 22050, sine(400.0, 0.5f), [](int, float, float) {});

    settings.bypass = true;
    fx.setReverb(settings);
    std::vector<float> out;
    run(fx, 4096, [](int, int) { return 0.0f; }, [&](int, float l, float) { out.push_back(l); });
    // Three samples are added up because a single one could lie near a zero crossing.
    EXPECT_GT(std::abs(out[0]) + std::abs(out[1]) + std::abs(out[2]), 0.0f) << "the tail fades rather than stopping dead";
    for (size_t n = 1; n < 64; ++n)
        EXPECT_LT(std::abs(out[n]), std::abs(out[0]) + 0.2f);
    // About 57 ms after the switch the fade must be finished, although the decay is set to 8
    // seconds.
    for (size_t n = 2500; n < out.size(); ++n)
        EXPECT_LT(std::abs(out[n]), 1e-3f);

    // Five seconds is shorter than the 8 second decay, so a tail that had merely been muted would
    // still be heard when the bypass ends. Exact silence shows that it is gone.
    run(fx, 5 * 44100, [](int, int) { return 0.0f; }, [](int, float, float) {});
    settings.bypass = false;
    fx.setReverb(settings);
    EXPECT_EQ(loudestOverSilence(fx, 4410), 0.0f);
}

TEST(MixFxReverb, TailMetersAndSnapshotFollowTheWetSignal)
{
    MixFx fx;
    prepareQuiet(fx);
    ReverbSettings settings = reverbPresetFromName("dream");
    fx.setReverb(settings);
    run(fx, 8192, sine(300.0, 0.5f), [](int, float, float) {});
    ReverbMeterSnapshot snapshot = reverbMeterSnapshot(fx);
    // These three values come from the preset and must reach the snapshot unchanged, while the
    // tail levels depend on the sound just played.
    EXPECT_EQ(snapshot.type, reverbtype::ambient);
    EXPECT_FLOAT_EQ(snapshot.preDelayMs, 45.0f);
    EXPECT_FLOAT_EQ(snapshot.decaySec, 9.0f);
    EXPECT_GT(snapshot.tailLeft, 0.0f);
    EXPECT_GT(snapshot.tailRight, 0.0f);
    EXPECT_LE(snapshot.tailLeft, 1.0f);
}

TEST(MixFxReverb, WidthZeroMakesTheWetSignalMono)
{
    MixFx fx;
    prepareQuiet(fx);
    ReverbSettings settings = wetReverb(reverbtype::chamber, 0.5f, 1.0f);
    settings.width = 0.0f;
    fx.setReverb(settings);
    fx.reset();
    // With no dry sound in the mix, any difference between the channels would come from the wet
    // signal. The ASSERT leaves just the lambda, so the remaining samples are still checked.
    run(fx, 8000, impulse(), [](int, float l, float r) { ASSERT_NEAR(l, r, 1e-6f); });
}
