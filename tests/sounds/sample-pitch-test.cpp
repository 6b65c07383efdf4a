/*
 * Checks pitch detection on generated sines whose note is known in advance. estimateSamplePitch is
 * called directly with a step of 5 and the matching reduced rate, 44100 / 5 = 8820, from a start
 * time in seconds. tuneSampleByPitch is then run on a whole LoadedSample, where a failed estimate
 * must leave the sample untuned.
 */
#include "sounds/sample-pitch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kRate = 44100.0;

// Only channel 0 gets the tone; further channels stay silent until a test fills them. The length
// is cut to whole samples, so a duration can come out one sample short.
std::shared_ptr<juce::AudioBuffer<float>> sine(double frequency, double seconds, int channels = 1, double rate = kRate)
{
    const int length = static_cast<int>(seconds * rate);
    auto buffer = std::make_shared<juce::AudioBuffer<float>>(channels, length);
    buffer->clear();
    for (int i = 0; i < length; ++i)
        buffer->setSample(0, i, static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate)));
    return buffer;
}

double midiToHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}
} // namespace

TEST(SamplePitch, aSineOf440HzIsNote69FromBothWindows)
{
    const auto buffer = sine(440.0, 0.5);
    for (double start : {0.04, 0.1})
    {
        const PitchEstimate estimate = estimateSamplePitch(*buffer, kRate, 5, kRate / 5, start);
        ASSERT_TRUE(estimate.found);
        EXPECT_NEAR(estimate.note, 69.0, 0.05);
    }
    LoadedSample sample;
    sample.audio = buffer;
    sample.sampleRate = kRate;
    tuneSampleByPitch(sample);
    EXPECT_TRUE(sample.tuned);
    EXPECT_EQ(sample.rootNote, 69);
    EXPECT_NEAR(sample.fineTuneCents, 0.0f, 5.0f);
}

TEST(SamplePitch, tonesAcrossTheMeasurableRangeAreFound)
{
    // Note 36.5 is about 67.3 Hz and note 72 about 523.3 Hz. At 8820 Hz the latter has a period of
    // 16.86 samples; the whole lag 17 would be 0.15 notes flat, so the 0.1 tolerance needs finer
    // steps than whole lags.
    for (double note : {36.5, 45.0, 57.25, 72.0})
    {
        const auto buffer = sine(midiToHz(note), 0.5);
        const PitchEstimate estimate = estimateSamplePitch(*buffer, kRate, 5, kRate / 5, 0.04);
        ASSERT_TRUE(estimate.found) << note;
        EXPECT_NEAR(estimate.note, note, 0.1) << note;
    }
}

TEST(SamplePitch, silenceOffsetsShortSamplesAndSubsonicTonesAreNotFound)
{
    // Half a second is far more than the window needs, so length can't be the reason for rejecting
    // silence or the constant level.
    juce::AudioBuffer<float> silence(1, 22050);
    silence.clear();
    EXPECT_FALSE(estimateSamplePitch(silence, kRate, 5, kRate / 5, 0.04).found);

    juce::AudioBuffer<float> offset(1, 22050);
    for (int i = 0; i < offset.getNumSamples(); ++i)
        offset.setSample(0, i, 0.3f);
    EXPECT_FALSE(estimateSamplePitch(offset, kRate, 5, kRate / 5, 0.04).found);

    // int(0.04 * rate) + 512 * 5 samples is the shortest that the first window can measure.
    const int firstWindowNeeds = static_cast<int>(0.04 * kRate) + 512 * 5;
    auto shortTone = sine(220.0, (firstWindowNeeds - 1) / kRate);
    EXPECT_FALSE(estimateSamplePitch(*shortTone, kRate, 5, kRate / 5, 0.04).found);
    // 1764 + 2560 = 4324 samples are needed. Asking for one more keeps the tone long enough even
    // if sine() truncates one away.
    auto justLongEnough = sine(220.0, (firstWindowNeeds + 1) / kRate);
    EXPECT_TRUE(estimateSamplePitch(*justLongEnough, kRate, 5, kRate / 5, 0.04).found);
    LoadedSample untuned;
    untuned.audio = justLongEnough; // too short for the 0.1 s window
    tuneSampleByPitch(untuned);
    EXPECT_FALSE(untuned.tuned);
    EXPECT_EQ(untuned.rootNote, 36);

    // Its correlation only falls from the shortest lag on: no period in range, nothing found.
    auto subsonic = sine(30.0, 1.0);
    EXPECT_FALSE(estimateSamplePitch(*subsonic, kRate, 5, kRate / 5, 0.04).found);
    auto belowRange = sine(20.0, 1.0);
    EXPECT_FALSE(estimateSamplePitch(*belowRange, kRate, 5, kRate / 5, 0.1).found);
}

TEST(SamplePitch, onlyTheFirstChannelIsAnalysedAndBadInputsStayUntuned)
{
    auto stereo = sine(440.0, 0.5, 2);
    for (int i = 0; i < stereo->getNumSamples(); ++i)
        stereo->setSample(1, i, static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 150.0 * i / kRate)));
    LoadedSample sample;
    sample.audio = stereo;
    tuneSampleByPitch(sample);
    EXPECT_EQ(sample.rootNote, 69);

    LoadedSample noRate;
    // The tone itself is measurable, so only the zero rate can stop the tuning.
    noRate.audio = sine(440.0, 0.5);
    noRate.sampleRate = 0.0;
    tuneSampleByPitch(noRate);
    EXPECT_FALSE(noRate.tuned);
}
