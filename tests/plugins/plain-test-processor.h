#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What no test looks at in a test processor: no editor, one unnamed program, no tail, no
// MIDI out and nothing to release.
template <typename Base>
class PlainTestProcessor : public Base
{
public:
    using Base::Base;

    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void releaseResources() override {}
};
