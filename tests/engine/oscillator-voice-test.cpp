/*
 * Checks the formulas behind the tonal and drum voices, then whole notes made from them. The first
 * tests call waveform, vibrato, brightness and filter functions directly with worked values. Later
 * ones start a voice, override its recipe or glide and render it alone through the shared setup,
 * looking at level, ending, pitch and smoothness. Overrides have to follow startTonalVoice and
 * come before the render.
 */
#include "engine/drum-synths.h"
#include "engine/oscillator-voice.h"
#include "voice-test-setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace oscillator;
using namespace voicetest;

TEST(OscillatorVoice, LowWaveformsFollowTheirRecipes)
{
    struct Case
    {
        int voiceKind;
        double phase;
        double phase2;
        double value;
    };
    const double quarter = kTwoPi * 0.25;
    // At a quarter cycle a sine is 1, the rising saw 2 * 0.25 - 1 = -0.5 and the triangle 0, so
    // mixed recipes can be added by hand: kind 6 gives -0.275 + 0.45 = 0.175. The triangle of kind
    // 3 peaks at phase 0.
    const Case cases[] = {
        { 0, quarter, 0.0, 1.0 },
        { 13, quarter, 0.0, 1.0 },
        { 1, quarter, 0.0, 0.7 },
        { 1, kTwoPi * 0.75, 0.0, -0.7 },
        { 2, quarter, 0.0, -0.5 },
        { 3, quarter, 0.0, 0.0 },
        { 3, 0.0, 0.0, 1.0 },
        { 4, quarter, quarter, 0.9 * std::tanh(1.85) },
        { 5, quarter, 0.0, 0.7 - 0.08 },
        { 6, quarter, 0.0, 0.55 * -0.5 + 0.45 },
        { 8, quarter, quarter, 0.42 * -0.5 + 0.38 * -0.5 + 0.22 },
        { 9, quarter, quarter, 0.38 + 0.28 * -0.5 + 0.34 },
        { 11, quarter, quarter, 0.42 + 0.22 * -0.5 + 0.36 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.voiceKind);
        EXPECT_NEAR(lowWaveform(c.voiceKind, c.phase, c.phase2), c.value, 1e-9);
    }
    EXPECT_NEAR(std::tanh(lowWaveform(1, quarter, 0.0) * 1.6), 0.8076, 1e-4);
}

TEST(OscillatorVoice, EdgeValuesOfTheMelodicShaping)
{
    // The index starts at 2.7 and has fallen by exp(-2.2) after 0.1 s. A first argument of 3 gives
    // no more than 1 does.
    EXPECT_NEAR(logDrumModulationIndex(1.0, 0.0), 2.7, 1e-12);
    EXPECT_NEAR(logDrumModulationIndex(1.0, 0.1), 0.2992, 1e-4);
    EXPECT_NEAR(logDrumModulationIndex(3.0, 0.0), 2.7, 1e-12);
    EXPECT_DOUBLE_EQ(vibratoDepth(11, 0.67), 0.0048);
    // Kind 11 still has no vibrato at 0.22 s and has 0.0048 by 0.67 s.
    EXPECT_DOUBLE_EQ(vibratoDepth(11, 0.22), 0.0);
    EXPECT_DOUBLE_EQ(vibratoDepth(9, 2.0), 0.0022);
    EXPECT_DOUBLE_EQ(vibratoDepth(5, 2.0), 0.0008);
    EXPECT_NEAR(melodicBrightness(1.0, 0.18), 0.631, 1e-12);
    EXPECT_DOUBLE_EQ(melodicBrightness(0.1, 0.18), 0.15);
    EXPECT_NEAR(melodicLevelFactor(1.0, 0.18), 0.32 * 0.7704, 1e-12);

    PresetTone tone = defaultVoiceTone();
    // Base and envelope amount add up to far more than 0.92, where both coefficients stop. The
    // zeros further down meet the floor of 0.02; a coefficient of zero would keep a one-pole
    // filter from moving at all.
    tone.filterBase = 0.9f;
    tone.filterEnvAmount = 0.45f;
    FilterCoefficients c = melodicFilterCoefficients(tone, 1.0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(c.left, 0.92);
    EXPECT_DOUBLE_EQ(c.right, 0.92);
    tone.filterBase = 0.0f;
    tone.filterEnvAmount = 0.0f;
    c = melodicFilterCoefficients(tone, 0.0, 1.0, 0.15);
    EXPECT_DOUBLE_EQ(c.left, 0.02);
}

TEST(OscillatorVoice, SawIsCorrectedOnlyOnTheTwoSamplesAroundItsReset)
{
    const double step = kTwoPi * 440.0 / 44100.0;
    // 0.3 radians is about 0.048 of a cycle, and 4410 samples are 44 whole cycles. The run thus
    // starts and ends more than one step, 0.01 of a cycle, away from a reset, and no pair of
    // corrected samples is cut in half.
    double phase = 0.3;
    int corrected = 0;
    int resets = 0;
    double previousT = fraction(phase / kTwoPi);
    for (int i = 0; i < 4410; ++i)
    {
        phase += step;
        double t = fraction(phase / kTwoPi);
        double value = saw(phase, step);
        // The plain ramp is 2t - 1; a larger difference means the edge correction was at work.
        if (std::abs(value - (2.0 * t - 1.0)) > 1e-12)
        {
            ++corrected;
            double d = step / kTwoPi;
            EXPECT_TRUE(t < d || t > 1.0 - d);
        }
        if (t < previousT)
            ++resets;
        previousT = t;
    }
    EXPECT_EQ(corrected, 2 * resets);
    EXPECT_NEAR(resets, 44, 1);
}

TEST(OscillatorVoice, SquareIsBandLimitedAtBothEdges)
{
    const double step = kTwoPi * 1000.0 / 44100.0;
    EXPECT_DOUBLE_EQ(square(kTwoPi * 0.25, step), 0.7);
    EXPECT_DOUBLE_EQ(square(kTwoPi * 0.75, step), -0.7);
    EXPECT_NEAR(square(0.0, step), 0.7 + blep(0.0, step / kTwoPi), 1e-12);
    // The correction is -1 right at the edge and nears +1 just before the next one, fading to
    // nothing one step away on either side.
    EXPECT_NEAR(blep(0.0, 0.1), -1.0, 1e-12);
    EXPECT_NEAR(blep(0.9999999, 0.1), 1.0, 1e-5);
}

TEST(OscillatorVoice, EveryRecipeSoundsFiniteAndBoundedAndEndsAfterItsRelease)
{
    struct Case
    {
        int kind;
        const char* preset;
        int note;
        double gate;
        double seconds;
        float rmsFloor;  // over the first 0.2 s, both channels
        float ceiling;
    };
    const Case cases[] = {
        { voicekind::melodic, "pno-grand", 60, 0.5, 10.0, 0.002f, 1.0f },
        { voicekind::eight08, "808-long", 36, 0.3, 4.0, 0.01f, 1.9f },
        { voicekind::bass, "bass-log", 40, 0.3, 2.0, 0.01f, 1.9f },
    };
    for (const Case& c : cases)
        for (int recipe = 0; recipe <= 13; ++recipe)
        {
            SCOPED_TRACE(std::string(c.preset) + " recipe " + std::to_string(recipe));
            EngineVoice voice;
            startTonalVoice(voice, c.kind, c.preset, c.note, c.gate, 0.8);
            voice.preset.voiceKind = recipe;
            uint64_t noise = 20929;
            const int n = (int) (c.seconds * rate);
            juce::AudioBuffer<float> bus = renderAlone(voice, noise, n);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(std::isfinite(bus.getSample(0, i)) && std::isfinite(bus.getSample(1, i)));
            // 8820 samples are the first 0.2 s. Each channel is measured by itself, so a recipe
            // silent on one side fails.
            EXPECT_GT(bus.getRMSLevel(0, 0, 8820), c.rmsFloor);
            EXPECT_GT(bus.getRMSLevel(1, 0, 8820), c.rmsFloor);
            EXPECT_LT(bus.getMagnitude(0, n), c.ceiling);
            // The render outlasts gate and release, so a voice still active here never reached
            // silence.
            EXPECT_FALSE(voice.active);
        }
}

TEST(OscillatorVoice, SlideGlidesTheLowOscillatorTowardItsTarget)
{
    EngineVoice voice;
    startTonalVoice(voice, voicekind::eight08, "808-long", 36, 1.0, 1.0);
    voice.glide = true;
    voice.glideTarget = noteFrequency(43);
    uint64_t noise = 20929;
    renderAlone(voice, noise, 4410);
    // 4410 samples are a tenth of a second, in which the glide from note 36 has to come within
    // 0.01 Hz of note 43.
    EXPECT_NEAR(voice.freq, noteFrequency(43), 0.01);
}

TEST(DrumSynths, KickSweepAndHatDecayFollowTheKitStyle)
{
    KitStyle style {};
    style.kickFreq = 50.0f;
    style.kickSweep = 0.5f;
    EXPECT_DOUBLE_EQ(drumsynth::kickSweepRate(style), 16.0);
    EXPECT_NEAR(drumsynth::kickFrequency(style, 65.41, 1.0), 134.623, 1e-3);
    // The last argument is the sweep's remaining envelope. At 16 per second, 0.1 s leaves
    // exp(-1.6), about 0.202, so the kick has dropped from 134.6 to about 67.1 Hz, on its way to
    // 50.
    EXPECT_NEAR(drumsynth::kickFrequency(style, 65.41, std::exp(-0.1 * 16.0)), 50.0 + 84.623 * std::exp(-1.6), 1e-3);

    struct Case
    {
        double endTime;
        double hatTone;
        double rate;
    };
    // Shorter hats decay faster: an end time of 0.28 s gives 7.5 per second, 0.036 s gives 66.
    for (Case c : { Case { 0.1, 0.5, 16.0 }, Case { 0.28, 0.5, 7.5 }, Case { 0.036, 0.5, 66.0 }, Case { 0.08, 1.0, 80.0 } })
        EXPECT_DOUBLE_EQ(drumsynth::hatDecayRate(c.endTime, c.hatTone), c.rate);
}

TEST(OscillatorVoice, InharmonicPartialsRunSmoothlyThroughLongNotes)
{
    // Partials at non-integer multiples of the phase would jump if the phase were wrapped
    // every few dozen cycles; a smooth 65 Hz tone bends only a little from sample to sample.
    EngineVoice voice;
    startTonalVoice(voice, voicekind::eight08, "808-long", 36, 2.0, 1.0);
    voice.preset.voiceKind = 7;
    uint64_t noise = 20929;
    juce::AudioBuffer<float> bus = renderAlone(voice, noise, 66150);
    // The change of slope stays tiny in a smooth wave and is large at a jump.
    float largestBend = 0.0f;
    // The second difference of a unit sine at 65.4 Hz is at most about 0.00009, whereas a jump
    // shows up at nearly its own height. The first 4410 samples, with the attack, are left out,
    // and the 2 s gate outlasts the render.
    for (int i = 4410; i < 66150; ++i)
        largestBend = std::max(largestBend, std::abs(bus.getSample(0, i) - 2.0f * bus.getSample(0, i - 1)
                                                     + bus.getSample(0, i - 2)));
    EXPECT_LT(largestBend, 0.004f);
}
