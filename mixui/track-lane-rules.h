#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

// The track lane's drawing and mouse rules as plain functions, so they hold without a display.
namespace tracklane
{
inline constexpr juce::uint8 kNoteAlpha = 0xeb;
inline constexpr juce::uint8 kMutedNoteAlpha = 0x47;
inline constexpr juce::uint8 kAccentAlpha = 0xd9;
inline constexpr juce::uint8 kMutedAccentAlpha = 0x59;
inline constexpr juce::uint8 kPeakAlpha = 0xd9;
inline constexpr juce::uint8 kMutedPeakAlpha = 0x40;

/** The bars at which a lane draws its bar lines: every bar, or every eighth bar of a song longer
    than 16 bars, so long songs do not turn the body into a comb. */
std::vector<int> barLineBars(int bars);

/** The alpha of a lane's notes and of its accent bar, dimmed when the lane is muted. */
juce::uint8 noteAlpha(bool muted);
juce::uint8 accentAlpha(bool muted);

/** Whether a dragged list of paths may be dropped: not on a transcribed lane, and only when the
    first path ends in one of the audio extensions (any case). */
bool isInterestedInDroppedPaths(const juce::StringArray& paths, bool transcribed);

/** The file a drop hands on: the first path when the lane is interested in it and it names an
    existing file (never a folder); otherwise none. */
std::optional<juce::File> droppedSampleFile(const juce::StringArray& paths, bool transcribed);

/** Where a dragged vocal take starts: the drag start moved by the pixel distance scaled to the
    song, never before 0 and never so late that the take runs past the song's end. */
double draggedClipOffset(double dragStartOffset, int dragPixels, int bodyWidth, double songSeconds,
                         double takeSeconds);

/** Which of the lane header's children are visible, and how wide the name is. */
struct HeaderContent
{
    int partsIndicator = 0;
    int nameWidth = 70;
    bool mute = true;
    bool solo = true;
    bool fx = false;
    bool volume = true;
    bool sample = true;
    /** Every child keeps its column whether it shows or not (the parts arrow's indent and the
        sample chip's included), so lanes of one width with one name width share their columns
        and their body, and one song time is one x down the whole track list. */
    bool alignedColumns = false;
};

/** The lane's body: right of the header and left of the right-hand chips. */
juce::Rectangle<int> bodyBounds(int width, int height, const HeaderContent& header);

/** Where the header's children go. */
struct HeaderLayout
{
    juce::Rectangle<int> name, mute, solo, fx, volume, wav, midi, sample;
};
HeaderLayout headerLayout(int width, int height, const HeaderContent& header);

/** Where a time in beats lies on a body spanning the given beats: the playhead of a lane, drawn
    at the body's edges before the song's start and after its end, as the timeline draws it. */
float beatX(double beats, double spanBeats, const juce::Rectangle<int>& body);

/** Whether a press asks for a chip's secondary action: the right button, or the left button
    with control held (the control-click of a one-button mouse). */
bool isSecondaryClick(const juce::ModifierKeys& modifiers);
} // namespace tracklane
