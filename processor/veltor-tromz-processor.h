#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class StudioContext;

// The studio's audio processor. It owns no song yet: until the engine is wired in it
// plays silence, and its editor shows only the product name.
class VeltorTromzProcessor : public juce::AudioProcessor
{
public:
    VeltorTromzProcessor();

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

private:
    // The program's one studio: every store it composes, plays and looks things up with.
    StudioContext& studio;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltorTromzProcessor)
};
