/*
 * Checks where the program looks for its folders, given HOME, XDG_DATA_HOME, user-dirs.dirs and
 * the place of the executable. Lookups are expected to follow changes to these while the process
 * runs, except within a FolderSnapshot, which holds the answers steady for its thread. Most tests
 * work in the shared sandbox root and in process-wide environment variables, so they delete
 * user-dirs.dirs and put variables back before they end. A test that leaves either behind would
 * change what later tests see.
 */
#include "common/paths.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <thread>

#include <sys/stat.h>

namespace
{
// The home's user-dirs.dirs (not written yet), with its folder made, and the given folders
// made under the home.
juce::File userDirsOf(const juce::File& home, std::initializer_list<const char*> folders = {})
{
    const auto userDirs = home.getChildFile(".config/user-dirs.dirs");
    // The returned file itself is left uncreated, so a caller can write text to it, put a pipe in
    // its place or leave it absent.
    EXPECT_TRUE(userDirs.getParentDirectory().createDirectory());
    for (const auto* name : folders)
        EXPECT_TRUE(home.getChildFile(name).createDirectory()) << name;
    return userDirs;
}
} // namespace

TEST(Paths, everyFolderMovesWithHomeAndTmpdir)
{
    const auto home = sandbox::root();
    struct Case
    {
        const char* what;
        juce::File actual;
        juce::File expected;
    };
    // The lookups run while this table is built, with no user-dirs.dirs and no XDG_DATA_HOME set
    // by this test, so these are the default places.
    const Case cases[] = {
        { "documents", paths::documentsFolder(), home.getChildFile("Documents") },
        { "studio documents", paths::studioDocumentsFolder(), home.getChildFile("Documents/VELTOR Tromz") },
        { "projects", paths::projectsFolder(), home.getChildFile("Documents/VELTOR Tromz Projects") },
        { "downloads", paths::downloadsFolder(), home.getChildFile("Downloads") },
        { "references", paths::referencesFolder(), home.getChildFile("Downloads/VELTOR Tromz References") },
        { "application support", paths::applicationSupportFolder(), home.getChildFile(".local/share/VELTOR Tromz") },
        { "user application data", paths::userApplicationDataFolder(), home.getChildFile(".config/VELTOR Tromz") },
        { "temporary", paths::temporaryFolder(), home.getChildFile("tmp") },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.actual.getFullPathName(), c.expected.getFullPathName()) << c.what;
        // This also keeps the suite from touching the real folders of whoever runs it, since other
        // tests create and delete files below these paths.
        EXPECT_TRUE(c.actual.isAChildOf(home)) << c.what;
    }
}

TEST(Paths, xdgUserDirsMoveDocumentsAndDownloads)
{
    const auto home = sandbox::root();
    const auto userDirs = userDirsOf(home);
    ASSERT_TRUE(userDirs.replaceWithText("# written by a test\n"
                                         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                         "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"));

    // A configured folder that does not exist yet is not used.
    EXPECT_EQ(paths::downloadsFolder().getFullPathName(), home.getChildFile("Downloads").getFullPathName());
    // From here on the configuration file stays as it is. Creating the folders is enough to change
    // the answer, so whether they exist must be checked at lookup and not remembered from the
    // earlier one.
    ASSERT_TRUE(home.getChildFile("Docs").createDirectory());
    ASSERT_TRUE(home.getChildFile("Fetched").createDirectory());
    EXPECT_EQ(paths::downloadsFolder().getFullPathName(), home.getChildFile("Fetched").getFullPathName());
    EXPECT_EQ(paths::documentsFolder().getFullPathName(), home.getChildFile("Docs").getFullPathName());

    // Fetched still exists, but without the file nothing names it, so the default returns.
    userDirs.deleteFile();
    EXPECT_EQ(paths::downloadsFolder().getFullPathName(), home.getChildFile("Downloads").getFullPathName());
}

TEST(Paths, documentsFollowEveryChangeOfUserDirsAndHome)
{
    const auto home = sandbox::root();
    // The two names have the same length, so swapping one for the other leaves the file's size
    // unchanged and the size cannot give the change away.
    auto userDirs = userDirsOf(home, { "DocsA", "DocsB" });
    const auto documents = [] { return paths::documentsFolder().getFullPathName(); };

    // Rewritten in place with the same size, the file still names the new folder.
    ASSERT_TRUE(userDirs.replaceWithText("XDG_DOCUMENTS_DIR=\"$HOME/DocsA\"\n"));
    EXPECT_EQ(documents(), home.getChildFile("DocsA").getFullPathName());
    {
        // The stream opens an existing file at its end without emptying it, so going back to
        // position 0 overwrites the old text. The block closes the stream, which puts the new text
        // in the file before the next lookup.
        juce::FileOutputStream rewrite(userDirs);
        ASSERT_TRUE(rewrite.openedOk());
        rewrite.setPosition(0);
        rewrite.writeText("XDG_DOCUMENTS_DIR=\"$HOME/DocsB\"\n", false, false, nullptr);
    }
    EXPECT_EQ(documents(), home.getChildFile("DocsB").getFullPathName());

    // A named folder counts only while it exists.
    ASSERT_TRUE(home.getChildFile("DocsB").deleteRecursively());
    EXPECT_EQ(documents(), home.getChildFile("Documents").getFullPathName());
    ASSERT_TRUE(home.getChildFile("DocsB").createDirectory());
    EXPECT_EQ(documents(), home.getChildFile("DocsB").getFullPathName());

    // Another HOME has its own user-dirs.dirs (here none).
    const auto otherHome = sandbox::freshFolder("other-home");
    setenv("HOME", otherHome.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ(documents(), otherHome.getChildFile("Documents").getFullPathName());
    EXPECT_EQ(paths::userApplicationDataFolder().getFullPathName(), otherHome.getChildFile(".config/VELTOR Tromz").getFullPathName());
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Back in the first home the answer must be DocsB again, not something remembered from the
    // other home.
    EXPECT_EQ(documents(), home.getChildFile("DocsB").getFullPathName());

    userDirs.deleteFile();
    EXPECT_EQ(documents(), home.getChildFile("Documents").getFullPathName());
}

TEST(Paths, aSettledUserDirsFileIsStillReadAgainOnceItChanges)
{
    const auto home = sandbox::root();
    auto userDirs = userDirsOf(home, { "KeptA", "KeptB", "KeptC" });
    const auto documents = [] { return paths::documentsFolder().getFullPathName(); };
    ASSERT_TRUE(userDirs.replaceWithText("XDG_DOCUMENTS_DIR=\"$HOME/KeptA\"\n"));
    // Past the settling time the file's text is kept and only its identity is checked, so
    // each change below must show through the identity alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(documents(), home.getChildFile("KeptA").getFullPathName());
    // The lookup is repeated so that an answer given from the kept text is checked as well as the
    // one that read the file.
    EXPECT_EQ(documents(), home.getChildFile("KeptA").getFullPathName());

    {
        juce::FileOutputStream rewrite(userDirs);
        ASSERT_TRUE(rewrite.openedOk());
        rewrite.setPosition(0);
        // KeptA and KeptB are equally long and the file stays the same one on disk, so neither its
        // size nor its place in the file system shows this change.
        rewrite.writeText("XDG_DOCUMENTS_DIR=\"$HOME/KeptB\"\n", false, false, nullptr);
    }
    EXPECT_EQ(documents(), home.getChildFile("KeptB").getFullPathName()) << "rewritten in place, same size";

    // The new text has to settle as well, or the rename below would be tested against a file that
    // is still read on each lookup.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(documents(), home.getChildFile("KeptB").getFullPathName());
    // The replacement lies in the same folder, so moving it is a rename within one file system.
    // The name then refers to a different file of the same size.
    const auto replacement = userDirs.getSiblingFile("user-dirs.new");
    ASSERT_TRUE(replacement.replaceWithText("XDG_DOCUMENTS_DIR=\"$HOME/KeptC\"\n"));
    ASSERT_TRUE(replacement.moveFileTo(userDirs));
    EXPECT_EQ(documents(), home.getChildFile("KeptC").getFullPathName()) << "replaced by a rename";
    userDirs.deleteFile();
}

TEST(Paths, aSnapshotKeepsTheFirstFoldersOfItsThreadUntilItEnds)
{
    const auto home = sandbox::root();
    auto userDirs = userDirsOf(home, { "SnapDocs", "SnapFetched" });
    const auto documents = [] { return paths::documentsFolder().getFullPathName(); };
    const auto downloads = [] { return paths::downloadsFolder().getFullPathName(); };
    const auto onAnotherThread = [](const std::function<juce::String()>& lookup) {
        juce::String found;
        // The thread is joined at once, so it may safely write to found by reference, and the
        // lookup has finished before the value is returned.
        std::thread([&] { found = lookup(); }).join();
        return found;
    };
    // The snapshot has to begin without a user-dirs.dirs, so that the defaults are the answers it
    // keeps.
    userDirs.deleteFile();
    {
        const paths::FolderSnapshot snapshot;
        // Both folders are looked up before the file is written, which gives the snapshot its
        // first answers to keep.
        EXPECT_EQ(documents(), home.getChildFile("Documents").getFullPathName());
        EXPECT_EQ(downloads(), home.getChildFile("Downloads").getFullPathName());
        ASSERT_TRUE(userDirs.replaceWithText("XDG_DOCUMENTS_DIR=\"$HOME/SnapDocs\"\n"
                                             "XDG_DOWNLOAD_DIR=\"$HOME/SnapFetched\"\n"));
        {
            // A nested snapshot on the same thread takes over the outer one's answers; it does not
            // start afresh from the changed file.
            const paths::FolderSnapshot inner;
            EXPECT_EQ(documents(), home.getChildFile("Documents").getFullPathName());
        }
        EXPECT_EQ(documents(), home.getChildFile("Documents").getFullPathName()) << "an inner snapshot ends nothing";
        EXPECT_EQ(downloads(), home.getChildFile("Downloads").getFullPathName());
        // Another thread has no snapshot of its own and already sees the new file.
        EXPECT_EQ(onAnotherThread(documents), home.getChildFile("SnapDocs").getFullPathName());
    }
    // With the outer snapshot gone, this thread reads the configuration again.
    EXPECT_EQ(documents(), home.getChildFile("SnapDocs").getFullPathName());
    EXPECT_EQ(downloads(), home.getChildFile("SnapFetched").getFullPathName());
    userDirs.deleteFile();
}

TEST(Paths, aFifoForUserDirsNeverBlocksALookup)
{
    // A home of its own keeps the pipe out of the sandbox root that the other tests share.
    const auto home = sandbox::freshFolder("fifo-home");
    const auto userDirs = userDirsOf(home);
    ASSERT_EQ(::mkfifo(userDirs.getFullPathName().toRawUTF8(), 0600), 0);
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returns.
    const auto sandboxHome = juce::String(std::getenv("HOME"));
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    // A pipe counts as no configuration, so both lookups return the defaults at once instead of
    // waiting for a writer.
    EXPECT_EQ(paths::documentsFolder().getFullPathName(), home.getChildFile("Documents").getFullPathName());
    EXPECT_EQ(paths::downloadsFolder().getFullPathName(), home.getChildFile("Downloads").getFullPathName());
    setenv("HOME", sandboxHome.toRawUTF8(), 1);
}

TEST(Paths, dataHomeIsUsedOnlyWhenAbsolute)
{
    const auto home = sandbox::root();
    setenv("XDG_DATA_HOME", home.getChildFile("data").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ(paths::applicationSupportFolder().getFullPathName(), home.getChildFile("data/VELTOR Tromz").getFullPathName());
    // A relative path would depend on the current directory, so it is ignored and the default
    // under HOME is used.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(paths::applicationSupportFolder().getFullPathName(), home.getChildFile(".local/share/VELTOR Tromz").getFullPathName());
    // The variable belongs to the whole process and would move the application support folder for
    // tests that run later.
    unsetenv("XDG_DATA_HOME");
}

TEST(Paths, resourcesSitNextToTheExecutable)
{
    auto executableFolder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    // The expected path is built from the running test program, so the check holds wherever the
    // build puts it.
    EXPECT_EQ(paths::resourcesFolder(), executableFolder.getChildFile("Resources"));
    EXPECT_EQ(paths::instrumentServiceExecutable(), executableFolder.getChildFile("Resources/VELTOR Instrument Service"));
}

TEST(Paths, aProgramInsideResourcesUsesThatFolder)
{
    auto app = sandbox::freshFolder("layout");
    auto resources = app.getChildFile("Resources");
    ASSERT_TRUE(resources.createDirectory());

    EXPECT_EQ(paths::resourcesFolderFor(app), resources);
    // A program that already lies in Resources must not be sent to Resources/Resources. The last
    // check shows that the folder need not exist: the path is still formed for a place that was
    // never created.
    EXPECT_EQ(paths::resourcesFolderFor(resources), resources);
    EXPECT_EQ(paths::resourcesFolderFor(app.getChildFile("elsewhere")), app.getChildFile("elsewhere/Resources"));
}
