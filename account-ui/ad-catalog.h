#pragma once

#include "account-ui/ad-catalog-entries.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The ad catalog: the ads of an Ads folder, read from its ads.json or, without one, from the
// media files dropped into its "Pictures", "Videos" and "Priority" subfolders.
namespace ads
{
inline constexpr const char* kPicturesFolderName = "Pictures";
inline constexpr const char* kVideosFolderName = "Videos";
inline constexpr const char* kPriorityFolderName = "Priority";
inline constexpr const char* kReadmeFileName = "README.txt";

/** The picture extensions that this build can decode, of ".png", ".jpg", ".jpeg", ".webp" and
    ".gif" (lower-case, with the dot). A kind without a decoder would only ever be skipped. */
juce::StringArray pictureExtensions();

/** True for a file with one of the pictureExtensions, in any letter case. */
bool isPictureFile(const juce::File& file);

/** The picture that stands for a video when it cannot be played: a decodable picture of the
    same name beside it ("promo.mp4" and "promo.png"), the first in pictureExtensions order. */
std::optional<juce::File> videoStill(const juce::File& video);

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
