/*
 * Computes the main window's rectangles from its size and from which lanes are visible, without
 * touching a component. The upper rows have fixed heights and are filled from left to right by
 * Row, which hands out widths until none is left. Below them the lanes stack downwards from a
 * running y. contentHeightFor works out from lane counts how tall the page must be, with its own
 * constants, which have to stay in step with the stacking in layout.
 */
#include "editor/main-window-layout.h"

#include <algorithm>

namespace mainwindow
{
namespace
{
constexpr int kRowLeft = 28;
constexpr int kCardLeft = 16;

constexpr int kLabelRowY = 148, kLabelRowHeight = 18;
constexpr int kInputRowY = 170, kInputRowHeight = 36;
constexpr int kInputBoxGap = 10;
constexpr int kActionRowY = 216, kActionRowHeight = 36;
constexpr int kEditRowY = 294, kEditRowHeight = 30;
constexpr int kMasterRowY = 330, kMasterRowHeight = 28;
constexpr int kScanPluginsWidth = 135;
constexpr int kAdBannerY = 372, kAdBannerHeight = 120;
constexpr int kTimelineY = 502, kTimelineHeight = 50;
// The timeline's ruler starts this far into the strip.
constexpr int kRulerInset = 8;

constexpr int kFirstLaneY = 556;
constexpr int kLaneHeight = 44;
constexpr int kLaneStep = 47;
constexpr int kPartHeaderLeft = 40, kPartHeaderOffset = 47, kPartHeaderHeight = 16;
constexpr int kFirstPartLaneOffset = 65;
constexpr int kPartLaneHeight = 38, kPartLaneStep = 40;
constexpr int kAfterPartsGap = 4;
constexpr int kVocalLaneHeight = 46, kVocalLaneStep = 49;

constexpr int kEmptyPageHeight = 682;
// Equals kLaneStep, and kOpenLaneHeight is kFirstPartLaneOffset plus kAfterPartsGap (65 + 4).
// Changing the stacking without these makes the computed page height drift from where the lanes
// really end.
constexpr int kClosedLaneHeight = 47;
constexpr int kOpenLaneHeight = 69;
constexpr int kVocalRowHeight = 50;
constexpr int kLowestContentHeight = 820;

} // namespace

// A negative width becomes 0, since std::clamp in take needs an upper bound that is not below its
// lower one.
Row::Row(int left, int top, int width, int height) : x(left), y(top), remaining(std::max(width, 0)), rowHeight(height) {}

juce::Rectangle<int> Row::take(int width)
{
    // An item too wide for the row is cut to what is left: with 50 remaining, take(64) gives 50
    // and the next item gets width 0. Items therefore shrink at the right end instead of running
    // past it.
    const int taken = std::clamp(width, 0, remaining);
    const juce::Rectangle<int> item { x, y, taken, rowHeight };
    x += taken;
    remaining -= taken;
    return item;
}

juce::Rectangle<int> Row::takeInset(int width, int inset)
{
    // Trims top and bottom only: the tempo slider in the 36 high action row starts at 218 and is
    // 32 high.
    return take(width).reduced(0, inset);
}

void Row::gap(int width)
{
    take(width);
}

juce::Rectangle<int> Row::rest()
{
    return take(remaining);
}

int contentWidth(int windowWidth)
{
    // A window below the limit gets a page of fixed width, so the rows stop shrinking with it.
    // Otherwise room for the vertical scroll bar is left free.
    return windowWidth < kNarrowestPageWindow ? kNarrowestPage : windowWidth - kScrollBarThickness;
}

// Describes the header with its aligned columns, from which layout learns where a lane's body
// begins.
tracklane::HeaderContent alignedLaneHeader(int nameWidth)
{
    tracklane::HeaderContent header;
    header.nameWidth = nameWidth;
    header.fx = true;
    header.alignedColumns = true;
    return header;
}

Layout layout(int windowWidth, int windowHeight, int minimumContentHeight, const Visibility& visible,
              int laneNameColumn)
{
    Layout result;
    result.viewport = { 0, 0, windowWidth, windowHeight };
    result.overlay = result.viewport;
    const int width = contentWidth(windowWidth);
    result.contentWidth = width;
    result.contentHeight = std::max(windowHeight - kScrollBarThickness, minimumContentHeight);
    const int rowWidth = width - 2 * kRowLeft;

    // The last column takes the rounding remainder: a row of 1000 splits into 333, 333 and 334.
    // The first two boxes give up kInputBoxGap on their right, while the labels keep the full
    // column.
    const int column1 = rowWidth / 3;
    const int column2 = std::min(rowWidth - column1, rowWidth / 3);
    const int column3 = rowWidth - column1 - column2;
    result.genreLabel = { kRowLeft, kLabelRowY, column1, kLabelRowHeight };
    result.emotionLabel = { kRowLeft + column1, kLabelRowY, column2, kLabelRowHeight };
    result.referenceLabel = { kRowLeft + column1 + column2, kLabelRowY, column3, kLabelRowHeight };
    result.genreBox = { kRowLeft, kInputRowY, std::max(column1 - kInputBoxGap, 0), kInputRowHeight };
    result.emotionBox = { kRowLeft + column1, kInputRowY, std::max(column2 - kInputBoxGap, 0), kInputRowHeight };
    result.referenceBox = { kRowLeft + column1 + column2, kInputRowY, column3, kInputRowHeight };

    // The fixed items and gaps use 448 pixels and the status text gets the rest, 552 in a row of
    // 1000.
    Row action { kRowLeft, kActionRowY, rowWidth, kActionRowHeight };
    result.generateButton = action.take(120);
    action.gap(6);
    result.playButton = action.take(64);
    action.gap(6);
    result.exportButton = action.take(84);
    action.gap(6);
    result.bpmLabel = action.take(46);
    result.bpmSlider = action.takeInset(108, 2);
    action.gap(8);
    result.statusLabel = action.rest();

    // These items need 958 pixels. In a narrower row the last buttons shrink first, down to
    // nothing.
    Row edit { kRowLeft, kEditRowY, rowWidth, kEditRowHeight };
    result.saveButton = edit.take(64);
    edit.gap(6);
    result.openButton = edit.take(64);
    edit.gap(6);
    result.undoButton = edit.take(64);
    edit.gap(6);
    result.redoButton = edit.take(64);
    edit.gap(6);
    result.historyButton = edit.take(78);
    edit.gap(6);
    result.addRecButton = edit.take(78);
    edit.gap(10);
    result.keyLabel = edit.take(38);
    result.keyBox = edit.takeInset(156, 2);
    edit.gap(10);
    result.learnAudioButton = edit.take(118);
    edit.gap(6);
    result.lyricsButton = edit.take(84);
    edit.gap(6);
    result.recoverButton = edit.take(88);

    // The scan button is placed first, against the right edge, and its width is taken off the
    // master row so the two cannot overlap.
    const int scanWidth = std::clamp(rowWidth, 0, kScanPluginsWidth);
    result.scanPluginsButton = { width - kRowLeft - scanWidth, kMasterRowY, scanWidth, kMasterRowHeight };
    Row master { kRowLeft, kMasterRowY, rowWidth - scanWidth, kMasterRowHeight };
    result.masterLabel = master.take(108);
    result.fxOnButton = master.take(40);
    master.gap(10);
    result.masterEqButton = master.take(52);
    master.gap(6);
    result.compButton = master.take(56);
    master.gap(6);
    result.delayButton = master.take(60);
    master.gap(6);
    result.reverbButton = master.take(68);
    master.gap(6);
    result.limitButton = master.take(56);
    master.gap(6);
    result.pluginsButton = master.take(80);

    const int wideWidth = width - 2 * kCardLeft;
    result.adBanner = { kCardLeft, kAdBannerY, wideWidth, kAdBannerHeight };
    const auto body = tracklane::bodyBounds(wideWidth, kLaneHeight, alignedLaneHeader(laneNameColumn));
    // bodyBounds works in the lane's own coordinates, so kCardLeft is added to get page
    // coordinates.
    result.laneBody = { kCardLeft + body.getX(), kCardLeft + body.getRight() };
    // Widened by the ruler inset on both sides, so the ruler itself starts where the lane bodies
    // do. A body from 200 to 900 gives a strip starting at 192 and 716 wide.
    result.timeline = { result.laneBody.getStart() - kRulerInset, kTimelineY,
                        result.laneBody.getLength() + 2 * kRulerInset, kTimelineHeight };

    int y = kFirstLaneY;
    // A hidden track takes no space. A lane at 556 puts the next one at 603 when closed; with two
    // open parts its header is at 603, the parts at 621 and 661, and the next lane at 705.
    for (size_t track = 0; track < kTrackCount; ++track)
    {
        if (!visible.lanes[track])
            continue;
        result.lanes[track] = { kCardLeft, y, wideWidth, kLaneHeight };
        if (!visible.partHeaders[track])
        {
            y += kLaneStep;
            continue;
        }
        result.partHeaders[track] = { kPartHeaderLeft, y + kPartHeaderOffset, width - 2 * kPartHeaderLeft + 16,
                                      kPartHeaderHeight };
        int partY = y + kFirstPartLaneOffset;
        for (size_t part = 0; part < kPartCount; ++part)
            if (visible.partLanes[track][part])
            {
                // Indented on the left and narrower by the same amount, so its right edge matches
                // the main lane's.
                result.partLanes[track][part] = { kCardLeft + kPartLaneIndent, partY, wideWidth - kPartLaneIndent,
                                                  kPartLaneHeight };
                partY += kPartLaneStep;
            }
        y = partY + kAfterPartsGap;
    }
    // Continues from the y where the tracks ended, so opening parts pushes the vocal lanes down.
    for (size_t index = 0; index < kVocalLaneCount; ++index)
        if (visible.vocalLanes[index])
        {
            result.vocalLanes[index] = { kCardLeft, y, wideWidth, kVocalLaneHeight };
            y += kVocalLaneStep;
        }
    return result;
}

Background background(int contentWidth, int contentHeight)
{
    const auto wide = static_cast<float>(contentWidth - 2 * kCardLeft);
    // The footer is 42 high, which leaves 16 pixels below it.
    const auto footerY = static_cast<float>(contentHeight - 58);
    Background page;
    page.titleCard = { 16.0f, 14.0f, wide, 72.0f };
    page.accentStrip = { 16.0f, 14.0f, 8.0f, 72.0f };
    page.title = { 36.0f, 18.0f, 220.0f, 40.0f };
    page.titleSuffix = { 178.0f, 30.0f, 120.0f, 24.0f };
    // This card and the next lie behind the input, action, edit and master rows, but carry their
    // own numbers, so moving a row means moving its card too.
    page.inputCard = { 16.0f, 140.0f, wide, 132.0f };
    page.stripCard = { 16.0f, 288.0f, wide, 72.0f };
    page.footerCard = { 16.0f, footerY, wide, 42.0f };
    page.hint = { 30.0f, footerY, static_cast<float>(std::max(contentWidth - 60, 0)), 42.0f };
    return page;
}

// One filled track with three open parts, a closed FX lane and no vocal slot give 682 + 189 + 47 +
// 50 = 968.
int contentHeightFor(const LaneCounts& counts)
{
    int height = kEmptyPageHeight;
    for (size_t track = 0; track < kTrackCount; ++track)
    {
        // The FX SAMPLES lane is always shown.
        if (!counts.filled[track] && track != kTrackCount - 1)
            continue;
        height += counts.partsShown[track] ? kOpenLaneHeight + kPartLaneStep * counts.parts[track] : kClosedLaneHeight;
    }
    // Room for one vocal row is counted even when there is none. An empty song comes to 682 + 47 +
    // 50 = 779 and is raised to 820.
    height += kVocalRowHeight * std::max(counts.vocalSlots, 1);
    return std::max(height, kLowestContentHeight);
}
} // namespace mainwindow
