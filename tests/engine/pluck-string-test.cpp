/*
 * Checks a plucked string built on a delay line. prepare sets the rate and storage, excite fills
 * the start of the line with noise for one period, and each next call returns a sample until the
 * string turns itself inactive. The tests read the line, period, decay and write index directly,
 * then listen for pitch, offset and silence. Since silence, excite and prepare act on the same
 * line, several tests reuse a ringing string to see what is left behind.
 */
#include "engine/pluck-string.h"
#include "song/seeded-random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
struct ExciteCase
{
    double freq;
    double period;
    int count;
};

// The period is the sample rate over the clamped frequency, less half a sample: 441 Hz gives 100 -
// 0.5 = 99.5. The count is the whole period plus two, here 102.
const ExciteCase exciteCases[] = {
    { 5.0, 4091.5, 4094 },        // raised to 44100 / 4092 = 10.777 Hz
    { 20000.0, 3.5, 6 },          // lowered to 44100 / 4 = 11025 Hz
    { 441.0, 99.5, 102 },
    { 10.777, 44100.0 / (44100.0 / 4092.0) - 0.5, 4094 },
};
} // namespace

TEST(PluckString, ExciteClampsTheFrequencyAndFillsOnePeriodPlusTwo)
{
    for (const ExciteCase& c : exciteCases)
    {
        SCOPED_TRACE(c.freq);
        PluckString string;
        string.prepare(44100.0);
        string.excite(c.freq, 1.0f, 0.5f);
        EXPECT_NEAR(string.period, c.period, 1e-9);
        EXPECT_EQ(string.writeIndex, c.count);
        EXPECT_TRUE(string.active);
        EXPECT_FLOAT_EQ(string.energy, 1.0f);
        // The fill stops exactly at the count: the sample there is still zero and the one before
        // it is not.
        EXPECT_EQ(string.line[(size_t) c.count], 0.0f);
        EXPECT_NE(string.line[(size_t) c.count - 1], 0.0f);
    }
}

TEST(PluckString, ExcitationIsSeededNoiseWithItsMeanRemoved)
{
    PluckString string;
    string.prepare(44100.0);
    string.excite(441.0, 0.5f, 1.0f);

    const int count = string.writeIndex;
    // The seed comes from frequency and velocity, here 7497 + 500 = 7997, so the same pluck
    // repeats the same noise.
    uint64_t state = rng::stateFromSeed((uint32_t) (441.0 * 17 + 0.5 * 1000));
    std::vector<float> expected((size_t) count);
    for (float& value : expected)
        value = 1.0f * 0.5f * (2.0f * rng::unitFloat(state) - 1.0f);
    float mean = std::accumulate(expected.begin(), expected.end(), 0.0f) / (float) count;
    for (int i = 0; i < count; ++i)
        ASSERT_NEAR(string.line[(size_t) i], expected[(size_t) i] - mean, 1e-6);
    EXPECT_NEAR(std::accumulate(string.line.begin(), string.line.begin() + count, 0.0), 0.0, 1e-4);
}

TEST(PluckString, BrightnessSetsTheSixtyDecibelRingTime)
{
    struct Case
    {
        float brightness;
        double ringSeconds;
    };
    // Ring time rises from 0.7 s by 1.2 s per unit of brightness, which is capped at 1; 3.0
    // therefore rings no longer than 1.0.
    for (Case c : { Case { 0.2f, 0.94 }, Case { 0.0f, 0.7 }, Case { 1.0f, 1.9 }, Case { 3.0f, 1.9 } })
    {
        PluckString string;
        string.prepare(44100.0);
        string.excite(220.0, 1.0f, c.brightness);
        // The constant is ln 1000, a fall of 60 dB, spread over the periods in the ring time. At
        // 0.7 s and 220 Hz there are 154 periods, so each keeps about 0.956.
        EXPECT_NEAR(string.decay, std::exp(-6.907755278982137 / (c.ringSeconds * 220.0)), 1e-6);
    }
}

TEST(PluckString, StringWithoutStorageIsNeverExcited)
{
    PluckString string;
    string.excite(220.0, 1.0f, 0.5f);
    EXPECT_FALSE(string.active);
    EXPECT_EQ(string.next(), 0.0f);
}

TEST(PluckString, RingsAtItsPitchAndFallsSilentByItself)
{
    PluckString string;
    string.prepare(44100.0);
    string.excite(441.0, 1.0f, 0.3f);

    // Autocorrelation of a settled stretch peaks at the period (about 100 samples).
    std::vector<float> out(44100);
    for (float& s : out)
        s = string.next();
    int bestLag = 0;
    double best = -1.0;
    // The range holds the period of 100 but neither lag 0 nor 200, which would match about as
    // well.
    for (int lag = 60; lag < 140; ++lag)
    {
        double sum = 0.0;
        for (int i = 2000; i < 6000; ++i)
            sum += out[(size_t) i] * out[(size_t) (i + lag)];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_NEAR(bestLag, 100, 1);

    int rendered = 44100;
    // Only next can make the string inactive, so it has to be called on; the 20 s limit keeps a
    // string that rings for ever from hanging the test.
    while (string.active && rendered < 20 * 44100)
    {
        string.next();
        ++rendered;
    }
    EXPECT_FALSE(string.active);
    EXPECT_EQ(string.next(), 0.0f);
}

TEST(PluckString, PrepareUsesAtLeastEightKilohertz)
{
    PluckString string;
    string.prepare(4000.0);
    EXPECT_DOUBLE_EQ(string.sampleRate, 8000.0);
    // The line has its full length even at the lowest rate.
    EXPECT_EQ((int) string.line.size(), PluckString::kLineLength);
}

TEST(PluckString, RingsWithoutAnOffsetOnAnyNote)
{
    PluckString string;
    string.prepare(44100.0);
    for (double hz : { 110.0, 220.0, 440.0, 880.0, 1320.0, 1760.0 })
        for (float velocity : { 0.6f, 1.0f })
        {
            SCOPED_TRACE(testing::Message() << hz << " Hz, velocity " << velocity);
            string.excite(hz, velocity, 0.6f);
            double sum = 0.0;
            double squares = 0.0;
            for (int i = 0; i < 44100; ++i)
            {
                const double s = string.next();
                sum += s;
                squares += s * s;
            }
            // This is the mean divided by the RMS, so the limit holds alike for loud and soft
            // notes and for any ring time.
            EXPECT_LT(std::abs(sum) / std::sqrt(44100.0 * squares), 0.002);
        }
}

TEST(PluckString, ANewNoteStartsFromAWhollySilentLineAfterARingingOne)
{
    PluckString string;
    string.prepare(44100.0);
    string.silence();
    string.excite(20.0, 1.0f, 1.0f);
    // Three times the line's length makes the write position pass over all of it, so silence has
    // old sound to clear everywhere.
    for (int i = 0; i < 3 * PluckString::kLineLength; ++i)
        string.next();
    string.silence();
    // A second call on a line already silent must leave it all zero.
    string.silence();
    EXPECT_TRUE(std::all_of(string.line.begin(), string.line.end(), [](float x) { return x == 0.0f; }));
    string.excite(441.0, 1.0f, 0.5f);
    EXPECT_TRUE(std::all_of(string.line.begin() + string.writeIndex, string.line.end(), [](float x) { return x == 0.0f; }));
}

TEST(PluckString, PreparingAgainSilencesARingingStringAndKeepsItsLine)
{
    PluckString string;
    string.prepare(44100.0);
    string.excite(220.0, 1.0f, 0.8f);
    for (int i = 0; i < 100; ++i)
        string.next();
    // An unchanged address shows that the second prepare reused the storage instead of allocating
    // anew.
    const float* storage = string.line.data();
    string.prepare(48000.0);
    EXPECT_EQ(string.line.data(), storage);
    EXPECT_DOUBLE_EQ(string.sampleRate, 48000.0);
    EXPECT_FALSE(string.active);
    EXPECT_TRUE(std::all_of(string.line.begin(), string.line.end(), [](float x) { return x == 0.0f; }));
    EXPECT_EQ(string.next(), 0.0f);
}
