#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <vector>

// Writing a list of values into a processor's parameter state, as the preset and reset
// actions of the mix panels do.
namespace panelparameters
{
/** One parameter value: a plain value in the parameter's own units (a choice's index
    included), or an already normalised 0..1 position (the on/off switches). */
struct ParameterWrite
{
    const char* id;
    float value;
    bool plain;

    bool operator==(const ParameterWrite& other) const
    {
        return std::strcmp(id, other.id) == 0 && value == other.value && plain == other.plain;
    }
};

inline ParameterWrite plainValue(const char* id, float value)
{
    return { id, value, true };
}

inline ParameterWrite switchValue(const char* id, bool on)
{
    return { id, on ? 1.0f : 0.0f, false };
}

/** Writes each value in order with host notification, skipping ids the state does not hold. */
void writeParameters(juce::AudioProcessorValueTreeState& state, const std::vector<ParameterWrite>& writes);
} // namespace panelparameters
