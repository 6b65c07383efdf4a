#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace theme
{
/** The look of the main window and everything in it. The window sets it on itself and on its
    tooltip window, and clears both before it is destroyed. */
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::Font getLabelFont(juce::Label& label) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> pointer,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;
};
} // namespace theme
