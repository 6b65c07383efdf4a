/*
 * Checks how a spoken tag is fitted to a beat: its length in beats, the clip chosen, its loudness
 * and its place before the drop. The takes are synthetic, mostly silence, so expected positions
 * can be worked out in samples from the tempo. At 120 BPM a beat is 22050 samples, and the
 * 38000-sample clip used in several tests becomes one and a half beats, 33075 samples.
 */
#include "neural/producer-tag.h"

#include "common/math-constants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kRate = 44100.0;

/** A clip that is loud from its first to its last sample, so trimming keeps all of it. */
TagClip toneClip(int samples, float level = 0.3f)
{
    TagClip clip;
    clip.sampleRate = kRate;
    clip.samples.setSize(1, samples);
    // The sign flips on every sample and the slow envelope stays between 0.2 and 1.0, so at level
    // 0.3 no sample is nearer to zero than about 0.06.
    for (int i = 0; i < samples; ++i)
        clip.samples.setSample(0, i, level * (i % 2 == 0 ? 1.0f : -1.0f) * (0.6f + 0.4f * static_cast<float>(std::sin(i * 0.001))));
    return clip;
}

juce::AudioBuffer<float> silentTake(double seconds)
{
    juce::AudioBuffer<float> take(2, static_cast<int>(seconds * kRate));
    // A new JUCE buffer holds undefined samples until it is cleared.
    take.clear();
    return take;
}

double rms(const juce::AudioBuffer<float>& buffer)
{
    return buffer.getRMSLevel(0, 0, buffer.getNumSamples());
}
} // namespace

TEST(ProducerTag, aTagLengthCountsOnlyWithinTheStretchLimits)
{
    struct Case
    {
        double bpm;
        double beats;
        int clip;
        bool counts;
        int samples;
    };
    // Length divided by clip gives the stretch: 22050 / 38000 = 0.58 and 27562 / 40000 = 0.69 are
    // refused, while 0.87 and 0.83 count.
    for (const auto& c : { Case { 120, 1.0, 38000, false, 0 }, Case { 120, 1.5, 38000, true, 33075 },
                           Case { 240, 2.5, 40000, false, 0 }, Case { 240, 3.0, 40000, true, 33075 } })
    {
        const auto fit = fitTagLength(c.beats, kRate * 60.0 / c.bpm, c.clip, static_cast<int>(10 * kRate), kRate);
        ASSERT_EQ(fit.has_value(), c.counts) << c.bpm << " " << c.beats;
        if (fit)
        {
            EXPECT_EQ(fit->samples, c.samples);
        }
    }
}

TEST(ProducerTag, aTagLeavesAQuarterSecondOfTheTake)
{
    const int twoSeconds = static_cast<int>(2 * kRate);
    // Two seconds are 88200 samples, and a quarter second is 11025, which leaves 77175. The clip
    // has the same length as the tag, so the stretch is 1 and only the take's limit decides.
    EXPECT_TRUE(fitTagLength(1.0, 77175, 77175, twoSeconds, kRate).has_value());
    EXPECT_FALSE(fitTagLength(1.0, 77176, 77176, twoSeconds, kRate).has_value());

    for (const int bpm : { 40, 60, 75, 90 })
    {
        const auto tag = buildProducerTag(silentTake(2.0), kRate, bpm, { toneClip(66000), toneClip(75000) });
        ASSERT_TRUE(tag.isValid()) << bpm;
        EXPECT_LE(tag.audio.getNumSamples(), 77175) << bpm;
    }
    // Two beats at 60 BPM would fit this clip's length, but not the take.
    EXPECT_FALSE(buildProducerTag(silentTake(2.0), kRate, 60, { toneClip(90000) }).isValid());
}

TEST(ProducerTag, theCheapestFitIsChosen)
{
    // The empty clip is passed over but still counts in the index, so the chosen clip is 1. One
    // and a half beats shorten it by 13 percent, where two beats would lengthen it by 16.
    const auto tag = buildProducerTag(silentTake(10.0), kRate, 120, { TagClip {}, toneClip(38000) });
    ASSERT_TRUE(tag.isValid());
    EXPECT_EQ(tag.clip, 1);
    EXPECT_EQ(tag.beats, 1.5);
    EXPECT_EQ(tag.audio.getNumSamples(), 33075);
    EXPECT_NEAR(tag.stretch, 33075.0 / 38000.0, 1e-12);
}

TEST(ProducerTag, aTagOverSilenceIsLevelledTo0045BeforeTheTrim)
{
    std::vector<float> stretched(20000);
    for (size_t i = 0; i < stretched.size(); ++i)
        stretched[i] = 0.2f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    const float gain = tagGain(stretched, 0.0);
    double squares = 0.0;
    for (const float sample : stretched)
        squares += static_cast<double>(gain * sample) * (gain * sample);
    EXPECT_NEAR(std::sqrt(squares / stretched.size()), 0.045, 1e-4);

    // A tag whose peak would pass 0.32 at that level is held to the peak instead.
    std::vector<float> spiky(20000, 0.0f);
    // The RMS is only about 0.007, so reaching 0.045 would need a gain of 6.4 and lift this peak
    // far past 0.32.
    spiky[100] = 1.0f;
    EXPECT_NEAR(tagGain(spiky, 0.0), 0.32f, 1e-6f);
}

TEST(ProducerTag, withoutADropTheTagEndsBeforeTheFourthBar)
{
    const auto tag = buildProducerTag(silentTake(20.0), kRate, 120, { toneClip(38000) });
    ASSERT_TRUE(tag.isValid());
    EXPECT_FALSE(tag.dropFound);
    // Sixteen beats are 352800 samples, eight seconds. The tag ends 1323 samples, 30 ms, before
    // that point.
    EXPECT_EQ(tag.drop, 16 * 22050);
    EXPECT_EQ(tag.start, tag.drop - 33075 - 1323);
    // 6 dB under 0.045, with a little more from the echo.
    EXPECT_NEAR(rms(tag.audio), 0.045 * 0.5011872, 0.006);
    EXPECT_EQ(tag.audio.getSample(0, tag.audio.getNumSamples() - 1) == 0.0f, false);
}

TEST(ProducerTag, aTagEndsBeforeTheBeatsFirstEntrance)
{
    auto take = silentTake(20.0);
    // Eight seconds is also where the drop is placed when none is found at 120 BPM, so dropFound
    // is what shows that the entrance was detected.
    const int entrance = static_cast<int>(8.0 * kRate);
    for (int i = entrance; i < take.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            take.setSample(channel, i, 0.4f * static_cast<float>(std::sin(maths::kTwoPi * 60.0 * i / kRate)));
    const auto tag = buildProducerTag(take, kRate, 120, { toneClip(38000) });
    ASSERT_TRUE(tag.isValid());
    EXPECT_TRUE(tag.dropFound);
    EXPECT_NEAR(tag.drop, entrance, 441);
    EXPECT_EQ(tag.start + tag.audio.getNumSamples() + 1323, tag.drop);
}

TEST(ProducerTag, noTagForTakesOutsideTheLimits)
{
    const std::vector<TagClip> clips { toneClip(38000) };
    EXPECT_FALSE(buildProducerTag(silentTake(10.0), kRate, 29, clips).isValid());
    EXPECT_FALSE(buildProducerTag(silentTake(10.0), kRate, 301, clips).isValid());
    // A tag of 33075 samples would still leave a quarter second here, so the take is refused for
    // its own length.
    EXPECT_FALSE(buildProducerTag(silentTake(1.9), kRate, 120, clips).isValid());
    EXPECT_FALSE(buildProducerTag(silentTake(10.0), 7999.0, 120, clips).isValid());
    EXPECT_FALSE(buildProducerTag(silentTake(10.0), kRate, 120, { TagClip {} }).isValid());
}

TEST(ProducerTag, theBuiltInClipsTagATypicalBeat)
{
    const auto clips = loadProducerTagClips();
    // Stops the test here if clips are missing, since the loop below would pass on an empty list.
    ASSERT_EQ(clips.size(), 4u);
    for (const auto& clip : clips)
    {
        EXPECT_EQ(clip.sampleRate, 44100.0);
        EXPECT_GT(clip.samples.getNumSamples(), static_cast<int>(1.1 * kRate));
        EXPECT_LT(clip.samples.getNumSamples(), static_cast<int>(1.7 * kRate));
    }
    for (const int bpm : { 70, 90, 120, 140, 160, 200 })
        EXPECT_TRUE(buildProducerTag(silentTake(30.0), kRate, bpm).isValid()) << bpm;
}
