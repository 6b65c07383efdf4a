/*
 * Checks what the analyser measures in a reference file and when it declares the file invalid.
 * Each test writes a signal with a known tempo, level or defect, analyses it for a music family
 * and compares the numbers. The family matters because it sets the range of tempos searched. The
 * last tests check the dynamics condition and the stored JSON directly, without audio.
 */
#include "neural/reference-features.h"

#include "reference-audio-fixtures.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using referencefixtures::kRate;

// Gives only a path and creates no file, which the test of a missing file relies on.
juce::File fixture(const juce::String& name)
{
    return sandbox::freshFolder("features").getChildFile(name);
}

ReferenceFeatures analyseClicks(juce::int64 length, const juce::String& family)
{
    const auto file = fixture("clicks.wav");
    // EXPECT is used because GoogleTest's ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(referencefixtures::writeWav(file, kRate, 1, length, referencefixtures::clicks(kRate, 0.5)));
    return analyseReferenceAudio(file, family);
}
} // namespace

TEST(ReferenceFeatures, eightSecondsAreEnoughAndOneSampleLessIsNot)
{
    const auto eightSeconds = static_cast<juce::int64>(8 * kRate);
    EXPECT_TRUE(analyseClicks(eightSeconds, "rock").valid);

    // 352799 samples, one short of the limit. The numbers of an invalid result stay at zero, so
    // rms shows that nothing was filled in.
    const auto short_ = analyseClicks(eightSeconds - 1, "rock");
    EXPECT_FALSE(short_.valid);
    EXPECT_EQ(short_.rms, 0.0);
}

TEST(ReferenceFeatures, aFileOutsideTheRateOrChannelLimitsIsInvalidWithoutAKey)
{
    struct Case
    {
        double rate;
        int channels;
        bool valid;
    };
    // Both limits are tried from each side. The length follows each rate, for example 63992
    // samples at 7999 Hz, so no case fails for being too short.
    for (const auto& c : { Case { 7999.0, 1, false }, Case { 8000.0, 1, true }, Case { 44100.0, 9, false },
                           Case { 44100.0, 8, true } })
    {
        const auto file = fixture("limits.wav");
        ASSERT_TRUE(referencefixtures::writeWav(file, c.rate, c.channels, static_cast<juce::int64>(8 * c.rate),
                                                referencefixtures::clicks(c.rate, 0.5)));
        const auto features = analyseReferenceAudio(file, "rock");
        EXPECT_EQ(features.valid, c.valid) << c.rate << " Hz, " << c.channels << " channels";
        if (!c.valid)
        {
            EXPECT_EQ(features.key, -1);
        }
    }
}

TEST(ReferenceFeatures, aClickEveryHalfSecondIsReadWithinTheFamilysTempoRange)
{
    const auto length = static_cast<juce::int64>(10 * kRate);
    const auto rock = analyseClicks(length, "rock");
    ASSERT_TRUE(rock.valid);
    // Tempo is 6000 divided by the lag in frames of 10 ms. Half a second is 50 frames, and 6000 /
    // 50 = 120.
    EXPECT_DOUBLE_EQ(rock.bpm, 120.0);
    EXPECT_GT(rock.confidence, 0.9);
    // Ten seconds hold 20 clicks, from 0.25 to 9.75 seconds. The tolerance lets one of them go
    // uncounted, which gives 1.9 a second.
    EXPECT_NEAR(rock.onsetRate, 2.0, 0.11);

    // No lag of the trap range matches, so the tie goes to the shortest lag, 34 frames.
    const auto trap = analyseClicks(length, "trap");
    ASSERT_TRUE(trap.valid);
    EXPECT_DOUBLE_EQ(trap.bpm, 6000.0 / 34.0);
    EXPECT_NEAR(trap.bpm, 176.47, 0.005);
    EXPECT_EQ(trap.confidence, 0.0);
}

TEST(ReferenceFeatures, aDrumAndBassTempoStaysInItsRange)
{
    const auto file = fixture("dnb.wav");
    // At 174 BPM a beat lasts 34.5 frames, which falls between the lags for 176.5 and 171.4 BPM.
    // The test therefore checks only the range, 150 to 193.5 BPM.
    ASSERT_TRUE(referencefixtures::writeWav(file, kRate, 1, static_cast<juce::int64>(10 * kRate),
                                            referencefixtures::clicks(kRate, 60.0 / 174.0)));
    const auto features = analyseReferenceAudio(file, "dnb");
    ASSERT_TRUE(features.valid);
    // Lags of 40 down to 31 frames.
    EXPECT_GE(features.bpm, 6000.0 / 40.0);
    EXPECT_LE(features.bpm, 6000.0 / 31.0);
}

TEST(ReferenceFeatures, aSteadySineHasNoRhythmButIsMeasured)
{
    const auto file = fixture("sine.wav");
    ASSERT_TRUE(referencefixtures::writeWav(file, kRate, 1, static_cast<juce::int64>(10 * kRate),
                                            referencefixtures::sine(kRate, 440.0, 0.5f)));
    const auto features = analyseReferenceAudio(file, "rock");
    ASSERT_TRUE(features.valid);
    EXPECT_EQ(features.bpm, 0.0);
    EXPECT_EQ(features.confidence, 0.0);
    EXPECT_EQ(features.onsetRate, 0.0);
    // The RMS of a sine is its peak divided by the square root of two, here about 0.354.
    EXPECT_NEAR(features.rms, 0.5 / std::sqrt(2.0), 1e-3);
    // 880 zero crossings a second, scaled by 12 per sample.
    EXPECT_NEAR(features.brightness, 12.0 * 880.0 / kRate, 1e-3);
}

TEST(ReferenceFeatures, aStereoFileWithASilentLeftSideIsMeasuredOnItsRight)
{
    const auto file = fixture("right.wav");
    const auto clicks = referencefixtures::clicks(kRate, 0.5);
    // If only the left channel were read, the file would count as silent and be invalid.
    ASSERT_TRUE(referencefixtures::writeWav(file, kRate, 2, static_cast<juce::int64>(10 * kRate),
                                            [&](int channel, juce::int64 index) { return channel == 1 ? clicks(channel, index) : 0.0f; }));
    const auto features = analyseReferenceAudio(file, "rock");
    ASSERT_TRUE(features.valid);
    EXPECT_DOUBLE_EQ(features.bpm, 120.0);
}

TEST(ReferenceFeatures, aLongFileIsMeasuredFromItsTenthSecond)
{
    // Sound only in the first ten seconds: a 60-second file hears it, a 61-second one does not.
    for (const double seconds : { 60.0, 61.0 })
    {
        const auto file = fixture("long.wav");
        const auto clicks = referencefixtures::clicks(kRate, 0.5);
        // Only files longer than a minute skip their start, so 60 seconds is the last length that
        // still hears the clicks. At 61 seconds the measured part is pure silence, which makes the
        // result invalid.
        ASSERT_TRUE(referencefixtures::writeWav(file, kRate, 1, static_cast<juce::int64>(seconds * kRate),
                                                [&](int channel, juce::int64 index) {
                                                    return index < static_cast<juce::int64>(10 * kRate) ? clicks(channel, index) : 0.0f;
                                                }));
        EXPECT_EQ(analyseReferenceAudio(file, "rock").valid, seconds == 60.0) << seconds;
    }
}

TEST(ReferenceFeatures, unreadableOrNonFiniteAudioIsInvalid)
{
    const auto notAudio = fixture("text.wav");
    ASSERT_TRUE(notAudio.replaceWithText("not audio at all"));
    // The extension says WAV but the content is plain text, so no reader can open it.
    EXPECT_FALSE(analyseReferenceAudio(notAudio, "rock").valid);

    EXPECT_FALSE(analyseReferenceAudio(fixture("missing.wav"), "rock").valid);

    const auto withNaN = fixture("nan.wav");
    const auto clicks = referencefixtures::clicks(kRate, 0.5);
    // Nine seconds is long enough, so the single NaN about 2.3 seconds in is the only reason to
    // refuse the file. It needs 32-bit float samples, since 16-bit ones cannot hold a NaN.
    ASSERT_TRUE(referencefixtures::writeWav(withNaN, kRate, 1, static_cast<juce::int64>(9 * kRate),
                                            [&](int channel, juce::int64 index) {
                                                return index == 100000 ? std::numeric_limits<float>::quiet_NaN()
                                                                       : clicks(channel, index);
                                            },
                                            32));
    const auto features = analyseReferenceAudio(withNaN, "rock");
    EXPECT_FALSE(features.valid);
    // The NaN must not leak into the numbers of the invalid result either.
    EXPECT_EQ(features.rms, 0.0);
}

TEST(ReferenceFeatures, theDynamicsTestNeedsFiveLevelsThatVary)
{
    struct Case
    {
        std::vector<double> levels;
        bool enough;
    };
    // The first case varies but has only four levels. The next two have enough levels but no
    // variation. In the last, one level out of ten that differs is sufficient.
    for (const auto& c : { Case { { 1.0, 0.0, 1.0, 0.0 }, false }, Case { { 0.3, 0.3, 0.3, 0.3, 0.3 }, false },
                           Case { std::vector<double>(20, 0.0), false },
                           Case { { 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 }, true } })
        EXPECT_EQ(hasEnoughDynamics(c.levels), c.enough) << c.levels.size() << " levels";
}

TEST(ReferenceFeatures, theStoredFormKeepsItsKeyOrder)
{
    ReferenceFeatures features;
    features.valid = true;
    features.bpm = 120.0;
    features.key = 9;
    features.minor = true;
    features.chroma[9] = 1.0;
    // The second argument puts the JSON on one line. The comparison is with the whole text, so a
    // renamed, moved or differently formatted entry fails. The single 1.0 stands at index 9 of the
    // twelve chroma values, matching the key.
    const auto text = juce::JSON::toString(featuresToVar(features), true);
    EXPECT_EQ(text, "{\"valid\": true, \"bpm\": 120.0, \"confidence\": 0.0, \"rms\": 0.0, \"onsetRate\": 0.0, "
                    "\"brightness\": 0.0, \"key\": 9, \"minor\": true, \"keyConfidence\": 0.0, "
                    "\"chroma\": [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0]}");
}
