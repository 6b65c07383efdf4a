/*
 * Creates real folders on disk and checks which files findAudioFilesBelow returns, in what order,
 * and where its walk stops. Each test starts from its own sandbox folder, and results are compared
 * as paths relative to it, so the sandbox's location does not matter. The last test also covers
 * the helpers that classify a file, count entries and read modification times.
 */
#include "sounds/kit-folder-listing.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
void touch(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText("x");
}

// Keeps the order of the input, so comparing its result checks sorting as well as membership.
juce::StringArray relativeNames(const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add(file.getRelativePathFrom(root));
    return names;
}
} // namespace

TEST(KitFolderListing, matchesExtensionsWithoutCaseAndSortsEachGroupByPath)
{
    const juce::File root = sandbox::freshFolder("listing-order");
    for (const char* name : {"b/Snare.WAV", "a/kick.wav", "c/hat.Wav", "a/tom.aiff", "a/notes.txt", "z.flac"})
        touch(root.getChildFile(name));
    const auto files = findAudioFilesBelow(root, {".wav", ".aif", ".aiff", ".flac"});
    // The order of the extension list decides first and the path second: a/tom.aiff follows
    // c/hat.Wav because .aiff is listed after .wav.
    EXPECT_EQ(relativeNames(files, root), juce::StringArray({"a/kick.wav", "b/Snare.WAV", "c/hat.Wav", "a/tom.aiff", "z.flac"}));
}

TEST(KitFolderListing, symbolicLinkCyclesEndAndDepthAndCountStayBounded)
{
    const juce::File root = sandbox::freshFolder("listing-cycle");
    touch(root.getChildFile("kit/kick.wav"));
    ASSERT_EQ(::symlink(root.getFullPathName().toRawUTF8(), root.getChildFile("kit/back-to-root").getFullPathName().toRawUTF8()), 0);
    // One link leads to an ancestor and the other to its own folder; a walk that followed them
    // freely would meet kick.wav again and again.
    ASSERT_EQ(::symlink(root.getChildFile("kit").getFullPathName().toRawUTF8(), root.getChildFile("kit/self").getFullPathName().toRawUTF8()), 0);
    const auto files = findAudioFilesBelow(root, {".wav"});
    EXPECT_EQ(relativeNames(files, root), juce::StringArray({"kit/kick.wav"}));

    juce::File deep = root.getChildFile("deep");
    for (int level = 0; level < 6; ++level)
        deep = deep.getChildFile("level");
    // buried.wav lies seven folders below the root, beyond a maxDepth of 3 but within the default
    // limits.
    touch(deep.getChildFile("buried.wav"));
    FolderWalkLimits shallow;
    shallow.maxDepth = 3;
    EXPECT_EQ(findAudioFilesBelow(root, {".wav"}, shallow).size(), 1);

    FolderWalkLimits few;
    few.maxFiles = 1;
    EXPECT_EQ(findAudioFilesBelow(root, {".wav"}, few).size(), 1);
    EXPECT_EQ(findAudioFilesBelow(root, {".wav"}).size(), 2);
}

TEST(KitFolderListing, onlyRegularFilesCount)
{
    const juce::File root = sandbox::freshFolder("listing-regular");
    touch(root.getChildFile("real.wav"));
    root.getChildFile("folder.wav").createDirectory();
    // Opening a pipe for reading can block until a writer appears, so it must be ruled out by file
    // type, not by trying to read it.
    ASSERT_EQ(::mkfifo(root.getChildFile("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(relativeNames(findAudioFilesBelow(root, {".wav"}), root), juce::StringArray({"real.wav"}));
    EXPECT_TRUE(isRegularFile(root.getChildFile("real.wav")));
    EXPECT_FALSE(isRegularFile(root.getChildFile("pipe.wav")));
    EXPECT_FALSE(isRegularFile(root.getChildFile("folder.wav")));
    // Entries of all three kinds count here: the file, the folder and the pipe.
    EXPECT_EQ(countFolderEntries(root), 3);
    EXPECT_GT(modificationTimeMilliseconds(root), 0);
    EXPECT_EQ(modificationTimeMilliseconds(root.getChildFile("missing")), 0);
}
