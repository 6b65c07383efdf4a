/*
 * Drives renderPart with a scripted voice and checks the finished audio sample by sample. Each
 * test builds a note sequence, sets the fields of a ClickVoice, hands both to renderPart with a
 * rate and a frame count, then reads the output buffer, the returned message and what the voice
 * recorded. An empty message means success, and a failure is compared with a servicemessage text.
 * A voice keeps its events and pending clicks for its whole life, so each render gets a fresh one.
 */
#include "instrument-service/part-render.h"

#include "instrument-service/render-job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A voice whose output is a pure function of time and of the notes it was given: every
// note-on puts a click of its velocity at its sample, delayed by the latency; a fixed
// level can be added everywhere.
class ClickVoice final : public PartVoice
{
public:
    int latency = 0;
    int outputs = 2;
    float constantLevel = 0.0f;
    float clickScale = 1.0f;
    // Absolute sample time at which the output becomes NaN. The default of -1 matches no sample,
    // because the render counts time from zero.
    juce::int64 poisonAt = -1;
    std::vector<juce::MidiMessage> received;
    std::vector<juce::int64> receivedAt;
    bool finished = false;

    int latencySamples() const override { return latency; }
    // At least two even for a mono voice, so the work buffer has room for a stereo pair;
    // renderBlock then leaves channel 1 untouched.
    int workChannelCount() const override { return juce::jmax(2, outputs); }
    int outputChannelCount() const override { return outputs; }

    void renderBlock(juce::AudioBuffer<float>& work, juce::MidiBuffer& midi, juce::int64 blockStart) override
    {
        // Events are read before any sample is written, so a note without latency can still sound
        // in its own block. Adding blockStart makes the time absolute: with a latency of 256, a
        // note at sample 500 is due at 756, which may fall in a later block.
        for (const auto metadata : midi)
        {
            received.push_back(metadata.getMessage());
            receivedAt.push_back(blockStart + metadata.samplePosition);
            if (metadata.getMessage().isNoteOn())
                pending.push_back(blockStart + metadata.samplePosition + latency);
        }
        for (int k = 0; k < work.getNumSamples(); ++k)
        {
            const juce::int64 time = blockStart + k;
            float value = constantLevel;
            // Entries stay in the list after they sound; time moves forward, so they match no
            // later sample. Two notes due at the same sample add up to twice clickScale.
            for (auto when : pending)
                if (when == time)
                    value += clickScale;
            if (time == poisonAt)
                value = std::numeric_limits<float>::quiet_NaN();
            work.setSample(0, k, value);
            // The right side is the left one inverted, so swapped or duplicated channels would
            // show in the checks.
            if (outputs > 1)
                work.setSample(1, k, -value);
        }
    }

    void finishRender() override { finished = true; }

private:
    std::vector<juce::int64> pending;
};

juce::MidiMessageSequence notesAt(std::initializer_list<double> seconds, int channel = 1)
{
    juce::MidiMessageSequence sequence;
    for (double time : seconds)
    {
        sequence.addEvent(juce::MidiMessage::noteOn(channel, 60, (juce::uint8) 127), time);
        // Each note lasts one millisecond, which is one sample at 1000 Hz and eight at 8000 Hz.
        sequence.addEvent(juce::MidiMessage::noteOff(channel, 60), time + 0.001);
    }
    sequence.sort();
    return sequence;
}
} // namespace

TEST(PartRender, compensatesTheVoiceLatencySoTheOutputStartsWithTimeZero)
{
    // With 700 the clicks leave the voice at samples 700 and 1200. The voice has to run for 1700
    // samples, so that 1000 frames remain once the first 700 are dropped.
    for (int latency : { 0, 256, 700 })
    {
        ClickVoice voice;
        voice.latency = latency;
        juce::AudioBuffer<float> out;
        ASSERT_EQ(renderPart(notesAt({ 0.0, 0.5 }), 1000.0, 1000, voice, out), "");
        ASSERT_EQ(out.getNumSamples(), 1000);
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            // The raw click of 1.0 lies above the ceiling, so the render is scaled until its peak
            // meets it.
            const float expected = (i == 0 || i == 500) ? partrender::kPeakCeiling : 0.0f;
            ASSERT_FLOAT_EQ(out.getSample(0, i), expected) << "latency " << latency << " sample " << i;
            ASSERT_FLOAT_EQ(out.getSample(1, i), -expected);
        }
        EXPECT_TRUE(voice.finished);
    }
}

TEST(PartRender, scalesAPeakOfTwoToMinusOneDecibelAndLeavesAQuieterRenderAlone)
{
    for (float level : { 2.0f, 0.5f })
    {
        ClickVoice voice;
        voice.clickScale = level;
        juce::AudioBuffer<float> out;
        ASSERT_EQ(renderPart(notesAt({ 0.1 }), 8000.0, 2000, voice, out), "");
        const float expected = level > partrender::kPeakCeiling ? partrender::kPeakCeiling : level;
        EXPECT_FLOAT_EQ(out.getMagnitude(0, 0, out.getNumSamples()), expected);
        // 0.1 seconds at 8000 Hz is frame 800, so the peak must also sit in the right place.
        EXPECT_FLOAT_EQ(out.getSample(0, 800), expected);
    }
}

TEST(PartRender, failsOnSilence)
{
    ClickVoice voice;
    juce::AudioBuffer<float> out;
    EXPECT_EQ(renderPart({}, 8000.0, 4000, voice, out), servicemessage::kSilence);
}

TEST(PartRender, failsOnAudioThatIsNotFiniteButOnlyInsideTheRender)
{
    ClickVoice poisoned;
    // The steady level keeps the render from counting as silence, so the NaN is the one reason
    // left to fail.
    poisoned.constantLevel = 0.1f;
    poisoned.poisonAt = 1000;
    juce::AudioBuffer<float> out;
    EXPECT_EQ(renderPart({}, 8000.0, 4000, poisoned, out), servicemessage::kInvalidAudio);
    // finishRender must be called on the failure path too.
    EXPECT_TRUE(poisoned.finished);

    // A value in the latency that is dropped, or past the end, never reaches the render.
    ClickVoice lateOnly;
    lateOnly.constantLevel = 0.1f;
    lateOnly.latency = 100;
    lateOnly.poisonAt = 50;
    EXPECT_EQ(renderPart({}, 8000.0, 4000, lateOnly, out), "");
}

TEST(PartRender, fillsBothSidesFromAMonoVoice)
{
    ClickVoice voice;
    voice.outputs = 1;
    voice.constantLevel = 0.25f;
    juce::AudioBuffer<float> out;
    ASSERT_EQ(renderPart({}, 8000.0, 3000, voice, out), "");
    // Frame 2999 is the last of 3000. Both sides must hold the same sign here, since a mono voice
    // writes channel 0 alone.
    EXPECT_FLOAT_EQ(out.getSample(0, 2999), 0.25f);
    EXPECT_FLOAT_EQ(out.getSample(1, 2999), 0.25f);
}

TEST(PartRender, rendersExactlyOneFrame)
{
    ClickVoice voice;
    juce::AudioBuffer<float> out;
    ASSERT_EQ(renderPart(notesAt({ 0.0 }), 8000.0, 1, voice, out), "");
    EXPECT_EQ(out.getNumSamples(), 1);
    EXPECT_FLOAT_EQ(out.getSample(0, 0), partrender::kPeakCeiling);
}

TEST(PartRender, deliversNotesControllersAndPitchWheelOnChannelOneAndDropsTheRest)
{
    // Six events go in and four come out: the program change and the channel pressure are dropped.
    // The others start on channels 5, 9 and 16 and must all arrive on channel 1, at their time
    // multiplied by 1000.
    juce::MidiMessageSequence melody;
    melody.addEvent(juce::MidiMessage::programChange(3, 5), 0.0);
    melody.addEvent(juce::MidiMessage::noteOn(5, 64, (juce::uint8) 100), 0.1);
    melody.addEvent(juce::MidiMessage::controllerEvent(9, 7, 90), 0.2);
    melody.addEvent(juce::MidiMessage::pitchWheel(16, 9000), 0.3);
    melody.addEvent(juce::MidiMessage::channelPressureChange(2, 40), 0.35);
    melody.addEvent(juce::MidiMessage::noteOff(5, 64), 0.4);
    melody.sort();

    ClickVoice voice;
    juce::AudioBuffer<float> out;
    ASSERT_EQ(renderPart(melody, 1000.0, 1000, voice, out), "");
    ASSERT_EQ(voice.received.size(), 4u);
    const std::vector<juce::int64> expectedTimes { 100, 200, 300, 400 };
    EXPECT_EQ(voice.receivedAt, expectedTimes);
    for (const auto& message : voice.received)
        EXPECT_EQ(message.getChannel(), 1);
    EXPECT_TRUE(voice.received[0].isNoteOn());
    EXPECT_TRUE(voice.received[1].isController());
    EXPECT_TRUE(voice.received[2].isPitchWheel());
    EXPECT_TRUE(voice.received[3].isNoteOff());
}
