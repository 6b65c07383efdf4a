#pragma once

#include "mixui/track-lane-rules.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where every part of the main window goes, as a plain function of the window's size, the
// content's minimum height and which lanes are shown. The page is fixed-pixel: rows at fixed
// heights, each filled left to right; on a narrow page a row's last items shrink and then
// vanish, and nothing ever overlaps.
namespace mainwindow
{
inline constexpr int kTrackCount = 8;
inline constexpr int kPartCount = 8;
inline constexpr int kVocalLaneCount = 8;

/** Below this window width the page stops shrinking and scrolls sideways. */
inline constexpr int kNarrowestPageWindow = 1055;
inline constexpr int kNarrowestPage = 1040;
inline constexpr int kScrollBarThickness = 14;
inline constexpr int kInitialContentHeight = 1000;

/** The name column of the track list: wide enough for every stem name on one line. A neural
    take's part lanes, named after its parts, take the wider one. Part lanes sit further in, so
    their names are narrower by that much and every lane's columns and body line up. */
inline constexpr int kLaneNameColumn = 96;
inline constexpr int kNeuralPartNameColumn = 155;
inline constexpr int kPartLaneIndent = 12;

/** Items taken from a row's left edge in order: each gets its nominal width or, when less is
    left, all that is left; a gap is taken the same way. */
class Row
{
public:
    Row(int left, int top, int width, int height);

    juce::Rectangle<int> take(int width);
    /** An item shrunk equally at the top and the bottom of the row. */
    juce::Rectangle<int> takeInset(int width, int inset);
    void gap(int width);
    juce::Rectangle<int> rest();

private:
    int x, y, remaining, rowHeight;
};

struct Visibility
{
    std::array<bool, kTrackCount> lanes {};
    std::array<bool, kTrackCount> partHeaders {};
    std::array<std::array<bool, kPartCount>, kTrackCount> partLanes {};
    std::array<bool, kVocalLaneCount> vocalLanes {};
};

struct Layout
{
    juce::Rectangle<int> viewport;
    juce::Rectangle<int> overlay;
    int contentWidth = 0;
    int contentHeight = 0;

    juce::Rectangle<int> genreLabel, emotionLabel, referenceLabel, genreBox, emotionBox, referenceBox;
    juce::Rectangle<int> generateButton, playButton, exportButton, bpmLabel, bpmSlider, statusLabel;
    juce::Rectangle<int> saveButton, openButton, undoButton, redoButton, historyButton, addRecButton, keyLabel, keyBox,
        learnAudioButton, lyricsButton, recoverButton;
    juce::Rectangle<int> scanPluginsButton, masterLabel, fxOnButton, masterEqButton, compButton, delayButton,
        reverbButton, limitButton, pluginsButton;
    juce::Rectangle<int> adBanner, timeline;
    std::array<juce::Rectangle<int>, kTrackCount> lanes, partHeaders;
    std::array<std::array<juce::Rectangle<int>, kPartCount>, kTrackCount> partLanes;
    std::array<juce::Rectangle<int>, kVocalLaneCount> vocalLanes;
    /** The lanes' note area in content coordinates, the same on every lane; the timeline's
        ruler spans exactly this. */
    juce::Range<int> laneBody;
};

/** The content's width for a window width. */
int contentWidth(int windowWidth);

/** The whole window's layout; hidden lanes get empty bounds and take no room. The lanes' name
    column decides where their bodies and the timeline's ruler begin. */
Layout layout(int windowWidth, int windowHeight, int minimumContentHeight, const Visibility& visible,
              int laneNameColumn = kLaneNameColumn);

/** The header every lane of the track list shows, with every column kept, for a lane of this
    width whose name column is `nameWidth`. */
tracklane::HeaderContent alignedLaneHeader(int nameWidth);

/** The page's cards drawn behind the rows, for a content size. */
struct Background
{
    juce::Rectangle<float> titleCard, accentStrip, inputCard, stripCard, footerCard;
    juce::Rectangle<float> title, titleSuffix, hint;
};
Background background(int contentWidth, int contentHeight);

/** What the content's height needs for the shown lanes: the filled lanes, each with its open
    parts, and one row per vocal slot (at least one); never below 820. */
struct LaneCounts
{
    std::array<bool, kTrackCount> filled {};
    std::array<int, kTrackCount> parts {};
    std::array<bool, kTrackCount> partsShown {};
    int vocalSlots = 0;
};
int contentHeightFor(const LaneCounts& counts);
} // namespace mainwindow
