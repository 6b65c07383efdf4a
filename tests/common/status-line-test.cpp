/*
 * Checks that a message of any length is reduced to one short line for display.
 */
#include "common/status-line.h"

#include <gtest/gtest.h>

TEST(StatusLine, aStatusIsCutToItsFirstLineWithText)
{
    const auto longLine = juce::String::repeatedString("x", 400);
    const struct
    {
        juce::String text;
        // The expected line is the first with visible text, trimmed at both ends. Blank lines
        // before it are skipped, and a text of blank lines gives an empty string. The cut adds
        // "..." after kLongestCharacters characters.
        juce::String line;
    } cases[] = {
        { "Audio ready - press Play", "Audio ready - press Play" },
        { "Render failed:\nTraceback (most recent call last):\n  File ...", "Render failed:" },
        { "\r\n  \n  Out of memory  \r\nmore", "Out of memory" },
        { longLine, juce::String::repeatedString("x", statusline::kLongestCharacters) + "..." },
        { "", "" },
        { "\n\n \n", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusline::oneLine(c.text), c.line) << c.text.substring(0, 40);
}

TEST(StatusLine, aMessageOfMillionsOfCharactersBecomesOneShortLine)
{
    // The first line alone has 1,100,000 characters, so taking the first line is not enough and
    // the length limit has to act too.
    const auto huge = juce::String::repeatedString("error text ", 100000) + "\n"
                      + juce::String::repeatedString("next line\n", 90000);
    ASSERT_GT(huge.length(), 1900000);
    const auto line = statusline::oneLine(huge);
    // The 3 leaves room for the dots added after the cut.
    EXPECT_LE(line.length(), statusline::kLongestCharacters + 3);
    EXPECT_TRUE(line.startsWith("error text error text"));
    EXPECT_FALSE(line.containsAnyOf("\r\n"));
}
