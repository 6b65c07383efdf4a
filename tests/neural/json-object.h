#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

/** A JSON object of the given properties, in their order, as a take file would hold it. */
inline juce::var jsonObject(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* fields = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        fields->setProperty(name, value);
    return juce::var(fields);
}
