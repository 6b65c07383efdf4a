/*
 * Gives controls their text and theme colours, adds them to a parent, and cuts layout rectangles
 * into rows. The button helpers build on each other: makeToggle calls makePlainToggle, which calls
 * makeDarkButton, so a change to the dark look reaches all three. The place functions shorten the
 * rectangle they are given, so the order of calls is the order on screen.
 */
#include "mixui/panel-controls.h"

#include "theme/theme-palette.h"

namespace panelcontrols
{
namespace
{
void makeButton(juce::Component& parent, juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                juce::Colour fill, juce::Colour textColour)
{
    button.setButtonText(text);
    button.setTooltip(tooltip);
    button.setColour(juce::TextButton::buttonColourId, fill);
    button.setColour(juce::TextButton::textColourOffId, textColour);
    // addChildComponent leaves the button's visibility alone, unlike addAndMakeVisible, so it
    // stays hidden until the panel shows it.
    parent.addChildComponent(button);
}
} // namespace

void makeDarkButton(juce::Component& parent, juce::TextButton& button, const juce::String& text, const juce::String& tooltip)
{
    makeButton(parent, button, text, tooltip, theme::well, theme::text);
}

void makeAccentButton(juce::Component& parent, juce::TextButton& button, const juce::String& text,
                      const juce::String& tooltip)
{
    makeButton(parent, button, text, tooltip, theme::accent, juce::Colours::black);
}

void makeToggle(juce::Component& parent, juce::TextButton& button, const juce::String& text, const juce::String& tooltip)
{
    makePlainToggle(parent, button, text, tooltip);
    // Only the on-state colours are set here; the off state keeps the dark colours from
    // makePlainToggle.
    button.setColour(juce::TextButton::buttonOnColourId, theme::accent);
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
}

void makePlainToggle(juce::Component& parent, juce::TextButton& button, const juce::String& text,
                     const juce::String& tooltip)
{
    makeDarkButton(parent, button, text, tooltip);
    button.setClickingTogglesState(true);
}

void makeTickToggle(juce::Component& parent, juce::ToggleButton& button, const juce::String& text)
{
    button.setButtonText(text);
    button.setColour(juce::ToggleButton::textColourId, theme::text);
    parent.addChildComponent(button);
}

void makeSectionLabel(juce::Component& parent, juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, theme::textMuted);
    label.setJustificationType(juce::Justification::centredLeft);
    parent.addChildComponent(label);
}

void makeChoiceBox(juce::Component& parent, juce::ComboBox& box, const juce::StringArray& items)
{
    // Ids start at 1 because a ComboBox uses 0 for "nothing selected". The list must be filled
    // before an id can be selected, and a second call on the same box would append the items
    // again.
    box.addItemList(items, 1);
    box.setSelectedId(1, juce::dontSendNotification);
    box.setColour(juce::ComboBox::backgroundColourId, theme::panel);
    box.setColour(juce::ComboBox::outlineColourId, theme::outline);
    box.setColour(juce::ComboBox::textColourId, theme::text);
    box.setColour(juce::ComboBox::arrowColourId, theme::accent);
    parent.addChildComponent(box);
}

void makeSliderRow(juce::Component& parent, juce::Label& label, juce::Slider& slider, const juce::String& text,
                   const juce::String& tooltip)
{
    makeSectionLabel(parent, label, text);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    // The false argument means not read-only, so values can be typed.
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, sliderTextBoxWidth, sliderTextBoxHeight);
    slider.setColour(juce::Slider::trackColourId, theme::outline);
    slider.setColour(juce::Slider::thumbColourId, theme::accent);
    slider.setColour(juce::Slider::backgroundColourId, theme::panel);
    slider.setTooltip(tooltip);
    parent.addChildComponent(slider);
}

juce::Rectangle<int> insetVertically(juce::Rectangle<int> area, int inset)
{
    // The top is trimmed first and the bottom gets only what is left: a height of 3 with an inset
    // of 2 loses 2, then 1, and ends at zero height.
    const int top = juce::jlimit(0, area.getHeight(), inset);
    area.removeFromTop(top);
    area.removeFromBottom(juce::jlimit(0, area.getHeight(), inset));
    return area;
}

void placeFromLeft(juce::Rectangle<int>& row, juce::Component& control, int width, int inset)
{
    // The row loses the full width; the inset trims only the control's own bounds.
    control.setBounds(insetVertically(row.removeFromLeft(juce::jmax(width, 0)), inset));
}

void placeSliderRow(juce::Rectangle<int>& body, juce::Label& label, juce::Slider& slider)
{
    // Each row uses up 29 px of the body. The label gets the full 26 px height, while the default
    // inset leaves the slider 22.
    body.removeFromTop(rowGap);
    auto row = body.removeFromTop(rowHeight);
    label.setBounds(row.removeFromLeft(rowLabelWidth));
    slider.setBounds(insetVertically(row));
}
} // namespace panelcontrols
