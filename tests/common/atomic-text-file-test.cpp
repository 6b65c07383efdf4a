/*
 * Checks that replaceText swaps a file's whole content for new text with CRLF line ends, and
 * leaves things as they were when the target cannot be replaced.
 */
#include "common/atomic-text-file.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

TEST(AtomicTextFile, replacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    // The test does not create the folder "made" itself: the first replaceText has to make it.
    const auto folder = sandbox::freshFolder("atomic-replace").getChildFile("made");
    const auto target = folder.getChildFile("data.json");

    ASSERT_TRUE(atomicfile::replaceText(target, "first\nline"));
    ASSERT_TRUE(atomicfile::replaceText(target, "second"));

    EXPECT_EQ(target.loadFileAsString(), "second");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
}

TEST(AtomicTextFile, writesCrlfLineEnds)
{
    const auto target = sandbox::freshFolder("atomic-crlf").getChildFile("a.txt");
    ASSERT_TRUE(atomicfile::replaceText(target, "one\ntwo"));
    EXPECT_EQ(target.loadFileAsString(), "one\r\ntwo");
}

TEST(AtomicTextFile, aFailedWriteKeepsThePreviousFile)
{
    const auto folder = sandbox::freshFolder("atomic-fail");
    const auto target = folder.getChildFile("keep.txt");
    ASSERT_TRUE(atomicfile::replaceText(target, "kept"));

    // A folder where the file should be cannot be replaced.
    const auto blocked = folder.getChildFile("blocked");
    ASSERT_TRUE(blocked.createDirectory());
    // The refusal must come without removing the folder or touching the file beside it.
    EXPECT_FALSE(atomicfile::replaceText(blocked, "lost"));
    EXPECT_TRUE(blocked.isDirectory());
    EXPECT_EQ(target.loadFileAsString(), "kept");
}
