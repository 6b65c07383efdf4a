/*
 * Drives the atomic replacement functions through success, failing writers and full disks, and
 * checks that the target ends up either wholly new or exactly as it was, with no temporary file
 * beside it. The full-disk tests save a small old file first and only then shrink the free space,
 * so that the failure strikes the replacement alone. They are skipped where the small disk cannot
 * be mounted.
 */
#include "common/atomic-file.h"
#include "common/atomic-text-file.h"
#include "common/atomic-wav-file.h"

#include "support/sandbox.h"
#include "support/small-disk.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr size_t kLargeBytes = 96 * 1024;

juce::MemoryBlock fileBytes(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

juce::String largeText()
{
    // Each line has 45 characters, so 98304 / 40 = 2457 copies give 110565 characters, a little
    // more than kLargeBytes.
    return juce::String::repeatedString("a line of text that the disk has no room for\n", kLargeBytes / 40);
}

// A writer that ignores the result of every write, as the framework's XML writer does.
bool writeIgnoringResults(juce::OutputStream& stream)
{
    const juce::String text = largeText();
    for (int start = 0; start < text.length(); start += 1000)
        stream.writeString(text.substring(start, start + 1000));
    // Reporting success here means that replaceWith can learn of a lost write only from the stream
    // itself.
    return true;
}

struct WriterCase
{
    const char* name;
    std::function<bool(const juce::File&)> write;
};

// Every entry must write far more than the 8192 bytes the full-disk test leaves free, and more
// than kLargeBytes / 2 for its size check. The smallest is the plain byte block of 98304 bytes.
std::vector<WriterCase> largeWriters()
{
    return {
        { "text", [](const juce::File& target) { return atomicfile::replaceText(target, largeText()); } },
        { "bytes",
          [](const juce::File& target) {
              const juce::MemoryBlock bytes(kLargeBytes, true);
              return atomicfile::replaceBytes(target, bytes.getData(), bytes.getSize());
          } },
        { "writer that ignores results",
          [](const juce::File& target) { return atomicfile::replaceWith(target, writeIgnoringResults); } },
        { "wav",
          [](const juce::File& target) {
              juce::AudioBuffer<float> audio(2, 20000);
              for (int i = 0; i < audio.getNumSamples(); ++i)
                  audio.setSample(i % 2, i, 0.25f);
              return atomicfile::replaceWithWav(target, audio, 2, 44100.0, 24);
          } },
        { "wav stream",
          [](const juce::File& target) {
              juce::AudioBuffer<float> block(2, 512);
              block.clear();
              return atomicfile::replaceWithWavStream(target, 44100.0, 2, 24,
                                                      [&](juce::AudioFormatWriter& writer) {
                                                          // 40 blocks of 512 frames make 20480 frames, or
                                                          // 122880 bytes at 6 bytes a frame. Returning false
                                                          // stops the stream at the first failed block.
                                                          for (int i = 0; i < 40; ++i)
                                                              if (!writer.writeFromAudioSampleBuffer(block, 0, 512))
                                                                  return false;
                                                          return true;
                                                      })
                     == atomicfile::WavStreamResult::Written;
          } },
    };
}
} // namespace

TEST(AtomicFile, aFullDiskKeepsTheOldFileAndReportsTheFailure)
{
    SmallDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();

    for (const auto& writer : largeWriters())
    {
        SCOPED_TRACE(writer.name);
        const auto target = disk.folder().getChildFile("saved.data");
        ASSERT_TRUE(atomicfile::replaceText(target, "the good old file"));
        ASSERT_TRUE(disk.leaveFree(8192));

        EXPECT_FALSE(writer.write(target));
        EXPECT_EQ(target.loadFileAsString(), "the good old file");
        EXPECT_EQ(disk.namesBesideFilling(), juce::StringArray("saved.data")); // no temporary file left

        // With room again the same writer succeeds, which shows that the lack of space caused the
        // failure above.
        disk.makeRoom();
        EXPECT_TRUE(writer.write(target));
        EXPECT_GT(target.getSize(), static_cast<juce::int64>(kLargeBytes / 2));
    }
}

TEST(AtomicFile, aWriterThatFailsKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const auto folder = sandbox::freshFolder("atomic-writer-fails");
    const auto target = folder.getChildFile("kept.bin");
    ASSERT_TRUE(atomicfile::replaceBytes(target, "old", 3));

    // The false return alone must make the replacement fail, even though some bytes were already
    // written.
    EXPECT_FALSE(atomicfile::replaceWith(target, [](juce::OutputStream& stream) {
        stream.writeString("half of the new");
        return false;
    }));
    EXPECT_EQ(target.loadFileAsString(), "old");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);

    // replaceBytes does not create a missing parent folder, and it refuses a target that is itself
    // a folder.
    EXPECT_FALSE(atomicfile::replaceBytes(folder.getChildFile("missing").getChildFile("a.bin"), "x", 1));
    EXPECT_FALSE(atomicfile::replaceBytes(folder, "x", 1));
}

TEST(AtomicFile, aWriterMayGoBackToCompleteAHeader)
{
    const auto target = sandbox::freshFolder("atomic-header").getChildFile("with-header.bin");
    ASSERT_TRUE(atomicfile::replaceWith(target, [](juce::OutputStream& stream) {
        const juce::MemoryBlock body(100000, true);
        // Four placeholder bytes keep the header's place until the body is written. Going back to
        // 0 must overwrite them without cutting off what follows: 4 + 100000 + 4 = 100008 bytes.
        return stream.write("????", 4) && stream.write(body.getData(), body.getSize()) && stream.write("tail", 4)
               && stream.setPosition(0) && stream.write("HEAD", 4);
    }));
    const auto bytes = fileBytes(target);
    ASSERT_EQ(bytes.getSize(), 100008u);
    EXPECT_EQ(juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), 4), "HEAD");
    EXPECT_EQ(juce::String::fromUTF8(static_cast<const char*>(bytes.getData()) + 100004, 4), "tail");
    EXPECT_EQ(bytes[50000], 0);
}

namespace
{
// Several of the write-behind stretches, written in blocks of uneven size with the header
// completed at the end, as a WAV writer does.
constexpr size_t kWrittenBehindBytes = 10 * 1024 * 1024 + 123;

bool writeHeaderLast(juce::OutputStream& stream)
{
    std::vector<char> block(70001);
    for (size_t done = 0; done < kWrittenBehindBytes;)
    {
        // Taking done % 3 off the size varies the blocks: the first has 70001 bytes, and since
        // 70001 % 3 is 2 the next has 69999. The second bound cuts the last block to what remains.
        const size_t length = std::min(block.size() - done % 3, kWrittenBehindBytes - done);
        // Each byte depends on its position in the whole file, not in the block, so a lost or
        // repeated block shows up in a comparison.
        for (size_t i = 0; i < length; ++i)
            block[i] = (char) ((done + i) * 7 % 251);
        if (!stream.write(block.data(), length))
            return false;
        done += length;
    }
    return stream.setPosition(0) && stream.write("HEAD", 4);
}
} // namespace

TEST(AtomicFile, aWriteThatStartsTheDiskAsItGoesGivesTheSameFile)
{
    const auto folder = sandbox::freshFolder("atomic-write-behind");
    const auto atEnd = folder.getChildFile("at-end.bin");
    const auto asWritten = folder.getChildFile("as-written.bin");
    ASSERT_TRUE(atomicfile::replaceWith(atEnd, writeHeaderLast));
    ASSERT_TRUE(atomicfile::replaceWith(asWritten, writeHeaderLast, atomicfile::Writeback::AsWritten));
    EXPECT_EQ(asWritten.getSize(), (juce::int64) kWrittenBehindBytes);
    EXPECT_TRUE(fileBytes(asWritten) == fileBytes(atEnd));
    // Byte 4 is the first after the header, so it still holds the pattern: 4 * 7 % 251 = 28.
    EXPECT_EQ(fileBytes(asWritten)[4], 4 * 7 % 251);
}

TEST(AtomicFile, aWriteThatStartsTheDiskAsItGoesStillFailsWholeOnAFullDisk)
{
    SmallDisk disk(16 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();
    const auto target = disk.folder().getChildFile("saved.data");
    ASSERT_TRUE(atomicfile::replaceText(target, "the good old file"));
    // The writer needs a little over 10 MiB, so with 6 MiB free it cannot finish, however early
    // the data is sent to the disk.
    ASSERT_TRUE(disk.leaveFree(6 * 1024 * 1024));

    EXPECT_FALSE(atomicfile::replaceWith(target, writeHeaderLast, atomicfile::Writeback::AsWritten));
    EXPECT_EQ(target.loadFileAsString(), "the good old file");
    EXPECT_EQ(disk.namesBesideFilling(), juce::StringArray("saved.data"));
}

TEST(AtomicFile, theNewFileKeepsThePermissionsOfTheOldOne)
{
    const auto target = sandbox::freshFolder("atomic-mode").getChildFile("private.xml");
    ASSERT_TRUE(atomicfile::replaceBytes(target, "old", 3));
    ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_TRUE(atomicfile::replaceBytes(target, "new", 3));
    struct stat status {};
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &status), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(target.loadFileAsString(), "new");
}

TEST(AtomicFile, anEmptyContentGivesAnEmptyFile)
{
    const auto target = sandbox::freshFolder("atomic-empty").getChildFile("empty.txt");
    ASSERT_TRUE(atomicfile::replaceBytes(target, "old", 3));
    // A null pointer is accepted with a size of 0, and the target is emptied rather than removed.
    ASSERT_TRUE(atomicfile::replaceBytes(target, nullptr, 0));
    EXPECT_TRUE(target.existsAsFile());
    EXPECT_EQ(target.getSize(), 0);
}
