/*
 * Collects the ads of a folder, from its JSON list or by scanning its media subfolders, and merges
 * two such collections into one. loadCatalogFile() chooses the source, and scanMediaFolder() gives
 * scanned files ids and default weights so that they look like listed entries. mergeCatalogs()
 * then settles duplicates by id. The remaining functions find the built-in folder and prepare the
 * user's.
 */
#include "account-ui/ad-catalog.h"

#include "common/atomic-text-file.h"
#include "common/folder-listing.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <set>

namespace
{
constexpr const char* kPictureCandidates[] = { ".png", ".jpg", ".jpeg", ".webp", ".gif" };
constexpr int kSearchLevels = 10;

struct MediaSubfolder
{
    const char* name;
    bool priority;
};
// In the order they are scanned; the last one holds the priority ads.
constexpr MediaSubfolder kMediaSubfolders[] = { { ads::kPicturesFolderName, false },
                                                { ads::kVideosFolderName, false },
                                                { ads::kPriorityFolderName, true } };

constexpr float kScannedDurationSec = 8.0f;
constexpr float kScannedFrequency = 1.0f;
constexpr float kScannedPriorityDurationSec = 10.0f;
constexpr float kScannedPriorityFrequency = 2.0f;

bool hasExtensionIn(const juce::File& file, const juce::StringArray& extensions)
{
    return extensions.contains(file.getFileExtension().toLowerCase());
}

juce::String keyOf(const AdEntry& entry)
{
    // The fallback to the path keeps entries with empty ids from all counting as duplicates of one
    // another.
    return entry.id.isNotEmpty() ? entry.id : entry.file;
}
} // namespace

namespace ads
{
juce::StringArray pictureExtensions()
{
    juce::StringArray decodable;
    for (const auto* extension : kPictureCandidates)
        if (juce::ImageFileFormat::findImageFormatForFileExtension(juce::File("/picture" + juce::String(extension)))
            != nullptr)
            decodable.add(extension);
    return decodable;
}

bool isPictureFile(const juce::File& file)
{
    return hasExtensionIn(file, pictureExtensions());
}

std::optional<juce::File> videoStill(const juce::File& video)
{
    // withFileExtension swaps the extension, so "promo.mp4" is tried as "promo.png" first and then
    // with the other decodable extensions.
    for (const auto& extension : pictureExtensions())
        if (const auto still = video.withFileExtension(extension); still.existsAsFile())
            return still;
    return std::nullopt;
}

std::vector<AdEntry> loadCatalogFile(const juce::File& adsFolder)
{
    if (!adsFolder.isDirectory())
        return {};
    // A list that was read wins even when it is empty: with "ads": [] the files in the subfolders
    // are not scanned.
    if (auto listed = readCatalogJson(adsFolder))
        return std::move(*listed);

    std::vector<AdEntry> entries;
    for (const auto& [subfolder, priority] : kMediaSubfolders)
    {
        const auto scanned = scanMediaFolder(adsFolder, subfolder, priority);
        entries.insert(entries.end(), scanned.begin(), scanned.end());
    }
    return entries;
}

std::vector<AdEntry> scanMediaFolder(const juce::File& adsFolder, const juce::String& subfolder, bool priority)
{
    const auto folder = adsFolder.getChildFile(subfolder);
    auto extensions = pictureExtensions();
    extensions.addArray(videoExtensions());
    const auto files = folderlisting::filesIn(folder, extensions);

    // The video names are gathered in a pass of their own because a picture can come before its
    // video in the listing.
    std::set<juce::String> videoNames;
    for (const auto& file : files)
        if (isVideoFile(file))
            videoNames.insert(file.getFileNameWithoutExtension());

    std::vector<AdEntry> entries;
    for (const auto& file : files)
    {
        const bool video = isVideoFile(file);
        // "promo.png" beside "promo.mp4" is skipped here and reached through videoStill() instead.
        // The comparison covers this subfolder only and is case-sensitive.
        if (!video && videoNames.count(file.getFileNameWithoutExtension()) > 0)
            continue;
        AdEntry entry;
        // The subfolder prefix keeps equal names apart: "promo" in Pictures and in Priority become
        // "Pictures-promo" and "Priority-promo", so merging keeps both.
        entry.id = subfolder + "-" + file.getFileNameWithoutExtension();
        entry.title = file.getFileNameWithoutExtension();
        entry.file = file.getFullPathName();
        entry.isVideo = video;
        entry.priority = priority;
        entry.durationSec = priority ? kScannedPriorityDurationSec : kScannedDurationSec;
        entry.frequency = priority ? kScannedPriorityFrequency : kScannedFrequency;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<AdEntry> mergeCatalogs(const std::vector<AdEntry>& earlier, const std::vector<AdEntry>& later)
{
    std::vector<AdEntry> all(earlier);
    all.insert(all.end(), later.begin(), later.end());
    std::set<juce::String> keysSeen;
    std::vector<AdEntry> kept;
    // Walking backwards meets the last entry of each key first, and insert() reports false for the
    // earlier ones. With a, b followed by b2, c, where b and b2 share an id, this keeps c, b2, a,
    // and the reversal gives a, b2, c. Duplicates within a single catalog are dropped in the same
    // way.
    for (auto entry = all.rbegin(); entry != all.rend(); ++entry)
        if (keysSeen.insert(keyOf(*entry)).second)
            kept.push_back(*entry);
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// Nearness counts before name: an "Ads" beside the executable is taken before a "Resources/Ads"
// one level up. In a macOS bundle the executable lies in Contents/MacOS, so the second level finds
// Contents/Resources/Ads. A folder only has to exist; it may be empty.
std::optional<juce::File> findBuiltInAdsFolder(const juce::File& executableFolder, const juce::File& workingFolder)
{
    auto level = executableFolder;
    for (int step = 0; step < kSearchLevels; ++step)
    {
        for (const auto& candidate : { level.getChildFile("Resources").getChildFile("Ads"), level.getChildFile("Ads") })
            if (candidate.isDirectory())
                return candidate;
        const auto parent = level.getParentDirectory();
        // The root is its own parent in JUCE, so this ends the climb early on a short path.
        if (parent == level)
            break;
        level = parent;
    }
    for (const auto& candidate : { workingFolder.getChildFile("Resources").getChildFile("Ads"),
                                   workingFolder.getChildFile("Version 2").getChildFile("Resources").getChildFile("Ads") })
        if (candidate.isDirectory())
            return candidate;
    return std::nullopt;
}

void ensureAdFolders(const juce::File& userAdsFolder)
{
    for (const auto& [subfolder, priority] : kMediaSubfolders)
        userAdsFolder.getChildFile(subfolder).createDirectory();
    const auto readme = userAdsFolder.getChildFile(kReadmeFileName);
    // An existing file is left alone, which preserves whatever the user has written in it.
    if (readme.exists())
        return;
    const juce::String text = juce::String("VELTOR Tromz") + juce::String::fromUTF8(" \xe2\x80\x94 Ad drop folders\n")
                              + juce::String::repeatedString("=", 32) + "\n"
                              + "Manage ads with: python3 Tools/ads_manager.py interactive\n"
                              + "Or drop pictures and videos into Pictures, Videos or Priority and run "
                                "\"ads_manager.py list\", which imports them.\n"
                              + "ads.json controls duration, frequency, priority, link and targeting.\n"
                              + "Priority ads are shown to ALL users. Click an ad to open its link.\n";
    atomicfile::replaceText(readme, text);
}
} // namespace ads
