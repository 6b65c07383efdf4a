/*
 * Checks how a generated take accepts, refuses and undoes replacement audio for one part, and how
 * levels, mutes and solos decide what is heard. Most replacement tests start from the same small
 * take, whose part holds 0.25 throughout, write a WAV at another level and read back one sample to
 * see which audio is in place. The gain and solo tests need no audio and only fill in the fields
 * that matter.
 */
#include "neural/neural-result.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int kTakeSamples = 4800;
constexpr double kTakeRate = 48000.0;

SharedTakeAudio constantAudio(float value, int samples = kTakeSamples)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, samples);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(audio->getWritePointer(channel), value, samples);
    return audio;
}

// The mix must be set even though it is silent, because a take without one refuses replacements.
NeuralResult takeWithOnePart()
{
    NeuralResult result;
    result.sampleRate = kTakeRate;
    result.mix = constantAudio(0.0f);
    InstrumentPart part;
    part.track = 6;
    part.part = 0;
    part.audio = constantAudio(0.25f);
    result.parts.push_back(part);
    return result;
}

juce::File writeWav(const juce::String& name, int samples, double rate, float value, bool withNaN = false)
{
    // One test writes two files before it loads the first, so a later call must leave the earlier
    // file in place.
    const auto file = sandbox::freshFolder("replacements").getChildFile(name);
    juce::AudioBuffer<float> audio(2, samples);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(audio.getWritePointer(channel), value, samples);
    // The NaN sits in the second channel at the middle sample, so a check of only the first
    // channel or the first samples would miss it.
    if (withNaN)
        audio.setSample(1, samples / 2, std::numeric_limits<float>::quiet_NaN());

    juce::WavAudioFormat format;
    // The writer owns the stream and completes the WAV header when it is destroyed on return. 32
    // bits makes JUCE store floats, which is what lets a NaN reach the file.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::FileOutputStream(file), rate, 2, 32, {}, 0));
    EXPECT_NE(writer, nullptr);
    writer->writeFromAudioSampleBuffer(audio, 0, samples);
    return file;
}

float firstSample(const InstrumentPart& part)
{
    return part.audio->getSample(0, 0);
}
} // namespace

TEST(NeuralResult, replacePartAudioRefusesFilesThatDoNotFitTheTake)
{
    struct Case
    {
        const char* what;
        int samples;
        double rate;
        bool withNaN;
    };
    // Each case breaks one condition and keeps the others right, for example 4799 samples at the
    // correct rate, so a refusal can only come from that condition.
    const Case cases[] = {
        { "one sample short", kTakeSamples - 1, kTakeRate, false },
        { "44,100 Hz for a 48,000 Hz take", kTakeSamples, 44100.0, false },
        { "a NaN sample", kTakeSamples, kTakeRate, true },
    };
    for (const auto& c : cases)
    {
        auto result = takeWithOnePart();
        const auto file = writeWav("bad.wav", c.samples, c.rate, 0.5f, c.withNaN);
        EXPECT_FALSE(result.replacePartAudio(6, 0, file.getFullPathName(), "Piano", {}, {})) << c.what;
        // A refusal must leave the part as it was: same audio, no replacement path and no saved
        // original.
        EXPECT_FLOAT_EQ(firstSample(result.parts[0]), 0.25f) << c.what;
        EXPECT_TRUE(result.parts[0].replacement.isEmpty()) << c.what;
        EXPECT_EQ(result.parts[0].originalAudio, nullptr) << c.what;
    }
}

TEST(NeuralResult, replacePartAudioRefusesAMissingPartOrMix)
{
    auto result = takeWithOnePart();
    const auto file = writeWav("good.wav", kTakeSamples, kTakeRate, 0.5f);
    EXPECT_FALSE(result.replacePartAudio(6, 1, file.getFullPathName(), "Piano", {}, {}));
    result.mix = nullptr;
    EXPECT_FALSE(result.replacePartAudio(6, 0, file.getFullPathName(), "Piano", {}, {}));
}

TEST(NeuralResult, replacingTwiceThenRestoringBringsBackTheGeneratedAudio)
{
    auto result = takeWithOnePart();
    const auto first = writeWav("first.wav", kTakeSamples, kTakeRate, 0.5f);
    const auto second = writeWav("second.wav", kTakeSamples, kTakeRate, -0.5f);

    ASSERT_TRUE(result.replacePartAudio(6, 0, first.getFullPathName(), "Piano", "<xml/>", "state"));
    EXPECT_FLOAT_EQ(firstSample(result.parts[0]), 0.5f);
    // The second replacement must not save the first one's 0.5 as the original, or the restore
    // below would bring back 0.5 instead of 0.25.
    ASSERT_TRUE(result.replacePartAudio(6, 0, second.getFullPathName(), "Organ", {}, {}));
    EXPECT_FLOAT_EQ(firstSample(result.parts[0]), -0.5f);
    EXPECT_EQ(result.parts[0].replacement, second.getFullPathName());
    EXPECT_EQ(result.parts[0].instrument, "Organ");

    // An empty path asks for the generated audio back.
    ASSERT_TRUE(result.replacePartAudio(6, 0, {}, {}, {}, {}));
    EXPECT_FLOAT_EQ(firstSample(result.parts[0]), 0.25f);
    EXPECT_EQ(result.parts[0].originalAudio, nullptr);
    EXPECT_TRUE(result.parts[0].replacement.isEmpty());
    EXPECT_TRUE(result.parts[0].instrument.isEmpty());
    EXPECT_TRUE(result.parts[0].pluginXml.isEmpty());
    EXPECT_TRUE(result.parts[0].pluginState.isEmpty());
}

TEST(NeuralResult, restoringAPartNeverReplacedKeepsItsAudio)
{
    auto result = takeWithOnePart();
    const auto before = result.parts[0].audio;
    EXPECT_TRUE(result.replacePartAudio(6, 0, {}, {}, {}, {}));
    // Compares the pointers, so even an equal copy of the buffer would fail.
    EXPECT_EQ(result.parts[0].audio, before);
}

TEST(NeuralResult, targetGainFollowsLevelsAndMutes)
{
    InstrumentPart part;
    part.db = 0.0f;
    part.groupDb = -6.0f;
    // Part and group levels add up in decibels: 0 - 6 = -6 dB, and 10^(-6/20) = 10^-0.3, about
    // 0.501.
    EXPECT_NEAR(partTargetGain(part), std::pow(10.0f, -0.3f), 1.0e-6f);

    part.groupMute = true;
    EXPECT_EQ(partTargetGain(part), 0.0f);

    InstrumentPart silent;
    // The sum is -100 dB, which must give exactly zero and not the 0.00001 of the plain formula.
    silent.db = -90.0f;
    silent.groupDb = -10.0f;
    EXPECT_EQ(partTargetGain(silent), 0.0f);
}

TEST(NeuralResult, soloSilencesEveryPartOutsideTheSoloedTrackOrPart)
{
    NeuralResult result;
    for (int track : { 2, 6 })
        for (int part : { -1, 0, 1 })
        {
            InstrumentPart instrumentPart;
            instrumentPart.track = track;
            instrumentPart.part = part;
            result.parts.push_back(instrumentPart);
        }

    SoloState trackSolo;
    trackSolo.tracks[2] = true;
    applySolo(result, trackSolo);
    for (const auto& part : result.parts)
        EXPECT_EQ(part.soloSilenced, part.track != 2) << part.track << "/" << part.part;

    // Applied to the same result, so flags left by the track solo must be cleared as well as set.
    // Track 2 falls silent, 6/1 is heard, and 6/-1 stays audible with it while 6/0 does not.
    SoloState partSolo;
    partSolo.parts[6][1] = true;
    applySolo(result, partSolo);
    for (const auto& part : result.parts)
        EXPECT_EQ(part.soloSilenced, ! (part.track == 6 && (part.part == -1 || part.part == 1)))
            << part.track << "/" << part.part;
}
