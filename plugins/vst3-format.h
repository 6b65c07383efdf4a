#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace pluginlibrary
{
/** The framework's VST3 format, listing bundles without walking round in circles.

    The framework's own listing follows every link into a folder, so a link that leads back
    to a folder above it (a user's "~/.vst3/all -> ~/.vst3", or two links in one folder)
    sends it down the same folders again until the system refuses the path: each bundle is
    listed once per level, and with two such links the levels multiply until the pass never
    ends. This listing still follows links, but enters each folder only once. */
class Vst3Format : public juce::VST3PluginFormat
{
public:
    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath& folders, bool recursive,
                                            bool allowAsync) override;
};
} // namespace pluginlibrary
