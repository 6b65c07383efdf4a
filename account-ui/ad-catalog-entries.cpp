/*
 * Turns the JSON of an Ads folder into ad entries, checking and limiting each value on the way in.
 * readCatalogJson() opens the file and hands each element to readCatalogEntry(), which either
 * returns a complete entry or rejects that element alone. Later code can therefore rely on
 * existing files, openable links and numbers within the ranges set here.
 */
#include "account-ui/ad-catalog-entries.h"

#include "account/ad-files.h"
#include "account-ui/web-links.h"
#include "common/guarded-json.h"
#include "common/json-values.h"

#include <algorithm>

namespace
{
constexpr const char* kVideoExtensions[] = { ".mp4", ".mov", ".m4v", ".webm", ".avi" };

constexpr float kShortestDurationSec = 1.0f;
constexpr float kLongestDurationSec = 120.0f;
constexpr float kLowestFrequency = 0.1f;
constexpr float kHighestFrequency = 20.0f;
constexpr int kHighestBpmMin = 300;
constexpr int kHighestBpmMax = 400;
constexpr int kUntargetedBpmMax = 300;

juce::StringArray tagList(const juce::var& value)
{
    juce::StringArray tags;
    // A value that is not an array gives no tags, which means no targeting. Lower-casing matters
    // because the playlist compares tags case-sensitively with a lower-cased context.
    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            tags.add(element.toString().trim().toLowerCase());
    return tags;
}
} // namespace

namespace ads
{
juce::StringArray videoExtensions()
{
    return juce::StringArray(kVideoExtensions, static_cast<int>(std::size(kVideoExtensions)));
}

bool isVideoFile(const juce::File& file)
{
    return videoExtensions().contains(file.getFileExtension().toLowerCase());
}

std::optional<AdEntry> readCatalogEntry(const juce::var& element, const juce::File& adsFolder)
{
    if (!jsonvalues::isObject(element))
        return std::nullopt;
    // Only a value that reads as false drops the entry; when none can be read, the ad stays
    // enabled.
    if (const auto enabled = jsonvalues::toBool(element.getProperty("enabled", {})); enabled && !*enabled)
        return std::nullopt;
    const auto media = adfiles::targetWithin(adsFolder, element.getProperty("file", {}).toString().trim());
    if (!media || !media->existsAsFile())
        return std::nullopt;

    AdEntry entry;
    entry.file = media->getFullPathName();
    entry.id = element.getProperty("id", {}).toString();
    // The id is the key for merging catalogs, so an entry without one takes its file name:
    // "promo.png" becomes "promo".
    if (entry.id.isEmpty())
        entry.id = media->getFileNameWithoutExtension();
    entry.title = element.getProperty("title", {}).toString();
    if (const auto link = element.getProperty("link", {}).toString().trim(); isOpenableLink(link))
        entry.link = link;
    entry.priority = jsonvalues::toBool(element.getProperty("priority", {})).value_or(false);
    // The fallback of 0 is lifted to the lower limit, so an entry without a duration gets 1
    // second, not the 8 of the struct's default. Likewise a missing frequency becomes 0.1.
    entry.durationSec = std::clamp(jsonvalues::toFloat(element.getProperty("durationSec", {}), 0.0f),
                                   kShortestDurationSec, kLongestDurationSec);
    entry.frequency = std::clamp(jsonvalues::toFloat(element.getProperty("frequency", {}), 0.0f), kLowestFrequency,
                                 kHighestFrequency);
    entry.genres = tagList(element.getProperty("genres", {}));
    entry.emotions = tagList(element.getProperty("emotions", {}));
    entry.bpmMin = std::clamp(jsonvalues::toInt(element.getProperty("bpmMin", {}), 0), 0, kHighestBpmMin);
    entry.bpmMax = std::clamp(jsonvalues::toInt(element.getProperty("bpmMax", {}), 0), 0, kHighestBpmMax);
    // A missing or zero upper tempo would otherwise shut out nearly every tempo; with 300 in its
    // place, an entry that gives no tempo at all covers 0 to 300.
    if (entry.bpmMax < 1)
        entry.bpmMax = kUntargetedBpmMax;
    // Either sign is enough: an .mp4 is a video whatever its "kind" says.
    entry.isVideo = element.getProperty("kind", {}).toString().equalsIgnoreCase("video") || isVideoFile(*media);
    return entry;
}

std::optional<std::vector<AdEntry>> readCatalogJson(const juce::File& adsFolder)
{
    const auto catalogFile = adsFolder.getChildFile(kCatalogFileName);
    const auto catalog = catalogFile.existsAsFile() ? guardedjson::readFile(catalogFile) : juce::var();
    if (!jsonvalues::isObject(catalog) || !catalog.hasProperty("ads"))
        return std::nullopt;
    std::vector<AdEntry> entries;
    // The array is reference-counted and still held by catalog, so the pointer stays valid after
    // the temporary var is gone. An "ads" that is not an array gives an empty list, not nullopt,
    // and the caller treats the two differently.
    if (const auto* elements = catalog.getProperty("ads", {}).getArray())
        for (const auto& element : *elements)
            if (auto entry = readCatalogEntry(element, adsFolder))
                entries.push_back(std::move(*entry));
    return entries;
}
} // namespace ads
