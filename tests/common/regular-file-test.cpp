/*
 * Checks reading that accepts regular files up to a size cap and refuses the rest. Refusal shows
 * as an empty optional, or false from isRegularFileWithin, and no partial content is returned. The
 * type check has to come before any read that could wait or never end, which is why pipes and
 * devices are tried.
 */
#include "common/regular-file.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(RegularFile, readsAWholeFileWithinTheCap)
{
    const auto file = sandbox::freshFolder("regular-read").getChildFile("a.txt");
    ASSERT_TRUE(file.replaceWithText("hello"));

    // The cap is inclusive: five bytes pass with a cap of 5.
    const auto bytes = regularfile::readBytes(file, 5);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->toString(), "hello");
    EXPECT_EQ(regularfile::readText(file, 100).value_or("?"), "hello");
}

TEST(RegularFile, refusesFilesOverTheCapFoldersAndMissingFiles)
{
    const auto folder = sandbox::freshFolder("regular-refuse");
    const auto file = folder.getChildFile("big.txt");
    ASSERT_TRUE(file.replaceWithText("123456"));

    // One byte over the cap gives nothing at all, not the first five bytes.
    EXPECT_FALSE(regularfile::readBytes(file, 5).has_value());
    EXPECT_FALSE(regularfile::isRegularFileWithin(file, 5));
    EXPECT_TRUE(regularfile::isRegularFileWithin(file, 6));
    EXPECT_FALSE(regularfile::readBytes(folder, 1 << 20).has_value());
    EXPECT_FALSE(regularfile::readBytes(folder.getChildFile("missing"), 1 << 20).has_value());
    EXPECT_FALSE(regularfile::readBytes(juce::File(), 1 << 20).has_value());
}

TEST(RegularFile, aFifoOrADeviceIsRefusedWithoutBlocking)
{
    const auto fifo = sandbox::freshFolder("regular-fifo").getChildFile("pipe.mid");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_FALSE(regularfile::isRegularFileWithin(fifo, 1 << 20));
    EXPECT_FALSE(regularfile::readBytes(fifo, 1 << 20).has_value());
    // A device such as this reports a size of 0, so the cap alone would let it through.
    EXPECT_FALSE(regularfile::readBytes(juce::File("/dev/zero"), 1 << 20).has_value());
}

TEST(RegularFile, aLinkToARegularFileIsFollowed)
{
    const auto folder = sandbox::freshFolder("regular-link");
    const auto target = folder.getChildFile("real.txt");
    ASSERT_TRUE(target.replaceWithText("real"));
    const auto link = folder.getChildFile("link.txt");
    ASSERT_TRUE(target.createSymbolicLink(link, true));

    // The "?" stands in for a refused read, so a failure shows as a wrong text instead of the use
    // of an empty optional.
    EXPECT_EQ(regularfile::readText(link, 100).value_or("?"), "real");
}
