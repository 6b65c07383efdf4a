/*
 * Looks for a digit after one optional sign and point, so "-.5" is parsed and "abc" keeps the
 * current tempo.
 */
#include "editor/typed-tempo.h"

namespace typedtempo
{
double valueOf(const juce::String& text, double current)
{
    const auto typed = text.trimStart();
    auto at = typed.getCharPointer();
    if (*at == '+' || *at == '-')
        ++at;
    if (*at == '.')
        ++at;
    return juce::CharacterFunctions::isDigit(*at) ? typed.getDoubleValue() : current;
}
} // namespace typedtempo
