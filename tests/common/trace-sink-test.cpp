/*
 * Checks the trace log through the files it leaves on disk. Lines are appended in a sandbox
 * folder, read back as text and split, then compared for stamp, order and line ending. Further
 * tests put obstacles in the way (a file in place of the folder, a FIFO in place of the log), run
 * several writers at once, and hold lines back in nested batches. Batches belong to the thread
 * that opens them and write when the outermost one ends.
 */
#include "common/trace-sink.h"
#include "support/sandbox.h"

// The one place in the common test program where the counting sync functions live.
#define VELTOR_DEFINE_DISK_SYNC_COUNTER
#include "support/disk-sync-counter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace
{
// A file that can't be read gives an empty string, so a missing log shows up as zero lines rather
// than as an error.
juce::String fileText(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes.toString();
}

// Splits at either character, so a CRLF leaves an empty token that is then removed. A stray CR or
// LF inside a line would split it in two and raise the count, which is what the forging test
// relies on.
juce::StringArray nonEmptyLines(const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens(text, "\r\n", "");
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

TEST(TraceSink, appendsTimestampedCrlfLinesAndCreatesTheFolder)
{
    auto file = sandbox::freshFolder("trace").getChildFile("Logs/nested/composition-trace.log");
    // The two clock readings bracket the appends, so the stamps can be checked without knowing
    // their exact values.
    const auto before = juce::Time::currentTimeMillis();
    trace::appendLine(file, "first");
    trace::appendLine(file, "second");
    const auto after = juce::Time::currentTimeMillis();

    ASSERT_TRUE(file.existsAsFile());
    const auto text = fileText(file);
    const auto lines = nonEmptyLines(text);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(text.endsWith(" | second\r\n"));
    // With the CRLF pairs taken out, an LF that is left over had no CR before it.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));

    for (int i : { 0, 1 })
    {
        auto stamp = lines[i].upToFirstOccurrenceOf(" | ", false, false).getLargeIntValue();
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
    }
    EXPECT_TRUE(lines[0].endsWith(" | first"));
    EXPECT_TRUE(lines[1].endsWith(" | second"));
}

TEST(TraceSink, controlCharactersInTheTextCannotForgeExtraLines)
{
    auto file = sandbox::freshFolder("forged").getChildFile("composition-trace.log");
    // CR, LF, tab and 0x01 each become one space, which gives two spaces after "song" and one at
    // the very end. The fake stamp stays in the text but no longer starts a line.
    trace::appendLine(file, "ref=song\r\n1700000000000 | forged\tline\x01");
    // Covers the Unicode breaks U+2028 and U+0085 as well. The literal is split before "end"
    // because e is a hex digit and would be read as part of the \x85 escape.
    trace::appendLine(file, juce::String(juce::CharPointer_UTF8("next\xe2\x80\xa8" "line\xc2\x85" "end")));

    const auto text = fileText(file);
    const auto lines = nonEmptyLines(text);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" | ref=song  1700000000000 | forged line "));
    EXPECT_TRUE(lines[1].endsWith(" | next line end"));
    EXPECT_TRUE(text.endsWith("end\r\n"));
}

TEST(TraceSink, formatLineJoinsStampAndText)
{
    // The formatted line ends in a bare LF, whereas lines read back from the log end in CRLF.
    EXPECT_EQ(trace::formatLine(1700000000123, "route=trap"), "1700000000123 | route=trap\n");
}

TEST(TraceSink, unwritableFileDropsTheLine)
{
    auto folder = sandbox::freshFolder("blocked");
    auto blocker = folder.getChildFile("Logs");
    // A regular file now holds the folder's name, so the folder can't be created and the append
    // has nowhere to go; it must return without an error.
    ASSERT_TRUE(blocker.replaceWithText("a file where the folder should be"));
    trace::appendLine(blocker.getChildFile("composition-trace.log"), "lost");
    EXPECT_FALSE(blocker.getChildFile("composition-trace.log").exists());
}

TEST(TraceSink, appendingLinesNeverWaitsForTheDisk)
{
    auto file = sandbox::freshFolder("nosync").getChildFile("composition-trace.log");
    const long before = disk_sync_counter::count();
    for (int i = 0; i < 4; ++i)
        trace::appendLine(file, "line " + juce::String(i));
    EXPECT_EQ(disk_sync_counter::count(), before);
    // Shows that the lines did reach the file, so the unchanged sync count does not come from
    // dropped writes.
    EXPECT_EQ(nonEmptyLines(fileText(file)).size(), 4);
}

TEST(TraceSink, linesFromSeveralThreadsAreAllKeptWholeAndInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 150;
    auto file = sandbox::freshFolder("threads").getChildFile("composition-trace.log");
    std::vector<std::thread> writers;
    // Each thread copies t, since the loop variable changes while the threads run; file can be
    // captured by reference because the joins come before it goes out of scope.
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back(
            [t, &file]
            {
                for (int i = 0; i < kLinesEach; ++i)
                    trace::appendLine(file, "writer=" + juce::String(t) + " line=" + juce::String(i) + " end");
            });
    for (auto& writer : writers)
        writer.join();

    const auto lines = nonEmptyLines(fileText(file));
    ASSERT_EQ(lines.size(), kThreads * kLinesEach);
    // Holds the next line number expected from each writer. Writers may interleave freely, but
    // each one's own numbers must rise by one without a gap.
    std::vector<int> nextLine(kThreads, 0);
    for (const auto& line : lines)
    {
        const auto text = line.fromFirstOccurrenceOf(" | ", false, false);
        // The fixed start and end words reveal a line that was cut or mixed with another.
        ASSERT_TRUE(text.startsWith("writer=") && text.endsWith(" end")) << line;
        const int writer = text.fromFirstOccurrenceOf("writer=", false, false).getIntValue();
        // Asserted rather than expected, because the number is used as an index into nextLine just
        // below.
        ASSERT_GE(writer, 0);
        ASSERT_LT(writer, kThreads);
        EXPECT_EQ(text.fromFirstOccurrenceOf("line=", false, false).getIntValue(), nextLine[(size_t) writer]++) << line;
    }
}

TEST(TraceSink, aFifoWhereTheLogShouldBeGetsNothingAndNeverBlocks)
{
    auto file = sandbox::freshFolder("fifo").getChildFile("composition-trace.log");
    ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a FIFO for writing normally blocks until a reader appears, so a plain open would
    // hang the test here.
    trace::appendLine(file, "lost without a reader");
    // The call came back, and the FIFO is still a FIFO: nothing replaced it with a log file.
    struct stat status {};
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // O_NONBLOCK lets the reader open without a writer, and lets the read below return at once
    // when the FIFO is empty.
    const int reader = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    trace::appendLine(file, "lost with a reader");
    char byte = 0;
    // 0 means end of file and -1 means no data yet; either way no byte of the line arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST(TraceSink, aBatchWritesEachFilesLinesInOrderWhenTheOutermostBatchEnds)
{
    const auto folder = sandbox::freshFolder("batch");
    // A local called trace does not hide the namespace: a name before :: is looked up only among
    // namespaces and types.
    const auto trace = folder.getChildFile("Logs/composition-trace.log");
    const auto take = folder.getChildFile("Logs/takes/take-1.log");
    trace::appendLine(trace, "before");
    {
        const trace::LineBatch batch;
        trace::appendLine(trace, "first");
        {
            const trace::LineBatch inner;
            trace::appendLine(take, "take line");
            trace::appendLine(trace, "second");
        }
        // The one line is "before", written ahead of the batch; "first" and "second" are still
        // held.
        EXPECT_EQ(nonEmptyLines(fileText(trace)).size(), 1) << "an inner batch writes nothing as it ends";
        // The held line has not even created its file or the takes folder yet.
        EXPECT_FALSE(take.exists());
        trace::appendLine(trace, "third");
    }
    const auto lines = nonEmptyLines(fileText(trace));
    ASSERT_EQ(lines.size(), 4);
    const char* expected[] = { " | before", " | first", " | second", " | third" };
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].endsWith(expected[i])) << lines[i];
    EXPECT_TRUE(fileText(trace).endsWith(" | third\r\n"));
    const auto takeLines = nonEmptyLines(fileText(take));
    ASSERT_EQ(takeLines.size(), 1);
    EXPECT_TRUE(takeLines[0].endsWith(" | take line"));

    // Once the batch is over, each line is written as it comes again.
    trace::appendLine(trace, "after");
    EXPECT_TRUE(fileText(trace).endsWith(" | after\r\n"));
}

TEST(TraceSink, aBatchOnOneThreadLeavesOtherThreadsWritingAtOnce)
{
    const auto file = sandbox::freshFolder("batch-threads").getChildFile("composition-trace.log");
    const trace::LineBatch batch;
    trace::appendLine(file, "held");
    // The join makes sure the other thread's line is written before the file is read, while this
    // thread's batch is still open and "held" is still pending.
    std::thread([&file] { trace::appendLine(file, "other thread"); }).join();
    const auto lines = nonEmptyLines(fileText(file));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(" | other thread"));
}
