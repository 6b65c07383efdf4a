#pragma once

#include <juce_core/juce_core.h>

/** True when the trimmed, lower-cased text is "drill", "ukdrill", "nydrill" or "chicagodrill".
    The router, the performers and the render engine share this one predicate. */
bool isDrillFamily(const juce::String& text);
