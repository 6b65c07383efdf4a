/*
 * Checks the last mixing steps on plain buffers, without an engine, along with the bank that holds
 * loaded samples. Low stems are ducked under kicks, stems are added to the mix at a fixed gain,
 * the mix is soft clipped, and offsets are filtered out of several channels at once. The expected
 * values come from simple per-sample formulas in double precision or from running one filter at a
 * time. The duck level and the filter state live with the caller and pass from block to block, so
 * the tests check what is left in them as well as the audio.
 */
#include "engine/sample-bank.h"
#include "engine/stem-mixing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

TEST(StemMixing, AKickDucksToThirtyFivePercentAndReleasesWithThirtyFiveMilliseconds)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> eight08(2, 64), bass(2, 64);
    for (auto* stem : { &eight08, &bass })
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(stem->getWritePointer(c), 1.0f, 64);
    const int kicks[] { 0 };
    float duck = 0.0f;
    // A kick sets the level to 1, and each sample is scaled by 1 - 0.65 * level before the level
    // decays by c. At sample 63 the level is about 0.96, which gives a gain of about 0.376.
    duckUnderKicks(eight08, bass, kicks, 1, 64, rate, duck);
    const double c = std::exp(-1.0 / (0.035 * rate));
    for (auto* stem : { &eight08, &bass })
    {
        EXPECT_NEAR(stem->getSample(0, 0), 0.35, 1e-6);
        EXPECT_NEAR(stem->getSample(1, 1), 1.0 - 0.65 * c, 1e-6);
        EXPECT_NEAR(stem->getSample(0, 63), 1.0 - 0.65 * std::pow(c, 63), 1e-5);
    }
    // The envelope keeps decaying into blocks without kicks.
    EXPECT_NEAR(duck, std::pow(c, 64), 1e-5);
}

TEST(StemMixing, ASingleFullScaleStemComesOutSoftClipped)
{
    juce::AudioBuffer<float> out(2, 16), stem(2, 16);
    // addStemToMix adds to what the buffer holds, so the buffer must start at zero.
    out.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(stem.getWritePointer(c), 1.0f, 16);
    addStemToMix(out, stem, 16);
    softClip(out, 16);
    EXPECT_NEAR(out.getSample(0, 5), 2.0 * std::tanh(0.325), 1e-6);
    EXPECT_NEAR(out.getSample(1, 15), 0.628, 1e-3);
}

TEST(SampleBank, SlotsByTrackAndPart)
{
    // The first eight slots belong to whole tracks, chosen by part -1, and the part slots follow
    // from 8 on. The 39 fits 8 + 3 * 8 + 7, the last of eight parts on track 3, so part 12 does
    // not run into another track's slots.
    EXPECT_EQ(SampleBank::slotIndex(3, 12), 39);
    EXPECT_EQ(SampleBank::slotIndex(3, -1), 3);
    EXPECT_EQ(SampleBank::slotIndex(0, 0), 8);
    EXPECT_EQ(SampleBank::slotIndex(9, -1), -1);
    SampleBank bank;
    bank.slots[39].audio = std::make_shared<juce::AudioBuffer<float>>(1, 10);
    bank.slots[39].rootNote = 50;
    EXPECT_EQ(bank.getSlot(3, 12).rootNote, 50);
    EXPECT_EQ(bank.getSlot(3, 12).audio, bank.slots[39].audio); // shared, not copied
    // A track outside the range has index -1, which must not be used on the array. The caller gets
    // an empty sample with default values instead.
    const auto none = bank.getSlot(9, -1);
    EXPECT_FALSE(none.hasAudio());
    EXPECT_EQ(none.rootNote, 36);
    EXPECT_EQ(none.sampleRate, 44100.0);
}

// The audio thread must not wait for a loader, so tryGetSlot returns false when the lock is taken
// and the caller has to manage without the sample.
TEST(SampleBank, TheAudioThreadReadGivesUpWhileAnotherThreadHoldsTheBank)
{
    SampleBank bank;
    bank.slots[3].rootNote = 41;
    std::atomic<bool> held { false }, release { false };
    std::thread writer([&] {
        const juce::ScopedLock scoped(bank.lock);
        // Set once the lock is taken, so the main thread, which waits for this flag, is sure to
        // meet a held lock.
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    LoadedSample out;
    // EXPECT is needed here rather than ASSERT: leaving the test early would destroy a thread that
    // was never joined, which ends the program.
    EXPECT_FALSE(bank.tryGetSlot(3, -1, out));
    release = true;
    // After the join the writer has surely let go of the lock, so the second read cannot fail by
    // bad timing.
    writer.join();
    EXPECT_TRUE(bank.tryGetSlot(3, -1, out));
    EXPECT_EQ(out.rootNote, 41);
}

TEST(StemMixing, SoftClipFollowsTanhToFloatPrecisionEverywhere)
{
    constexpr int count = 4001;
    juce::AudioBuffer<float> out(1, count);
    // Runs from -40 to 40 in steps of 0.02 and shrinks every third value a thousandfold, so that
    // very small inputs are covered next to fully clipped ones.
    for (int i = 0; i < count; ++i)
        out.setSample(0, i, (float) (-40.0 + 0.02 * i) * (i % 3 == 0 ? 0.001f : 1.0f));
    // softClip works in place, so the inputs have to be copied before the call.
    juce::AudioBuffer<float> input(out);
    softClip(out, count);
    for (int i = 0; i < count; ++i)
    {
        const double x = input.getSample(0, i);
        const double expected = 2.0 * std::tanh(x / 2.0);
        EXPECT_NEAR(out.getSample(0, i), expected, 2.5e-7 * std::max(1.0, std::abs(expected))) << x;
    }
}

TEST(StemMixing, SilentLowStemsStillCarryTheKickEnvelopeOn)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> silent8(2, 512), silentBass(2, 512), sounding8(2, 512), soundingBass(2, 512);
    for (auto* stem : { &silent8, &silentBass })
        stem->clear();
    for (auto* stem : { &sounding8, &soundingBass })
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(stem->getWritePointer(c), 0.5f, 512);
    // The kicks are out of order on purpose. The later one, at 300, decides the final level: 212
    // samples of decay remain after it, which leaves about 0.872, and the starting 0.2 no longer
    // matters.
    const int kicks[] { 300, 100 };
    float silentDuck = 0.2f, soundingDuck = 0.2f;
    duckUnderKicks(silent8, silentBass, kicks, 2, 512, rate, silentDuck);
    duckUnderKicks(sounding8, soundingBass, kicks, 2, 512, rate, soundingDuck);
    EXPECT_NEAR(silentDuck, soundingDuck, 1e-5 * soundingDuck);
    EXPECT_NEAR(silentDuck, std::pow(std::exp(-1.0 / (0.035 * rate)), 212), 1e-5);
    // JUCE drops a buffer's cleared mark as soon as a write pointer is taken, so a mark that is
    // still set shows that the silent stems were not written to.
    EXPECT_TRUE(silent8.hasBeenCleared());
}

TEST(StemMixing, SoftClipIsWithinAboutAFloatStepOfTanhOnADenseSweepAndReachesItsLimitsExactly)
{
    // Every 251st float from 0 up to beyond where tanh rounds to one, both signs, an odd count
    // so that the last sample takes the padded path.
    std::vector<float> inputs;
    for (uint32_t bits = 0;; bits += 251)
    {
        float x = 0.0f;
        // Counting up through the bit patterns of positive floats visits them in rising order,
        // densely near zero and more widely apart as they grow. Copying the bytes is the
        // well-defined way to read an integer's bits as a float.
        std::memcpy(&x, &bits, sizeof(x));
        if (x > 24.0f)
            break;
        inputs.push_back(x);
        inputs.push_back(-x);
    }
    // Close to the largest float, where an exponential or a polynomial inside the clipper could
    // overflow.
    inputs.push_back(3.0e38f);
    // Setting the lowest bit makes the count odd, whatever number of values the sweep produced.
    const int count = (int) inputs.size() | 1;
    inputs.resize((size_t) count, 1.0f);
    juce::AudioBuffer<float> out(1, count);
    std::memcpy(out.getWritePointer(0), inputs.data(), sizeof(float) * (size_t) count);
    softClip(out, count);
    double worstSteps = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const float x = inputs[(size_t) i];
        const float y = out.getSample(0, i);
        const auto expected = (float) (2.0 * std::tanh(x / 2.0));
        // The gap to the next float above the expected value. Measuring the error in such steps
        // makes the limit equally strict for tiny and for large results.
        const double step = std::nextafter(std::abs(expected), 4.0f) - std::abs(expected);
        worstSteps = std::max(worstSteps, std::abs((double) y - expected) / step);
        // Near its limit the curve is about 2 - 4 * exp(-x). At 18.2 the missing part is about
        // 5.0e-8, less than half the gap between 2 and the float below it, so the rounded result
        // is exactly 2.
        if (std::abs(x) >= 18.2f)
        {
            ASSERT_EQ(y, x > 0.0f ? 2.0f : -2.0f) << x;
        }
        ASSERT_LE(std::abs(y), 2.0f) << x;
    }
    EXPECT_LE(worstSteps, 1.25);
}

TEST(StemMixing, DuckingFollowsTheExactReleaseBetweenKicksAtAnyOffset)
{
    constexpr double rate = 48000.0;
    constexpr int count = 1021;
    juce::AudioBuffer<float> eight08(2, count), bass(2, count);
    for (auto* stem : { &eight08, &bass })
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(stem->getWritePointer(c), 0.5f, count);
    const int kicks[] { 613, 3, 17 };
    float duck = 0.4f;
    duckUnderKicks(eight08, bass, kicks, 3, count, rate, duck);
    // The release coefficient as the engine holds it, in float.
    const double c = (float) std::exp(-1.0 / (0.035 * rate));
    double level = 0.4;
    for (int i = 0; i < count; ++i)
    {
        // A kick takes effect on its own sample, so the level is set before the gain is worked out
        // and decays afterwards. The first three samples still fade from the 0.4 handed in,
        // beginning at 0.5 * 0.74 = 0.37.
        if (i == 3 || i == 17 || i == 613)
            level = 1.0;
        const double expected = 0.5 * (1.0 - 0.65 * level);
        // The channel alternates with the sample index, so both channels are checked, each on
        // every other sample.
        for (auto* stem : { &eight08, &bass })
            ASSERT_NEAR(stem->getSample(i % 2, i), expected, 1e-6) << i;
        level *= c;
    }
    EXPECT_NEAR(duck, level, 1e-6 * level);
}

// A clipper that works on four samples together could pick its method for the whole group. The
// same input beside quiet and beside very loud neighbours has to give the same result to the last
// bit.
TEST(StemMixing, ASoftClippedSampleDoesNotDependOnItsNeighbours)
{
    for (const float x : { 0.3f, -1.7f, 1.99f, 2.01f, -5.0f, 12.0f })
    {
        juce::AudioBuffer<float> quiet(1, 4), loud(1, 4);
        for (int i = 0; i < 4; ++i)
        {
            quiet.setSample(0, i, i == 0 ? x : 0.1f);
            loud.setSample(0, i, i == 0 ? x : -30.0f);
        }
        softClip(quiet, 4);
        softClip(loud, 4);
        EXPECT_EQ(quiet.getSample(0, 0), loud.getSample(0, 0)) << x;
    }
}

TEST(StemMixing, OffsetFiltersSideBySideGiveEachChannelExactlyWhatItsFilterAloneGives)
{
    // Filter counts around the four lanes, sample counts with and without a tail past whole
    // groups of four; every filter starts from a state of its own.
    for (const int filterCount : { 1, 3, 4, 6, 8, 9, 16 })
        for (const int count : { 1, 3, 4, 7, 512 })
        {
            std::vector<DcBlocker> alone((size_t) filterCount), together((size_t) filterCount);
            std::vector<std::vector<float>> expected((size_t) filterCount), actual((size_t) filterCount);
            for (int f = 0; f < filterCount; ++f)
            {
                auto& filter = alone[(size_t) f];
                // Each filter gets a rate and a history of its own, so a coefficient or state that
                // ends up in the wrong lane changes the result.
                filter.prepare(44100.0 + 1000.0 * f, 3.0);
                filter.lastInput = 0.25f - 0.05f * (float) f;
                filter.lastOutput = -0.1f + 0.02f * (float) f;
                // The copy has to be taken before process moves the filter on, so that both sets
                // start from the same state.
                together[(size_t) f] = filter;
                auto& samples = expected[(size_t) f];
                for (int i = 0; i < count; ++i)
                    samples.push_back(0.4f * std::sin(0.01f * (float) (i + 1) * (float) (f + 1)) + 0.2f);
                actual[(size_t) f] = samples;
                filter.process(samples.data(), count);
            }
            // The pointers are gathered after all sample vectors are filled, as a vector that grew
            // later could move its data.
            std::vector<DcBlocker*> filters;
            std::vector<float*> channels;
            for (int f = 0; f < filterCount; ++f)
            {
                filters.push_back(&together[(size_t) f]);
                channels.push_back(actual[(size_t) f].data());
            }
            removeOffsets(filters.data(), channels.data(), filterCount, count);
            for (int f = 0; f < filterCount; ++f)
            {
                EXPECT_EQ(actual[(size_t) f], expected[(size_t) f]) << filterCount << " filters, " << count << " samples";
                // The state left behind must match too, or the next block would start from a
                // different place.
                EXPECT_EQ(together[(size_t) f].lastInput, alone[(size_t) f].lastInput);
                EXPECT_EQ(together[(size_t) f].lastOutput, alone[(size_t) f].lastOutput);
            }
        }
}
