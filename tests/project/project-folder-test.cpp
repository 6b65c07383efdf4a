/*
 * Saves project folders and opens them again, using real files in a sandbox. A save takes a
 * document tree and a list of takes, where a take is a slot number and a callback that writes its
 * content to the file it is handed; opening gives back the document, the slot count and the take
 * files by slot. The tests pin down which take files outlive a later save, how the slot count is
 * found, and what a failed save leaves behind. The last ones set saves against opens on a second
 * thread and a folder lock held by another process.
 */
#include "project/project-folder.h"

#include "project/project-folder-lock.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Plain text stands in for audio, so a test can tell takes apart by reading the file. The text is
// captured by value because the callback runs later, inside the save, and its result tells the
// save whether the take was written.
projectfolder::TakeToSave takeOf(int slot, const juce::String& text)
{
    return { slot, [text](const juce::File& file) { return file.replaceWithText(text); } };
}

// The slot count goes in as given, so tests can store 0, -2 or 12 and see what opening makes of
// it. PluginFx is added before Arrangement, an order the first test looks for in the saved text.
juce::ValueTree documentWith(int vocalSlots, const juce::String& lyrics = "la la")
{
    juce::ValueTree document(projectfolder::kRootType);
    document.setProperty("version", 2, nullptr);
    document.setProperty("lyrics", lyrics, nullptr);
    document.setProperty("numVocals", vocalSlots, nullptr);
    document.appendChild(juce::ValueTree("PluginFx"), nullptr);
    document.appendChild(juce::ValueTree("Arrangement"), nullptr);
    return document;
}

juce::StringArray visibleFiles(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
        names.add(file.getFileName());
    // Directory listings come in no fixed order, so the names are sorted before they are compared
    // with a literal list.
    names.sort(false);
    return names;
}
} // namespace

TEST(ProjectFolder, aSaveWritesTheDocumentWithCrlfLinesAndItsTakesBesideIt)
{
    const auto folder = sandbox::freshFolder("project-save").getChildFile("New Project");
    ASSERT_TRUE(projectfolder::save(folder, documentWith(2, juce::String::repeatedString("word ", 40)),
                                    { takeOf(0, "take zero"), takeOf(1, "take one") }));
    EXPECT_EQ(visibleFiles(folder), juce::StringArray({ "project.xml", "vocal_0.wav", "vocal_1.wav" }));

    const auto text = folder.getChildFile("project.xml").loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(text.contains("<VELTORProject version=\"2\""));
    // With the CRLF pairs removed, a line feed that is left over must have stood alone.
    EXPECT_FALSE(text.replace("\r\n", "").contains("\n"));
    EXPECT_TRUE(text.indexOf("PluginFx") < text.indexOf("Arrangement"));

    const auto opened = projectfolder::open(folder);
    ASSERT_TRUE(opened.document.isValid());
    EXPECT_EQ(opened.vocalSlots, 2);
    EXPECT_EQ(opened.takeFiles[1].loadFileAsString(), "take one");
}

// The second save declares two slots but brings a take for slot 0 alone. Slot 1 therefore opens
// with its old "b", while vocal_2.wav stays on disk but is not handed out, because slot 2 lies
// outside the count of two.
TEST(ProjectFolder, slotsWithoutATakeKeepTheirOldFilesAndGetThemBackWithinTheSlotCount)
{
    const auto folder = sandbox::freshFolder("project-resave");
    ASSERT_TRUE(projectfolder::save(folder, documentWith(3), { takeOf(0, "a"), takeOf(1, "b"), takeOf(2, "c") }));
    ASSERT_TRUE(projectfolder::save(folder, documentWith(2), { takeOf(0, "a2") }));
    EXPECT_EQ(visibleFiles(folder), juce::StringArray({ "project.xml", "vocal_0.wav", "vocal_1.wav", "vocal_2.wav" }));

    const auto opened = projectfolder::open(folder);
    EXPECT_EQ(opened.vocalSlots, 2);
    EXPECT_EQ(opened.takeFiles[0].loadFileAsString(), "a2");
    EXPECT_EQ(opened.takeFiles[1].loadFileAsString(), "b");
    EXPECT_EQ(opened.takeFiles[2], juce::File());
}

TEST(ProjectFolder, aSlotCountOfNoneOrLessFindsTheTakeFilesOfTheFolder)
{
    // Neither value is a usable count, so the three take files on disk decide and opening reports
    // 3. The second save brings no takes and must leave those files in place.
    for (const int count : { 0, -2 })
    {
        const auto folder = sandbox::freshFolder("project-scan" + juce::String(count));
        ASSERT_TRUE(projectfolder::save(folder, documentWith(3), { takeOf(0, "a"), takeOf(1, "b"), takeOf(2, "c") }));
        ASSERT_TRUE(projectfolder::save(folder, documentWith(count), {}));
        const auto opened = projectfolder::open(folder);
        EXPECT_EQ(opened.vocalSlots, 3) << count;
        EXPECT_EQ(opened.takeFiles[2].loadFileAsString(), "c") << count;
    }
}

TEST(ProjectFolder, aTakeChangedInAnotherProgramAfterTheSaveIsLoadedAsItIsNow)
{
    const auto folder = sandbox::freshFolder("project-edited-take");
    ASSERT_TRUE(projectfolder::save(folder, documentWith(1), { takeOf(0, "recorded") }));
    // Rewritten behind the project's back: opening must hand out the present content instead of
    // rejecting a file that differs from what was saved.
    ASSERT_TRUE(folder.getChildFile("vocal_0.wav").replaceWithText("edited elsewhere"));
    const auto opened = projectfolder::open(folder);
    EXPECT_EQ(opened.takeFiles[0].loadFileAsString(), "edited elsewhere");
}

TEST(ProjectFolder, aFailedTakeLeavesTheEarlierProjectAsItWas)
{
    const auto folder = sandbox::freshFolder("project-failed-take");
    ASSERT_TRUE(projectfolder::save(folder, documentWith(1, "first"), { takeOf(0, "first take") }));
    const auto before = folder.getChildFile("project.xml").loadFileAsString();

    // Slot 0 is listed before this take and can be written without trouble, so the failure comes
    // when new content may already be on disk. That content must not replace "first take", and its
    // pending file has to be gone afterwards.
    const projectfolder::TakeToSave failing { 1, [](const juce::File&) { return false; } };
    EXPECT_FALSE(projectfolder::save(folder, documentWith(2, "second"), { takeOf(0, "second take"), failing }));
    EXPECT_EQ(folder.getChildFile("project.xml").loadFileAsString(), before);
    EXPECT_EQ(folder.getChildFile("vocal_0.wav").loadFileAsString(), "first take");
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.pending").size(), 0);
}

TEST(ProjectFolder, slotCountsAreHeldToEightAndOlderProjectsFindTheirTakesByName)
{
    const auto folder = sandbox::freshFolder("project-counts");
    auto document = documentWith(12);
    ASSERT_TRUE(projectfolder::save(folder, document, {}));
    EXPECT_EQ(projectfolder::open(folder).vocalSlots, 8);

    // A project written before take checksums existed, without a slot count: the files decide.
    const auto older = sandbox::freshFolder("project-older");
    juce::ValueTree plain(projectfolder::kRootType);
    plain.setProperty("version", 2, nullptr);
    older.getChildFile("project.xml").replaceWithText(plain.toXmlString());
    // Slot 1 is left out on purpose: the count follows the highest file number, 2 + 1 = 3, rather
    // than the number of files, and the gap opens as an empty File.
    for (const int slot : { 0, 2 })
        older.getChildFile(projectfolder::vocalFileName(slot)).replaceWithText("take");
    const auto opened = projectfolder::open(older);
    EXPECT_EQ(opened.vocalSlots, 3);
    EXPECT_TRUE(opened.takeFiles[2].existsAsFile());
    EXPECT_EQ(opened.takeFiles[1], juce::File());
}

TEST(ProjectFolder, anotherRootOrADamagedDocumentOpensNothing)
{
    const auto folder = sandbox::freshFolder("project-foreign");
    // A foreign root, a cut-off tag, an empty file, and the right root name in lower case, which
    // shows that the name is matched with its case.
    for (const char* text : { "<OtherProject version=\"2\"/>", "<VELTORProject", "", "<veltorproject/>" })
    {
        folder.getChildFile("project.xml").replaceWithText(text);
        EXPECT_FALSE(projectfolder::open(folder).document.isValid()) << text;
    }
    EXPECT_FALSE(projectfolder::open(sandbox::freshFolder("project-empty")).document.isValid());
}

namespace
{
/** A take of some thirty kilobytes, so a save spends a while on it. */
juce::String takeText(int number)
{
    // The number stands at the front, so takes of different saves never compare equal.
    return "take " + juce::String(number) + " " + juce::String::repeatedString("la ", 10000);
}
} // namespace

TEST(ProjectFolder, anOpenDuringASaveWaitsForItAndLeavesItsTakesAlone)
{
    const auto folder = sandbox::freshFolder("project-open-during-save");
    ASSERT_TRUE(projectfolder::save(folder, documentWith(2, "first"), { takeOf(0, "first 0"), takeOf(1, "first 1") }));

    // The second save's last take asks another studio to open the folder while its first
    // take waits under its pending name, and gives it a moment to do so.
    std::atomic<bool> opened { false };
    // Declared outside the callback because it must be joined after the save. Joining it inside
    // would hang: the open waits for the save, and the save waits for its callback.
    std::thread other;
    const projectfolder::TakeToSave openingTake { 1, [&](const juce::File& file) {
                                                     other = std::thread([&] {
                                                         projectfolder::open(folder);
                                                         opened = true;
                                                     });
                                                     // When the open waits as it should, the flag stays
                                                     // false and this loop runs out after about half a
                                                     // second. An open that did not wait would finish
                                                     // within that time and could disturb the first
                                                     // take's pending file.
                                                     for (int waited = 0; waited < 500 && !opened; waited += 5)
                                                         juce::Thread::sleep(5);
                                                     return file.replaceWithText("second 1");
                                                 } };
    const bool saved = projectfolder::save(folder, documentWith(2, "second"), { takeOf(0, "second 0"), openingTake });
    other.join();

    EXPECT_TRUE(saved);
    const auto reopened = projectfolder::open(folder);
    EXPECT_EQ(reopened.document.getProperty("lyrics").toString(), "second");
    EXPECT_EQ(reopened.takeFiles[0].loadFileAsString(), "second 0");
    EXPECT_EQ(reopened.takeFiles[1].loadFileAsString(), "second 1");
}

TEST(ProjectFolder, savesRacingAnotherStudiosOpensKeepEveryTakeTheyReport)
{
    const auto folder = sandbox::freshFolder("project-race");
    ASSERT_TRUE(projectfolder::save(folder, documentWith(1, "0"), { takeOf(0, takeText(0)) }));

    std::atomic<bool> saving { true };
    std::thread otherStudio([&] {
        while (saving)
        {
            projectfolder::open(folder);
            // The pause leaves gaps between the opens in which a save can get hold of the folder.
            juce::Thread::sleep(1);
        }
    });

    int lastSaved = 0;
    // The checks inside are EXPECT rather than ASSERT: an early return would destroy a thread that
    // is still joinable, which ends the whole test program.
    for (int number = 1; number <= 40; ++number)
    {
        const bool saved = projectfolder::save(folder, documentWith(1, juce::String(number)), { takeOf(0, takeText(number)) });
        if (saved)
            lastSaved = number;
        // A save that reports success reopens with its take; one that fails leaves the one before whole.
        const auto opened = projectfolder::open(folder);
        EXPECT_EQ(opened.document.getProperty("lyrics").toString(), juce::String(lastSaved)) << number;
        EXPECT_EQ(opened.takeFiles[0].loadFileAsString(), takeText(lastSaved)) << number;
        EXPECT_TRUE(saved) << number;
    }
    // Must come before the join, since the other thread loops until it sees the flag cleared.
    saving = false;
    otherStudio.join();
}

TEST(ProjectFolderLock, anotherProcessHoldingTheFolderKeepsItBusyUntilItLetsGo)
{
    const auto folder = sandbox::freshFolder("project-lock");
    const auto ready = sandbox::freshFolder("project-lock-ready").getChildFile("held");
    juce::ChildProcess holder;
    // The child takes an exclusive flock on the folder itself and creates the ready file after
    // that, so the file's existence proves the lock is held. It then sleeps far longer than the
    // busy check needs.
    ASSERT_TRUE(holder.start(juce::StringArray {
        "/usr/bin/python3", "-c",
        "import fcntl, os, sys, time\n"
        "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
        "fcntl.flock(fd, fcntl.LOCK_EX)\n"
        "open(sys.argv[2], 'w').close()\n"
        "time.sleep(60)\n",
        folder.getFullPathName(), ready.getFullPathName() }, 0));
    for (int waited = 0; waited < 30000 && !ready.existsAsFile(); waited += 10)
        juce::Thread::sleep(10);
    ASSERT_TRUE(ready.existsAsFile());

    EXPECT_EQ(ProjectFolderLock(folder, 50).state(), ProjectFolderLock::State::busy);
    // The system drops a flock when the process holding it ends, so killing the child is what
    // frees the folder. Waiting for its exit keeps the next check from racing the kill.
    holder.kill();
    holder.waitForProcessToFinish(10000);
    EXPECT_EQ(ProjectFolderLock(folder, 10000).state(), ProjectFolderLock::State::held);
}
