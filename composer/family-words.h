#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

/** True when the family word equals one of the words exactly (family words are compared as given). */
inline bool isOneOf(const juce::String& word, std::initializer_list<const char*> words)
{
    for (const auto* candidate : words)
        if (word == candidate)
            return true;
    return false;
}
