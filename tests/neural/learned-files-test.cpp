/*
 * Checks how learned audio features become a genre profile, and how signatures, archives and JSON
 * files around it behave. record turns a RecordValues into one archive entry, and profileOf runs a
 * list of them through buildLearnedGenreProfile with a fixed family and time, so a test states
 * only the values it cares about. The other tests call the signature, archive, migration and write
 * functions directly, on files in fresh folders where the disk matters.
 */
#include "neural/learned-files.h"

#include "common/file-times.h"
#include "common/folder-listing.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
// The defaults describe a valid record without a key. Tests override single fields with designated
// initialisers, which must follow the order of declaration here.
struct RecordValues
{
    double bpm = 120.0;
    double confidence = 0.5;
    double onsetRate = 2.0;
    double brightness = 0.4;
    int key = -1;
    bool minor = false;
    double keyConfidence = 0.0;
    bool valid = true;
};

juce::var record(const RecordValues& values)
{
    auto* features = new juce::DynamicObject();
    features->setProperty("valid", values.valid);
    features->setProperty("bpm", values.bpm);
    features->setProperty("confidence", values.confidence);
    features->setProperty("onsetRate", values.onsetRate);
    features->setProperty("brightness", values.brightness);
    features->setProperty("key", values.key);
    features->setProperty("minor", values.minor);
    features->setProperty("keyConfidence", values.keyConfidence);
    auto* entry = new juce::DynamicObject();
    // The entries share one signature. The tempo test still counts two files, so the profile does
    // not merge records by signature.
    entry->setProperty("signature", "local-v3|a.wav|1|1");
    entry->setProperty("features", juce::var(features));
    entry->setProperty("learnedMs", juce::int64 { 1 });
    return juce::var(entry);
}

juce::var profileOf(std::initializer_list<RecordValues> values)
{
    juce::Array<juce::var> records;
    for (const auto& value : values)
        records.add(record(value));
    // The last argument is the earlier profile. It is void here, so no update time can carry over
    // and the profile gets the given 1000.
    return learnedfiles::buildLearnedGenreProfile(records, {}, 0, "trap", 1000, {}).profile;
}

// Keys count semitones up from C, which puts A at 9; -1 in a record or profile means no key.
constexpr int kC = 0;
constexpr int kA = 9;
} // namespace

TEST(LearnedFiles, theSignatureNamesTheFileItsSizeAndItsTime)
{
    const auto file = sandbox::freshFolder("signature").getChildFile("kick loop.wav");
    // The block is filled with zeros; only its size matters, as it returns as the 1234 in the
    // signature.
    juce::MemoryBlock bytes(1234, true);
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    ASSERT_TRUE(filetimes::setModificationTimeMilliseconds(file, 1700000000000));
    EXPECT_EQ(learnedfiles::referenceSignature(file), "local-v3|kick loop.wav|1234|1700000000000");
    // A missing file still gets a signature with its name, with 0 for both size and time, and not
    // an error.
    EXPECT_EQ(learnedfiles::referenceSignature(file.getSiblingFile("gone.wav")), "local-v3|gone.wav|0|0");
}

TEST(LearnedFiles, theFamilysKeyNeedsSixInTenOfTheVotes)
{
    const RecordValues cMinor { .key = kC, .minor = true, .keyConfidence = 0.5 };
    const RecordValues aMinor { .key = kA, .minor = true, .keyConfidence = 0.5 };

    // The votes have equal confidence, so C minor holds 2/3 of them with or without weighting,
    // which is above the 0.6 needed.
    const auto agreed = profileOf({ cMinor, cMinor, aMinor });
    EXPECT_EQ(static_cast<int>(agreed["key"]), 0);
    EXPECT_TRUE(static_cast<bool>(agreed["minor"]));
    EXPECT_DOUBLE_EQ(static_cast<double>(agreed["keyConfidence"]), 1.0 / 3.0);

    // One vote of two is a share of 0.5, below 0.6, so the key, the mode and the confidence all
    // fall back to their neutral values.
    const auto split = profileOf({ cMinor, aMinor });
    EXPECT_EQ(static_cast<int>(split["key"]), -1);
    EXPECT_FALSE(static_cast<bool>(split["minor"]));
    EXPECT_EQ(static_cast<double>(split["keyConfidence"]), 0.0);
}

TEST(LearnedFiles, theDensityFollowsTheMeanOnsetRateWithinItsRange)
{
    // A rate of 2.0 gives a density inside the range, while 1.0 and 10.0 land on its ends, 0.2 and
    // 0.8.
    for (const auto& [onsets, density] : { std::pair { 2.0, 0.25 }, std::pair { 1.0, 0.2 }, std::pair { 10.0, 0.8 } })
        EXPECT_DOUBLE_EQ(static_cast<double>(profileOf({ RecordValues { .onsetRate = onsets } })["density"]), density)
            << onsets;
}

TEST(LearnedFiles, anUnsureTempoCountsForTheRhythmButNotTheTempo)
{
    // A confidence of 0.14 is too low for the tempo. Were the second record included, the mean
    // tempo would be 140 and the mean confidence 0.32; the profile keeps 100 and 0.5. Brightness
    // and the count use both records: (0.2 + 0.6) / 2 = 0.4.
    const auto profile = profileOf({ RecordValues { .bpm = 100.0, .confidence = 0.5, .brightness = 0.2 },
                                     RecordValues { .bpm = 180.0, .confidence = 0.14, .brightness = 0.6 } });
    EXPECT_EQ(static_cast<int>(profile["audioCount"]), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(profile["bpm"]), 100.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(profile["tempoConfidence"]), 0.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(profile["brightness"]), 0.4);
}

TEST(LearnedFiles, noValidRecordGivesTheNeutralProfile)
{
    // The record has a confident key, yet an invalid record contributes nothing, not even to
    // audioCount.
    const auto profile = profileOf({ RecordValues { .key = kA, .keyConfidence = 0.9, .valid = false } });
    // Comparing the whole text also fixes the names and the order of the properties. The neutral
    // density and brightness are 0.5, not 0.
    EXPECT_EQ(juce::JSON::toString(profile, true),
              "{\"schema\": 2, \"family\": \"trap\", \"files\": [], \"audioCount\": 0, \"failed\": 0, \"bpm\": 0.0, "
              "\"tempoConfidence\": 0.0, \"density\": 0.5, \"brightness\": 0.5, \"key\": -1, \"minor\": false, "
              "\"keyConfidence\": 0.0, \"updatedMs\": 1000}");
}

TEST(LearnedFiles, theProfileKeepsItsUpdateTimeWhileItsFilesAndCountStay)
{
    juce::Array<juce::var> records { record({}) };
    juce::Array<juce::var> files { juce::var("one") };
    const auto first = learnedfiles::buildLearnedGenreProfile(records, files, 0, "trap", 1000, {}).profile;
    EXPECT_EQ(static_cast<juce::int64>(first["updatedMs"]), 1000);

    // The clock has moved to 2000, but the files and the count match those in first, so its 1000
    // is kept.
    const auto same = learnedfiles::buildLearnedGenreProfile(records, files, 0, "trap", 2000, first).profile;
    EXPECT_EQ(static_cast<juce::int64>(same["updatedMs"]), 1000);

    // The records are the same and only the file list differs, which is enough for the new time.
    juce::Array<juce::var> otherFiles { juce::var("two") };
    const auto changed = learnedfiles::buildLearnedGenreProfile(records, otherFiles, 0, "trap", 3000, first).profile;
    EXPECT_EQ(static_cast<juce::int64>(changed["updatedMs"]), 3000);
}

TEST(LearnedFiles, theArchiveIsUsableOnlyWithItsSchemaFamilyAndRecords)
{
    struct Case
    {
        const char* text;
        bool usable;
    };
    // The schema may be the number 1 or the text "1", but a missing one is refused. The records
    // must be an array, so an empty object fails, and so does a document that is not an object at
    // all.
    for (const auto& c : { Case { R"({"schema": 1, "family": "trap", "records": []})", true },
                           Case { R"({"schema": "1", "family": "trap", "records": []})", true },
                           Case { R"({"schema": 2, "family": "trap", "records": []})", false },
                           Case { R"({"family": "trap", "records": []})", false },
                           Case { R"({"schema": 1, "family": "drill", "records": []})", false },
                           Case { R"({"schema": 1, "family": "trap", "records": {}})", false },
                           Case { R"([1])", false } })
        EXPECT_EQ(learnedfiles::isUsableArchive(juce::JSON::parse(c.text), "trap"), c.usable) << c.text;
}

TEST(LearnedFiles, anOldProfilesValidFilesBecomeRecordsLearnedNow)
{
    const auto oldProfile = juce::JSON::parse(
        R"({"files": [{"signature": "local-v3|a.wav|1|1", "features": {"valid": true}},
                      {"signature": "local-v3|b.wav|1|1", "features": {"valid": false}}]})");
    // The invalid entry is dropped, which leaves one record. The old entries carry no learning
    // time, so the time passed in, 5000, becomes learnedMs.
    const auto records = learnedfiles::migrateRecords(oldProfile, 5000);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(juce::JSON::toString(records[0], true),
              "{\"signature\": \"local-v3|a.wav|1|1\", \"features\": {\"valid\": true}, \"learnedMs\": 5000}");
}

TEST(LearnedFiles, aWriteHappensOnlyWhenTheTextChangesAndReplacesTheWholeFile)
{
    const auto folder = sandbox::freshFolder("writes");
    const auto target = folder.getChildFile("profile.json");
    const auto value = juce::JSON::parse(R"({"a": 1, "b": [1, 2]})");
    ASSERT_TRUE(learnedfiles::writeJsonIfChanged(target, value));
    EXPECT_EQ(target.loadFileAsString(), "{\"a\": 1, \"b\": [1, 2]}");

    // An old time on the file shows whether it was written again.
    ASSERT_TRUE(filetimes::setModificationTimeMilliseconds(target, 1000000000000));
    // True means that the file holds the value, not that a write took place: this call succeeds
    // and leaves the old time in place.
    ASSERT_TRUE(learnedfiles::writeJsonIfChanged(target, value));
    EXPECT_EQ(folderlisting::modificationTimeMilliseconds(target), 1000000000000);

    ASSERT_TRUE(learnedfiles::writeJsonIfChanged(target, juce::JSON::parse(R"({"a": 2})")));
    EXPECT_EQ(target.loadFileAsString(), "{\"a\": 2}");
    // One entry in the folder shows that replacing the file left no temporary file beside it.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);

    // A folder at the target path cannot be replaced by a file, so the write must report failure
    // and leave the folder alone.
    const auto folderInTheWay = folder.getChildFile("taken.json");
    ASSERT_TRUE(folderInTheWay.createDirectory());
    EXPECT_FALSE(learnedfiles::writeJsonIfChanged(folderInTheWay, value));
    EXPECT_TRUE(folderInTheWay.isDirectory());
}
