#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Golden files (stored songs, reference images) are compared against; a run with
// VELTOR_UPDATE_GOLDEN=1 rewrites them instead, after a deliberate change.
namespace goldenfiles
{
inline bool updating()
{
    const char* value = std::getenv("VELTOR_UPDATE_GOLDEN");
    return value != nullptr && juce::String(value) == "1";
}
} // namespace goldenfiles
