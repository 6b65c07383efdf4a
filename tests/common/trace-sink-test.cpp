#include "common/trace-sink.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
juce::String fileText(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes.toString();
}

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
    const auto before = juce::Time::currentTimeMillis();
    trace::appendLine(file, "first");
    trace::appendLine(file, "second");
    const auto after = juce::Time::currentTimeMillis();

    ASSERT_TRUE(file.existsAsFile());
    const auto text = fileText(file);
    const auto lines = nonEmptyLines(text);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(text.endsWith(" | second\r\n"));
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
    trace::appendLine(file, "ref=song\r\n1700000000000 | forged\tline\x01");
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
    EXPECT_EQ(trace::formatLine(1700000000123, "route=trap"), "1700000000123 | route=trap\n");
}

TEST(TraceSink, unwritableFileDropsTheLine)
{
    auto folder = sandbox::freshFolder("blocked");
    auto blocker = folder.getChildFile("Logs");
    ASSERT_TRUE(blocker.replaceWithText("a file where the folder should be"));
    trace::appendLine(blocker.getChildFile("composition-trace.log"), "lost");
    EXPECT_FALSE(blocker.getChildFile("composition-trace.log").exists());
}
