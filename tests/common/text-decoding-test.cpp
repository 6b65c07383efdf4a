/*
 * Checks how raw bytes become text. A table of byte strings goes through both the validity test
 * and the decoder, and the remaining tests cover embedded NULs, empty input, environment variables
 * and surrogate code points. Input that fails the validity test is expected as Latin-1, each byte
 * giving the code point of the same value.
 */
#include "common/text-decoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

struct DecodingCase
{
    const char* name;
    std::string bytes;
    bool validUtf8;
    juce::String expected;
};

TEST(TextDecoding, validUtf8IsKeptAndAnythingElseIsLatin1)
{
    // A byte from 0x80 up needs two UTF-8 bytes after the fallback: the lone 0x80 comes out as
    // U+0080, written c2 80, and the 0xe2 of the truncated sequence as U+00E2, written c3 a2.
    const DecodingCase cases[] = {
        { "plain ascii", "Trap Loop", true, "Trap Loop" },
        { "two-byte utf-8", "caf\xc3\xa9", true, juce::String::fromUTF8("caf\xc3\xa9") },
        { "byte-order mark dropped", "\xef\xbb\xbfhi", true, "hi" },
        { "lone continuation byte", "a\x80z", false, juce::String::fromUTF8("a\xc2\x80z") },
        { "truncated sequence at the end", "ab\xe2\x82", false, juce::String::fromUTF8("ab\xc3\xa2\xc2\x82") },
        { "overlong slash", "\xc0\xaf", false, juce::String::fromUTF8("\xc3\x80\xc2\xaf") },
        { "encoded surrogate", "\xed\xa0\x80", false, juce::String::fromUTF8("\xc3\xad\xc2\xa0\xc2\x80") },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false, juce::String::fromUTF8("\xc3\xb4\xc2\x90\xc2\x80\xc2\x80") },
        { "latin-1 accent", "caf\xe9", false, juce::String::fromUTF8("caf\xc3\xa9") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textdecoding::isValidUtf8(c.bytes.data(), c.bytes.size()), c.validUtf8);
        const auto decoded = textdecoding::decode(c.bytes);
        EXPECT_EQ(decoded, c.expected);
        // Whatever came in, the result is safe to use with the string functions.
        EXPECT_EQ(decoded.toLowerCase().length(), decoded.length());
    }
}

TEST(TextDecoding, stopsAtTheFirstNulAndTakesEmptyInput)
{
    // The explicit length keeps the NUL and the two letters after it in the std::string; without
    // it the constructor itself would stop at "ab".
    EXPECT_EQ(textdecoding::decode(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(textdecoding::decode(nullptr, 0), juce::String());
    EXPECT_EQ(textdecoding::decode(std::string()), juce::String());
}

TEST(TextDecoding, environmentTextIsDecodedLikeFileText)
{
    constexpr const char* name = "VELTOR_TEST_DECODED_TEXT";
    ::unsetenv(name);
    EXPECT_FALSE(textdecoding::environmentVariable(name).has_value());
    // c0 80 is an overlong NUL, so it must fall back to U+00C0 and U+0080 instead of ending the
    // text.
    ASSERT_EQ(::setenv(name, "kits\xc0\x80", 1), 0);
    EXPECT_EQ(textdecoding::environmentVariable(name).value_or("?"), juce::String::fromUTF8("kits\xc3\x80\xc2\x80"));
    ::unsetenv(name);
}

TEST(TextDecoding, codePointsNoValidTextHoldsAreMadeWhole)
{
    // The two halves join as 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, whose UTF-8 form is f0 9f
    // 98 80.
    const juce::juce_wchar pair[] = { 'a', 0xd83d, 0xde00, 0 };
    const juce::juce_wchar lone[] = { 0xdc00, 'b', 0xd800, 0 };
    EXPECT_EQ(textdecoding::withScalarValuesOnly(juce::String(juce::CharPointer_UTF32(pair))),
              juce::String::fromUTF8("a\xf0\x9f\x98\x80"));
    // Each unpaired surrogate becomes U+FFFD. The literal is split because b is a hex digit and
    // would extend the \xbd escape.
    EXPECT_EQ(textdecoding::withScalarValuesOnly(juce::String(juce::CharPointer_UTF32(lone))),
              juce::String::fromUTF8("\xef\xbf\xbd" "b\xef\xbf\xbd"));
    EXPECT_TRUE(textdecoding::holdsOnlyScalarValues(juce::String::fromUTF8("caf\xc3\xa9")));
}
