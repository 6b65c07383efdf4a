#pragma once

#include "mixui/track-lane-rules.h"
#include "mixui/typed-number-slider.h"
#include "song/arrangement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    One row of the main window's track list: a track, one of its parts, or a vocal (REC) slot.
    A header on the left (parts arrow, name, mute, solo, FX, volume), the notes or the take's
    waveform in the body, and the sample, MIDI and WAV chips on the right.

    The lane never touches the processor: every action leaves through a callback whose first
    argument is the lane's track, and the window decides what the lane shows by the set-up calls
    and by writing the public fields directly. Message thread only.
*/
class TrackLane : public juce::Component,
                  public juce::FileDragAndDropTarget,
                  public juce::SettableTooltipClient
{
public:
    /** A small label button of the lane: filled in its colour when active, outlined otherwise. */
    class Chip : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        juce::String text;
        juce::Colour colour { 0x00000000 };
        bool active = false;
        std::function<void()> onClick;
        std::function<void()> onSecondaryClick;

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;
    };

    static constexpr juce::uint32 kVocalColour = 0xfff472b6;
    static constexpr juce::uint32 kRecordingColour = 0xffef4444;

    TrackLane();

    void setTrack(const TrackPattern& newPattern, int newBars, int newTicksPerQuarter, int newBpm);
    void setUserSample(const juce::String& name);
    void setMuted(bool shouldBeMuted);
    void setSoloed(bool soloed);
    void showMixFx(bool show);
    void showInstrumentChoice(bool show, const juce::String& currentSound);
    void setTranscribedMode(bool neuralTake);
    void setVocalLane(const juce::String& name, bool slotHasTake, bool slotRecording, bool slotMuted,
                      const std::vector<float>& newPeaks);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    int trackId = 0;
    int partIndex = -1;
    TrackPattern pattern;
    int bars = 8;
    double playheadBeats = 0.0;
    int ticksPerQuarter = kTicksPerQuarter;
    int bpm = 140;
    int nameWidth = 70;
    bool transcribed = false;
    bool pitched = false;
    bool colourByPart = false;
    int partsIndicator = 0;
    bool muted = false;
    double clipOffsetSeconds = 0.0;
    double takeSeconds = 0.0;
    double songSeconds = 180.0;
    double dragStartOffset = 0.0;
    juce::Rectangle<int> bodyBounds;
    bool draggingClip = false;
    bool vocalLane = false;
    bool recording = false;
    bool hasTake = false;
    std::vector<float> peaks;
    Arrangement song;
    juce::String userSampleName;
    Chip midiChip, wavChip, sampleChip, muteChip, fxChip;
    juce::TextButton soloButton { "S" };
    juce::Label nameLabel;
    TypedNumberSlider volumeSlider;
    bool volumeEnabled = false;
    bool fxShown = false;
    /** The header keeps every column whether its child shows or not (see
        `tracklane::HeaderContent::alignedColumns`); the window sets it on all its lanes. */
    bool alignedHeader = false;
    /** The beats the body spans; 0 spans the lane's bars. The window gives every lane the
        timeline's span, so a neural take's lanes and the REC lanes share its time axis. */
    double spanBeats = 0.0;

    std::function<void(int track, int part)> onChooseInstrument;
    std::function<void(int track, bool asAudio, int part)> onShareStem;
    std::function<void(int track, int part)> onPickSample;
    std::function<void(int track, int part)> onRestoreSound;
    std::function<void(int track, int part, juce::File file)> onSampleDropped;
    std::function<void()> onToggleParts;
    std::function<void(int track, int part)> onMuteToggled;
    std::function<void(int track, int part)> onSoloToggled;
    std::function<void(int track, int part, float db)> onLaneVolume;
    std::function<void(int track)> onOpenLaneFx;
    std::function<void()> onArmVocal;
    std::function<void(double seconds)> onVocalOffset;
    std::function<void()> onClearVocal;
    std::function<void()> onExportVocal;

    /** The beats the body spans: `spanBeats`, or the lane's bars when it is not set. */
    double beatsSpanned() const;
    tracklane::HeaderContent headerContent() const;

private:
    void installTrackChipActions();
    void paintVocalContent(juce::Graphics& g, int bodyHeight) const;
    void paintNotes(juce::Graphics& g, int bodyHeight) const;
    juce::Colour noteColour(const NoteEvent& note) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TrackLane)
};
