/*
 * Runs two channels through ring buffers of 256 samples and reports the same 256 to the host.
 * prepareToPlay empties the rings, and processBlock first mixes clicks into the input and then
 * swaps each sample with the one stored 256 samples earlier. The position in the rings carries
 * over between blocks, so the delay does not depend on the block size.
 */
#include "../plain-test-processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace
{
constexpr int kLatencySamples = 256;
constexpr float kClickLevel = 0.5f;
} // namespace

// A delay effect that reports its delay as latency. Every note-on also puts a one-sample
// click of 0.5 into the signal before the delay, so a host that compensates the latency
// gets the click exactly at the note's time.
class LatencyProbeEffect final : public PlainTestProcessor<juce::AudioProcessor>
{
public:
    LatencyProbeEffect()
        : PlainTestProcessor(BusesProperties()
                             .withInput("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        setLatencySamples(kLatencySamples);
    }

    const juce::String getName() const override { return "veltor latency probe"; }
    bool acceptsMidi() const override { return true; }

    void prepareToPlay(double, int) override
    {
        setLatencySamples(kLatencySamples);
        delayLines.assign(2, std::vector<float>(kLatencySamples, 0.0f));
        writeIndex = 0;
    }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Without a prepareToPlay there would be no rings to index, so they are made here at the
        // first block.
        if (delayLines.empty())
            prepareToPlay(getSampleRate(), buffer.getNumSamples());

        // Clicks go in before the delay loop: in a first block, one at sample 10 is stored at ring
        // position 10 and leaves at sample 266.
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn())
                for (int channel = 0; channel < juce::jmin(2, buffer.getNumChannels()); ++channel)
                    buffer.addSample(channel, metadata.samplePosition, kClickLevel);

        int index = writeIndex;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int channel = 0; channel < juce::jmin(2, buffer.getNumChannels()); ++channel)
            {
                auto& line = delayLines[(size_t) channel];
                const float input = buffer.getSample(channel, i);
                // The old sample is read before the new one overwrites it; the other order would
                // give no delay at all.
                buffer.setSample(channel, i, line[(size_t) index]);
                line[(size_t) index] = input;
            }
            index = (index + 1) % kLatencySamples;
        }
        writeIndex = index;
    }

    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    std::vector<std::vector<float>> delayLines;
    int writeIndex = 0;
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LatencyProbeEffect();
}
