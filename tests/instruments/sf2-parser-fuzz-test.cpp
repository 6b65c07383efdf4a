/*
 * Feeds the SoundFont parser truncated, odd-sized and randomly damaged images, and checks that an
 * intact one survives a write and a read. The images start as a generated sine font turned into
 * bytes by writeFont. They then go to parseFont, or through loadFontData into a synthesiser that
 * plays what was loaded. A refusal must come with an error text.
 */
#include "instruments/sf2-synth.h"
#include "test-fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace
{
constexpr int kMutations = 3000;

// Plays whatever a mutated file yields, so that rendering is checked as well as parsing.
void playIfLoaded(const juce::MemoryBlock& image)
{
    juce::String error;
    auto font = sf2::loadFontData(image.getData(), image.getSize(), sf2::AttenuationRule::tenthScale, error);
    if (font == nullptr)
    {
        EXPECT_TRUE(error.isNotEmpty());
        return;
    }
    sf2::Synthesiser synth(font);
    synth.setOutput(sf2::OutputMode::stereoInterleaved, 44100.0, -6.0f);
    float out[2 * 128];
    // The lowest and highest keys give the most extreme playback steps, which is where a damaged
    // root key or loop would lead reads astray.
    for (int preset = 0; preset < synth.presetCount(); ++preset)
        for (int key : { 0, 60, 127 })
            synth.noteOn(preset, key, 1.0f);
    for (int block = 0; block < 4; ++block)
        synth.render(out, 128);
    // One more block after the release runs the voices through that stage too.
    synth.allNotesOff();
    synth.render(out, 128);
}
} // namespace

TEST(Sf2Parser, refusesTruncatedFilesWithAReason)
{
    test_fonts::Options options;
    options.lengthFrames = 400;
    const auto image = sf2::writeFont(test_fonts::sineFont(options));
    for (size_t length = 0; length < image.getSize(); length += 7)
    {
        // The prefix gets a heap block of its own size, so a memory checker can catch a read past
        // the cut, which the full image would hide. At length 0 the pointer may be null.
        std::vector<uint8_t> copy(static_cast<const uint8_t*>(image.getData()), static_cast<const uint8_t*>(image.getData()) + length);
        sf2::FontFile font;
        juce::String error;
        EXPECT_FALSE(sf2::parseFont(copy.data(), copy.size(), font, error)) << length;
        EXPECT_TRUE(error.isNotEmpty());
    }
}

TEST(Sf2Parser, roundTripsWhatItWrites)
{
    test_fonts::Options options;
    options.presetCount = 3;
    const auto written = test_fonts::sineFont(options);
    const auto image = sf2::writeFont(written);
    sf2::FontFile read;
    juce::String error;
    ASSERT_TRUE(sf2::parseFont(image.getData(), image.getSize(), read, error)) << error;
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.presets.size(), 3u);
    // Programs count from 0, so the third preset has number 2.
    EXPECT_EQ(read.presets[2].program, 2);
    EXPECT_EQ(read.presetBags.size(), written.presetBags.size());
    EXPECT_EQ(read.instrumentGenerators.size(), written.instrumentGenerators.size());
    EXPECT_EQ(read.samples[0].loopEnd, written.samples[0].loopEnd);
    EXPECT_EQ(read.sampleData, written.sampleData);
}

TEST(Sf2Parser, readsASampleChunkTooShortForOneSampleAsNoSamples)
{
    // An empty chunk, and one of a single byte: half a sample, which is dropped.
    for (const size_t bytes : { size_t { 0 }, size_t { 1 } })
    {
        auto written = test_fonts::sineFont({});
        // The sample headers still point at the frames that are gone, which is why the parser may
        // either refuse or read the font.
        written.sampleData.clear();
        auto image = sf2::writeFont(written);
        if (bytes > 0)
        {
            // The "smpl" chunk grows by one byte, and with it the lists and the file around it.
            const auto* data = static_cast<const uint8_t*>(image.getData());
            std::vector<uint8_t> grown(data, data + image.getSize());
            const std::string tag = "smpl";
            const auto at = std::search(grown.begin(), grown.end(), tag.begin(), tag.end()) - grown.begin();
            ASSERT_LT((size_t) at, grown.size());
            // Adds one to the 32-bit size stored at an offset. memcpy is used because the offset
            // need not be aligned.
            const auto addOne = [&grown](size_t sizeAt) {
                uint32_t size = 0;
                std::memcpy(&size, &grown[sizeAt], 4);
                size += 1;
                std::memcpy(&grown[sizeAt], &size, 4);
            };
            // A RIFF chunk is a four-byte tag, a four-byte size and then its data, so the size is
            // at +4 and the first data byte at +8.
            addOne((size_t) at + 4);
            grown.insert(grown.begin() + at + 8, uint8_t { 0 });
            const std::string list = "sdta";
            const auto listAt = std::search(grown.begin(), grown.end(), list.begin(), list.end()) - grown.begin();
            // "sdta" is the list's type, which follows the list's size, so that size lies four
            // bytes before it. The size of the whole file is at byte 4.
            addOne((size_t) listAt - 4);
            addOne(4);
            image = juce::MemoryBlock(grown.data(), grown.size());
        }
        sf2::FontFile read;
        juce::String error;
        // Whether such a font is refused or read, the parser says so, and holds no samples.
        if (sf2::parseFont(image.getData(), image.getSize(), read, error))
            EXPECT_TRUE(read.sampleData.empty()) << bytes;
        else
            EXPECT_TRUE(error.isNotEmpty()) << bytes;
    }
}

TEST(Sf2Parser, survivesThousandsOfMutatedFiles)
{
    test_fonts::Options options;
    options.presetCount = 2;
    options.lengthFrames = 600;
    const auto original = sf2::writeFont(test_fonts::sineFont(options));
    // A fixed seed with mt19937, whose sequence the C++ standard defines, makes a failing mutation
    // come back on each run.
    std::mt19937 random(20240611u);
    for (int mutation = 0; mutation < kMutations; ++mutation)
    {
        // Each round damages a new copy, so edits do not pile up from one mutation to the next.
        juce::MemoryBlock image(original);
        auto* bytes = static_cast<uint8_t*>(image.getData());
        const auto size = image.getSize();
        const int edits = 1 + (int) (random() % 8);
        for (int e = 0; e < edits; ++e)
        {
            const auto at = random() % size;
            switch (random() % 4)
            {
                case 0: bytes[at] = (uint8_t) random(); break;
                case 1: bytes[at] ^= (uint8_t) (1u << (random() % 8)); break;
                case 2: // a large or small 16- or 32-bit word, where counts and indices live
                    // Each byte becomes 0xff or a value from 0 to 2, and the bound on at + k stops
                    // a word that starts near the end of the image.
                    for (size_t k = 0; k < 4 && at + k < size; ++k)
                        bytes[at + k] = (random() % 2) != 0 ? 0xff : (uint8_t) (random() % 3);
                    break;
                default: bytes[at] = 0; break;
            }
        }
        // About one image in ten is also cut short, possibly to nothing.
        if (random() % 10 == 0)
            image.setSize(random() % size);
        playIfLoaded(image);
    }
}
