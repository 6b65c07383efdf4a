#include "instruments/sf2-font.h"
#include "test-fonts.h"

#include <gtest/gtest.h>

namespace
{
struct ZoneShape
{
    int presetZones;
    int instrumentZones;
    int tuningRecordsPerZone; // generators before each instrument zone's sample link
};

// One preset whose every zone plays the one instrument, whose every zone plays the sine.
sf2::FontFile multipliedFont(const ZoneShape& shape, int lengthFrames = 1000)
{
    auto font = test_fonts::sineFont({ .lengthFrames = lengthFrames });
    font.instrumentBags.clear();
    font.instrumentGenerators.clear();
    for (int zone = 0; zone < shape.instrumentZones; ++zone)
    {
        font.instrumentBags.push_back({ (uint16_t) font.instrumentGenerators.size(), 0 });
        for (int record = 0; record < shape.tuningRecordsPerZone; ++record)
            font.instrumentGenerators.push_back(test_fonts::generator(sf2::fineTune, record % 50));
        font.instrumentGenerators.push_back(test_fonts::generator(sf2::startAddrsOffset, zone));
        font.instrumentGenerators.push_back(test_fonts::generator(sf2::sampleModes, 1));
        font.instrumentGenerators.push_back(test_fonts::generator(sf2::sampleID, 0));
    }
    font.presetBags.clear();
    font.presetGenerators.clear();
    for (int zone = 0; zone < shape.presetZones; ++zone)
    {
        font.presetBags.push_back({ (uint16_t) font.presetGenerators.size(), 0 });
        font.presetGenerators.push_back(test_fonts::generator(sf2::instrument, 0));
    }
    return font;
}
} // namespace

TEST(Sf2Font, presetsThatMultiplyIntoTooManyZonesAreRefusedWithAReason)
{
    const ZoneShape shapes[] = {
        { 1000, 1000, 0 },  // a million regions from a few kilobytes
        { 3000, 1, 30000 }, // one zone of thirty thousand generators merged three thousand times
    };
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE(juce::String(shape.presetZones) + " x " + juce::String(shape.instrumentZones) + " zones");
        sf2::FontData font;
        juce::String error;
        EXPECT_FALSE(sf2::buildFontData(multipliedFont(shape), sf2::AttenuationRule::standard, font, error));
        EXPECT_TRUE(error.isNotEmpty());
        EXPECT_TRUE(font.regions.empty());
    }
}

TEST(Sf2Font, fontsWithThousandsOfZonesStillLoadWhole)
{
    sf2::FontData font;
    juce::String error;
    ASSERT_TRUE(sf2::buildFontData(multipliedFont({ 128, 100, 8 }), sf2::AttenuationRule::standard, font, error)) << error;
    EXPECT_EQ(font.regions.size(), 12800u);
    EXPECT_EQ(font.presets.front().regionCount, 12800);
}

TEST(Sf2Font, peakScansStopAtABudgetAndLeaveTheRestAtFullScale)
{
    // Sixty-four stretches of a million frames each: scanning them all would cost sixty-four
    // times the sample data.
    sf2::FontData font;
    juce::String error;
    ASSERT_TRUE(sf2::buildFontData(multipliedFont({ 1, 64, 0 }, 1 << 20), sf2::AttenuationRule::standard, font, error))
        << error;
    ASSERT_EQ(font.regions.size(), 64u);
    EXPECT_EQ(font.regions.front().peakLevel, 16000.0f / 32768.0f);
    EXPECT_EQ(font.regions.back().peakLevel, 1.0f);
    for (const auto& region : font.regions)
        EXPECT_GE(region.peakLevel, 16000.0f / 32768.0f);
}
