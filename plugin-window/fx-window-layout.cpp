/*
 * Turns window and panel sizes into control bounds, and a saved slot into its row text, with no
 * state and no components. The slot page is cut piece by piece from one shrinking rectangle, so
 * the order of the cuts decides where each control lands. The browser page is computed from fixed
 * offsets and a column width instead.
 */
#include "plugin-window/fx-window-layout.h"

#include <algorithm>

namespace
{
constexpr int largestPanelWidth = 850;
constexpr int largestPanelHeight = 480;
constexpr int windowMargin = 24;
constexpr int panelInset = 18;
constexpr int titleHeight = 35;
constexpr int stockRowHeight = 44;
constexpr int stockButtonInset = 3;
constexpr int stockRowGap = 8;
constexpr int slotRowHeight = 52;
constexpr int slotButtonInset = 4;
constexpr int removeWidth = 86;
constexpr int bypassWidth = 86;
constexpr int editWidth = 68;
constexpr int slotButtonGap = 6;
constexpr int bottomRowHeight = 38;
constexpr int doneWidth = 80;
constexpr int scanWidth = 170;
constexpr int bottomRowGap = 8;
constexpr int categoriesPerRow = 5;
constexpr int categoryTop = 53;
constexpr int categoryRowPitch = 34;
constexpr int categoryHeight = 30;
constexpr int categoryGap = 4;
constexpr int listTop = 125;
// The list ends 192 - 125 = 67 pixels above the panel's bottom. In a panel 480 high it runs from
// 125 to 413, and the back button starts at 424.
constexpr int listBottomMargin = 192 - listTop;
constexpr int rowWidthMargin = 56;
constexpr int smallestEditorWidth = 360;
constexpr int smallestEditorHeight = 180;
} // namespace

juce::Rectangle<int> fxPanelBounds(int windowWidth, int windowHeight)
{
    // The margin is 24 pixels for both sides together: a window 600 wide gives a panel of 576, and
    // from 874 upwards the panel stays at 850. Below 24 the size is held at 0 rather than going
    // negative.
    const int width = windowWidth < largestPanelWidth + windowMargin ? std::max(windowWidth - windowMargin, 0)
                                                                     : largestPanelWidth;
    const int height = windowHeight < largestPanelHeight + windowMargin ? std::max(windowHeight - windowMargin, 0)
                                                                        : largestPanelHeight;
    return { (windowWidth - width) / 2, (windowHeight - height) / 2, width, height };
}

SlotPageLayout slotPageLayout(int panelWidth, int panelHeight)
{
    SlotPageLayout layout;
    auto inner = juce::Rectangle<int>(panelWidth, panelHeight).reduced(panelInset);
    layout.title = inner.removeFromTop(titleHeight);

    auto stockRow = inner.removeFromTop(stockRowHeight);
    // Whole-pixel division: a panel 850 wide gives 814 / 5 = 162 per column, and the 4 pixels left
    // over stay empty at the right.
    const int column = (panelWidth - 2 * panelInset) / stockButtonCount;
    for (auto& button : layout.stockButtons)
        button = stockRow.removeFromLeft(column).reduced(stockButtonInset);
    inner.removeFromTop(stockRowGap);

    for (auto& row : layout.rows)
    {
        // Each line is cut from the right, so the fixed-width buttons keep their size and the slot
        // button takes the rest: 814 - 86 - 6 - 86 - 6 - 68 - 6 = 556 in a panel 850 wide.
        auto line = inner.removeFromTop(slotRowHeight).reduced(0, slotButtonInset);
        row.remove = line.removeFromRight(removeWidth);
        line.removeFromRight(slotButtonGap);
        row.bypass = line.removeFromRight(bypassWidth);
        line.removeFromRight(slotButtonGap);
        row.edit = line.removeFromRight(editWidth);
        line.removeFromRight(slotButtonGap);
        row.slot = line;
    }

    // The bottom row is cut before the help text gets the remainder, so a lower panel shrinks the
    // help first.
    auto bottom = inner.removeFromBottom(bottomRowHeight);
    layout.done = bottom.removeFromRight(doneWidth);
    bottom.removeFromRight(bottomRowGap);
    layout.scan = bottom.removeFromRight(scanWidth);
    layout.help = inner;
    return layout;
}

BrowserPageLayout browserPageLayout(int panelWidth, int panelHeight)
{
    BrowserPageLayout layout;
    const int column = (panelWidth - 2 * panelInset) / categoriesPerRow;
    // Fills row by row, five to a row. Index 7 in a panel 850 wide lands in column 2 of row 1, at
    // x = 18 + 2 * 162 = 342 and y = 53 + 34 = 87.
    for (int index = 0; index < effectCategoryCount; ++index)
        layout.categoryButtons[(size_t) index] = { panelInset + (index % categoriesPerRow) * column,
                                                   categoryTop + (index / categoriesPerRow) * categoryRowPitch,
                                                   column - categoryGap, categoryHeight };
    layout.list = { panelInset, listTop, panelWidth - 2 * panelInset, panelHeight - listTop - listBottomMargin };
    layout.back = { panelWidth - 110, panelHeight - 56, 92, 38 };
    return layout;
}

int browserRowWidth(int panelWidth)
{
    return panelWidth - rowWidthMargin;
}

juce::Rectangle<int> effectEditorWindowSize(int contentWidth, int contentHeight)
{
    // Each side has its own lower bound: content of 300 x 500 gives 360 x 500.
    return { std::max(contentWidth, smallestEditorWidth), std::max(contentHeight, smallestEditorHeight) };
}

juce::String slotRowText(int index, const SavedEffectSlot& slot)
{
    // An empty name alone decides that the slot reads as free, while a message alone adds the
    // unavailable mark. The index counts from 0, the shown number from 1.
    const juce::String effect = slot.plugin.name.isEmpty() ? juce::String("+ ADD EFFECT") : slot.plugin.name;
    return juce::String(index + 1) + "  " + effect + (slot.message.isNotEmpty() ? " (unavailable)" : "");
}
