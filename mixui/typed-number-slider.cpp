/*
 * Filters text before the slider parses it: "-.5" goes on to the framework's parser, while "abc"
 * or empty text yields the current value.
 */
#include "mixui/typed-number-slider.h"

bool beginsWithNumber(const juce::String& text)
{
    const auto typed = text.trimStart();
    auto at = typed.getCharPointer();
    if (*at == '+' || *at == '-')
        ++at;
    if (*at == '.')
        ++at;
    return juce::CharacterFunctions::isDigit(*at);
}

double TypedNumberSlider::getValueFromText(const juce::String& text)
{
    return beginsWithNumber(text) ? juce::Slider::getValueFromText(text) : getValue();
}
