/*
 * Cuts chosen presets out of a sine font built in memory and reloads the written result, and
 * separately checks the numbering in the fixed slot table.
 */
#include "instruments/instrument-slots.h"
#include "instruments/slot-font-cutting.h"
#include "instruments/sf2-font.h"
#include "test-fonts.h"

#include <gtest/gtest.h>

#include <set>

TEST(SlotFontCutting, cutPresetsKeepsTheAskedOrderAsProgramNumbers)
{
    test_fonts::Options options;
    options.presetCount = 6;
    options.lengthFrames = 500;
    const auto source = test_fonts::sineFont(options);
    sf2::FontFile cut;
    juce::String error;
    ASSERT_TRUE(slot_font_cutting::cutPresets(source, { { 0, 4 }, { 0, 1 }, { 0, 5 } }, "cut", cut, error)) << error;
    ASSERT_EQ(cut.presets.size(), 3u);
    EXPECT_EQ(cut.presets[0].name, "sine 4");
    EXPECT_EQ(cut.presets[1].name, "sine 1");
    EXPECT_EQ(cut.presets[2].program, 2);
    // All six source presets play instrument 0, so the three cut ones share one copy of it and the
    // sample data keeps its full length.
    EXPECT_EQ(cut.instruments.size(), 1u);
    EXPECT_EQ(cut.sampleData.size(), source.sampleData.size());

    const auto image = sf2::writeFont(cut);
    const auto font = sf2::loadFontData(image.getData(), image.getSize(), sf2::AttenuationRule::tenthScale, error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->presets[1].name, "sine 1");

    // The source has programs 0 to 5, so 0:9 cannot be cut, and the message has to name the preset
    // that was asked for.
    EXPECT_FALSE(slot_font_cutting::cutPresets(source, { { 0, 9 } }, "cut", cut, error));
    EXPECT_TRUE(error.contains("0:9"));
}

TEST(SlotFontCutting, theTableFillsEverySlotWithoutGaps)
{
    for (int slot = 0; slot < instrument_slots::kSlotCount; ++slot)
    {
        std::set<int> indices;
        for (const auto& row : slot_font_cutting::kSlotPresets)
            if (row.slot == slot)
            {
                EXPECT_TRUE(indices.insert(row.presetIndex).second) << slot;
            }
        ASSERT_FALSE(indices.empty()) << slot;
        // With no duplicates, a highest index of size - 1 means no gap: {0, 1, 2} gives 2 == 3 -
        // 1, while {0, 2} gives 2 against 1.
        EXPECT_EQ(*indices.rbegin(), (int) indices.size() - 1) << slot;
    }
}
