/*
 * Packs state text into the binary block a host stores and checks what hoststate::readTree makes
 * of it. One helper builds blocks with a correct or a deliberately wrong header, a second hands
 * the bytes to the reader, and the tests look at the tree that comes back. A damaged block is
 * expected to give an invalid tree, while a bad number inside an intact block costs just that one
 * value.
 */
#include "project/host-state-blob.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A block as the host keeps it: magic number, length, the text and its terminating zero.
std::string block(const std::string& text, juce::uint32 magic = hoststate::kMagicNumber, long namedLength = -1)
{
    std::string bytes;
    // Emits the lowest byte first, so 0x12345678 goes out as 78 56 34 12 whatever the machine's
    // own byte order.
    const auto word = [&bytes](juce::uint32 value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    };
    word(magic);
    // The length counts the text without its terminating zero; a negative namedLength asks for
    // that true length, and other values are written as given.
    word(namedLength < 0 ? static_cast<juce::uint32>(text.size()) : static_cast<juce::uint32>(namedLength));
    bytes += text;
    bytes.push_back(0);
    return bytes;
}

juce::ValueTree treeOf(const std::string& bytes)
{
    return hoststate::readTree(bytes.data(), bytes.size());
}

const std::string kState = R"(<PARAMS genre="drill"><PARAM id="gain" value="0.5"/></PARAMS>)";
} // namespace

TEST(HostStateBlob, aWrittenBlockReadsBack)
{
    const auto tree = treeOf(block(kState));
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getProperty("genre").toString(), "drill");
    EXPECT_EQ(tree.getChild(0).getProperty("value").toString(), "0.5");
}

TEST(HostStateBlob, damagedAndHostileBlocksAreRefusedWhole)
{
    // These tags are never closed. A parser that recursed once per level could run out of stack
    // here instead of returning an invalid tree.
    std::string deep;
    for (int level = 0; level < 200000; ++level)
        deep += "<a>";
    std::string random;
    for (int i = 0; i < 4096; ++i)
        random.push_back(static_cast<char>((i * 7919) & 0xff));
    // The header takes eight bytes, so substr(0, 8) leaves it with nothing behind. Text and zero
    // fill size + 1 bytes, which makes size + 2 the smallest length that overruns the block.
    const auto whole = block(kState);

    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "random bytes", random },
        { "header only", whole.substr(0, 8) },
        { "another magic number", block(kState, 0x12345678) },
        { "a length of zero", block(kState, hoststate::kMagicNumber, 0) },
        { "a length beyond the block", block(kState, hoststate::kMagicNumber, 1 << 30) },
        { "a length one past the block", block(kState, hoststate::kMagicNumber, static_cast<long>(kState.size()) + 2) },
        { "truncated text", whole.substr(0, whole.size() / 2) },
        { "a length that cuts the text", block(kState, hoststate::kMagicNumber, 20) },
        { "nesting two hundred thousand deep", block("<PARAMS>" + deep) },
        { "a processing instruction inside", block("<PARAMS><?x?>text</PARAMS>") },
        { "an entity declaration", block(R"(<!DOCTYPE a [<!ENTITY e "xxxxxxxx">]><PARAMS a="&e;&e;"/>)") },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(treeOf(c.bytes).isValid()) << c.what;
}

TEST(HostStateBlob, aParameterValueThatIsNoFiniteNumberFallsToTheDefault)
{
    const auto tree = treeOf(block(R"(<PARAMS><PARAM id="a" value="nan"/><PARAM id="b" value="inf"/>)"
                                   R"(<PARAM id="c" value="-inf"/><PARAM id="d" value="loud"/><PARAM id="e" value="1e30"/>)"
                                   R"(<PARAM id="f" value="-0.25"/><PARAM id="g"/></PARAMS>)"));
    ASSERT_TRUE(tree.isValid());
    for (const char* id : { "a", "b", "c", "d", "g" })
        EXPECT_FALSE(tree.getChildWithProperty("id", id).hasProperty("value")) << id;
    // Finite values stay: the parameters hold them into their own ranges.
    EXPECT_EQ(tree.getChildWithProperty("id", "e").getProperty("value").toString(), "1e30");
    EXPECT_EQ(tree.getChildWithProperty("id", "f").getProperty("value").toString(), "-0.25");
}
