/*
 * Builds small synthetic takes and checks three ways of hearing them: single samples through
 * readStemSample, blocks mixed through an effect processor by mixStemBuses, and files written by
 * bounceStemToWav. The take's mix deliberately holds more than the sum of its parts, so the
 * expected values show whether a result started from the mix or from the parts. In these calls a
 * part of -1 selects a whole bus, either a track number or kEditedMixBus. Mixing takes a mutable
 * take because smoothing keeps its running gain in the parts between blocks.
 */
#include "processor/neural-stem-mixer.h"

#include "support/sandbox.h"
#include "support/small-disk.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr double kTakeRate = 44100.0;
constexpr int kTakeSamples = 2000;
// 10^(-6/20) = 0.501187, the linear gain that a level of -6 dB must give.
constexpr float kMinus6DbGain = 0.501187f;

// Audio whose every sample differs, so a sum shows which parts went into it.
SharedTakeAudio toneAudio(float scale, int samples = kTakeSamples)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, samples);
    // The right channel runs one radian ahead of the left, so swapped or averaged channels give a
    // different value. Left sample 0 is sin(0) = 0 at any scale.
    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < samples; ++index)
            audio->setSample(channel, index, scale * std::sin(0.01f * (float) index + (float) channel));
    return audio;
}

// Three parts on two tracks; the mix is what the renderer made of them plus a little of its own.
NeuralResult threePartTake(int samples = kTakeSamples)
{
    NeuralResult take;
    take.sampleRate = kTakeRate;
    // Parts 0 and 1 share track 1 and together make 0.5 of the tone; part 2 is alone on track 4
    // with 0.1.
    const float scales[] = { 0.3f, 0.2f, 0.1f };
    const int tracks[] = { 1, 1, 4 };
    auto mix = std::make_shared<juce::AudioBuffer<float>>(2, samples);
    mix->clear();
    for (int index = 0; index < 3; ++index)
    {
        InstrumentPart part;
        part.track = tracks[index];
        part.part = index;
        part.audio = toneAudio(scales[index], samples);
        for (int channel = 0; channel < 2; ++channel)
            mix->addFrom(channel, 0, *part.audio, channel, 0, samples);
        take.parts.push_back(part);
    }
    // The parts add up to 0.6 of the tone and this brings the mix to 0.65. That 0.05 belongs to no
    // part, which is what separates the edited mix from a plain sum of stems.
    const auto extra = toneAudio(0.05f, samples);
    for (int channel = 0; channel < 2; ++channel)
        mix->addFrom(channel, 0, *extra, channel, 0, samples, 1.0f);
    take.mix = mix;
    return take;
}

float partSample(const NeuralResult& take, size_t part, int channel, int index)
{
    return take.parts[part].audio->getSample(channel, index);
}

// Records every channel it is asked to process and what reached it.
class RecordingFx final : public FxProcessor
{
public:
    // The buffer is left unchanged, so the mixer's output can be compared with the dry parts while
    // the order of calls is recorded.
    void process(int track, int part, juce::AudioBuffer<float>& buffer) override
    {
        calls.push_back({ track, part });
        firstSamples.push_back(buffer.getSample(0, 0));
    }

    std::vector<std::pair<int, int>> calls;
    std::vector<float> firstSamples;
};

juce::AudioBuffer<float> mixBlock(NeuralResult& take, FxProcessor& fx, int channels = 2, int samples = 256,
                                  bool smooth = false)
{
    // JUCE leaves the contents of a new buffer undefined, so the sums expected by the tests hold
    // only if the mixer overwrites or clears the output before adding to it.
    juce::AudioBuffer<float> out(channels, samples);
    mixStemBuses(take, out, smooth, fx, 0.0, 1.0);
    return out;
}

juce::File bounceFolder()
{
    return sandbox::freshFolder("bounces");
}
} // namespace

TEST(NeuralStemMixer, theEditedMixOfAnUntouchedTakeIsExactlyItsMix)
{
    const NeuralResult take = threePartTake();
    for (int index : { 0, 17, 1999 })
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(readStemSample(take, channel, index, -1, kEditedMixBus), take.mix->getSample(channel, index));
}

TEST(NeuralStemMixer, aMutedPartLeavesTheEditedMixAndAllMutedGivesSilence)
{
    NeuralResult take = threePartTake();
    take.parts[1].mute = true;
    const int index = 333;
    // The edited mix takes the muted part out of the finished mix: 0.65 - 0.2 leaves 0.45 of the
    // tone, including the 0.05 that no part holds.
    EXPECT_NEAR(readStemSample(take, 0, index, -1, kEditedMixBus),
                take.mix->getSample(0, index) - partSample(take, 1, 0, index), 1.0e-6f);

    // Subtracting all three parts would still leave the extra 0.05, so silence when everything is
    // muted is a case of its own. It is reached here through groupMute, which silences a part as
    // mute does.
    for (auto& part : take.parts)
        part.groupMute = true;
    EXPECT_EQ(readStemSample(take, 0, index, -1, kEditedMixBus), 0.0f);
}

TEST(NeuralStemMixer, aReplacedPartAtMinus6DbSwapsItsSoundInTheEditedMix)
{
    NeuralResult take = threePartTake();
    auto& part = take.parts[2];
    // The mix still contains the old sound, so originalAudio must keep it for the subtraction. In
    // tone units: 0.65 - 0.1 - 0.7 * 0.501 = about 0.199.
    part.originalAudio = part.audio;
    part.audio = toneAudio(-0.7f);
    part.db = -6.0f;
    const int index = 1234;
    const float expected = take.mix->getSample(1, index) - part.originalAudio->getSample(1, index)
                           + part.audio->getSample(1, index) * kMinus6DbGain;
    EXPECT_NEAR(readStemSample(take, 1, index, -1, kEditedMixBus), expected, 1.0e-6f);
}

TEST(NeuralStemMixer, aPartOrTrackReadsItsOwnGainedSound)
{
    NeuralResult take = threePartTake();
    // -100 dB counts as exact silence. The plain formula would give a gain of 0.00001 and a small
    // non-zero sample, failing the equality below.
    take.parts[0].groupDb = -100.0f;
    const int index = 50;
    EXPECT_EQ(readStemSample(take, 0, index, 0, 0), 0.0f);
    // Track 1 sums its two parts, and with part 0 silenced only part 1 remains. Track 6 has no
    // parts and reads as zero.
    EXPECT_EQ(readStemSample(take, 0, index, -1, 1), partSample(take, 1, 0, index));
    EXPECT_EQ(readStemSample(take, 0, index, -1, 6), 0.0f);
}

TEST(NeuralStemMixer, indicesOutsideTheTakeReadAsSilence)
{
    NeuralResult take = threePartTake();
    EXPECT_EQ(readStemSample(take, 0, 10, 3, 0), 0.0f);
    EXPECT_EQ(readStemSample(take, 0, kTakeSamples, -1, kEditedMixBus), 0.0f);
    EXPECT_EQ(readStemSample(take, 0, -1, 0, 0), 0.0f);
    // A channel beyond the last one is not silent, unlike a bad part or sample index: channel 5 of
    // this stereo take reads the right channel.
    EXPECT_EQ(readStemSample(take, 5, 10, 0, 0), partSample(take, 0, 1, 10));
    // The parts are still present, but the edited mix is not rebuilt from them when there is no
    // mix.
    take.mix = nullptr;
    EXPECT_EQ(readStemSample(take, 0, 10, -1, kEditedMixBus), 0.0f);
}

TEST(NeuralStemMixer, busesRunTheirPartsThenTheirTrackChannelAndSumToTheOutput)
{
    NeuralResult take = threePartTake();
    RecordingFx fx;
    const auto out = mixBlock(take, fx);

    // Each part's channel runs before its track's channel, marked by part -1, and one track
    // finishes before the next begins.
    const std::vector<std::pair<int, int>> expectedCalls { { 1, 0 }, { 1, 1 }, { 1, -1 }, { 4, 2 }, { 4, -1 } };
    EXPECT_EQ(fx.calls, expectedCalls);
    for (int index : { 0, 100, 255 })
        for (int channel = 0; channel < 2; ++channel)
        {
            // The buses carry parts only, 0.6 of the tone; the mix's extra 0.05 must not appear
            // here.
            const float sum = partSample(take, 0, channel, index) + partSample(take, 1, channel, index)
                              + partSample(take, 2, channel, index);
            EXPECT_NEAR(out.getSample(channel, index), sum, 1.0e-6f) << index;
        }
}

TEST(NeuralStemMixer, aBusOfMutedPartsStillRunsItsEffectsButIsNotHeard)
{
    NeuralResult take = threePartTake();
    take.parts[2].soloSilenced = true;
    RecordingFx fx;
    const auto out = mixBlock(take, fx);
    // The only part on track 4 is silenced, yet that track's channel is still the last one
    // processed.
    EXPECT_EQ(fx.calls.back(), std::make_pair(4, -1));
    EXPECT_NEAR(out.getSample(0, 99), partSample(take, 0, 0, 99) + partSample(take, 1, 0, 99), 1.0e-6f);
}

TEST(NeuralStemMixer, aMonoOutputTakesOnlyTheLeftOfEachBus)
{
    NeuralResult take = threePartTake();
    RecordingFx fx;
    const auto out = mixBlock(take, fx, 1);
    // The right channels are dropped, not averaged in, so one output channel equals the sum of the
    // left samples.
    const float left = partSample(take, 0, 0, 40) + partSample(take, 1, 0, 40) + partSample(take, 2, 0, 40);
    EXPECT_NEAR(out.getSample(0, 40), left, 1.0e-6f);
}

TEST(NeuralStemMixer, positionsBetweenSamplesInterpolateAndPositionsOutsideAreSilent)
{
    NeuralResult take = threePartTake();
    take.parts.resize(1);
    RecordingFx fx;
    juce::AudioBuffer<float> out(2, 8);
    // Reading starts at 1995.5 and advances by half a sample. Output 0 falls midway between
    // samples 1995 and 1996, and output 7 lands on 1995.5 + 7 * 0.5 = 1999, the last sample of the
    // take.
    mixStemBuses(take, out, false, fx, kTakeSamples - 4.5, 0.5);
    const float first = partSample(take, 0, 0, kTakeSamples - 5);
    const float second = partSample(take, 0, 0, kTakeSamples - 4);
    EXPECT_NEAR(out.getSample(0, 0), 0.5f * (first + second), 1.0e-6f);
    EXPECT_NEAR(out.getSample(0, 7), partSample(take, 0, 0, kTakeSamples - 1), 1.0e-6f);

    // Positions -100 to -93 all lie before the take. The same buffer is reused, so its earlier
    // sound must be replaced by silence.
    mixStemBuses(take, out, false, fx, -100.0, 1.0);
    EXPECT_EQ(out.getMagnitude(0, 8), 0.0f);
}

TEST(NeuralStemMixer, smoothingGlidesAGainUpOverFiveMillisecondsThenSnapsToIt)
{
    constexpr int kSamples = 10000;
    NeuralResult take = threePartTake(kSamples);
    take.parts.resize(1);
    // With audio of constant 1.0 and a single part, each output sample equals the gain applied to
    // it.
    auto ones = std::make_shared<juce::AudioBuffer<float>>(2, kSamples);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(ones->getWritePointer(channel), 1.0f, kSamples);
    take.parts[0].audio = ones;
    take.parts[0].smoothedGain = 0.0f;

    RecordingFx fx;
    juce::AudioBuffer<float> out(2, 1);
    mixStemBuses(take, out, true, fx, 0.0, 1.0);
    // Five milliseconds at 44100 Hz is 220.5 samples. One step from gain 0 towards 1 covers 1 -
    // exp(-1 / 220.5), about 0.0045; the one-sample block isolates that step.
    EXPECT_NEAR(out.getSample(0, 0), 1.0 - std::exp(-1.0 / 220.5), 1.0e-6);
    EXPECT_NEAR(out.getSample(0, 0), 0.0045f, 0.0001f);

    juce::AudioBuffer<float> longer(2, 4096);
    mixStemBuses(take, longer, true, fx, 1.0, 1.0);
    // About 102 steps after the start the gain is near 1 - exp(-102 / 220.5) = 0.37, so a jump
    // straight to the target would fail here.
    EXPECT_LT(longer.getSample(0, 100), 0.5f);
    // The equality needs the gain to land on its target exactly, not merely come close, and to be
    // stored back in the part for the next block.
    EXPECT_EQ(take.parts[0].smoothedGain, 1.0f);
    EXPECT_EQ(longer.getSample(0, 4095), 1.0f);
}

TEST(NeuralStemMixer, aBounceIsWrittenIn4096SampleBlocks)
{
    // Two full blocks cover 8192 samples and the last takes the remaining 1808. An exact multiple
    // adds no empty block at the end.
    EXPECT_EQ(stemBounceBlockLengths(10000), (std::vector<int> { 4096, 4096, 1808 }));
    EXPECT_EQ(stemBounceBlockLengths(4096), (std::vector<int> { 4096 }));
    EXPECT_TRUE(stemBounceBlockLengths(0).empty());
}

TEST(NeuralStemMixer, aTrackBouncesAsTwoChannelFloatWavOfTheWholeTake)
{
    NeuralResult take = threePartTake(10000);
    take.parts[0].db = -6.0f;
    const auto file = bounceFolder().getChildFile("PERC.wav");
    ASSERT_TRUE(bounceStemToWav(take, file, -1, 1));

    juce::WavAudioFormat format;
    // The released stream now belongs to the reader, or is deleted if opening fails because of the
    // true argument.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 32u);
    EXPECT_TRUE(reader->usesFloatingPointData);
    EXPECT_EQ(reader->sampleRate, kTakeRate);
    ASSERT_EQ(reader->lengthInSamples, 10000);

    juce::AudioBuffer<float> written(2, 10000);
    reader->read(&written, 0, 10000, 0, true, true);
    // These indices sit at both ends of the file and on either side of the block edges at 4096 and
    // 8192, where a gap or repeat would show. Float samples allow exact comparison.
    for (int index : { 0, 4095, 4096, 8191, 8192, 9999 })
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(written.getSample(channel, index), readStemSample(take, channel, index, -1, 1)) << index;
}

TEST(NeuralStemMixer, aBounceThatCannotBeMadeWritesNoFile)
{
    NeuralResult take = threePartTake();
    const auto folder = bounceFolder();
    const auto file = folder.getChildFile("part.wav");
    // Part 3 is one past the last part. The second attempt names a valid part that still has
    // audio, but a take without a mix is refused as well.
    EXPECT_FALSE(bounceStemToWav(take, file, 3, kEditedMixBus));
    take.mix = nullptr;
    EXPECT_FALSE(bounceStemToWav(take, file, 0, kEditedMixBus));
    EXPECT_FALSE(file.exists());
    // Counting the folder's entries also catches a leftover under another name, such as a
    // temporary file.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
}

TEST(NeuralStemMixer, aBounceCutShortByAFullDiskLeavesNoPartialFile)
{
    SmallDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();
    // The audio needs 10000 samples * 2 channels * 4 bytes = 80000 bytes, so 16 KiB runs out
    // partway through the write.
    ASSERT_TRUE(disk.leaveFree(16 * 1024));

    const NeuralResult take = threePartTake(10000);
    EXPECT_FALSE(bounceStemToWav(take, disk.folder().getChildFile("Full beat.wav"), -1, kEditedMixBus));
    EXPECT_TRUE(disk.namesBesideFilling().isEmpty());
}
