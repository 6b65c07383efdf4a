#pragma once

#include <juce_core/juce_core.h>

// The plug-in formats the studio hosts, as its texts name them: Audio Units exist only on
// macOS; elsewhere the studio hosts LV2 in their place.
namespace hostedformats
{
#if JUCE_MAC
inline constexpr const char* kNames = "AU/VST3";
#else
inline constexpr const char* kNames = "LV2/VST3";
#endif
} // namespace hostedformats
