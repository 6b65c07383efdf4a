#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in scan: one file or identifier of one format, filtered to instruments or to
// effects, written as the "plugins" document.
enum class ScanTarget
{
    instruments,
    effects,
};

/** True when the description belongs in a scan of that target: instruments or effects
    only, and never one of our own builds (a name holding "veltor" in any case). */
bool keepScannedPlugin(const juce::PluginDescription& description, ScanTarget target);

/** Every plug-in that the formats named exactly formatName find in fileOrIdentifier and
    that the target keeps, in the order the format reported them. */
juce::Array<juce::PluginDescription> scanPlugins(juce::AudioPluginFormatManager& formats,
                                                 const juce::String& formatName,
                                                 const juce::String& fileOrIdentifier,
                                                 ScanTarget target);

/** The "plugins" element with one "PLUGIN" child per description. */
std::unique_ptr<juce::XmlElement> makePluginsDocument(const juce::Array<juce::PluginDescription>& plugins);

/** Writes the document as a whole write (see common/atomic-file.h); false on failure. */
bool writePluginsDocument(const juce::XmlElement& document, const juce::File& file);
