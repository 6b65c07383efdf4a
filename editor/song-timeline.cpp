/*
 * Draws a time ruler with a playhead and turns mouse positions into times. Painting, hovering and
 * clicking all take the length from songSeconds, so the drawn scale and the seek target share one
 * length. A click is converted from seconds to beats and handed to onSeek; the strip does not move
 * its own playhead.
 */
#include "editor/song-timeline.h"

#include "theme/theme-font.h"
#include "theme/theme-palette.h"
#include "editor/timeline-math.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour kTrackBar { 0x33f5c542 };
const juce::Colour kTick { 0x8cf5c542 };
// A label this close to the strip's end would run into the end label.
constexpr int kEndLabelRoom = 42;
} // namespace

double SongTimeline::songSeconds() const
{
    return timeline::songSeconds(neuralTakeMode, takeSeconds, bars, bpm);
}

double SongTimeline::timeAtX(float x) const
{
    return timeline::timeAtX(x, getWidth(), songSeconds());
}

void SongTimeline::mouseMove(const juce::MouseEvent& event)
{
    setTooltip("Jump to " + timeline::formatMinutesSeconds(timeAtX(static_cast<float>(event.x))));
}

void SongTimeline::mouseDown(const juce::MouseEvent& event)
{
    if (onSeek)
        onSeek(timeline::secondsToBeats(timeAtX(static_cast<float>(event.x)), bpm));
}

void SongTimeline::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const double length = songSeconds();
    const int run = timeline::rulerWidth(width);
    const int inset = timeline::kRulerInset;
    // The playhead arrives in beats: 7 beats at 140 BPM is 3 seconds. The lower limit of 1 on bpm
    // avoids a division by zero, and the clamp keeps the line on the ruler.
    const double playSeconds = std::clamp(playheadBeats * 60.0 / std::max(bpm, 1), 0.0, length);

    g.fillAll(theme::sheet);

    // The cast shows a negative number as its unsigned value, so -1 reads 4294967295.
    const juce::String prefix = neuralTakeMode ? "VELTOR Tromz Project #" + juce::String(static_cast<juce::uint32>(projectNumber)) + "  "
                                : fullSong     ? juce::String("FULL SONG  ")
                                               : juce::String("LOOP  ");
    g.setColour(theme::text);
    g.setFont(theme::makeFont(true, 12.0f));
    g.drawText(prefix + timeline::formatMinutesSeconds(playSeconds) + " / " + timeline::formatMinutesSeconds(length)
                   + "   |   Click a time to seek",
               inset, 1, run, 19, juce::Justification::centredLeft, true);

    g.setColour(kTrackBar);
    g.fillRect(inset, 22, run, 24);

    g.setFont(theme::makeFont(false, 10.0f));
    const double step = timeline::rulerStepSeconds(length, run);
    // The loop needs a step above zero to end. It stops short of the full length, whose label is
    // drawn separately below.
    for (int index = 0; index * step < length; ++index)
    {
        const double time = index * step;
        const int x = juce::roundToInt(time / length * run);
        // Drops the tick together with its label. In a strip 400 wide, x = 350 leaves 34, which is
        // under 42, so that mark is skipped; the first mark is exempt.
        if (index > 0 && width - x - 16 < kEndLabelRoom)
            continue;
        g.setColour(kTick);
        g.fillRect(x + inset, 22, 1, 5);
        g.setColour(theme::text);
        if (index == 0)
            g.drawText(timeline::formatMinutesSeconds(time), x + 11, 25, 44, 20, juce::Justification::centredLeft, true);
        else
            g.drawText(timeline::formatMinutesSeconds(time), x - 14, 25, 44, 20, juce::Justification::centred, true);
    }

    g.setColour(theme::text);
    g.drawText(timeline::formatMinutesSeconds(length), width - 53, 25, 42, 20, juce::Justification::centredRight, true);

    const auto playheadX = static_cast<float>(inset + playSeconds / length * run);
    g.drawLine(playheadX, 21.0f, playheadX, 47.0f, 2.0f);
}
