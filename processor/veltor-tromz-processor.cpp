#include "processor/veltor-tromz-processor.h"

#include "common/paths.h"
#include "composer/studio-context.h"

VeltorTromzProcessor::VeltorTromzProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      studio(StudioContext::processWide())
{
}

void VeltorTromzProcessor::prepareToPlay(double, int) {}

void VeltorTromzProcessor::releaseResources() {}

bool VeltorTromzProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void VeltorTromzProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midi.clear();
    buffer.clear();
}

const juce::String VeltorTromzProcessor::getName() const
{
    return paths::kProductName;
}

void VeltorTromzProcessor::getStateInformation(juce::MemoryBlock&) {}

void VeltorTromzProcessor::setStateInformation(const void*, int) {}
