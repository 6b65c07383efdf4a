/*
 * Checks a JSON reader that inspects a text for nesting depth and number length before the
 * framework's parser sees it. findUnsafeText gives an empty string for acceptable text, and parse
 * either fills a value or leaves it void. Reading from a file adds a size cap, a refusal of
 * anything but regular files, and decoding of bytes that are not UTF-8. The two-argument forms
 * report a result, while the shorter forms show failure as a void value.
 */
#include "common/guarded-json.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
juce::String nested(int depth, const char* open, const char* close)
{
    // The closers follow all the openers, so nested(2, "[", "]") gives "[[]]", whose depth is
    // exactly the number passed in.
    return juce::String::repeatedString(open, depth) + juce::String::repeatedString(close, depth);
}

struct TextCase
{
    const char* name;
    juce::String text;
    bool safe;
};
} // namespace

TEST(GuardedJson, deepNestingAndOverlongNumbersAreRefusedBeforeParsing)
{
    // The table pins both sides of each limit. Depth 64 passes and 65 fails, and brackets inside
    // strings add nothing. For numbers, the digits before the point and the digits of the exponent
    // count: 18 integer digits pass and 20 fail, yet 29 digits after the point pass. The case with
    // an escaped quote checks that \" does not end the string, since the digits after it would
    // otherwise be taken for an overlong number.
    const TextCase cases[] = {
        { "arrays at the depth limit", nested(64, "[", "]"), true },
        { "arrays one deeper", nested(65, "[", "]"), false },
        { "objects one deeper", "{\"a\":" + nested(64, "{\"a\":", "}") + "}", false },
        { "a job's worth of nested arrays", nested(100000, "[", "]"), false },
        { "brackets inside strings do not nest", "[\"" + juce::String::repeatedString("[{", 200) + "\"]", true },
        { "eighteen-digit integer", "{\"samples\": 999999999999999999}", true },
        { "twenty-digit integer", "{\"samples\": 99999999999999999999}", false },
        { "negative twenty-digit integer", "[-99999999999999999999]", false },
        { "long integer part before a fraction", "[99999999999999999999.5]", false },
        { "long fraction", "[0.12345678901234567890123456789]", true },
        { "largest double", "[1.7976931348623157e308]", true },
        { "four-digit exponent", "[1e-0308]", true },
        { "overlong exponent", "[1e99999999999]", false },
        { "overlong signed exponent", "[1E+99999999999]", false },
        { "digits inside a string", "[\"12345678901234567890123\"]", true },
        { "digits after an escaped quote", "[\"a\\\"12345678901234567890123\"]", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guardedjson::findUnsafeText(c.text).isEmpty(), c.safe);
        juce::var result;
        const auto outcome = guardedjson::parse(c.text, result);
        EXPECT_EQ(outcome.wasOk(), c.safe) << outcome.getErrorMessage();
        if (!c.safe)
        {
            // A refused text must leave no partly built value behind for a caller that ignores the
            // result.
            EXPECT_TRUE(result.isVoid());
        }
    }
}

TEST(GuardedJson, parsesLikeTheFrameworkWhenTheTextIsSafe)
{
    const auto value = guardedjson::parse("{\"rate\": 44100, \"bpm\": 92.5, \"name\": \"caf\\u00e9\", \"list\": [1, 2]}");
    EXPECT_EQ(static_cast<int>(value["rate"]), 44100);
    EXPECT_DOUBLE_EQ(static_cast<double>(value["bpm"]), 92.5);
    EXPECT_EQ(value["name"].toString(), juce::String::fromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(value["list"].size(), 2);
    // Empty text and text that stops in the middle both give void, so a caller of this form cannot
    // tell them apart.
    EXPECT_TRUE(guardedjson::parse("").isVoid());
    EXPECT_TRUE(guardedjson::parse("{\"a\": ").isVoid());
}

TEST(GuardedJson, escapedSurrogatesBecomeWholeCharactersOrTheReplacementCharacter)
{
    // The pair d83d de00 combines to U+1F600, which is the four bytes f0 9f 98 80. A half without
    // its partner becomes U+FFFD (ef bf bd), in property names as well as in values.
    const auto value = guardedjson::parse(
        "{\"pair\": \"\\ud83d\\ude00\", \"lone\": [\"a\\ud800b\", \"\\udc00\"], \"k\\udfff\": 1}");
    EXPECT_EQ(value["pair"].toString(), juce::String::fromUTF8("\xf0\x9f\x98\x80"));
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the \xbd escape.
    EXPECT_EQ(value["lone"][0].toString(), juce::String::fromUTF8("a\xef\xbf\xbd" "b"));
    EXPECT_EQ(value["lone"][1].toString(), juce::String::fromUTF8("\xef\xbf\xbd"));
    EXPECT_EQ(static_cast<int>(value[juce::Identifier(juce::String::fromUTF8("k\xef\xbf\xbd"))]), 1);
}

TEST(GuardedJson, filesAreReadAsRegularFilesWithinTheirCapAndDecoded)
{
    const auto folder = sandbox::freshFolder("guarded-json");
    const auto latin1 = folder.getChildFile("latin1.json");
    // The byte e9 is é in Latin-1 but no complete UTF-8 sequence. The text is 17 bytes long, so
    // the cap of 16 below is one byte too small.
    ASSERT_TRUE(latin1.replaceWithData("{\"title\": \"Caf\xe9\"}", 17));
    EXPECT_EQ(guardedjson::readFile(latin1)["title"].toString(), juce::String::fromUTF8("Caf\xc3\xa9"));

    juce::var result;
    EXPECT_TRUE(guardedjson::readFile(latin1, result, 16).failed());
    EXPECT_TRUE(guardedjson::readFile(folder.getChildFile("missing.json")).isVoid());

    const auto fifo = folder.getChildFile("job.json");
    // An ordinary open for reading waits on a pipe until a writer comes, and none does here, so a
    // reader that did not check the file type would hang the test.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE(guardedjson::readFile(fifo, result).failed());
}

// A lead byte without its continuation byte, then a NUL: reading character by character stops
// at the NUL, while the framework's parser steps over the NUL with the lead byte and would
// read the arrays behind it, nested deeper than is ever allowed.
TEST(GuardedJson, bytesThatAreNotUtf8CannotHideTextBehindANul)
{
    std::string bytes = "\xcb";
    // The NUL is appended by itself because a string built from a literal would end at it.
    bytes.push_back('\0');
    bytes += std::string(guardedjson::kMaximumNestingDepth + 6, '[') + "1" + std::string(guardedjson::kMaximumNestingDepth + 6, ']');
    const auto text = juce::String::fromUTF8(bytes.data(), (int) bytes.size());
    juce::var value;
    guardedjson::parse(text, value);
    // The outcome of parse is left open here; what matters is that the arrays behind the NUL never
    // come out as a value.
    EXPECT_FALSE(value.isArray());

    const auto valid = juce::String::fromUTF8("{\"name\": \"caf\xc3\xa9\"}");
    EXPECT_EQ(guardedjson::parse(valid)["name"].toString(), juce::String::fromUTF8("caf\xc3\xa9")) << "UTF-8 stays as it is";
    const auto latin1 = juce::String::fromUTF8("{\"name\": \"caf\xe9\"}");
    EXPECT_EQ(guardedjson::parse(latin1)["name"].toString(), juce::String::fromUTF8("caf\xc3\xa9")) << "other bytes read as Latin-1";
}
