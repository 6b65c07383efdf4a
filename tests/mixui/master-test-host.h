/*
 * Lets tests set parameters in their own units and read them back with no audio running. The
 * audio, editor, program and state overrides are stubs, present because juce::AudioProcessor
 * declares them pure virtual.
 */
#pragma once

#include "processor/parameter-layout.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A processor that holds nothing but the studio's real parameter layout, for panels that are
// attached to the parameters.
struct MasterTestHost : juce::AudioProcessor
{
    // The null argument means there is no undo manager, so parameter changes made through this
    // tree cannot be undone.
    MasterTestHost()
        : state(*this, nullptr, processorparameters::kStateType, processorparameters::createParameterLayout())
    {
    }

    const juce::String getName() const override { return "master test host"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    // The id must exist in the layout, since the lookup returns null for an unknown one and the
    // result is dereferenced at once.
    float plain(const char* id) const { return state.getRawParameterValue(id)->load(); }

    void setPlain(const char* id, float value)
    {
        auto* parameter = state.getParameter(id);
        // The notifying setter takes a 0 to 1 value, so the plain value is converted through the
        // parameter's own range first.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    juce::AudioProcessorValueTreeState state;
};
