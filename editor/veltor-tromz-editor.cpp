#include "editor/veltor-tromz-editor.h"

#include "common/paths.h"

namespace
{
constexpr int kInitialWidth = 1280;
constexpr int kInitialHeight = 800;
const juce::Colour kBackground { 0xFF101014 };
const juce::Colour kTitle { 0xFFF2EDE6 };
} // namespace

VeltorTromzEditor::VeltorTromzEditor(VeltorTromzProcessor& processor)
    : juce::AudioProcessorEditor(processor)
{
    setSize(kInitialWidth, kInitialHeight);
}

void VeltorTromzEditor::paint(juce::Graphics& g)
{
    g.fillAll(kBackground);
    g.setColour(kTitle);
    g.setFont(juce::Font(48.0f, juce::Font::bold));
    g.drawText(paths::kProductName, getLocalBounds(), juce::Justification::centred);
}
