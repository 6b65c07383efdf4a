#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether text begins, after any spaces, with a number: a digit, after an optional sign and
    an optional decimal point. */
bool beginsWithNumber(const juce::String& text);

/** A slider whose text box keeps its value when the text typed into it begins with no number.
    The framework reads such text as 0, which the range then turns into its nearest end: a slip
    of the keys would throw a lane's volume to 0 dB, the tempo to 60 BPM or a filter to its
    lowest frequency. Text that begins with a number is read as before, by the framework or by
    the parameter attachment that owns the slider ("97 bpm" is 97). */
class TypedNumberSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    double getValueFromText(const juce::String& text) override;
};
