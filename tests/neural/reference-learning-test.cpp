/*
 * Runs whole learning passes over a family's folder and checks the status text, the archive, the
 * profile and which audio files remain. A pass takes the current time as an argument, so tests
 * reach the thirty-day expiry without waiting. The archive keeps a record for each learned
 * reference, even after its audio is gone, while the profile is the summary written from it. Other
 * tests cover the stop request and the locks that keep two passes apart. File times are set
 * explicitly throughout, because signatures and the matching of copies to originals depend on
 * them.
 */
#include "neural/reference-learning.h"

#include "common/file-times.h"
#include "common/folder-listing.h"
#include "common/text-hash.h"
#include "common/user-process-lock.h"
#include "neural/learned-files.h"
#include "neural/script-process.h"
#include "reference-audio-fixtures.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace referencelearning;

// 30 days of 86400000 ms each.
constexpr juce::int64 kThirtyDaysMs = 2592000000;
constexpr juce::int64 kLongAgoMs = 1600000000000;
const juce::String kFamily = "trap";
// The same text as status(0, 0, 0), written out in full.
const juce::String kEmptyStatus = "0 stored references; 0 unreadable/silent; 0 expired audio files removed";

juce::int64 now()
{
    return juce::Time::currentTimeMillis();
}

// The user's references folder for the family and the family's learning folder.
struct Folders
{
    explicit Folders(const juce::String& name)
        : root(sandbox::freshFolder(name)), originals(root.getChildFile("originals")), family(root.getChildFile(kFamily))
    {
        EXPECT_TRUE(originals.createDirectory());
        EXPECT_TRUE(family.createDirectory());
    }

    juce::File archive() const { return family.getChildFile(learnedfiles::kArchiveFileName); }
    juce::File profile() const { return family.getChildFile(learnedfiles::kProfileFileName); }

    // With the default empty function the pass is never asked to stop.
    juce::String learn(juce::int64 nowMs, const ShouldStop& shouldStop = {}) const
    {
        return runReferenceLearning(family, kFamily, nowMs, originals, shouldStop);
    }

    /** A reference the user dropped into their references folder, and the studio's copy of
        it (same name, size and modification time). */
    juce::File addReference(const juce::String& name) const
    {
        const auto original = originals.getChildFile(name);
        EXPECT_TRUE(clickTrack().copyFileTo(original));
        // Both times are set by hand, since a copy counts as the studio's only while its time
        // equals the original's, and copying a file need not keep it.
        EXPECT_TRUE(filetimes::setModificationTimeMilliseconds(original, kLongAgoMs));
        const auto copy = family.getChildFile(name);
        EXPECT_TRUE(original.copyFileTo(copy));
        EXPECT_TRUE(filetimes::setModificationTimeMilliseconds(copy, kLongAgoMs));
        return copy;
    }

    static juce::File clickTrack()
    {
        // Built on the first call and reused for the rest of the run. Tests with forty references
        // copy the file instead of generating it each time.
        static const juce::File track = [] {
            const auto file = sandbox::freshFolder("click-track").getChildFile("clicks.wav");
            EXPECT_TRUE(referencefixtures::writeClickTrack(file));
            return file;
        }();
        return track;
    }

    // Must stay declared before the two folders below. Members are initialised in this order, and
    // both folders are derived from root.
    juce::File root;
    juce::File originals;
    juce::File family;
};

juce::var readJson(const juce::File& file)
{
    // A file that is absent or not valid JSON gives an empty var, whose entries convert to 0. Its
    // getArray() returns null, so callers that use the array rely on the pass having written the
    // file.
    return juce::JSON::parse(file.loadFileAsString());
}

int audioCount(const Folders& folders)
{
    return static_cast<int>(readJson(folders.profile())["audioCount"]);
}

juce::String status(int stored, int failed, int removed)
{
    return juce::String(stored) + " stored references; " + juce::String(failed) + " unreadable/silent; "
           + juce::String(removed) + " expired audio files removed";
}

// The user's own reference placed straight into the learning folder.
juce::File placeOwnReference(const Folders& folders, const juce::String& name, juce::int64 modifiedMs = kLongAgoMs)
{
    // Nothing is put in the originals folder, so the pass has no match by which to take this file
    // for a studio copy.
    const auto file = folders.family.getChildFile(name);
    EXPECT_TRUE(Folders::clickTrack().copyFileTo(file));
    EXPECT_TRUE(filetimes::setModificationTimeMilliseconds(file, modifiedMs));
    return file;
}
} // namespace

TEST(ReferenceLearning, anEmptyFamilyFolderWritesBothFilesAndCountsNothing)
{
    const Folders folders("empty");
    EXPECT_EQ(folders.learn(1000), kEmptyStatus);
    // The text is compared in full, so key order and spacing count. The archive has schema 1, the
    // profile schema 2.
    EXPECT_EQ(folders.archive().loadFileAsString(),
              "{\"schema\": 1, \"analyzerVersion\": 3, \"family\": \"trap\", \"records\": []}");
    const auto profile = readJson(folders.profile());
    EXPECT_EQ(static_cast<int>(profile["schema"]), 2);
    EXPECT_EQ(profile["files"].getArray()->size(), 0);
    EXPECT_EQ(static_cast<int>(profile["audioCount"]), 0);
}

TEST(ReferenceLearning, aMissingFamilyFolderIsLeftMissing)
{
    const auto missing = sandbox::freshFolder("missing").getChildFile(kFamily);
    // The pass must report the folder as absent rather than create it.
    EXPECT_EQ(runReferenceLearning(missing, kFamily, 1000, {}, {}), kNoFolder);
    EXPECT_FALSE(missing.exists());
}

TEST(ReferenceLearning, anArchiveOfAnotherFamilyStopsThePassAndChangesNothing)
{
    const Folders folders("other-family");
    const auto copy = folders.addReference("beat.wav");
    const juce::String archiveText = "{\"schema\": 1, \"analyzerVersion\": 3, \"family\": \"drill\", \"records\": []}";
    ASSERT_TRUE(folders.archive().replaceWithText(archiveText));

    // The time is thirty days ahead, and still nothing may be deleted or written while the archive
    // belongs to another family.
    EXPECT_EQ(folders.learn(now() + kThirtyDaysMs), kArchiveUnreadable);
    EXPECT_EQ(folders.archive().loadFileAsString(), archiveText);
    EXPECT_FALSE(folders.profile().exists());
    EXPECT_TRUE(copy.existsAsFile());
}

TEST(ReferenceLearning, anUnchangedFolderLeavesBothFilesByteForByte)
{
    const Folders folders("unchanged");
    folders.addReference("beat.wav");
    placeOwnReference(folders, "silence.wav");
    // Replaces the audio with plain text, so the name still looks like a reference but the content
    // cannot be read. It counts as the one failure in both passes.
    ASSERT_TRUE(folders.family.getChildFile("silence.wav").replaceWithText("not audio"));
    const auto learnedAt = now();
    EXPECT_EQ(folders.learn(learnedAt), status(1, 1, 0));
    const auto archiveText = folders.archive().loadFileAsString();
    const auto profileText = folders.profile().loadFileAsString();
    // An old time on both files shows whether they are written again.
    ASSERT_TRUE(filetimes::setModificationTimeMilliseconds(folders.archive(), kLongAgoMs));
    ASSERT_TRUE(filetimes::setModificationTimeMilliseconds(folders.profile(), kLongAgoMs));

    EXPECT_EQ(folders.learn(learnedAt + 60000), status(1, 1, 0));
    EXPECT_EQ(folders.archive().loadFileAsString(), archiveText);
    EXPECT_EQ(folders.profile().loadFileAsString(), profileText);
    EXPECT_EQ(folderlisting::modificationTimeMilliseconds(folders.archive()), kLongAgoMs);
    EXPECT_EQ(folderlisting::modificationTimeMilliseconds(folders.profile()), kLongAgoMs);
    // The second pass ran a minute later, yet the profile keeps the first time. Updating it would
    // change the file on every pass.
    EXPECT_EQ(static_cast<juce::int64>(readJson(folders.profile())["updatedMs"]), learnedAt);
}

TEST(ReferenceLearning, theThirtyTwoNewestReferencesAreLearnedFirst)
{
    const Folders folders("forty");
    for (int index = 0; index < 40; ++index)
        placeOwnReference(folders, "ref" + juce::String(index) + ".wav", kLongAgoMs + index * 1000);

    // One pass learns at most 32 new files, newest first: ref39 down to ref8. The remaining eight
    // follow in the next pass, which brings the total to 40.
    EXPECT_EQ(folders.learn(now()), status(32, 0, 0));
    const auto profile = readJson(folders.profile());
    const auto* files = profile["files"].getArray();
    ASSERT_EQ(files->size(), 32);
    EXPECT_TRUE((*files)[0]["signature"].toString().contains("|ref39.wav|"));
    EXPECT_TRUE((*files)[31]["signature"].toString().contains("|ref8.wav|"));

    EXPECT_EQ(folders.learn(now()), status(40, 0, 0));
}

TEST(ReferenceLearning, aStopRequestEndsThePassAtOnceAndSavesNothing)
{
    const Folders folders("stopped");
    for (int index = 0; index < 40; ++index)
        placeOwnReference(folders, "ref" + juce::String(index) + ".wav", kLongAgoMs + index * 1000);

    // About two files into the folder the processor asks the pass to end.
    constexpr int kQuestionsBeforeStop = 200;
    int questions = 0;
    // Each file takes at least 87 questions, so 200 of them run out in the third file at the
    // latest. The count of 201 below shows that the pass does not ask again after the first yes.
    EXPECT_EQ(folders.learn(now(), [&] { return ++questions > kQuestionsBeforeStop; }), kStopped);
    EXPECT_EQ(questions, kQuestionsBeforeStop + 1);
    EXPECT_FALSE(folders.archive().exists());
    EXPECT_FALSE(folders.profile().exists());
    // Counts every file, so it also shows that no partly written file is left in the folder.
    EXPECT_EQ(folders.family.getNumberOfChildFiles(juce::File::findFiles), 40);
}

TEST(ReferenceLearning, theStopQuestionIsAskedForEveryBlockOfAudio)
{
    const Folders folders("questions");
    placeOwnReference(folders, "beat.wav");
    int questions = 0;
    // The counter is never negative, so this always answers no and only counts.
    EXPECT_EQ(folders.learn(now(), [&] { return ++questions < 0; }), status(1, 0, 0));
    // Eight seconds at 44,100 Hz are 87 blocks of 4,096 samples.
    EXPECT_GE(questions, 87);
}

TEST(ReferenceLearning, aSecondPassOfTheSameProcessIsTurnedAway)
{
    const Folders folders("busy");
    placeOwnReference(folders, "beat.wav");
    const Folders other("busy-other");
    juce::String secondStatus;
    const auto askOnce = [&] {
        // Called from inside the first pass, which then waits for the thread to end. The second
        // pass must be refused at once, because waiting for the first would block both for good.
        // The status it leaves keeps later questions from starting another.
        if (secondStatus.isEmpty())
            std::thread([&] { secondStatus = other.learn(now()); }).join();
        return false;
    };
    EXPECT_EQ(folders.learn(now(), askOnce), status(1, 0, 0));
    // The second pass works on a different folder, so within one process the limit holds across
    // folders.
    EXPECT_EQ(secondStatus, kAlreadyRunning);
    EXPECT_FALSE(other.archive().exists());
}

TEST(ReferenceLearning, aFolderAnotherInstanceLearnsIsLeftAlone)
{
    const Folders folders("elsewhere");
    const auto ready = folders.root.getChildFile("lock-held");
    ScriptProcess holder;
    // A separate Python process takes the lock file that belongs to this folder, then creates the
    // ready file to say so.
    ASSERT_TRUE(holder.start({ "/usr/bin/python3", juce::File(VELTOR_NEURAL_STAND_INS).getChildFile("hold_lock.py").getFullPathName(),
                               UserProcessLock::fileFor(learningLockName(folders.family)).getFullPathName(),
                               ready.getFullPathName() }));
    // Waits up to 20 seconds in steps of 10 ms. Learning before the lock is held would simply
    // succeed.
    for (int waited = 0; waited < 2000 && !ready.existsAsFile(); ++waited)
        juce::Thread::sleep(10);
    ASSERT_TRUE(ready.existsAsFile());

    EXPECT_EQ(folders.learn(now()), kRunningElsewhere);
    EXPECT_FALSE(folders.archive().exists());
    holder.kill(5000);
}

TEST(ReferenceLearning, theLockIsNamedAfterTheFolderPath)
{
    const auto folder = sandbox::freshFolder("lock-name");
    // The name depends only on the folder's full path, so separate processes arrive at the same
    // lock for the same folder.
    EXPECT_EQ(learningLockName(folder), "veltor-learning-" + texthash::hashTextHex(folder.getFullPathName()));
}

TEST(ReferenceLearning, aStudioCopyIsDeletedThirtyDaysAfterItWasLearned)
{
    const Folders folders("expiry");
    const auto copy = folders.addReference("beat.wav");
    const auto learnedAt = now();
    EXPECT_EQ(folders.learn(learnedAt), status(1, 0, 0));

    // One millisecond short of thirty days keeps the copy, and exactly thirty days deletes it.
    EXPECT_EQ(folders.learn(learnedAt + kThirtyDaysMs - 1), status(1, 0, 0));
    EXPECT_TRUE(copy.existsAsFile());

    EXPECT_EQ(folders.learn(learnedAt + kThirtyDaysMs), status(1, 0, 1));
    EXPECT_FALSE(copy.existsAsFile());
    EXPECT_TRUE(folders.originals.getChildFile("beat.wav").existsAsFile());
    // The learned reference still counts.
    EXPECT_EQ(audioCount(folders), 1);
    // The signature can be taken from the original because it shares the deleted copy's name, size
    // and time. The version is stripped to match the form that learnedFiles returns.
    EXPECT_EQ(learnedfiles::learnedFiles(folders.family).count(
                  learnedfiles::signatureWithoutVersion(learnedfiles::referenceSignature(folders.originals.getChildFile("beat.wav")))),
              1u);
}

TEST(ReferenceLearning, theUsersOwnAudioIsNeverDeleted)
{
    const Folders folders("own-audio");
    const auto own = placeOwnReference(folders, "own.wav");
    // A file whose original in the references folder was re-saved since: no longer a copy of it.
    const auto copy = folders.addReference("resaved.wav");
    const auto learnedAt = now();
    EXPECT_EQ(folders.learn(learnedAt), status(2, 0, 0));
    // One millisecond is enough to end the match, so after sixty days the file is treated as the
    // user's own.
    ASSERT_TRUE(filetimes::setModificationTimeMilliseconds(folders.originals.getChildFile("resaved.wav"), kLongAgoMs + 1));

    EXPECT_EQ(folders.learn(learnedAt + 2 * kThirtyDaysMs), status(2, 0, 0));
    EXPECT_TRUE(own.existsAsFile());
    EXPECT_TRUE(copy.existsAsFile());
}

TEST(ReferenceLearning, aFileThatArrivedAfterItsRecordWasLearnedIsKept)
{
    const Folders folders("late-arrival");
    const auto original = folders.originals.getChildFile("beat.wav");
    ASSERT_TRUE(Folders::clickTrack().copyFileTo(original));
    ASSERT_TRUE(filetimes::setModificationTimeMilliseconds(original, kLongAgoMs));
    // Learned long ago, its copy cleaned up since; the same file is brought in again now.
    const auto learnedAt = now();
    const auto signature = learnedfiles::referenceSignature(original);
    // The record is sixty days old and the file matches the original, so by those two signs it
    // would be due for deletion. Its modification time is old as well and cannot show that it
    // arrived only now. The archive text has no analyzerVersion and is still accepted.
    ASSERT_TRUE(folders.archive().replaceWithText(
        "{\"schema\": 1, \"family\": \"trap\", \"records\": [{\"signature\": \"" + signature
        + "\", \"features\": {\"valid\": true, \"bpm\": 120.0, \"confidence\": 0.9}, \"learnedMs\": "
        + juce::String(learnedAt - 2 * kThirtyDaysMs) + "}]}"));
    const auto arrived = placeOwnReference(folders, "beat.wav");

    EXPECT_EQ(folders.learn(learnedAt), status(1, 0, 0));
    EXPECT_TRUE(arrived.existsAsFile());
}

TEST(ReferenceLearning, aFailedProfileWriteKeepsEveryFile)
{
    const Folders folders("profile-blocked");
    const auto copy = folders.addReference("beat.wav");
    const auto learnedAt = now();
    EXPECT_EQ(folders.learn(learnedAt), status(1, 0, 0));
    ASSERT_TRUE(folders.profile().deleteFile());
    // A folder in the profile's place makes the write fail. The copy is due to expire in this
    // pass, so it survives only if files are deleted after the profile has been saved.
    ASSERT_TRUE(folders.profile().createDirectory());

    EXPECT_EQ(folders.learn(learnedAt + kThirtyDaysMs), kProfileNotSaved);
    EXPECT_TRUE(copy.existsAsFile());
}

TEST(ReferenceLearning, aRenamedReferenceIsLearnedAgainAndItsOldRecordStays)
{
    const Folders folders("renamed");
    const auto file = placeOwnReference(folders, "first.wav");
    EXPECT_EQ(folders.learn(1000), status(1, 0, 0));
    ASSERT_TRUE(file.moveFileTo(folders.family.getChildFile("second.wav")));

    // The name is part of the signature, so the renamed file is new to the archive and is added
    // behind the old record. The profile lists only one file all the same.
    EXPECT_EQ(folders.learn(2000), status(2, 0, 0));
    const auto archive = readJson(folders.archive());
    const auto* records = archive["records"].getArray();
    ASSERT_EQ(records->size(), 2);
    EXPECT_EQ(static_cast<juce::int64>((*records)[1]["learnedMs"]), 2000);
    EXPECT_EQ(readJson(folders.profile())["files"].getArray()->size(), 1);
}

TEST(ReferenceLearning, aRecordOfAnOlderAnalyserIsReplacedAndKeepsItsLearningTime)
{
    const Folders folders("older-analyser");
    const auto file = placeOwnReference(folders, "beat.wav");
    // Builds the signature that an earlier analyser version would have given the same file: only
    // the version prefix differs.
    const auto olderSignature = "local-v2|" + learnedfiles::signatureWithoutVersion(learnedfiles::referenceSignature(file));
    ASSERT_TRUE(folders.archive().replaceWithText(
        "{\"schema\": 1, \"family\": \"trap\", \"records\": [{\"signature\": \"" + olderSignature
        + "\", \"features\": {\"valid\": true}, \"learnedMs\": 5}]}"));

    EXPECT_EQ(folders.learn(1000), status(1, 0, 0));
    const auto archive = readJson(folders.archive());
    const auto* records = archive["records"].getArray();
    ASSERT_EQ(records->size(), 1);
    EXPECT_EQ((*records)[0]["signature"].toString(), learnedfiles::referenceSignature(file));
    // The pass ran at 1000 but the record keeps 5, so a newer analyser does not restart the thirty
    // days.
    EXPECT_EQ(static_cast<juce::int64>((*records)[0]["learnedMs"]), 5);
}
