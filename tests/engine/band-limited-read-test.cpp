/*
 * Checks fractional reads of a stereo sample at three levels: one frame of a PolyphaseKernel
 * against the reference frameAt, a run of frames against single frames, and a whole drum voice
 * rendered with and without a KernelCache. The same repeatable noise feeds these comparisons, and
 * a miss is the largest absolute difference in either channel, in decibels relative to full scale.
 * A kernel has to be built for its rate before it is read, and building can fail, so the tests
 * assert it first.
 */
#include "engine/band-limited-read.h"
#include "engine/engine-voice.h"
#include "voice-test-setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kFrames = 4000;

// Full-scale noise in both channels, different in each: it leaves no tap's weight unheard.
struct TestSample
{
    std::vector<float> first, second;
};

TestSample noiseSample()
{
    TestSample sample { std::vector<float>(kFrames), std::vector<float>(kFrames) };
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 0 to 16777215; divided by 8388608 and less 1 that is -1
        // up to just under 1, in steps a float holds exactly.
        return (float) ((double) (state >> 8) / 8388608.0 - 1.0);
    };
    for (int i = 0; i < kFrames; ++i)
    {
        sample.first[(size_t) i] = next();
        sample.second[(size_t) i] = next();
    }
    return sample;
}

double decibels(double level)
{
    // The floor turns a perfect match into -600 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(level, 1.0e-30));
}
} // namespace

TEST(BandLimitedRead, thePolyphaseReadKeepsWithinMinus90DecibelsOfTheReferenceAtEveryRate)
{
    // Slower and faster than the sample's own rate, 48 kHz files at 44.1 kHz and back, and the
    // fastest rate a kernel holds; positions run across both ends of the sample.
    const double rates[] { 0.5, 0.9172335600907029, 1.0884353741496597, 1.25, 1.5, 2.0, 2.4 };
    const auto sample = noiseSample();
    for (const double rate : rates)
    {
        SCOPED_TRACE(rate);
        bandlimited::PolyphaseKernel kernel;
        ASSERT_TRUE(kernel.build(rate));
        double largestMiss = 0.0;
        // The step is no simple fraction, so the positions fall at many different points between
        // two frames; at rate 2.0 it is 0.7431.
        for (double position = -40.0; position < kFrames + 40.0; position += 0.37 * rate + 0.0031)
        {
            const auto reference = bandlimited::frameAt(sample.first.data(), sample.second.data(), kFrames, position, rate);
            const auto polyphase = kernel.frameAt(sample.first.data(), sample.second.data(), kFrames, position);
            largestMiss = std::max({ largestMiss, (double) std::abs(polyphase.left - reference.left),
                                     (double) std::abs(polyphase.right - reference.right) });
        }
        EXPECT_LT(decibels(largestMiss), -90.0);
    }
}

TEST(BandLimitedRead, aRunOfFramesAddsExactlyWhatEachFrameReadsAlone)
{
    // The sample's own width, 48 kHz files at 44.1 kHz and a kernel twice as wide; runs that
    // cross both ends of the sample, longer than one stretch of positions and cut unevenly.
    const double rates[] { 0.9172335600907029, 1.0884353741496597, 2.0 };
    const auto sample = noiseSample();
    for (const double rate : rates)
    {
        SCOPED_TRACE(rate);
        bandlimited::PolyphaseKernel kernel;
        ASSERT_TRUE(kernel.build(rate));
        std::vector<double> positions;
        for (double position = -30.0; position < kFrames + 30.0; position += 0.61 * rate + 0.0017)
            positions.push_back(position);
        // Filled with values other than zero, different per channel, so a read that overwrites
        // instead of adding is caught.
        std::vector<float> left(positions.size(), 0.25f), right(positions.size(), -0.5f);
        constexpr float kGainLeft = 0.7f, kGainRight = 0.6f;
        for (size_t from = 0; from < positions.size(); from += 133)
        {
            const int count = (int) std::min<size_t>(133, positions.size() - from);
            kernel.addFrames(sample.first.data(), sample.second.data(), kFrames, positions.data() + from, count,
                             kGainLeft, kGainRight, left.data() + from, right.data() + from);
        }
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const auto frame = kernel.frameAt(sample.first.data(), sample.second.data(), kFrames, positions[i]);
            // Exact equality, not a tolerance: both paths have to do the same float arithmetic in
            // the same order, so a reordered sum in one of them fails here.
            ASSERT_EQ(left[i], 0.25f + kGainLeft * frame.left) << "position " << positions[i];
            ASSERT_EQ(right[i], -0.5f + kGainRight * frame.right) << "position " << positions[i];
        }
    }
}

TEST(BandLimitedRead, aRateTooFastForAKernelIsRefusedAndTheCacheSharesOneKernelPerRate)
{
    bandlimited::PolyphaseKernel kernel;
    EXPECT_FALSE(kernel.build(4.0));
    EXPECT_FALSE(kernel.build(0.0));

    bandlimited::KernelCache cache;
    EXPECT_EQ(cache.forRate(4.0), nullptr);
    const auto* first = cache.forRate(1.0884353741496597);
    ASSERT_NE(first, nullptr);
    // With the first rate this makes kSlots different rates, as many as the cache has slots, so
    // the first kernel must still be there at the same address.
    for (int other = 0; other < bandlimited::KernelCache::kSlots - 1; ++other)
        ASSERT_NE(cache.forRate(0.8 + 0.01 * other), nullptr);
    EXPECT_EQ(cache.forRate(1.0884353741496597), first);
    EXPECT_EQ(first->rate(), 1.0884353741496597);
}

TEST(BandLimitedRead, aResampledDrumHitPlaysThroughTheEnginesKernelsAsThroughTheReference)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, kFrames);
    const auto sample = noiseSample();
    audio->copyFrom(0, 0, sample.first.data(), kFrames);
    audio->copyFrom(1, 0, sample.second.data(), kFrames);
    constexpr int kLength = 8 * 512;
    bandlimited::KernelCache kernels;
    juce::AudioBuffer<float> played[2];
    for (int run = 0; run < 2; ++run)
    {
        // A 48 kHz kick played at 44.1 kHz, first through the reference read.
        EngineVoice voice;
        voicetest::startSampleVoice(voice, voicekind::kick, 0, audio, 1.0, 0.9);
        // Both are set, so the rate has no other target to move to. At about 1.0884 source frames
        // per output sample the 4000 frames last some 3675 samples, so the 4096 rendered also
        // cover the end of the sample.
        voice.rate = voice.targetRate = 48000.0 / 44100.0;
        uint64_t noise = 1;
        played[run] = voicetest::renderAlone(voice, noise, kLength, 512, run == 0 ? nullptr : &kernels);
    }
    double largestMiss = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kLength; ++i)
            largestMiss = std::max(largestMiss, (double) std::abs(played[1].getSample(c, i) - played[0].getSample(c, i)));
    // Two silent renders would agree perfectly, so the reference has to be audible for the
    // comparison to mean anything.
    EXPECT_GT(played[0].getMagnitude(0, 0, 512), 0.1f);
    EXPECT_LT(decibels(largestMiss), -90.0);
}
