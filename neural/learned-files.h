#pragma once

#include <juce_core/juce_core.h>

#include <set>

// The two files a genre family's learning folder keeps: the learning archive (the measured
// features of every reference ever learned, keyed by file signature, with the time each was
// first learned) and the profile the composer reads (tempo, density, brightness and key
// summarised from the archive, and the files present at the last pass). Both are one line
// of JSON, rewritten only when their text changes.
namespace learnedfiles
{
inline constexpr const char* kArchiveFileName = "learned-features.json";
inline constexpr const char* kProfileFileName = "profile.json";
inline constexpr int kArchiveSchema = 1;
inline constexpr int kAnalyserVersion = 3;
inline constexpr int kProfileSchema = 2;

/** The family's learning folder (not created here) for a plain genre id; built by name,
    since the framework would take an id starting with "~" for a path from the home folder. */
juce::File familyLearningFolder(const juce::String& genreId);

/** "local-v3|" + file name + "|" + size in bytes + "|" + modification time in ms since 1970;
    size and time 0 when the file's status cannot be read. */
juce::String referenceSignature(const juce::File& file);

/** The signature without its analyser version: the same file under any analyser. */
juce::String signatureWithoutVersion(const juce::String& signature);

/** The files the family folder's archive learned, by their signatures without analyser
    version (name, size and modification time). */
std::set<juce::String> learnedFiles(const juce::File& familyFolder);

/** Writes the value as one line of JSON through a temporary file moved over the target,
    unless the target already holds exactly that text. True when the target holds the text
    afterwards; on failure the old file stays as it was. */
bool writeJsonIfChanged(const juce::File& target, const juce::var& value);

/** The archive can be learned into: "schema" 1 (read as an integer, text included), the
    family's id, and a list of records. */
bool isUsableArchive(const juce::var& archive, const juce::String& family);

/** The archive object for a record list. */
juce::var makeArchive(const juce::String& family, const juce::Array<juce::var>& records);

/** The records an archive-less folder starts from: the valid files of its old profile,
    learned now. */
juce::Array<juce::var> migrateRecords(const juce::var& oldProfile, juce::int64 nowMs);

struct LearnedProfile
{
    juce::var profile;
    int audioCount = 0;
};

/** The family's profile from the archive's records and the files present in this pass.
    Keeps the old profile's "updatedMs" when neither the files nor the count changed, so an
    unchanged folder gives the same text again. */
LearnedProfile buildLearnedGenreProfile(const juce::Array<juce::var>& records, const juce::Array<juce::var>& presentFiles,
                                        int failed, const juce::String& family, juce::int64 nowMs,
                                        const juce::var& oldProfile);
} // namespace learnedfiles
