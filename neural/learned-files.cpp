/*
 * Keeps an archive of analysed reference audio for a family and condenses its records into one
 * profile. Signatures link records to files, and learnedFiles returns the ones already recorded,
 * so a caller can tell which files are new. Records, including those migrateRecords lifts from an
 * older profile, go to buildLearnedGenreProfile, which averages their features and lets them vote
 * on a key. Results are stored through writeJsonIfChanged, which compares text; that is why an
 * unchanged profile must also keep its old time. No state is held in memory between calls.
 */
#include "neural/learned-files.h"

#include "common/atomic-text-file.h"
#include "common/folder-listing.h"
#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/paths.h"
#include "common/regular-file.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace learnedfiles
{
namespace
{
constexpr const char* kSignaturePrefix = "local-v3|";
constexpr int kMoveAttempts = 5;
constexpr int kMoveRetryMs = 100;
constexpr double kLeastTempoConfidence = 0.15;
constexpr double kLeastKeyConfidence = 0.2;
constexpr double kLeastWinningKeyShare = 0.6;
constexpr double kDensityPerOnsetPerSecond = 0.125;
constexpr double kLowestDensity = 0.2;
constexpr double kHighestDensity = 0.8;
constexpr double kNeutralDensity = 0.5;
constexpr double kNeutralBrightness = 0.5;

bool isTrue(const juce::var& value)
{
    // Only a real boolean counts: the number 1 or the text "true" is not enough to make features
    // valid or minor.
    return value.isBool() && static_cast<bool>(value);
}

// "Read as an integer": a number, or a text that starts with one.
int schemaNumber(const juce::var& archive)
{
    const auto& schema = archive["schema"];
    if (schema.isString())
        return schema.toString().trim().getIntValue();
    return jsonvalues::toInt(schema, 0);
}

double featureNumber(const juce::var& features, const char* key)
{
    return jsonvalues::toDouble(features[key], 0.0);
}

juce::String singleLine(const juce::var& value)
{
    // Properties are printed in the order they were set, so two texts match only if their objects
    // were also built in the same order.
    return juce::JSON::toString(value, true);
}

struct KeyVote
{
    int key = -1;
    bool minor = false;
    double confidence = 0.0;
};

// Slots 0 to 11 are keys with minor off, 12 to 23 the same keys with minor on. Votes of 0.8 in
// slot 21 and 0.4 in slot 0 give slot 21 a share of 0.67, above the needed 0.6, so the result is
// key 9, minor. An even split of 0.5 and 0.5 stays at key -1.
KeyVote winningKey(const std::array<double, 24>& votes, int audioCount)
{
    int winner = -1;
    double total = 0.0;
    for (int slot = 0; slot < static_cast<int>(votes.size()); ++slot)
    {
        const double vote = votes[static_cast<size_t>(slot)];
        total += vote;
        // On a tie the lower slot stays, which has no effect on the result: tied slots hold at
        // most half the votes and fail the share test.
        if (vote > 0.0 && (winner < 0 || vote > votes[static_cast<size_t>(winner)]))
            winner = slot;
    }
    KeyVote result;
    // A key only some references agree on is no key of the family.
    if (total > 0.0 && winner >= 0 && votes[static_cast<size_t>(winner)] / total < kLeastWinningKeyShare)
        return result;
    if (winner < 0)
        return result;
    result.key = winner % 12;
    result.minor = winner >= 12;
    // Dividing by all valid references, not just the voters, lowers the confidence when few had a
    // clear key: 0.8 over 3 references gives 0.27.
    result.confidence = total > 0.0 ? votes[static_cast<size_t>(winner)] / std::max(1, audioCount) : 0.0;
    return result;
}

juce::int64 updatedTime(const juce::Array<juce::var>& presentFiles, int audioCount, juce::int64 nowMs,
                        const juce::var& oldProfile)
{
    const auto& oldFiles = oldProfile["files"];
    // A profile without a count reads as -1, which no real count equals, so a first build takes
    // the current time.
    const auto oldCount = oldProfile.hasProperty("audioCount") ? jsonvalues::toInt(oldProfile["audioCount"], -1) : -1;
    // Only the file list and the count are compared. Taking the current time on each build would
    // make the profile text differ each time and defeat the check in writeJsonIfChanged.
    if (singleLine(oldFiles) != singleLine(juce::var(presentFiles)) || oldCount != audioCount)
        return nowMs;
    return oldProfile.hasProperty("updatedMs") ? jsonvalues::toInt64(oldProfile["updatedMs"], nowMs) : nowMs;
}
} // namespace

juce::File familyLearningFolder(const juce::String& genreId)
{
    return juce::File(paths::learningFolder().getFullPathName() + juce::File::getSeparatorString() + genreId);
}

juce::String referenceSignature(const juce::File& file)
{
    // Name, size and modification time stand in for the content, so an edited or renamed file
    // counts as new, while moving it to another folder with its time kept does not. The form is
    // "local-v3|name|size|time".
    return kSignaturePrefix + file.getFileName() + "|" + juce::String(file.getSize()) + "|"
           + juce::String(folderlisting::modificationTimeMilliseconds(file));
}

juce::String signatureWithoutVersion(const juce::String& signature)
{
    // Cuts through the first "|", so "local-v3|a.wav|10|5" becomes "a.wav|10|5". A text without
    // "|" becomes empty.
    return signature.fromFirstOccurrenceOf("|", false, false);
}

std::set<juce::String> learnedFiles(const juce::File& familyFolder)
{
    std::set<juce::String> learned;
    const auto archive = guardedjson::readFile(familyFolder.getChildFile(kArchiveFileName));
    if (const auto* records = archive["records"].getArray())
        for (const auto& record : *records)
            if (record["signature"].isString())
                learned.insert(signatureWithoutVersion(record["signature"].toString()));
    return learned;
}

bool writeJsonIfChanged(const juce::File& target, const juce::var& value)
{
    const auto text = singleLine(value);
    // A file that already holds this text is left alone and keeps its modification time. If it
    // cannot be read, it is written as if it had changed.
    if (target.existsAsFile())
        if (const auto current = regularfile::readText(target, guardedjson::kMaximumFileBytes); current && *current == text)
            return true;

    for (int attempt = 0; attempt < kMoveAttempts; ++attempt)
    {
        // The wait comes before each retry and not after the last one, so failure blocks the
        // calling thread for at least 400 ms: four pauses of 100 ms.
        if (attempt > 0)
            juce::Thread::sleep(kMoveRetryMs);
        if (atomicfile::replaceText(target, text))
            return true;
    }
    return false;
}

bool isUsableArchive(const juce::var& archive, const juce::String& family)
{
    // The schema may be a number or text, but the family must match exactly, including case. The
    // analyser version is not examined here.
    return jsonvalues::isObject(archive) && schemaNumber(archive) == kArchiveSchema && archive["family"].isString()
           && archive["family"].toString() == family && archive["records"].isArray();
}

juce::var makeArchive(const juce::String& family, const juce::Array<juce::var>& records)
{
    auto* archive = new juce::DynamicObject();
    archive->setProperty("schema", kArchiveSchema);
    archive->setProperty("analyzerVersion", kAnalyserVersion);
    archive->setProperty("family", family);
    archive->setProperty("records", records);
    return juce::var(archive);
}

juce::Array<juce::var> migrateRecords(const juce::var& oldProfile, juce::int64 nowMs)
{
    juce::Array<juce::var> records;
    if (const auto* files = oldProfile["files"].getArray())
    {
        for (const auto& file : *files)
        {
            const auto& features = file["features"];
            // Entries without valid features are dropped, so their files are absent from the
            // migrated records and can be analysed again.
            if (!jsonvalues::isObject(features) || !isTrue(features["valid"]))
                continue;
            auto* record = new juce::DynamicObject();
            record->setProperty("signature", file["signature"]);
            // The var shares the features object with the old profile instead of copying it, so a
            // change through one shows in the other.
            record->setProperty("features", features);
            record->setProperty("learnedMs", nowMs);
            records.add(juce::var(record));
        }
    }
    return records;
}

LearnedProfile buildLearnedGenreProfile(const juce::Array<juce::var>& records, const juce::Array<juce::var>& presentFiles,
                                        int failed, const juce::String& family, juce::int64 nowMs,
                                        const juce::var& oldProfile)
{
    int audioCount = 0;
    int tempoCount = 0;
    double onsetSum = 0.0;
    double brightnessSum = 0.0;
    double tempoSum = 0.0;
    double confidenceSum = 0.0;
    std::array<double, 24> keyVotes {};
    for (const auto& record : records)
    {
        const auto& features = record["features"];
        if (!isTrue(features["valid"]))
            continue;
        // Counted after the validity test, because this number divides the onset, brightness and
        // key sums.
        ++audioCount;
        onsetSum += featureNumber(features, "onsetRate");
        brightnessSum += featureNumber(features, "brightness");
        // A tempo the analysis was unsure of does not pull the family's tempo.
        if (const double confidence = featureNumber(features, "confidence"); confidence >= kLeastTempoConfidence)
        {
            tempoSum += featureNumber(features, "bpm");
            confidenceSum += confidence;
            ++tempoCount;
        }
        const int key = features.hasProperty("key") ? jsonvalues::toInt(features["key"], -1) : -1;
        const double keyConfidence = featureNumber(features, "keyConfidence");
        // The vote weighs as much as its confidence. The range test protects the array index, and
        // minor moves key 9 to slot 21.
        if (key >= 0 && key < 12 && keyConfidence >= kLeastKeyConfidence)
            keyVotes[static_cast<size_t>(isTrue(features["minor"]) ? key + 12 : key)] += keyConfidence;
    }

    LearnedProfile learned;
    learned.audioCount = audioCount;
    const auto key = winningKey(keyVotes, audioCount);
    auto* profile = new juce::DynamicObject();
    profile->setProperty("schema", kProfileSchema);
    profile->setProperty("family", family);
    profile->setProperty("files", presentFiles);
    profile->setProperty("audioCount", audioCount);
    profile->setProperty("failed", failed);
    // A plain average over the references that passed the confidence test, not weighted by it; 0
    // means that none did.
    profile->setProperty("bpm", tempoCount > 0 ? tempoSum / tempoCount : 0.0);
    profile->setProperty("tempoConfidence", tempoCount > 0 ? confidenceSum / tempoCount : 0.0);
    // Four onsets per second give 0.5. The clamp takes effect below 1.6 and above 6.4 onsets per
    // second.
    profile->setProperty("density", audioCount > 0 ? std::clamp(onsetSum / audioCount * kDensityPerOnsetPerSecond,
                                                                kLowestDensity, kHighestDensity)
                                                   : kNeutralDensity);
    profile->setProperty("brightness", audioCount > 0 ? brightnessSum / audioCount : kNeutralBrightness);
    profile->setProperty("key", key.key);
    profile->setProperty("minor", key.minor);
    profile->setProperty("keyConfidence", key.confidence);
    profile->setProperty("updatedMs", updatedTime(presentFiles, audioCount, nowMs, oldProfile));
    learned.profile = juce::var(profile);
    return learned;
}
} // namespace learnedfiles
