// The reference-learning files of a genre's learning folder: learned-features.json, the
// archive a learning pass learns into, and profile.json, which the composer reads as the
// genre's climate and a pass without an archive migrates from. The first byte picks the file;
// the rest is its text. Each is read as the pass and the composer read it.
#include "common/guarded-json.h"
#include "common/text-decoding.h"
#include "neural/learned-files.h"
#include "processor/learned-genre-profile.h"
#include "support/fuzz-files.h"

namespace
{
constexpr const char* kFamily = "trap";
constexpr juce::int64 kNowMs = 1700000000000;

void learnInto(const juce::Array<juce::var>& records, const juce::var& oldProfile)
{
    // The pass finds the archive's own files present again.
    const auto profile = learnedfiles::buildLearnedGenreProfile(records, records, 1, kFamily, kNowMs, oldProfile);
    juce::ignoreUnused(juce::JSON::toString(profile.profile, true));
    juce::ignoreUnused(juce::JSON::toString(learnedfiles::makeArchive(kFamily, records), true));
}

void readArchive(const uint8_t* data, size_t size)
{
    const auto folder = learnedfiles::familyLearningFolder(kFamily);
    const auto file = fuzzfiles::writeInput(folder.getChildFile(learnedfiles::kArchiveFileName), data, size);
    juce::ignoreUnused(learnedfiles::learnedFiles(folder));
    const auto archive = guardedjson::readFile(file);
    if (learnedfiles::isUsableArchive(archive, kFamily))
        learnInto(*archive["records"].getArray(), {});
    file.deleteFile();
}

void readProfile(const uint8_t* data, size_t size)
{
    const auto folder = learnedfiles::familyLearningFolder(kFamily);
    const auto file = fuzzfiles::writeInput(folder.getChildFile(learnedfiles::kProfileFileName), data, size);
    juce::ignoreUnused(learnedprofile::readLearnedGenreProfile(kFamily));
    const auto oldProfile = guardedjson::readFile(file);
    learnInto(learnedfiles::migrateRecords(oldProfile, kNowMs), oldProfile);
    file.deleteFile();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzfiles::readWithPickedReader(data, size, { readArchive, readProfile });
    return 0;
}
