/*
 * Pins the pixel geometry of the FX window's two pages, the least size of an editor window and the
 * text of a slot row. The layout functions take plain sizes and return rectangles, so the tests
 * need no window. Page rectangles are measured from the panel's corner, while the panel's own
 * bounds are measured within the window.
 */
#include "plugin-window/fx-window-layout.h"

#include <gtest/gtest.h>

TEST(FxWindowLayout, thePanelIsAt850By480CentredAndShrinksWithASmallWindow)
{
    // The panel keeps a margin of 12 on each side until it reaches full size: 873 - 24 = 849, and
    // 874 - 24 = 850. Centring rounds down, so at 875 the 12.5 becomes 12. A window smaller than
    // its margins gives an empty panel, never a negative size.
    const struct
    {
        int width, height;
        juce::Rectangle<int> panel;
    } cases[] = {
        { 1000, 700, { 75, 110, 850, 480 } },
        { 600, 400, { 12, 12, 576, 376 } },
        { 874, 504, { 12, 12, 850, 480 } },
        { 873, 503, { 12, 12, 849, 479 } },
        { 875, 505, { 12, 12, 850, 480 } },
        { 10, 10, { 5, 5, 0, 0 } },
    };
    for (const auto& row : cases)
        EXPECT_EQ(fxPanelBounds(row.width, row.height), row.panel) << row.width << " x " << row.height;
}

TEST(FxWindowLayout, theSlotPageStacksTitleStockRowFourSlotRowsHelpAndTheBottomRow)
{
    const auto layout = slotPageLayout(850, 480);
    EXPECT_EQ(layout.title, juce::Rectangle<int>(18, 18, 814, 35));
    EXPECT_EQ(layout.stockButtons[0], juce::Rectangle<int>(21, 56, 156, 38));
    EXPECT_EQ(layout.stockButtons[4], juce::Rectangle<int>(669, 56, 156, 38));

    // A row is filled from the right edge, 850 - 18 = 832, with gaps of 6; the slot button takes
    // the width that is left.
    const auto& first = layout.rows[0];
    EXPECT_EQ(first.remove, juce::Rectangle<int>(746, 109, 86, 44));
    EXPECT_EQ(first.bypass, juce::Rectangle<int>(654, 109, 86, 44));
    EXPECT_EQ(first.edit, juce::Rectangle<int>(580, 109, 68, 44));
    EXPECT_EQ(first.slot, juce::Rectangle<int>(18, 109, 556, 44));
    EXPECT_EQ(layout.rows[3].slot.getY(), 109 + 3 * 52);

    EXPECT_EQ(layout.done, juce::Rectangle<int>(752, 424, 80, 38));
    EXPECT_EQ(layout.scan, juce::Rectangle<int>(574, 424, 170, 38));
    // The help text takes the height between the slot rows and the bottom buttons: 313 + 111 =
    // 424.
    EXPECT_EQ(layout.help, juce::Rectangle<int>(18, 313, 814, 111));
}

TEST(FxWindowLayout, nineCategoryButtonsFillARowOfFiveAndOneOfFour)
{
    const auto layout = browserPageLayout(850, 480);
    const int columns[] = { 18, 180, 342, 504, 666 };
    // Columns step by 162 and rows by 34, so index 7 sits at column 2 of the second row, at 342,
    // 87.
    for (int index = 0; index < 9; ++index)
    {
        const auto button = layout.categoryButtons[(size_t) index];
        EXPECT_EQ(button, juce::Rectangle<int>(columns[index % 5], index < 5 ? 53 : 87, 158, 30)) << index;
    }
    EXPECT_EQ(layout.list, juce::Rectangle<int>(18, 125, 814, 288));
    EXPECT_EQ(layout.back, juce::Rectangle<int>(740, 424, 92, 38));
    EXPECT_EQ(browserRowWidth(850), 794);
}

TEST(FxWindowLayout, anEffectEditorWindowIsAtLeast360By180)
{
    // Width and height are raised separately, so one can grow while the other stays.
    EXPECT_EQ(effectEditorWindowSize(200, 100), juce::Rectangle<int>(360, 180));
    EXPECT_EQ(effectEditorWindowSize(800, 100), juce::Rectangle<int>(800, 180));
    EXPECT_EQ(effectEditorWindowSize(300, 600), juce::Rectangle<int>(360, 600));
}

TEST(FxWindowLayout, aSlotRowNamesItsNumberAndItsEffect)
{
    SavedEffectSlot slot;
    // Slots are counted from 0 in code and from 1 on screen.
    EXPECT_EQ(slotRowText(0, slot), "1  + ADD EFFECT");
    slot.plugin.name = "Space Echo";
    EXPECT_EQ(slotRowText(3, slot), "4  Space Echo");
    slot.message = pluginNotInstalledMessage;
    EXPECT_EQ(slotRowText(1, slot), "2  Space Echo (unavailable)");
}
