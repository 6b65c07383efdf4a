/*
 * Runs one learning pass over a folder: it takes two locks, loads the stored records, gets
 * features for the audio files, saves the results and last of all deletes expired copies.
 * LearnedRecords sits in the middle: it hands out features already known by signature, collects
 * the valid files of this pass and returns the merged list. That list is written to the archive
 * and is then the basis for both the profile and the clean-up. Both files must be saved before
 * anything is deleted, so an earlier return leaves the audio in place.
 */
#include "neural/reference-learning.h"

#include "common/file-times.h"
#include "common/folder-listing.h"
#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/text-hash.h"
#include "common/user-process-lock.h"
#include "neural/learned-files.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace referencelearning
{
namespace
{
constexpr const char* kLockNamePrefix = "veltor-learning-";
constexpr const char* kReferenceExtensions = "wav;aiff;aif;flac;mp3;ogg;m4a";
constexpr const char* kAnalyserSignaturePrefix = "local-v";

// One lock for the whole process, so two threads never learn at once.
juce::CriticalSection& learningMutex()
{
    static juce::CriticalSection mutex;
    return mutex;
}

bool stopRequested(const ShouldStop& shouldStop)
{
    return shouldStop && shouldStop();
}

bool isReferenceAudio(const juce::File& file)
{
    return file.hasFileExtension(kReferenceExtensions) && !file.isSymbolicLink();
}

// The flag must be a real boolean; a number, a string or a missing flag counts as not valid.
bool isValid(const juce::var& features)
{
    return features["valid"].isBool() && static_cast<bool>(features["valid"]);
}

juce::String signatureOf(const juce::var& entry)
{
    return entry["signature"].isString() ? entry["signature"].toString() : juce::String();
}

// A record without a usable time counts as learned now, so its age is 0 and it cannot expire in
// this pass.
juce::int64 learnedTime(const juce::var& record, juce::int64 nowMs)
{
    return jsonvalues::toInt64(record["learnedMs"], nowMs);
}

bool isAnalyserSignature(const juce::String& signature)
{
    return signature.startsWith(kAnalyserSignaturePrefix);
}

// The archive's records as the pass edits them, with look-ups by signature so that a large
// folder costs one walk over the records rather than one per file.
class LearnedRecords
{
public:
    LearnedRecords(const juce::Array<juce::var>& records, const juce::var& oldProfile, juce::int64 nowMs)
        : kept(records), now(nowMs)
    {
        for (const auto& record : records)
        {
            const auto signature = signatureOf(record);
            // emplace keeps the first entry, so of several records with one signature the one
            // nearest the front supplies the features.
            firstFeatures.emplace(signature, record["features"]);
            if (!isAnalyserSignature(signature))
                continue;
            // The entry starts at now, and only a positive, smaller time lowers it. With now at
            // 1000 and records of one file at 500, 0 and 300, the result is 300.
            auto& earliest = earliestLearning.try_emplace(learnedfiles::signatureWithoutVersion(signature), now).first->second;
            if (const auto learnedMs = learnedTime(record, now); learnedMs > 0 && learnedMs < earliest)
                earliest = learnedMs;
        }
        if (const auto* files = oldProfile["files"].getArray())
            for (const auto& file : *files)
                oldFeatures.emplace(signatureOf(file), file["features"]);
    }

    /** The features learned under the signature: from the archive, else from the old
        profile's files; void when there are none. */
    juce::var featuresOf(const juce::String& signature) const
    {
        // An archive record whose features are not an object is passed over, so the old profile
        // still gets its turn.
        if (const auto found = firstFeatures.find(signature); found != firstFeatures.end() && jsonvalues::isObject(found->second))
            return found->second;
        if (const auto found = oldFeatures.find(signature); found != oldFeatures.end() && jsonvalues::isObject(found->second))
            return found->second;
        return {};
    }

    /** The present file's record goes to the end of the list, replacing the records of the
        same file under any analyser version and keeping the earliest learning time among them. */
    void store(const juce::String& signature, const juce::var& features)
    {
        const auto sameFile = learnedfiles::signatureWithoutVersion(signature);
        replacedFiles.insert(sameFile);
        // Measuring a file again under a new analyser version must not restart its 30 days, so the
        // old time is carried over; a file without an earlier record gets now.
        const auto earliest = earliestLearning.find(sameFile);
        auto* record = new juce::DynamicObject();
        record->setProperty("signature", signature);
        record->setProperty("features", features);
        record->setProperty("learnedMs", earliest != earliestLearning.end() ? earliest->second : now);
        appended.add(juce::var(record));
    }

    juce::Array<juce::var> records() const
    {
        juce::Array<juce::var> result;
        for (const auto& record : kept)
        {
            // Records drop out only when store replaced them. Those of files no longer in the
            // folder stay, which keeps what was learned from deleted copies, and those without an
            // analyser signature stay too.
            const auto signature = signatureOf(record);
            if (!isAnalyserSignature(signature) || replacedFiles.count(learnedfiles::signatureWithoutVersion(signature)) == 0)
                result.add(record);
        }
        result.addArray(appended);
        return result;
    }

private:
    juce::Array<juce::var> kept;
    juce::int64 now;
    std::unordered_map<juce::String, juce::var> firstFeatures;
    std::unordered_map<juce::String, juce::var> oldFeatures;
    std::unordered_map<juce::String, juce::int64> earliestLearning;
    std::unordered_set<juce::String> replacedFiles;
    juce::Array<juce::var> appended;
};

juce::var presentFile(const juce::String& signature, const juce::var& features)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty("signature", signature);
    entry->setProperty("features", features);
    return juce::var(entry);
}

// Features that are not valid, a time of zero or below and a time in the future all block expiry.
// The limit is inclusive: a record aged exactly 2592000000 ms is expired.
bool isExpired(const juce::var& record, juce::int64 nowMs)
{
    const auto learnedMs = learnedTime(record, nowMs);
    return isValid(record["features"]) && learnedMs > 0 && learnedMs <= nowMs && nowMs - learnedMs >= kKeepLearnedAudioMs;
}

// The studio deletes only what it can make again: its own copy of a file the user still
// keeps, and only when that copy was there when it was learned (a file brought in later
// under the same name, size and time is the user's, not the copy that was learned).
bool mayDelete(const juce::File& file, const juce::String& signature, const juce::var& record,
               const juce::File& originalsFolder, juce::int64 nowMs)
{
    const auto original = originalsFolder.getChildFile(file.getFileName());
    if (originalsFolder == juce::File() || !original.existsAsFile() || original.isSymbolicLink()
        || learnedfiles::referenceSignature(original) != signature)
        return false;
    // An arrival time of zero or less gives no proof of when the copy came, so the file is kept.
    const auto arrivedMs = filetimes::arrivalTimeMilliseconds(file);
    return arrivedMs > 0 && arrivedMs <= learnedTime(record, nowMs);
}

int removeExpiredCopies(const juce::Array<juce::File>& listing, const juce::Array<juce::var>& records,
                        const juce::File& originalsFolder, juce::int64 nowMs, const ShouldStop& shouldStop)
{
    std::unordered_map<juce::String, std::vector<int>> recordsBySignature;
    for (int index = 0; index < records.size(); ++index)
        recordsBySignature[signatureOf(records.getReference(index))].push_back(index);

    int removed = 0;
    for (const auto& file : listing)
    {
        if (stopRequested(shouldStop))
            break;
        if (!isReferenceAudio(file))
            continue;
        const auto signature = learnedfiles::referenceSignature(file);
        const auto found = recordsBySignature.find(signature);
        if (found == recordsBySignature.end())
            continue;
        for (const int index : found->second)
        {
            const auto& record = records.getReference(index);
            if (!isExpired(record, nowMs))
                continue;
            if (mayDelete(file, signature, record, originalsFolder, nowMs) && file.deleteFile())
                ++removed;
            // The first expired record settles the file, whether or not it was deleted, so
            // deletion is tried at most once per file.
            break;
        }
    }
    return removed;
}

juce::String statusLine(int audioCount, int failed, int removed)
{
    return juce::String(audioCount) + " stored references; " + juce::String(failed) + " unreadable/silent; "
           + juce::String(removed) + " expired audio files removed";
}
} // namespace

juce::String learningLockName(const juce::File& familyFolder)
{
    // Hashing the full path gives a name without path separators, and the same path gives the same
    // name in each instance.
    return kLockNamePrefix + texthash::hashTextHex(familyFolder.getFullPathName());
}

juce::String runReferenceLearning(const juce::File& familyFolder, const juce::String& family, juce::int64 nowMs,
                                  const juce::File& originalsFolder, const ShouldStop& shouldStop)
{
    // Neither lock waits: a pass that finds one taken returns its status at once. The process lock
    // comes first, so threads of one process are turned away before the shared lock is tried.
    const juce::ScopedTryLock processGuard(learningMutex());
    if (!processGuard.isLocked())
        return kAlreadyRunning;
    if (!familyFolder.isDirectory())
        return kNoFolder;
    UserProcessLock folderLock(learningLockName(familyFolder));
    if (!folderLock.tryEnter())
        return kRunningElsewhere;

    const auto archiveFile = familyFolder.getChildFile(learnedfiles::kArchiveFileName);
    const auto profileFile = familyFolder.getChildFile(learnedfiles::kProfileFileName);
    const auto oldProfile = guardedjson::readFile(profileFile);
    juce::Array<juce::var> records;
    // An existing but unusable archive ends the pass, since going on would overwrite its records.
    // Only when there is no archive are records taken over from the old profile.
    if (archiveFile.exists())
    {
        const auto archive = guardedjson::readFile(archiveFile);
        if (!learnedfiles::isUsableArchive(archive, family))
            return kArchiveUnreadable;
        records = *archive["records"].getArray();
    }
    else
    {
        records = learnedfiles::migrateRecords(oldProfile, nowMs);
    }

    LearnedRecords learned(records, oldProfile, nowMs);
    int analysed = 0;
    int failed = 0;
    juce::Array<juce::var> currentFiles;
    // One listing serves both the measuring and the clean-up, so a file that arrives after it was
    // made is not considered for deletion until a later pass.
    const auto listing = folderlisting::filesNewestFirst(familyFolder);
    for (const auto& file : listing)
    {
        if (stopRequested(shouldStop))
            return kStopped;
        if (!isReferenceAudio(file) || file.getSize() > kLargestReferenceBytes)
            continue;
        const auto signature = learnedfiles::referenceSignature(file);
        auto features = learned.featuresOf(signature);
        if (!jsonvalues::isObject(features))
        {
            // This skips rather than ends the loop, because older files further down may have
            // known features, which cost no analysis. With 40 new files, 32 are measured and 8
            // wait for a later pass.
            if (analysed >= kMostAnalysesPerPass)
                continue;
            const auto measured = analyseReferenceAudioUnlessStopped(file, family, shouldStop);
            if (!measured.has_value())
                return kStopped;
            features = featuresToVar(*measured);
            // Counted before the change check, so a file that keeps changing still uses up its
            // share of the limit.
            ++analysed;
            // A file that changed while it was measured is measured again next time.
            if (learnedfiles::referenceSignature(file) != signature)
                continue;
        }
        currentFiles.add(presentFile(signature, features));
        if (isValid(features))
            learned.store(signature, features);
        else
            ++failed;
    }
    if (stopRequested(shouldStop))
        return kStopped;

    // The merged list replaces the loaded one, so the clean-up judges by the same learning times
    // that were just saved.
    records = learned.records();
    if (!learnedfiles::writeJsonIfChanged(archiveFile, learnedfiles::makeArchive(family, records)))
        return kArchiveNotSaved;
    const auto profile = learnedfiles::buildLearnedGenreProfile(records, currentFiles, failed, family, nowMs, oldProfile);
    if (!learnedfiles::writeJsonIfChanged(profileFile, profile.profile))
        return kProfileNotSaved;

    const int removed = removeExpiredCopies(listing, records, originalsFolder, nowMs, shouldStop);
    return statusLine(profile.audioCount, failed, removed);
}
} // namespace referencelearning
