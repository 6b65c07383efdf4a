/*
 * Checks a recursive search for files by extension on real folders: the order of its result, how
 * it ends on link cycles and limits, and which entries count as files. The tests build a tree with
 * touch, run the search and compare paths relative to the root, so expected values do not depend
 * on where the sandbox lies. Each test uses a folder of its own name, which keeps one test's files
 * out of another's counts.
 */
#include "common/folder-listing.h"

#include "support/hostile-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
void touch(const juce::File& file)
{
    // The parent has to exist before the write, because names such as "a/tom.aiff" name a
    // subfolder that nothing else creates.
    file.getParentDirectory().createDirectory();
    file.replaceWithText("x");
}

juce::StringArray relativeNames(const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add(file.getRelativePathFrom(root));
    return names;
}
} // namespace

TEST(FolderListing, matchesExtensionsWithoutCaseAndSortsEachGroupByPath)
{
    const juce::File root = sandbox::freshFolder("listing-order");
    for (const char* name : {"b/Snare.WAV", "a/kick.wav", "c/hat.Wav", "a/tom.aiff", "a/notes.txt", "z.flac"})
        touch(root.getChildFile(name));
    // Groups follow the order of this extension list, not the alphabet: the three wav files come
    // first by path, then tom.aiff, then z.flac.
    const auto files = folderlisting::filesBelow(root, {".wav", ".aif", ".aiff", ".flac"});
    EXPECT_EQ(relativeNames(files, root), juce::StringArray({"a/kick.wav", "b/Snare.WAV", "c/hat.Wav", "a/tom.aiff", "z.flac"}));
}

TEST(FolderListing, symbolicLinkCyclesEndAndDepthAndCountsStayBounded)
{
    const juce::File root = sandbox::freshFolder("listing-cycle");
    touch(root.getChildFile("kit/kick.wav"));
    // If the walk followed these links without end, kick.wav would turn up again under ever longer
    // paths.
    ASSERT_EQ(::symlink(root.getFullPathName().toRawUTF8(), root.getChildFile("kit/back-to-root").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(::symlink(root.getChildFile("kit").getFullPathName().toRawUTF8(), root.getChildFile("kit/self").getFullPathName().toRawUTF8()), 0);
    hostile::makeLinkLoops(root.getChildFile("kit/loops"));
    const auto files = folderlisting::filesBelow(root, {".wav"});
    EXPECT_EQ(relativeNames(files, root), juce::StringArray({"kit/kick.wav"}));

    juce::File deep = root.getChildFile("deep");
    for (int level = 0; level < 6; ++level)
        deep = deep.getChildFile("level");
    touch(deep.getChildFile("buried.wav"));
    folderlisting::WalkLimits shallow;
    shallow.maxDepth = 3;
    // buried.wav lies seven folders below root, so a depth of 3 leaves just kick.wav.
    EXPECT_EQ(folderlisting::filesBelow(root, {".wav"}, shallow).size(), 1);

    folderlisting::WalkLimits few;
    few.maxFiles = 1;
    EXPECT_EQ(folderlisting::filesBelow(root, {".wav"}, few).size(), 1);
    folderlisting::WalkLimits glance;
    glance.maxEntries = 2;
    // The root alone holds two entries, kit and deep, so the budget is spent before a wav is
    // reached.
    EXPECT_EQ(folderlisting::filesBelow(root, {".wav"}, glance).size(), 0);
    EXPECT_EQ(folderlisting::filesBelow(root, {".wav"}).size(), 2);
}

TEST(FolderListing, onlyRegularFilesCount)
{
    const juce::File root = sandbox::freshFolder("listing-regular");
    touch(root.getChildFile("real.wav"));
    root.getChildFile("folder.wav").createDirectory();
    hostile::makePipe(root.getChildFile("pipe.wav"));
    hostile::makeEndlessDeviceLink(root.getChildFile("zero.WAV"));
    EXPECT_EQ(relativeNames(folderlisting::filesBelow(root, {".wav"}), root), juce::StringArray({"real.wav"}));
    // Unlike the search, this count includes the folder, the pipe and the device link.
    EXPECT_EQ(folderlisting::countEntries(root), 4);
    EXPECT_GT(folderlisting::modificationTimeMilliseconds(root), 0);
    EXPECT_EQ(folderlisting::modificationTimeMilliseconds(root.getChildFile("missing")), 0);
}
