/*
 * Keeps one float parameter and multiplies each block by it; the same float, four bytes long, is
 * the whole saved state. The value changes through the parameter or through setStateInformation,
 * and processBlock reads it afresh for each block, so a change is heard from the next block on. At
 * the default 0.5 an input of 0.8 plays as 0.4.
 */
#include "../plain-test-processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A stereo effect that scales its input by its one parameter, "gain" (0..2, default 0.5),
// which its state holds, so a host's state round trip shows in the level it plays at.
class GainTestEffect final : public PlainTestProcessor<juce::AudioProcessor>
{
public:
    GainTestEffect()
        : PlainTestProcessor(BusesProperties()
                             .withInput("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        // addParameter takes ownership, so the gain pointer stays valid as long as the processor
        // and is not deleted here.
        addParameter(gain = new juce::AudioParameterFloat(juce::ParameterID { "gain", 1 }, "Gain",
                                                          juce::NormalisableRange<float>(0.0f, 2.0f), 0.5f));
    }

    const juce::String getName() const override { return "Gain Test Effect"; }
    bool acceptsMidi() const override { return false; }

    void prepareToPlay(double, int) override {}

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        const auto input = layouts.getMainInputChannelSet();
        return input == layouts.getMainOutputChannelSet()
               && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
    }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.applyGain(gain->get()); }

    void getStateInformation(juce::MemoryBlock& destination) override
    {
        juce::MemoryOutputStream stream(destination, false);
        stream.writeFloat(gain->get());
    }

    void setStateInformation(const void* data, int sizeInBytes) override
    {
        juce::MemoryInputStream stream(data, (size_t) sizeInBytes, false);
        // A block shorter than four bytes leaves the gain as it was. Assigning a float goes
        // through the parameter, which also tells the host.
        if (sizeInBytes >= (int) sizeof(float))
            *gain = stream.readFloat();
    }

private:
    juce::AudioParameterFloat* gain = nullptr;
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainTestEffect();
}
