#pragma once

#include "plugins/plain-test-processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// An effect made in the test itself, for what no installed plug-in does on demand: a mono
// effect, an effect that turns out non-finite audio, one that blocks inside its callback.
class FakeEffect final : public PlainTestProcessor<juce::AudioPluginInstance>
{
public:
    /** Runs on every block after the effect has recorded it; may change the audio. */
    using Behaviour = std::function<void(juce::AudioBuffer<float>&, int blockNumber)>;

    explicit FakeEffect(int channels, Behaviour behaviourToUse = {})
        : PlainTestProcessor(busesFor(channels)),
          behaviour(std::move(behaviourToUse))
    {
    }

    /** Input and output of `channels` channels; none at all for 0. */
    static BusesProperties busesFor(int channels)
    {
        if (channels == 0)
            return {};
        const auto set = juce::AudioChannelSet::canonicalChannelSet(channels);
        return BusesProperties().withInput("Input", set, true).withOutput("Output", set, true);
    }

    static juce::PluginDescription describe(const juce::String& name = "Fake Effect")
    {
        juce::PluginDescription description;
        description.name = name;
        description.pluginFormatName = "VST3";
        description.fileOrIdentifier = "/nowhere/" + name + ".vst3";
        return description;
    }

    void fillInPluginDescription(juce::PluginDescription& description) const override { description = describe(); }

    const juce::String getName() const override { return "Fake Effect"; }
    bool acceptsMidi() const override { return false; }
    void getStateInformation(juce::MemoryBlock& destination) override
    {
        if (onGetState)
            onGetState();
        destination.replaceAll("fake", 4);
    }
    void setStateInformation(const void*, int) override {}

    void prepareToPlay(double, int) override
    {
        if (onPrepare)
            onPrepare();
    }

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannels() == getTotalNumInputChannels()
               && layouts.getMainOutputChannels() == getTotalNumOutputChannels();
    }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        blockLengths.push_back(buffer.getNumSamples());
        firstInputs.push_back(buffer.getSample(0, 0));
        if (behaviour)
            behaviour(buffer, (int) blockLengths.size());
    }

    std::vector<int> blockLengths;
    std::vector<float> firstInputs;
    std::function<void()> onPrepare;
    std::function<void()> onGetState;

private:
    Behaviour behaviour;
};
