#pragma once

#include "fx/effect-rack-slots.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>

// The instrument library's folder: what the last discovery pass found (catalog.xml), the
// stamps of the plug-ins it probed (scan-cache.json) and one description file per probed
// plug-in, as the instrument service wrote it. Every file is read as untrusted input: a
// missing or damaged file reads as empty.
namespace pluginlibrary
{
inline constexpr const char* kCatalogFile = "catalog.xml";
inline constexpr const char* kCatalogTag = "instruments";
inline constexpr const char* kScanCacheFile = "scan-cache.json";
inline constexpr const char* kEffectsFolderName = "Effects";
inline constexpr const char* kDescriptionExtension = ".xml";

/** The instruments' library folder, or its "Effects" folder for the effects. */
juce::File libraryFolder(bool effects);

/** The instrument service program that probes plug-ins and renders parts. */
juce::File instrumentHelperPath();

/** The lowercase hexadecimal text hash of format name + identifier: the name of the
    plug-in's description file and its key in the scan cache. */
juce::String pluginKey(const juce::String& formatName, const juce::String& identifier);

/** An identifier that names a file or bundle ("~" or "/" first) rather than a URI or code. */
bool isPathIdentifier(const juce::String& identifier);

/** The sum of the modification times (ms) of the search path's folders; a folder that cannot
    be read counts 0. It changes whenever a plug-in is added to or removed from a folder. */
int64_t folderStamp(const juce::FileSearchPath& searchPath);

/** A path identifier's own modification time (ms, 0 when unreadable); any other identifier
    takes its format's folder stamp. */
int64_t identifierStamp(const juce::String& identifier, int64_t formatFolderStamp);

/** The studio's own plug-in builds, which are never offered. */
bool isOwnBuild(const juce::String& identifier);

/** Whether a VST3 bundle's moduleinfo.json declares an instrument: nothing when the file is
    missing or unreadable or names no audio module class. */
std::optional<bool> vst3BundleDeclaresInstrument(const juce::File& bundle);

/** Audio Unit effects made by the system maker (",appl") go first; each group keeps its order. */
void putSystemEffectsFirst(juce::StringArray& identifiers);

/** The descriptions of a catalog or description file, in file order; nothing when the file
    holds no XML document. */
std::optional<juce::Array<juce::PluginDescription>> readDescriptionDocument(const juce::File& file);

/** The same, empty when the file cannot be read. */
juce::Array<juce::PluginDescription> readDescriptions(const juce::File& file);

/** Writes catalog.xml as one whole write: "instruments" with one element per description. */
bool writeCatalog(const juce::File& file, const juce::Array<juce::PluginDescription>& descriptions);

/** scan-cache.json as an object (a new empty one when it is missing or not an object). */
juce::var readScanCache(const juce::File& file);
bool writeScanCache(const juce::File& file, const juce::var& cache);

/** "Scanning: " and the identifier's last path element. */
juce::String scanningStatus(const juce::String& identifier);

/** "<n> installed instruments" (or effects), with "; <k> plugins unavailable" when k is not 0. */
juce::String passStatus(int installed, bool effects, int unavailable);

/** The effects the last complete effect pass found, as the effect rack names plug-ins. */
PluginCatalogue installedEffectsCatalogue();
} // namespace pluginlibrary
