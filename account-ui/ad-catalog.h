#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The ad catalog: the ads of an Ads folder, read from its ads.json or, without one, from the
// media files dropped into its "Pictures", "Videos" and "Priority" subfolders. ads.json is
// hand-edited or tool-written, so every file it names must lie inside its own Ads folder.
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
inline constexpr const char* kPicturesFolderName = "Pictures";
inline constexpr const char* kVideosFolderName = "Videos";
inline constexpr const char* kPriorityFolderName = "Priority";
inline constexpr const char* kReadmeFileName = "README.txt";

/** True for ".mp4", ".mov", ".m4v", ".webm" and ".avi", in any letter case. */
bool isVideoFile(const juce::File& file);

/** The picture extensions that this build can decode, of ".png", ".jpg", ".jpeg", ".webp" and
    ".gif" (lower-case, with the dot). A kind without a decoder would only ever be skipped. */
juce::StringArray pictureExtensions();

/** True for a file with one of the pictureExtensions, in any letter case. */
bool isPictureFile(const juce::File& file);

/** The picture that stands for a video when it cannot be played: a decodable picture of the
    same name beside it ("promo.mp4" and "promo.png"), the first in pictureExtensions order. */
std::optional<juce::File> videoStill(const juce::File& video);

/** One element of ads.json's "ads" read into an entry; nothing when it is disabled, not an
    object, or its "file" does not name an existing file inside adsFolder (absolute paths and
    ".." are refused). A link that is not an http(s) address counts as no link. */
std::optional<AdEntry> readCatalogEntry(const juce::var& element, const juce::File& adsFolder);

/** The ads of one Ads folder: its ads.json when that parses to an object with "ads", else the
    media files of its subfolders. Nothing when the folder does not exist. */
std::vector<AdEntry> loadCatalogFile(const juce::File& adsFolder);

/** The media files directly in adsFolder/subfolder as entries, sorted by name. A picture that
    is the still of a video beside it belongs to that video and is no ad of its own. */
std::vector<AdEntry> scanMediaFolder(const juce::File& adsFolder, const juce::String& subfolder, bool priority);

/** Appends the later catalog to the earlier one: an entry whose key (id, or file when the id
    is empty) appears again later is dropped, so the later entry wins in its own position. */
std::vector<AdEntry> mergeCatalogs(const std::vector<AdEntry>& earlier, const std::vector<AdEntry>& later);

/** The Ads folder shipped with the program: from the executable's folder up through its 9
    ancestors, "Resources/Ads" then "Ads" at each level; then the working folder's
    "Resources/Ads" and "Version 2/Resources/Ads". Nothing when none exists. */
std::optional<juce::File> findBuiltInAdsFolder(const juce::File& executableFolder, const juce::File& workingFolder);

/** Creates the user Ads folder's subfolders and writes its README.txt when there is none.
    Failures are ignored: the banner then simply finds no ads. */
void ensureAdFolders(const juce::File& userAdsFolder);
} // namespace ads
