/*
 * Closes the loop between parameter tree and coupling so that a test can watch it. A plain value
 * written through set makes the tree call parameterChanged for listened ids; that notes the id and
 * hands the change to the coupling, which writes into the same tree or reports a tempo into
 * songTempos. Both records grow until a test clears them. The audio, editor and program overrides
 * do the minimum that juce::AudioProcessor demands.
 */
#pragma once

#include "processor/parameter-coupling.h"
#include "processor/parameter-layout.h"
#include "processor/parameter-values.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <vector>

// A small headless processor holding the studio's parameters the way the studio's processor
// does: the layout, the listener on the coupled ids forwarding to the coupling, and the
// saved state through the coupling's restore. It records what reached the song's tempo.
class ParameterHost : public juce::AudioProcessor, private juce::AudioProcessorValueTreeState::Listener
{
public:
    ParameterHost()
        : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          parameters(*this, nullptr, processorparameters::kStateType, processorparameters::createParameterLayout()),
          coupling(parameters, [this](int bpm) { songTempos.push_back(bpm); })
    {
        // Listening starts in the body, when the coupling is built, because a notification is
        // forwarded to it at once.
        for (const auto* id : processorparameters::kListenedParameterIds)
            parameters.addParameterListener(id, this);
    }

    ~ParameterHost() override
    {
        // The listeners go before the members do, so no notification can reach a destroyed
        // coupling or record.
        for (const auto* id : processorparameters::kListenedParameterIds)
            parameters.removeParameterListener(id, this);
    }

    // NaN stands for an unknown id and equals nothing, so a comparison with it fails.
    float value(const char* id) const
    {
        return processorparameters::getParameterValue(parameters, id, std::numeric_limits<float>::quiet_NaN());
    }

    void set(const char* id, float plainValue) { processorparameters::setParameterValue(parameters, id, plainValue); }

    juce::MemoryBlock savedState()
    {
        juce::MemoryBlock block;
        getStateInformation(block);
        return block;
    }

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) override
    {
        if (const auto xml = parameters.copyState().createXml())
            copyXmlToBinary(*xml, destination);
    }

    void setStateInformation(const void* data, int sizeInBytes) override
    {
        // Data that holds no readable XML gives a null pointer and leaves the parameters as they
        // are. The state goes through the coupling, not straight into the tree, so that loaded
        // knobs do not overwrite loaded details.
        if (const auto xml = getXmlFromBinary(data, sizeInBytes))
            coupling.restoreState(juce::ValueTree::fromXml(*xml));
    }

    // The order matters: the coupling is built from parameters and its callback writes songTempos,
    // so it is declared last and destroyed first.
    std::vector<int> songTempos;
    std::vector<juce::String> notifiedIds;
    juce::AudioProcessorValueTreeState parameters;
    processorparameters::ParameterCoupling coupling;

private:
    void parameterChanged(const juce::String& parameterId, float newValue) override
    {
        // The id is noted before it is forwarded. Changes the coupling makes notify from inside
        // the next call, so the cause stands ahead of its effects in the list.
        notifiedIds.push_back(parameterId);
        coupling.parameterChanged(parameterId, newValue);
    }
};
