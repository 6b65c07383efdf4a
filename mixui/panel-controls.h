#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The kinds of control the mix panels are built from, and the row rules of their sheets.
// Each make* function gives a control its look and text and adds it to the parent hidden:
// the panel's page logic decides what is visible.
namespace panelcontrols
{
constexpr int rowGap = 3;
constexpr int rowHeight = 26;
constexpr int rowLabelWidth = 58;
constexpr int controlInset = 2;
constexpr int sliderTextBoxWidth = 56;
constexpr int sliderTextBoxHeight = 18;

/** An ordinary button: dark, light text. */
void makeDarkButton(juce::Component& parent, juce::TextButton& button, const juce::String& text,
                    const juce::String& tooltip = {});
/** The one call-to-action button of a page: accent, black text. */
void makeAccentButton(juce::Component& parent, juce::TextButton& button, const juce::String& text,
                      const juce::String& tooltip = {});
/** A dark button that toggles and turns accent with black text while on. */
void makeToggle(juce::Component& parent, juce::TextButton& button, const juce::String& text,
                const juce::String& tooltip = {});
/** A dark button that toggles and keeps the theme's colours while on. */
void makePlainToggle(juce::Component& parent, juce::TextButton& button, const juce::String& text,
                     const juce::String& tooltip = {});
/** A tick box toggle with light text. */
void makeTickToggle(juce::Component& parent, juce::ToggleButton& button, const juce::String& text);
/** A muted caption, centred-left. */
void makeSectionLabel(juce::Component& parent, juce::Label& label, const juce::String& text);
/** A choice box listing items with ids 1..n, resting on item 1 without notification. */
void makeChoiceBox(juce::Component& parent, juce::ComboBox& box, const juce::StringArray& items);
/** A row's caption and its horizontal slider with an editable text box on the right. */
void makeSliderRow(juce::Component& parent, juce::Label& label, juce::Slider& slider, const juce::String& text,
                   const juce::String& tooltip);

/** A rectangle trimmed by inset at top and bottom, as far as its height allows: a row squeezed
    below twice the inset keeps its place instead of moving down out of the sheet. */
juce::Rectangle<int> insetVertically(juce::Rectangle<int> area, int inset = controlInset);

/** Takes width pixels (at most what is left) from the left of a row for a control, inset
    top and bottom; what is left is never negative, so a narrow sheet squeezes rather than overlaps. */
void placeFromLeft(juce::Rectangle<int>& row, juce::Component& control, int width, int inset = controlInset);
/** Takes a slider row (its gap and height, at most what is left) from the top of a page body. */
void placeSliderRow(juce::Rectangle<int>& body, juce::Label& label, juce::Slider& slider);
} // namespace panelcontrols
