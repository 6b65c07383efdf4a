/*
 * Checks how the musical key of a take is estimated from synthetic chords whose notes are known.
 * The audio is cut into windows and blocks, each block is added to a ChromaAccumulator, and the
 * sum is matched to a key. A caller's stop function is asked along the way. The result has two
 * kinds of failure: no value when stopped, and a key of -1 when there was too little to analyse.
 */
#include "neural/take-key.h"

#include "common/math-constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** A take of equal sines at the given pitch classes (octave 4), the same on both channels. */
juce::AudioBuffer<float> chord(const std::vector<int>& pitchClasses, double rate, double seconds)
{
    juce::AudioBuffer<float> take(2, static_cast<int>(rate * seconds));
    // The buffer's memory isn't zeroed on creation, and the sines are added to what is there.
    take.clear();
    for (const int pitchClass : pitchClasses)
    {
        const double frequency = 440.0 * std::pow(2.0, (pitchClass - 9) / 12.0);
        for (int i = 0; i < take.getNumSamples(); ++i)
            take.addSample(0, i, 0.2f * static_cast<float>(std::sin(maths::kTwoPi * frequency * i / rate)));
    }
    take.copyFrom(1, 0, take, 0, 0, take.getNumSamples());
    return take;
}

/** Whether one block of a sine exactly at that bin's frequency is counted. */
bool binIsAnalysed(int bin, double rate)
{
    auto accumulator = std::make_unique<ChromaAccumulator>();
    accumulator->sampleRate = rate;
    // A frequency of bin * rate / block size fits a whole number of cycles into the block, which
    // puts the sine on the bin's centre.
    const double frequency = bin * rate / kChromaBlockSamples;
    for (int i = 0; i < kChromaBlockSamples; ++i)
        accumulator->frame[(size_t) i] = 0.5f * static_cast<float>(std::sin(maths::kTwoPi * frequency * i / rate));
    accumulateChromaFrame(*accumulator);
    return accumulator->blocks == 1;
}

const auto neverStop = [] { return false; };
} // namespace

TEST(TakeKey, onlyTheBinsFrom75HzTo2kHzAreAnalysed)
{
    struct Case
    {
        double rate;
        int lowest;
        int highest;
    };
    // Both limits are cut down to a whole bin. At 48 kHz a bin is 48000 / 8192 = 5.86 Hz wide, so
    // 75 Hz gives 12.8, hence 12, and 2 kHz gives 341.3, hence 341. At 8 kHz they are 76 and 2048.
    for (const auto& c : { Case { 48000.0, 12, 341 }, Case { 8000.0, 76, 2048 } })
    {
        EXPECT_FALSE(binIsAnalysed(c.lowest - 1, c.rate)) << c.rate;
        EXPECT_TRUE(binIsAnalysed(c.lowest, c.rate)) << c.rate;
        EXPECT_TRUE(binIsAnalysed(c.highest, c.rate)) << c.rate;
        EXPECT_FALSE(binIsAnalysed(c.highest + 1, c.rate)) << c.rate;
    }
}

TEST(TakeKey, aTakeOfATriadIsInItsKey)
{
    // The two chords differ in one note, C# or C, so the third alone decides between major and
    // minor.
    for (const auto& [pitchClasses, name] : std::vector<std::pair<std::vector<int>, const char*>> {
             { { 9, 1, 4 }, "A major" }, { { 9, 0, 4 }, "A minor" } })
    {
        const auto key = estimateTakeKey(chord(pitchClasses, 44100.0, 30.0), 44100.0, neverStop);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(keyName(*key), name);
        EXPECT_GT(key->confidence, 0.08);
    }
}

TEST(TakeKey, aTakeTooShortForEightBlocksHasNoKey)
{
    // Three windows of a 1.4 s take hold fewer than eight blocks of 8,192 samples.
    const auto key = estimateTakeKey(chord({ 9, 0, 4 }, 44100.0, 1.4), 44100.0, neverStop);
    // The analysis ran to its end, so there is a value, but it names no key.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->key, -1);
    EXPECT_EQ(keyName(*key), "");
}

TEST(TakeKey, theLouderChannelOfEachWindowIsAnalysed)
{
    auto take = chord({ 9, 0, 4 }, 44100.0, 30.0);
    // C#, F and G# share no note with A minor, so the answer shows which channel was used. The
    // gain of 1.5 makes the right channel the louder one.
    const auto other = chord({ 1, 5, 8 }, 44100.0, 30.0);
    take.copyFrom(1, 0, other, 0, 0, take.getNumSamples());
    take.applyGain(1, 0, take.getNumSamples(), 1.5f);
    const auto key = estimateTakeKey(take, 44100.0, neverStop);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(keyName(*key), "C# major");
}

TEST(TakeKey, aStopRequestEndsTheAnalysisWithinOneBlock)
{
    const auto take = chord({ 9, 0, 4 }, 44100.0, 30.0);
    int asked = 0;
    // The third question is answered with a stop. A count that stays at 3 proves that the analysis
    // didn't go on to ask again.
    const auto key = estimateTakeKey(take, 44100.0, [&asked] { return ++asked == 3; });
    EXPECT_FALSE(key.has_value());
    EXPECT_EQ(asked, 3);
}
