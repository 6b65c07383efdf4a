#pragma once

#include "plugins/lv2-format.h"
#include "support/host-display.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Descriptions of real effects for the suites that load them into the effect rack: the test
// bench's VST3 gain effect (built with the tests) and an LV2 effect that Debian installs.
namespace testeffects
{
inline constexpr const char* mdaStereoUri = "http://drobilla.net/plugins/mda/Stereo";
inline constexpr const char* mdaDegradeUri = "http://drobilla.net/plugins/mda/Degrade";

inline juce::PluginDescription describeFirst(juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    testdisplay::openBeforePlugins();
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, fileOrIdentifier);
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

#ifdef VELTOR_TEST_GAIN_VST3
/** A stereo effect that plays at its "gain" parameter, 0.5 until its state says otherwise. */
inline juce::PluginDescription gainEffect()
{
    juce::VST3PluginFormat format;
    return describeFirst(format, VELTOR_TEST_GAIN_VST3);
}

/** Our latency probe; its name carries the product word. */
inline juce::PluginDescription latencyProbe()
{
    juce::VST3PluginFormat format;
    return describeFirst(format, VELTOR_TEST_LATENCY_VST3);
}
#endif

inline juce::PluginDescription mdaStereo()
{
    pluginlibrary::Lv2Format format;
    return describeFirst(format, mdaStereoUri);
}

/** A bit crusher whose settings are plain parameters ("Quant" among them), with no state of its own. */
inline juce::PluginDescription mdaDegrade()
{
    pluginlibrary::Lv2Format format;
    return describeFirst(format, mdaDegradeUri);
}
} // namespace testeffects
