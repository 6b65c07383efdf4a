/*
 * Turns the stored result of a genre's learning pass into a climate for composing. The profile is
 * read as JSON and checked field by field, and the first failed check returns the default climate,
 * which stays not valid. Small readers separate a missing key, which takes a default, from an
 * unusable value, which comes back empty. The climate is filled only after the last check, so a
 * half-filled one never leaves.
 */
#include "processor/learned-genre-profile.h"

#include "common/guarded-json.h"
#include "common/json-values.h"
#include "neural/learned-files.h"
#include "processor/reference-import.h"

#include <cmath>
#include <limits>
#include <optional>

namespace learnedprofile
{
namespace
{
constexpr juce::int64 kMostStoredReferences = 1000000;
constexpr float kHighestMeasuredBpm = 200.0f;
constexpr float kLowestDensity = 0.2f;
constexpr float kHighestDensity = 0.8f;
constexpr const char* kSummarySuffix = " stored references; measured tempo/rhythm/harmony";

// A number of the profile: the default when the key is missing, nothing when the value is
// not a finite number.
std::optional<double> finiteNumber(const juce::var& profile, const char* key, double missing)
{
    if (!profile.hasProperty(key))
        return missing;
    const auto& value = profile[key];
    if (!jsonvalues::isNumber(value) || !std::isfinite(static_cast<double>(value)))
        return std::nullopt;
    return static_cast<double>(value);
}

// The whole part of a count, as the learning pass writes counts.
std::optional<double> wholeNumber(const juce::var& profile, const char* key, double missing)
{
    // The fraction is cut before the caller compares, so a count of 0.9 becomes 0 and is refused
    // as no references.
    const auto number = finiteNumber(profile, key, missing);
    return number.has_value() ? std::optional<double>(std::trunc(*number)) : std::nullopt;
}

// A measurement as the learning pass stores it, a 32-bit float; nothing when it does not fit.
std::optional<float> measurement(const juce::var& profile, const char* key, float missing)
{
    const auto number = finiteNumber(profile, key, missing);
    // The range is tested while the number is still a double, because converting one beyond the
    // float range is undefined.
    if (!number.has_value() || std::abs(*number) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*number);
}

// An empty measurement is outside every range, so one test covers both unusable and out-of-range
// values.
bool within(const std::optional<float>& value, float lowest, float highest)
{
    return value.has_value() && *value >= lowest && *value <= highest;
}
} // namespace

ChartClimate readLearnedGenreProfile(const juce::String& genreId)
{
    ChartClimate climate;
    // The id becomes part of a folder path below, so it is tested first.
    if (!isPlainGenreFolderName(genreId))
        return climate;

    const auto profile =
        guardedjson::readFile(learnedfiles::familyLearningFolder(genreId).getChildFile(learnedfiles::kProfileFileName));
    if (!jsonvalues::isObject(profile))
        return climate;

    const auto schema = wholeNumber(profile, "schema", 0.0);
    // An empty optional equals no number, so an unreadable schema is refused here too.
    if (schema != static_cast<double>(learnedfiles::kProfileSchema))
        return climate;
    if (!profile["family"].isString() || profile["family"].toString() != genreId)
        return climate;
    const auto audioCount = wholeNumber(profile, "audioCount", 0.0);
    if (!audioCount.has_value() || *audioCount <= 0.0 || *audioCount > static_cast<double>(kMostStoredReferences))
        return climate;
    const auto bpm = measurement(profile, "bpm", 0.0f);
    const auto tempoConfidence = measurement(profile, "tempoConfidence", 0.0f);
    const auto density = measurement(profile, "density", 0.5f);
    // Tempo and its confidence only decide whether the profile is accepted; neither goes into the
    // climate.
    if (!within(bpm, 0.0f, kHighestMeasuredBpm) || !within(tempoConfidence, 0.0f, 1.0f)
        || !within(density, kLowestDensity, kHighestDensity))
        return climate;

    // Unlike the measurements above, an unusable brightness does not reject the profile: it counts
    // as 0.5.
    const auto brightness = measurement(profile, "brightness", 0.5f).value_or(0.5f);
    climate.valid = true;
    climate.family = genreId;
    climate.line = juce::String(static_cast<juce::int64>(*audioCount)) + kSummarySuffix;
    climate.energy = *density;
    climate.darkness = 1.0f - brightness;
    return climate;
}
} // namespace learnedprofile
