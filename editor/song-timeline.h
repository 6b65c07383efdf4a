#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip above the track lanes: what plays, the playhead's time and the song's length over
    a time ruler. Hovering tells the time a click would jump to; a click asks for a seek there.
    It only shows the values the window writes into it. Message thread only. */
class SongTimeline : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Seek request, in beats (quarter notes) at the strip's tempo. */
    std::function<void(double beats)> onSeek;
    /** The song's seed, shown as the project number of a neural take. */
    int projectNumber = 0;
    int bars = 8;
    int bpm = 140;
    bool fullSong = false;
    bool neuralTakeMode = false;
    double playheadBeats = 0.0;
    double takeSeconds = 0.0;

    /** The time a click at x asks for, in seconds. */
    double timeAtX(float x) const;
    double songSeconds() const;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
};
