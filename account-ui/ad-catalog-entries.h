#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// An Ads folder's ads.json read into ad entries. ads.json is hand-edited or tool-written, so
// every file it names must lie inside its own Ads folder. Text and files only: no picture is
// looked at here.
struct AdEntry
{
    juce::String id; // merges the built-in and the user catalog
    juce::String file; // full path of the picture or video
    bool isVideo = false;
    bool priority = false; // shown whatever the targeting
    bool enabled = true;
    float durationSec = 8.0f;
    float frequency = 1.0f; // base weight in the playlist
    juce::String link; // an http(s) address, or empty
    juce::String title; // shown when a video cannot be played
    juce::StringArray genres; // trimmed, lower-case
    juce::StringArray emotions; // trimmed, lower-case
    int bpmMin = 0;
    int bpmMax = 300;
};

namespace ads
{
inline constexpr const char* kCatalogFileName = "ads.json";

/** ".mp4", ".mov", ".m4v", ".webm" and ".avi". */
juce::StringArray videoExtensions();

/** True for ".mp4", ".mov", ".m4v", ".webm" and ".avi", in any letter case. */
bool isVideoFile(const juce::File& file);

/** One element of ads.json's "ads" read into an entry; nothing when it is disabled, not an
    object, or its "file" does not name an existing file inside adsFolder (absolute paths and
    ".." are refused). A link that is not an http(s) address counts as no link. */
std::optional<AdEntry> readCatalogEntry(const juce::var& element, const juce::File& adsFolder);

/** The entries of adsFolder's ads.json when it parses to an object with "ads"; nothing when
    there is no such file, or it is no such object. */
std::optional<std::vector<AdEntry>> readCatalogJson(const juce::File& adsFolder);
} // namespace ads
