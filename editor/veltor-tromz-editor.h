#pragma once

#include "processor/veltor-tromz-processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The main window. It shows the product name until the studio's controls are built.
class VeltorTromzEditor : public juce::AudioProcessorEditor
{
public:
    explicit VeltorTromzEditor(VeltorTromzProcessor& processor);

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltorTromzEditor)
};
