/*
 * Checks how a reference recording is remembered per genre: a path is written into
 * audio-references.json inside a renderer folder and read back from there. Each test works on real
 * files, since the writer looks at the size and kind of the file before it accepts the path. The
 * tests then read the result back through the reader, or parse the JSON itself where the reader
 * cannot tell two states apart.
 */
#include "editor/reference-audio-file.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Makes an empty file and then stretches it to the wanted length, so a 256 MiB case costs almost
// no disk space. The file has to exist first, because resize_file throws on a missing one.
juce::File sizedFile(const juce::File& folder, const juce::String& name, juce::int64 bytes)
{
    const auto file = folder.getChildFile(name);
    EXPECT_TRUE(file.create());
    // A sparse file: the size is what counts, not what the disk holds.
    std::filesystem::resize_file(file.getFullPathName().toStdString(), static_cast<std::uintmax_t>(bytes));
    return file;
}
} // namespace

TEST(ReferenceAudioFile, acceptsUpTo256MiBInclusive)
{
    // The limit is 256 * 1024 * 1024 = 268435456 bytes and is itself accepted; one byte more is
    // refused. An empty file passes, a negative size does not.
    const std::pair<juce::int64, bool> cases[] { { 0, true }, { 268435456, true }, { 268435457, false }, { -1, false } };
    for (const auto& [bytes, accepted] : cases)
        EXPECT_EQ(referenceaudio::sizeAccepted(bytes), accepted) << bytes;

    const auto renderer = sandbox::freshFolder("renderer");
    const auto audio = sandbox::freshFolder("audio");
    const auto largest = sizedFile(audio, "largest.wav", 268435456);
    EXPECT_TRUE(referenceaudio::writeAudioReference(renderer, "trap", largest.getFullPathName()));
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "trap"), largest.getFullPathName());

    const auto tooLarge = sizedFile(audio, "too-large.wav", 268435457);
    EXPECT_FALSE(referenceaudio::writeAudioReference(renderer, "trap", tooLarge.getFullPathName()));
    // A folder, a missing file and an empty genre are refused just like the oversized file. The
    // last read proves that none of them overwrote the path stored earlier.
    EXPECT_FALSE(referenceaudio::writeAudioReference(renderer, "trap", audio.getFullPathName())) << "a folder";
    EXPECT_FALSE(referenceaudio::writeAudioReference(renderer, "trap", audio.getChildFile("gone.wav").getFullPathName()));
    EXPECT_FALSE(referenceaudio::writeAudioReference(renderer, "", largest.getFullPathName()));
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "trap"), largest.getFullPathName()) << "refusals change nothing";
}

TEST(ReferenceAudioFile, clearingKeepsTheGenresMemberAndTheOtherGenres)
{
    const auto renderer = sandbox::freshFolder("renderer");
    const auto audio = sizedFile(sandbox::freshFolder("audio"), "take.flac", 10);
    ASSERT_TRUE(referenceaudio::writeAudioReference(renderer, "trap", audio.getFullPathName()));
    ASSERT_TRUE(referenceaudio::writeAudioReference(renderer, "drill", audio.getFullPathName()));
    // An empty path is a request to clear, not a refusal, so the call returns true.
    ASSERT_TRUE(referenceaudio::writeAudioReference(renderer, "trap", {}));

    // A cleared genre reads as "", as does a file without usable content, so only the parsed JSON
    // shows that the member itself stays.
    const auto stored = juce::JSON::parse(renderer.getChildFile("audio-references.json"));
    EXPECT_TRUE(stored.hasProperty("trap"));
    EXPECT_EQ(stored["trap"].toString(), "");
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "trap"), "");
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "drill"), audio.getFullPathName());
    EXPECT_TRUE(renderer.getChildFile("audio-references.json").loadFileAsString().contains("\r\n"));
}

TEST(ReferenceAudioFile, aFileWithoutAnObjectIsReplacedAndReadsAsNothing)
{
    const auto audio = sizedFile(sandbox::freshFolder("audio"), "take.wav", 10);
    // The three texts are valid JSON of the wrong kind (an array), broken JSON, and a bare string
    // that equals the genre's name.
    for (const juce::String text : { "[1, 2]", "{ broken", "\"trap\"" })
    {
        const auto renderer = sandbox::freshFolder("renderer");
        ASSERT_TRUE(renderer.getChildFile("audio-references.json").replaceWithText(text));
        EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "trap"), "");
        ASSERT_TRUE(referenceaudio::writeAudioReference(renderer, "trap", audio.getFullPathName()));
        const auto stored = juce::JSON::parse(renderer.getChildFile("audio-references.json"));
        ASSERT_NE(stored.getDynamicObject(), nullptr) << text;
        // One member means only the new genre was written and nothing of the old text was carried
        // over.
        EXPECT_EQ(stored.getDynamicObject()->getProperties().size(), 1) << text;
    }
    const auto renderer = sandbox::freshFolder("relative");
    ASSERT_TRUE(renderer.getChildFile("audio-references.json").replaceWithText(R"({"trap": "take.wav", "drill": 3})"));
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "trap"), "") << "only absolute paths are used";
    EXPECT_EQ(referenceaudio::readAudioReferences(renderer, "drill"), "");
}
