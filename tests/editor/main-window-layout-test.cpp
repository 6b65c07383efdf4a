/*
 * Pins down the geometry of the main page as plain numbers, without opening a window. A window
 * size, a minimum content height and the set of shown lanes go in, and rectangles come out, so a
 * case only has to fill in a visibility record and compare. The expected values depend on each
 * other: a changed row height or gap moves the rows beneath it and also the content height, which
 * is computed separately from lane counts.
 */
#include "editor/main-window-layout.h"

#include <gtest/gtest.h>

namespace
{
// Switches on the main lanes only. Part headers, part lanes and vocal rows keep their defaults,
// and a test that needs them sets them itself.
mainwindow::Visibility everyMainLaneShown()
{
    mainwindow::Visibility visible;
    visible.lanes.fill(true);
    return visible;
}

// Gives the area as "x y width height" text, so the table below compares strings.
juce::String describe(juce::Rectangle<int> area)
{
    return area.toString();
}
} // namespace

TEST(MainWindowLayout, placesTheTopRowsTheBannerTheTimelineAndTheFirstLaneAtTheFirstFrame)
{
    // The page is 1040 wide although 14 px of the window are not available to it, because 1040 is
    // also the smallest content width.
    const auto page = mainwindow::layout(1040, 760, mainwindow::kInitialContentHeight, everyMainLaneShown());
    struct Row
    {
        const char* name;
        juce::Rectangle<int> actual;
        juce::Rectangle<int> expected;
    };
    // The overlay row has the window's 760 height, while the page under it is 1000 high.
    const Row rows[] {
        { "genre box", page.genreBox, { 28, 170, 318, 36 } },
        { "reference box", page.referenceBox, { 684, 170, 328, 36 } },
        { "GENERATE", page.generateButton, { 28, 216, 120, 36 } },
        { "tempo slider, inset", page.bpmSlider, { 360, 218, 108, 32 } },
        { "status", page.statusLabel, { 476, 216, 536, 36 } },
        { "key box, inset", page.keyBox, { 518, 296, 156, 26 } },
        { "SCAN PLUGINS", page.scanPluginsButton, { 877, 330, 135, 28 } },
        { "PLUGINS", page.pluginsButton, { 508, 330, 80, 28 } },
        { "ad banner", page.adBanner, { 16, 372, 1008, 120 } },
        // The ruler (8 px into the strip) spans exactly the lanes' note area.
        { "timeline", page.timeline, { 362, 502, 476, 50 } },
        { "first lane", page.lanes[0], { 16, 556, 1008, 44 } },
        { "second lane", page.lanes[1], { 16, 603, 1008, 44 } },
        { "overlays", page.overlay, { 0, 0, 1040, 760 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(describe(row.actual), describe(row.expected)) << row.name;
    EXPECT_EQ(page.contentWidth, 1040);
    EXPECT_EQ(page.contentHeight, 1000);
}

TEST(MainWindowLayout, theContentStaysAtLeast1040WideAndAsTallAsTheWindowAllows)
{
    struct Case
    {
        int width, height, minimumHeight;
        int contentWidth, contentHeight;
    };
    // Width and height each lose 14 px before they are held to their minimum: 1055 - 14 = 1041
    // passes 1040, while 1054 - 14 only equals it. In the last case 1300 - 14 = 1286 beats the
    // minimum height of 1000.
    const Case cases[] {
        { 720, 480, 1000, 1040, 1000 },  // narrow: the page scrolls sideways
        { 1054, 760, 1000, 1040, 1000 }, // still below the widest fixed page
        { 1055, 760, 1000, 1041, 1000 }, // from here the page follows the window
        { 1400, 1300, 1000, 1386, 1286 }, // taller than the content: the footer moves down
    };
    for (const auto& c : cases)
    {
        const auto page = mainwindow::layout(c.width, c.height, c.minimumHeight, everyMainLaneShown());
        EXPECT_EQ(page.contentWidth, c.contentWidth) << c.width;
        EXPECT_EQ(page.contentHeight, c.contentHeight) << c.height;
        EXPECT_EQ(page.viewport, juce::Rectangle<int>(0, 0, c.width, c.height));
    }
}

TEST(MainWindowLayout, extraWidthGoesToTheInputColumnsTheStatusAndTheStretchingRows)
{
    // The content is 1414 - 14 = 1400 wide, 360 more than the narrowest page. The genre and
    // reference boxes gain 120 each (318 to 438, 328 to 448), and the reference box starts 240
    // further right.
    const auto page = mainwindow::layout(1414, 760, 1000, everyMainLaneShown());
    EXPECT_EQ(page.contentWidth, 1400);
    EXPECT_EQ(page.genreBox.getWidth(), 438);
    EXPECT_EQ(page.referenceBox, juce::Rectangle<int>(924, 170, 448, 36));
    EXPECT_EQ(page.statusLabel.getRight(), 1372);
    // Items tied to the right edge move by the full 360 (877 to 1237), while PLUGINS stays at its
    // fixed place on the left.
    EXPECT_EQ(page.scanPluginsButton.getX(), 1237);
    EXPECT_EQ(page.pluginsButton.getX(), 508);
    EXPECT_EQ(page.adBanner.getWidth(), 1368);
    EXPECT_EQ(page.lanes[7].getWidth(), 1368);
}

TEST(MainWindowLayout, aRowsLastItemsShrinkAndThenVanishWithoutOverlapping)
{
    struct Case
    {
        int rowWidth;
        int first, second, third;
    };
    // Items of 50 and 40 with a gap of 10.
    const Case cases[] {
        { 200, 50, 10, 40 }, { 95, 50, 10, 35 }, { 55, 50, 5, 0 }, { 30, 30, 0, 0 }, { -5, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // Each take cuts its width from what the row has left, so the order of calls is the order
        // on screen. With 55 px the first item gets 50, the gap the last 5 and the second item
        // nothing.
        mainwindow::Row row { 28, 100, c.rowWidth, 30 };
        const auto first = row.take(50);
        const auto gap = row.take(10);
        const auto second = row.take(40);
        EXPECT_EQ(first.getWidth(), c.first) << c.rowWidth;
        EXPECT_EQ(gap.getWidth(), c.second) << c.rowWidth;
        EXPECT_EQ(second.getWidth(), c.third) << c.rowWidth;
        EXPECT_LE(first.getRight(), second.getX());
        // A negative row width counts as zero, so the right limit is then the row's own left edge,
        // 28.
        EXPECT_LE(second.getRight(), 28 + std::max(c.rowWidth, 0));
    }
}

TEST(MainWindowLayout, openPartsPushTheNextLanesDownAndHiddenLanesTakeNoRoom)
{
    auto visible = everyMainLaneShown();
    visible.lanes[1] = false;
    visible.partHeaders[0] = true;
    visible.partLanes[0][0] = true;
    visible.partLanes[0][2] = true;
    visible.partHeaders[2] = true; // a header whose part lanes are all hidden
    visible.vocalLanes[0] = true;
    visible.vocalLanes[1] = true;
    const auto page = mainwindow::layout(1040, 760, 1000, visible);

    // The header takes the place lane 1 would have had: 556 + 47 = 603. Part lanes start 18 below
    // it and follow every 40 px, and the hidden middle one leaves no hole.
    EXPECT_EQ(page.partHeaders[0], juce::Rectangle<int>(40, 603, 976, 16));
    EXPECT_EQ(page.partLanes[0][0], juce::Rectangle<int>(28, 621, 996, 38));
    EXPECT_EQ(page.partLanes[0][2], juce::Rectangle<int>(28, 661, 996, 38));
    EXPECT_TRUE(page.partLanes[0][1].isEmpty());
    EXPECT_TRUE(page.lanes[1].isEmpty());
    // 603 + 18 for the header + 2 * 40 for the part lanes + 4 of closing space = 705.
    EXPECT_EQ(page.lanes[2].getY(), 705);
    // Lane 2 has a header but no part lanes, so it takes 47 + 18 + 4 = 69.
    EXPECT_EQ(page.lanes[3].getY(), 705 + 69);
    EXPECT_EQ(page.lanes[7].getY(), 705 + 69 + 4 * 47);
    EXPECT_EQ(page.vocalLanes[0], juce::Rectangle<int>(16, 705 + 69 + 5 * 47, 1008, 46));
    EXPECT_EQ(page.vocalLanes[1].getY(), 705 + 69 + 5 * 47 + 49);
}

TEST(MainWindowLayout, theContentHeightCountsFilledLanesTheirOpenPartsAndVocalRows)
{
    struct Case
    {
        const char* name;
        mainwindow::LaneCounts counts;
        int height;
    };
    mainwindow::LaneCounts empty;
    empty.vocalSlots = 1;
    mainwindow::LaneCounts full;
    full.filled.fill(true);
    full.parts.fill(3);
    full.vocalSlots = 2;
    // Copied before any parts are opened, so the closed case keeps its three parts per lane
    // without counting their height.
    auto open = full;
    open.partsShown[0] = true;
    open.partsShown[7] = true;
    // An open lane costs the 69 px of a lane with its header plus 40 for each of its three parts.
    // A closed one costs 47, however many parts it has.
    const Case cases[] {
        { "every lane empty, one vocal slot: 779 raised to the lowest page", empty, 820 },
        { "eight closed lanes and two vocal rows", full, 682 + 8 * 47 + 100 },
        { "two lanes open with three parts each", open, 682 + 6 * 47 + 2 * (69 + 120) + 100 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mainwindow::contentHeightFor(c.counts), c.height) << c.name;
}

TEST(MainWindowLayout, theBackgroundCardsFollowTheContentSize)
{
    const auto page = mainwindow::background(1040, 1000);
    EXPECT_EQ(page.titleCard, juce::Rectangle<float>(16, 14, 1008, 72));
    // The footer hangs from the bottom of the content: 942 + 42 leaves 16 of the 1000 free.
    EXPECT_EQ(page.footerCard, juce::Rectangle<float>(16, 942, 1008, 42));
    EXPECT_EQ(page.hint, juce::Rectangle<float>(30, 942, 980, 42));
}
