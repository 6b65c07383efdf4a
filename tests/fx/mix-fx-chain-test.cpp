/*
 * Checks the chain as a whole: the bypass mask read from the environment, hostile input, mono,
 * empty and unprepared use, reset, and allocation during processing. switchEverythingOn loads all
 * five stages from presets or fixed values, and hostileSample supplies input meant to upset them.
 * Tests that need a bypass mask set the variable before they create the chain. Most of the others
 * prepare the chain, run a signal and judge the output by its limits or its peak rather than by
 * exact samples.
 */
#include "fx/fx-bypass-mask.h"
#include "fx/fx-presets.h"
#include "fx/mix-fx.h"
#include "fx-test-signals.h"
#include "support/allocation-counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using namespace fxtest;

namespace
{
/** Sets the bypass variable for one test and restores it afterwards. */
struct ScopedBypassVariable
{
    // The final 1 lets setenv replace a value that is already there. Declare this object ahead of
    // the MixFx, so that the variable is in place whenever the chain reads it.
    explicit ScopedBypassVariable(const char* value) { ::setenv(bypassFxVariable, value, 1); }
    ~ScopedBypassVariable() { ::unsetenv(bypassFxVariable); }
};

void switchEverythingOn(MixFx& fx)
{
    fx.setEq(eqPresetFromName("warm"));
    fx.setCompressor(false, -24.0f, 4.0f, 5.0f, 120.0f, 3.0f, 6.0f, 1.0f);
    fx.setDelay(delayPresetFromName("ping pong"));
    fx.setReverb(reverbPresetFromName("large hall"));
    fx.setLimiter(limiterPresetFromName("master loud"));
    fx.setTempo(Tempo(128.0));
}

// The kind of sample changes every 97 samples, and the second channel runs one kind ahead of the
// first. At n = 200, 200 / 97 is 2, so channel 0 gets denormals while channel 1 gets the
// full-scale square wave. All six kinds pass in 582 samples.
float hostileSample(int n, int ch)
{
    switch ((n / 97 + ch) % 6)
    {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return (n % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
        case 2: return std::numeric_limits<float>::denorm_min() * static_cast<float>(n % 5);
        case 3: return (n / 20) % 2 == 0 ? 1.0f : -1.0f;
        // This value is finite, but its square overflows a float, so a level detector that squares
        // its input meets infinity here.
        case 4: return 1e30f;
        default: return 0.3f * static_cast<float>(std::sin(0.1 * n));
    }
}
} // namespace

TEST(FxBypassMask, WordsInAnyCaseAndSeparatorSelectStages)
{
    // Each stage has one bit: eq 1, comp 2, delay 4, reverb 8 and limit 16. Reverb and limit make
    // 24, the first three make 7 and all five make 31. Text without a known word gives 0.
    EXPECT_EQ(fxBypassMaskFromText("reverb,LIMIT"), 24);
    EXPECT_EQ(fxBypassMaskFromText("Eq+Comp delay"), 7);
    EXPECT_EQ(fxBypassMaskFromText("ALL"), 31);
    EXPECT_EQ(fxBypassMaskFromText("nothing here"), 0);
}

TEST(MixFxChain, BypassAllFromTheEnvironmentPassesAudioBitExact)
{
    ScopedBypassVariable bypass("ALL");
    MixFx fx;
    switchEverythingOn(fx);
    fx.prepare(block, rate);
    EXPECT_EQ(fx.getBypassMask(), 31);
    juce::AudioBuffer<float> buffer(2, block);
    for (int n = 0; n < block; ++n)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample(ch, n, hostileSample(n, ch));
    juce::AudioBuffer<float> original(buffer);
    fx.process(buffer);
    // The bytes are compared because the input contains NaN, which is unequal to itself in a float
    // comparison.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(std::memcmp(buffer.getReadPointer(ch), original.getReadPointer(ch), sizeof(float) * block), 0);
}

TEST(MixFxChain, BypassWordsLeaveTheOtherStagesRunning)
{
    ScopedBypassVariable bypass("Reverb + LIMIT");
    MixFx fx;
    prepareQuiet(fx);
    EXPECT_EQ(fx.getBypassMask(), 24);
    LimiterSettings loud;
    loud.inputDb = 18.0f;
    fx.setLimiter(loud);
    fx.setCompressor(false, -20.0f, 4.0f, 1.0f, 50.0f, 0.0f, 0.0f, 1.0f);
    run(fx, 8192, sine(440.0, 0.5f), [](int, float, float) {});
    // The compressor reading shows that sound did reach the running stages, so the limiter's zero
    // comes from the bypass and not from a silent chain.
    EXPECT_GT(fx.compGainReductionDb.load(), 1.0f);
    EXPECT_EQ(fx.limiterGainReductionDb.load(), 0.0f);
}

TEST(MixFxChain, NoNonFiniteSampleLeavesAnyStage)
{
    // Each stage is tried alone first, then 0 switches all of them on together, so a failure can
    // be traced to one stage or to their combination.
    for (int stage : { fxstage::eq, fxstage::comp, fxstage::delay, fxstage::reverb, fxstage::limiter, 0 })
    {
        MixFx fx;
        prepareQuiet(fx);
        if (stage == fxstage::eq || stage == 0)
            fx.setEq(eqPresetFromName("vocal"));
        if (stage == fxstage::comp || stage == 0)
            fx.setCompressor(false, -30.0f, 8.0f, 1.0f, 80.0f, 12.0f, 6.0f, 1.0f);
        if (stage == fxstage::delay || stage == 0)
            fx.setDelay(delayPresetFromName("throw"));
        if (stage == fxstage::reverb || stage == 0)
            fx.setReverb(reverbPresetFromName("dream"));
        if (stage == fxstage::limiter || stage == 0)
            fx.setLimiter(limiterPresetFromName("loud"));
        run(fx, 44100, hostileSample, [&](int n, float l, float r) {
            // An ASSERT inside the lambda leaves just the lambda. The run goes on, and later bad
            // samples are reported too.
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << "stage " << stage << " sample " << n;
            ASSERT_LE(std::abs(l), 4.0f);
            ASSERT_LE(std::abs(r), 4.0f);
        });
        // After the storm the chain still passes a clean signal.
        float peak = 0.0f;
        run(fx, 44100, sine(440.0, 0.25f), [&](int n, float l, float) {
            // The stages get the first half second to recover, and the peak is taken from the
            // rest.
            if (n > 22050)
                peak = std::max(peak, std::abs(l));
        });
        EXPECT_GT(peak, 0.05f) << "stage " << stage;
    }
}

TEST(MixFxChain, MonoBufferRunsEveryStageOnItsOnlyChannel)
{
    MixFx fx;
    switchEverythingOn(fx);
    fx.prepare(block, rate);
    float peak = 0.0f;
    run(fx, 22050, sine(220.0, 0.5f), [&](int, float l, float) {
        ASSERT_TRUE(std::isfinite(l));
        // The trailing 1 asks run for a single channel, so the right-hand value is left unused.
        peak = std::max(peak, std::abs(l));
    }, 1);
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 1.0f);
}

TEST(MixFxChain, DisabledChainAndEmptyBuffersAreLeftUntouched)
{
    MixFx fx;
    switchEverythingOn(fx);
    fx.prepare(block, rate);
    fx.enabled = false;
    juce::AudioBuffer<float> buffer(2, block);
    for (int n = 0; n < block; ++n)
        buffer.setSample(0, n, 0.25f);
    fx.process(buffer);
    EXPECT_EQ(buffer.getSample(0, 100), 0.25f);
    juce::AudioBuffer<float> empty(2, 0);
    fx.enabled = true;
    // No expectation follows: a buffer with two channels and no samples just has to return
    // normally.
    fx.process(empty);
}

// The chain is used with neither prepare nor settings, so the delay lines have no storage yet. The
// output need only be finite.
TEST(MixFxChain, ProcessBeforePrepareSkipsTheStagesWithoutLines)
{
    MixFx fx;
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    buffer.setSample(0, 0, 0.5f);
    fx.process(buffer);
    for (int n = 0; n < 64; ++n)
        EXPECT_TRUE(std::isfinite(buffer.getSample(0, n)));
}

TEST(MixFxChain, ResetSilencesTailsAndKeepsSettings)
{
    MixFx fx;
    switchEverythingOn(fx);
    fx.prepare(block, rate);
    // A reset with nothing played since has nothing to clear; every tail played before one
    // is gone after it, however many resets came before.
    fx.reset();
    for (int round = 0; round < 3; ++round)
    {
        // The pitch rises from 220 to 330 to 440 Hz, so each round leaves a different tail for the
        // reset to clear.
        run(fx, 22050, sine(220.0 + 110.0 * round, 0.5f), [](int, float, float) {});
        fx.reset();
        EXPECT_EQ(fx.delaySettings().pingPong, true);
        EXPECT_EQ(fx.reverbSettings().type, reverbtype::hall);
        // Exact zero is required over two seconds, since even a faint remainder in a delay or
        // reverb line would come out in that time.
        EXPECT_EQ(loudestOverSilence(fx, 2 * 44100), 0.0f) << "round " << round;
    }
}

TEST(MixFxChain, ProcessingAllocatesNothingAfterPrepare)
{
    MixFx fx;
    switchEverythingOn(fx);
    fx.prepare(block, rate);
    juce::AudioBuffer<float> buffer(2, block);
    juce::AudioBuffer<float> mono(1, 100);
    EqBand bell { eqtype::bell, 800.0f, 3.0f, 1.0f, 0, false };
    // The presets are looked up before counting starts, so whatever the lookup by name allocates
    // stays out of the result.
    const DelaySettings delays[2] = { delayPresetFromName("slap"), delayPresetFromName("dark") };
    const ReverbSettings reverbs[2] = { reverbPresetFromName("tight"), reverbPresetFromName("dream") };

    long before = allocation_counter::count();
    for (int b = 0; b < 1000; ++b)
    {
        for (int n = 0; n < block; ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, n, hostileSample(b * block + n, ch));
        // Every hundredth block changes settings inside the counted stretch, so the setters must
        // not allocate either. The presets alternate: block 0 takes the first of each pair, block
        // 100 the second.
        if (b % 100 == 0)
        {
            bell.gain = static_cast<float>(b % 7);
            fx.setEqBands(&bell, 1);
            fx.setTempo(Tempo(90 + b % 60));
            fx.setDelay(delays[b % 200 == 0 ? 0 : 1]);
            fx.setReverb(reverbs[b % 200 == 0 ? 0 : 1]);
        }
        fx.process(buffer);
        // A mono buffer of 100 samples follows each stereo block, so the channel count and length
        // change on every call without new storage being allowed.
        fx.process(mono);
    }
    EXPECT_EQ(allocation_counter::count() - before, 0);
}
