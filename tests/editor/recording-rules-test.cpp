/*
 * Checks the arithmetic behind recording without a window or an audio device: waveform peaks, song
 * length in samples, the start of a recording, clip offsets and lane lengths. The cases sit mostly
 * where a value is held to a limit, rounded or not a number. Songs have four beats to the bar, and
 * a tempo below 60 BPM counts as 60.
 */
#include "editor/recording-rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(RecordingRules, peaksTakeTheLargestMagnitudeOfEachOfSixtyFourBins)
{
    // 128 samples over 64 bins put two in each, so sample n belongs to bin n / 2: samples 64 and
    // 65 share bin 32, and 127 falls in bin 63.
    std::vector<float> take(128, 0.0f);
    take[0] = 0.25f;
    take[1] = -0.5f;   // bin 0 holds samples 0 and 1
    take[2] = 0.1f;    // bin 1
    take[127] = -2.0f; // held to 1
    take[64] = std::numeric_limits<float>::quiet_NaN();
    take[65] = 0.3f; // bin 32 keeps its real sample
    const auto peaks = recording::vocalPeaks(take.data(), static_cast<int>(take.size()));
    ASSERT_EQ(peaks.size(), 64u);
    EXPECT_FLOAT_EQ(peaks[0], 0.5f);
    EXPECT_FLOAT_EQ(peaks[1], 0.1f);
    EXPECT_FLOAT_EQ(peaks[2], 0.0f);
    EXPECT_FLOAT_EQ(peaks[32], 0.3f);
    EXPECT_FLOAT_EQ(peaks[63], 1.0f);
}

TEST(RecordingRules, aTakeShorterThanTheBinsLeavesEmptyBinsAtZero)
{
    const struct
    {
        std::vector<float> take;
        // Listed in sample order, so entry i is the bin where sample i shows up. With three
        // samples, bin 21 runs from floor(63 / 64) = 0 to floor(66 / 64) = 1 and is the first to
        // hold anything.
        std::vector<int> filledBins;
    } cases[] {
        { {}, {} },
        { { 0.5f }, { 63 } },                  // floor(63 / 64) = 0 .. floor(64 / 64) = 1
        { { 0.5f, 0.25f, 0.75f }, { 21, 42, 63 } }, // bin k starts at floor(3k / 64)
    };
    for (const auto& c : cases)
    {
        const auto peaks = recording::vocalPeaks(c.take.data(), static_cast<int>(c.take.size()));
        ASSERT_EQ(peaks.size(), 64u);
        int filled = 0;
        for (size_t bin = 0; bin < peaks.size(); ++bin)
            if (peaks[bin] > 0.0f)
            {
                // Checked before the list is read, so one filled bin too many fails here and does
                // not read past its end. The count after the loop catches one too few.
                ASSERT_LT(static_cast<size_t>(filled), c.filledBins.size());
                EXPECT_EQ(static_cast<int>(bin), c.filledBins[static_cast<size_t>(filled)]);
                EXPECT_FLOAT_EQ(peaks[bin], std::abs(c.take[static_cast<size_t>(filled)]));
                ++filled;
            }
        EXPECT_EQ(filled, static_cast<int>(c.filledBins.size()));
    }
}

TEST(RecordingRules, songLengthHoldsTempoAndBarsAtTheirFloorsAndRoundsToTheNearestSample)
{
    const struct
    {
        double rate;
        int bars, bpm;
        // rate * bars * 4 * 60 / bpm, so 44100 * 8 * 4 * 60 / 140 = 604800.
        std::int64_t samples;
    } cases[] {
        { 44100.0, 8, 140, 604800 },
        { 48000.0, 8, 30, 1536000 }, // 30 BPM reads as 60
        { 44100.0, 0, 120, 88200 },  // no bars reads as one
        { 44100.0, 1, 7000, 1512 },  // 1512.0 exactly
        { 44100.0, 1, 7001, 1512 },  // 1511.78 rounds up
        { 0.0, 8, 140, 1 },          // never below one sample
    };
    for (const auto& c : cases)
        EXPECT_EQ(recording::songLengthSamples(c.rate, c.bars, c.bpm), c.samples) << c.bars << " bars at " << c.bpm;
}

TEST(RecordingRules, aRecordingStartsWhereTheSongPlaysAndRewindsATakeAtItsEnd)
{
    // At 120 BPM beat 16 is 8 s into the song, and 8 bars are 32 beats or 16 s.
    recording::TransportNow composed;
    composed.composedBeats = 16.0;
    composed.bpm = 120;
    composed.bars = 8;
    auto start = recording::recordingStart(composed);
    EXPECT_FALSE(start.rewindTake);
    EXPECT_DOUBLE_EQ(start.startSeconds, 8.0);
    EXPECT_DOUBLE_EQ(start.songLengthSeconds, 16.0);

    auto slow = composed;
    slow.bpm = 40; // length and start at 60
    start = recording::recordingStart(slow);
    EXPECT_DOUBLE_EQ(start.startSeconds, 16.0);
    EXPECT_DOUBLE_EQ(start.songLengthSeconds, 32.0);

    // Position and length of a neural take come in seconds, so the tempo does not scale them: 4 s
    // stays 4 s. At 9.96 s only 0.04 s are left, so the take goes back to its start.
    recording::TransportNow take;
    take.neuralTake = true;
    take.bpm = 120;
    take.takeLengthSeconds = 10.0;
    take.takePositionSeconds = 9.96; // within 50 ms of the end
    start = recording::recordingStart(take);
    EXPECT_TRUE(start.rewindTake);
    EXPECT_DOUBLE_EQ(start.startSeconds, 0.0);

    take.takePositionSeconds = 4.0;
    start = recording::recordingStart(take);
    EXPECT_FALSE(start.rewindTake);
    EXPECT_DOUBLE_EQ(start.startSeconds, 4.0);

    auto otherHost = composed;
    otherHost.songSampleRate = 48000.0;
    // 16 s at 48000 are 768000 samples, and at 96000 those last 8 s.
    otherHost.bankHostSampleRate = 96000.0; // the song's samples measured at the bank's rate
    EXPECT_DOUBLE_EQ(recording::recordingStart(otherHost).songLengthSeconds, 8.0);
}

TEST(RecordingRules, aClipStartsBetweenZeroAndTenMinutes)
{
    const struct
    {
        // Infinity is held to the upper limit like any number that is too large, while a value
        // that is not a number becomes 0.
        double requested, stored;
    } cases[] {
        { 900.0, 600.0 }, { -3.0, 0.0 }, { 12.5, 12.5 }, { std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { std::numeric_limits<double>::infinity(), 600.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(recording::clipOffsetSeconds(c.requested), c.stored) << c.requested;
}

TEST(RecordingRules, aRecLaneSpansTheSongOrTheTakeAndNeverLessThanASecond)
{
    // A composed song gives 8 * 4 * 60 / 140 = 13.714 s. With a neural take its own length counts,
    // bars and tempo are ignored, and 0.2 s is raised to 1.
    EXPECT_NEAR(recording::laneSongSeconds(false, 0.0, 8, 140), 13.714, 0.001);
    EXPECT_DOUBLE_EQ(recording::laneSongSeconds(true, 42.5, 8, 140), 42.5);
    EXPECT_DOUBLE_EQ(recording::laneSongSeconds(true, 0.2, 8, 140), 1.0);
}
