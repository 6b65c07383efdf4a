#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace pluginlibrary
{
/** The URIs of every LV2 plug-in in the folders, read by a world of its own that loads them
    once and is freed at once. */
juce::StringArray lv2PluginUris(const juce::FileSearchPath& folders);

/** The framework's LV2 format, listing its plug-ins through `lv2PluginUris`: the framework's
    own listing loads its already loaded world a second time, which leaks inside the LV2
    library on every discovery pass. */
class Lv2DiscoveryFormat : public juce::LV2PluginFormat
{
public:
    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath& folders, bool recursive,
                                            bool allowAsync) override;
};
} // namespace pluginlibrary
