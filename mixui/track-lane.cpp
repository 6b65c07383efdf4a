/*
 * Shows one row of the track list and turns presses, drags and drops on it into callbacks.
 * setTrack or setVocalLane first decides what the row is and rewires the shared chips; the other
 * set-up calls then adjust text, colours and visibility, and several read the pattern colour or
 * name those two have stored. resized places the children from their visibility, and paint derives
 * bodyBounds from the same headerContent, which the note and waveform drawing and the clip drag
 * then use. The callbacks read trackId and partIndex when they fire, so later writes to those
 * fields take effect without rewiring.
 */
#include "mixui/track-lane.h"

#include "theme/theme-font.h"
#include "theme/theme-palette.h"
#include "mixui/track-lane-rules.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour kCard { 0xff1b1b21 };
const juce::Colour kMutedCard { 0xff15151a };
const juce::Colour kBody { 0xff151518 };
const juce::Colour kBarLine { 0x992a2a32 };
const juce::Colour kPlayhead { 0xccf4efe8 };
const juce::Colour kPartsArrow { 0xfff5c542 };
const juce::Colour kRecordingText { 0xb2ef4444 };
const juce::Colour kSoloTextOn { 0xff0c0c0f };
constexpr juce::uint8 kChipFillAlpha = 0x2e;
constexpr int kPartsArrowClickWidth = 27;
// Starts one pixel past the arrow's click strip, so a double click is handled by either mouseDown
// or mouseDoubleClick and the parts do not toggle twice.
constexpr int kDoubleClickLeft = 28;
constexpr int kVocalMixTrack = kMixStemIndex;
// Sent with kVocalMixTrack when a vocal lane's mute chip is clicked, in place of the lane's own
// fields. It differs from the -1 that setTrack stores in partIndex.
constexpr int kVocalPart = -2;
constexpr int kDrumTracksWithSampleChip = 3;
constexpr int kMelodyTrack = trackIndex(TrackId::Melody);

// Lowest and highest pitch of a pitched lane's body: notes of the four octaves above C3 spread
// over its height.
constexpr double kPitchFloor = 48.0;
constexpr double kPitchSpan = 48.0;

const char* const kSoloTooltip = "Solo this track. Select multiple S buttons to hear those tracks together. Mute still takes priority.";
const char* const kSampleTooltip = "Load your own WAV. Right-click to clear. You can also drop a file on this lane.";
const char* const kEmptySampleTooltip = "Load your own WAV for this stem. Right-click to clear. You can also drop a file on this lane.";
} // namespace

void TrackLane::Chip::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (active)
    {
        g.setColour(colour);
        g.fillRoundedRectangle(bounds, 7.0f);
        g.setColour(juce::Colours::black);
    }
    else
    {
        // The inactive chip is a faint wash of its own colour with an outline, and the text keeps
        // that colour; the active one is solid with black text.
        g.setColour(theme::withAlphaByte(colour, kChipFillAlpha));
        g.fillRoundedRectangle(bounds, 7.0f);
        g.setColour(colour);
        g.drawRoundedRectangle(bounds.reduced(0.6f), 7.0f, 1.2f);
    }
    g.setFont(theme::makeFont(true, 11.0f));
    g.drawText(text, getLocalBounds(), juce::Justification::centred, true);
}

void TrackLane::Chip::mouseDown(const juce::MouseEvent& event)
{
    // The secondary action fires on the press, the primary one on the release. mouseUp tests the
    // same modifiers again, because a right click also ends in a mouseUp and would otherwise run
    // onClick as well.
    if (tracklane::isSecondaryClick(event.mods) && onSecondaryClick)
        onSecondaryClick();
}

void TrackLane::Chip::mouseDrag(const juce::MouseEvent&) {}

void TrackLane::Chip::mouseUp(const juce::MouseEvent& event)
{
    // JUCE still reports the released button in the modifiers here, so the test gives the same
    // answer as on the press. A press that turned into a drag does not count as a click.
    if (!tracklane::isSecondaryClick(event.mods) && !event.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

TrackLane::TrackLane()
{
    for (juce::Component* child : std::initializer_list<juce::Component*> { &nameLabel, &sampleChip, &midiChip, &wavChip,
                                                                           &muteChip, &soloButton, &fxChip, &volumeSlider })
        addAndMakeVisible(child);
    fxChip.setVisible(false);

    soloButton.setTitle("Solo");
    soloButton.setTooltip(kSoloTooltip);
    soloButton.onClick = [this] {
        if (onSoloToggled)
            onSoloToggled(trackId, partIndex);
    };

    nameLabel.setJustificationType(juce::Justification::centredLeft);
    // Lets presses on the name fall through to the lane, so a double click there reaches
    // mouseDoubleClick.
    nameLabel.setInterceptsMouseClicks(false, false);
    nameLabel.setColour(juce::Label::textColourId, theme::text);
    // Keeps the glyphs at full width: a name too long for nameWidth is cut short rather than
    // squeezed.
    nameLabel.setMinimumHorizontalScale(1.0f);

    midiChip.text = "MIDI";
    midiChip.setTooltip("Drag this stem onto the FL Studio playlist or piano roll as MIDI.");
    wavChip.text = "WAV";
    wavChip.setTooltip("Drag this stem onto the FL Studio playlist as audio.");
    sampleChip.text = "SAMPLE";
    sampleChip.setTooltip(kSampleTooltip);
    muteChip.text = "M";
    muteChip.setTooltip("Mute this sound.");
    fxChip.text = "FX";
    fxChip.setTooltip("Open Mix FX for this channel.");
    fxChip.onClick = [this] {
        if (onOpenLaneFx)
            onOpenLaneFx(trackId);
    };
    installTrackChipActions();

    volumeSlider.setSliderStyle(juce::Slider::IncDecButtons);
    volumeSlider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 36, 22);
    volumeSlider.setRange(-24.0, 12.0, 1.0);
    volumeSlider.setNumDecimalPlacesToDisplay(0);
    volumeSlider.setValue(0.0, juce::dontSendNotification);
    volumeSlider.setColour(juce::Slider::textBoxTextColourId, theme::text);
    volumeSlider.setColour(juce::Slider::textBoxBackgroundColourId, theme::panel);
    volumeSlider.setColour(juce::Slider::textBoxOutlineColourId, theme::outline);
    volumeSlider.setTooltip("Track volume in dB.");
    // Installed after the range and start value are set, so building the lane reports no volume
    // change.
    volumeSlider.onValueChange = [this] {
        if (onLaneVolume)
            onLaneVolume(trackId, partIndex, static_cast<float>(volumeSlider.getValue()));
    };
}

// Gives the chips their track meaning. setVocalLane and showInstrumentChoice replace some of these
// handlers, so setTrack runs this again when a lane goes back to showing a track. The handlers
// capture this, which ties them to one lane object.
void TrackLane::installTrackChipActions()
{
    midiChip.onClick = [this] {
        if (onShareStem)
            onShareStem(trackId, false, partIndex);
    };
    // An empty handler is how a chip says it has no secondary action: Chip tests it before
    // calling.
    midiChip.onSecondaryClick = nullptr;
    wavChip.onClick = [this] {
        if (onShareStem)
            onShareStem(trackId, true, partIndex);
    };
    wavChip.onSecondaryClick = nullptr;
    sampleChip.onClick = [this] {
        if (onPickSample)
            onPickSample(trackId, partIndex);
    };
    sampleChip.onSecondaryClick = [this] {
        if (onRestoreSound)
            onRestoreSound(trackId, partIndex);
    };
    muteChip.onClick = [this] {
        if (onMuteToggled)
            onMuteToggled(trackId, partIndex);
    };
}

// Copies the pattern and returns the lane to a plain, whole-track state. Values the window writes
// straight into pitched, colourByPart, partsIndicator or partIndex must come after this call,
// since it resets them. The muted flag and the solo button's colours are left as they were, so
// setMuted and setSoloed belong after it too. Children are not placed here; that waits for
// resized, which showMixFx, showInstrumentChoice and setTranscribedMode run.
void TrackLane::setTrack(const TrackPattern& newPattern, int newBars, int newTicksPerQuarter, int newBpm)
{
    pattern = newPattern;
    trackId = trackIndex(newPattern.id);
    bars = newBars;
    ticksPerQuarter = newTicksPerQuarter;
    bpm = newBpm;
    vocalLane = false;
    pitched = false;
    colourByPart = false;
    partsIndicator = 0;
    partIndex = -1;
    nameLabel.setText(pattern.name, juce::dontSendNotification);

    const juce::Colour colour { pattern.colour };
    midiChip.setVisible(true);
    midiChip.text = "MIDI";
    midiChip.active = false;
    // Also gives the mute chip the track colour, even on a muted lane, until setMuted sets it to
    // the accent again.
    for (auto* chip : { &midiChip, &wavChip, &sampleChip, &muteChip })
        chip->colour = colour;
    muteChip.setVisible(true);
    installTrackChipActions();

    midiChip.setTooltip("Drag the " + pattern.name + " MIDI onto the FL Studio playlist or piano roll.");
    wavChip.setTooltip("Drag the " + pattern.name + " audio onto the FL Studio playlist as a WAV.");
    sampleChip.setTooltip("Replace the " + pattern.name + " sound with your own sample. Right-click to clear.");
    sampleChip.setVisible(true);
    repaint();
}

// An empty name means the lane has no sample of its own. Call it after setTrack, which writes its
// own sample tooltip but leaves the chip's text alone, so this is also what replaces a leftover
// SOUND or CLEAR.
void TrackLane::setUserSample(const juce::String& name)
{
    userSampleName = name;
    sampleChip.text = name.isEmpty() ? "SAMPLE" : "USER";
    sampleChip.setTooltip(name.isEmpty() ? juce::String(kEmptySampleTooltip)
                                         : "Using " + name + ". Click to replace, right-click to clear.");
    sampleChip.repaint();
    repaint();
}

void TrackLane::setMuted(bool shouldBeMuted)
{
    muted = shouldBeMuted;
    muteChip.active = shouldBeMuted;
    muteChip.colour = shouldBeMuted ? theme::accent : juce::Colour(pattern.colour);
    muteChip.setTooltip(shouldBeMuted ? "Unmute this sound." : "Mute this sound.");
    muteChip.repaint();
    repaint();
}

// Takes its tint from pattern.colour, so it has to follow setTrack or setVocalLane. The toggle
// state is set without notification, so showing a solo does not report one through onSoloToggled.
void TrackLane::setSoloed(bool soloed)
{
    const juce::Colour colour { pattern.colour };
    soloButton.setToggleState(soloed, juce::dontSendNotification);
    soloButton.setColour(juce::TextButton::buttonColourId, theme::well);
    soloButton.setColour(juce::TextButton::buttonOnColourId, colour);
    soloButton.setColour(juce::TextButton::textColourOffId, colour);
    soloButton.setColour(juce::TextButton::textColourOnId, kSoloTextOn);
    soloButton.setTooltip(soloed ? "Unsolo this track." : "Solo this track. Multiple solos combine; mute takes priority.");
    soloButton.repaint();
}

// Remembers the choice in fxShown so that setTranscribedMode can apply it again. The tooltip is
// built from the name label, so the lane must be named first. Showing or hiding the chip moves the
// volume slider, hence the new layout.
void TrackLane::showMixFx(bool show)
{
    fxShown = show;
    fxChip.setVisible(show);
    fxChip.colour = juce::Colour(pattern.colour);
    fxChip.setTooltip("Open Mix FX for " + nameLabel.getText() + ".");
    fxChip.onClick = [this] {
        if (onOpenLaneFx)
            onOpenLaneFx(trackId);
    };
    resized();
}

// Turns the sample chip into the instrument chooser. It rewrites the text, tooltip and visibility
// that setUserSample and setTranscribedMode also set, so it must come after them.
void TrackLane::showInstrumentChoice(bool show, const juce::String& currentSound)
{
    sampleChip.setVisible(show);
    sampleChip.setEnabled(show);
    sampleChip.text = "SOUND";
    sampleChip.setTooltip(currentSound.isNotEmpty()
                              ? "Current sound: " + currentSound + ". Click to replace or return to original audio."
                              : juce::String("Replace this melody with a built-in or installed instrument."));
    if (show)
    {
        const auto choose = [this] {
            if (onChooseInstrument)
                onChooseInstrument(trackId, partIndex);
        };
        // Both buttons open the same chooser. This replaces the pick and restore actions until
        // installTrackChipActions puts them back, and passing false for show does not do that.
        sampleChip.onClick = choose;
        sampleChip.onSecondaryClick = choose;
    }
    resized();
}

// Sets which chips a generated or a transcribed track offers. It reads trackId, pattern.notes and
// volumeEnabled, so those must be in place before the call.
void TrackLane::setTranscribedMode(bool neuralTake)
{
    muteChip.setVisible(true);
    resized();
    const bool hasNotes = !pattern.notes.empty();
    // A transcribed lane has the sample chip only for tracks 0 to 2, so track 3 has none.
    // Otherwise only the melody goes without it.
    sampleChip.setVisible(neuralTake ? trackId < kDrumTracksWithSampleChip : trackId != kMelodyTrack);
    sampleChip.setEnabled(!neuralTake || hasNotes);
    wavChip.setVisible(true);
    wavChip.setEnabled(true);
    volumeSlider.setVisible(volumeEnabled);
    resized();
    showMixFx(fxShown);
    if (neuralTake)
    {
        midiChip.setTooltip("Drag estimated MIDI transcribed from this beat. Notes may need correction; playback uses "
                            "the separated audio mix.");
        setTooltip("Estimated transcription. Mute and volume adjust the separated audio; source separation can contain "
                   "bleed.");
        // Without notes there is no MIDI to hand over, so the chip stays in its column but is
        // disabled.
        midiChip.setEnabled(hasNotes);
    }
    else
    {
        midiChip.setEnabled(true);
    }
    transcribed = neuralTake;
}

// Reuses the track chips for a recording slot: MIDI becomes REC or STOP, WAV saves the take, and
// SAMPLE becomes CLEAR. The lengths and offset that place the waveform are not arguments; they are
// read from takeSeconds, songSeconds and clipOffsetSeconds when painting.
void TrackLane::setVocalLane(const juce::String& name, bool slotHasTake, bool slotRecording, bool slotMuted,
                             const std::vector<float>& newPeaks)
{
    vocalLane = true;
    partsIndicator = 0;
    pitched = false;
    colourByPart = false;
    hasTake = slotHasTake;
    recording = slotRecording;
    muted = slotMuted;
    peaks = newPeaks;
    nameLabel.setText(name.isEmpty() ? juce::String("VOCALS") : name, juce::dontSendNotification);
    // Storing the colour in the pattern lets the code shared with tracks, such as the accent bar,
    // setMuted and setSoloed, tint the lane without asking whether it is vocal. Clearing the notes
    // drops those of a track shown here earlier.
    pattern.colour = kVocalColour;
    pattern.notes.clear();
    const juce::Colour vocalColour { kVocalColour };

    midiChip.setVisible(true);
    midiChip.text = slotRecording ? "STOP" : "REC";
    midiChip.colour = slotRecording ? juce::Colour(kRecordingColour) : vocalColour;
    midiChip.active = slotRecording;
    midiChip.setTooltip(slotRecording ? "Tap to stop recording."
                                      : "Arm this lane, seek to a section, then press Play to record from your microphone.");
    midiChip.onClick = [this] {
        if (onArmVocal)
            onArmVocal();
    };
    midiChip.onSecondaryClick = nullptr;

    wavChip.setVisible(slotHasTake);
    wavChip.text = "WAV";
    wavChip.colour = theme::accent;
    wavChip.setTooltip("Tap to save this vocal take as a WAV.");
    wavChip.onClick = [this] {
        if (onExportVocal)
            onExportVocal();
    };
    wavChip.onSecondaryClick = nullptr;

    sampleChip.setVisible(slotHasTake);
    sampleChip.text = "CLEAR";
    sampleChip.colour = vocalColour;
    sampleChip.setTooltip("Clear this vocal recording.");
    const auto clear = [this] {
        if (onClearVocal)
            onClearVocal();
    };
    sampleChip.onClick = clear;
    sampleChip.onSecondaryClick = clear;

    muteChip.setVisible(true);
    muteChip.active = slotMuted;
    muteChip.colour = slotMuted ? theme::accent : vocalColour;
    muteChip.setTooltip(slotMuted ? "Unmute vocals." : "Mute vocals.");
    muteChip.onClick = [this] {
        if (onMuteToggled)
            onMuteToggled(kVocalMixTrack, kVocalPart);
    };

    // A take's level lives in its REC channel's mix panel (the FX chip); the lane has no
    // volume of its own to offer.
    volumeEnabled = false;
    volumeSlider.setVisible(false);

    // Comes last because it runs resized, which must see the visibilities set above. It also
    // clears fxShown, so a caller that wants the FX chip has to call showMixFx(true) afterwards.
    showMixFx(false);
    repaint();
}

void TrackLane::mouseDown(const juce::MouseEvent& event)
{
    // Decided afresh on each press, so no mouseUp is needed to end a drag. The body tested is the
    // one from the last paint.
    draggingClip = vocalLane && bodyBounds.contains(event.x, event.y);
    // Every drag event is measured from this offset. Adding small moves to a clamped offset
    // instead would lose the distance dragged past an end, and the take would drift from the
    // pointer on the way back.
    dragStartOffset = clipOffsetSeconds;
    // Only the first click of a series counts, so a double click on the arrow toggles once.
    if (partsIndicator != 0 && event.x <= kPartsArrowClickWidth && event.getNumberOfClicks() == 1 && onToggleParts)
        onToggleParts();
}

void TrackLane::mouseDrag(const juce::MouseEvent& event)
{
    // A take that is still being recorded stays where it is.
    if (!draggingClip || recording)
        return;
    clipOffsetSeconds = tracklane::draggedClipOffset(dragStartOffset, event.getDistanceFromDragStartX(),
                                                     bodyBounds.getWidth(), songSeconds, takeSeconds);
    if (onVocalOffset)
        onVocalOffset(clipOffsetSeconds);
    repaint();
}

void TrackLane::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.x >= kDoubleClickLeft && onToggleParts)
        onToggleParts();
}

// The values follow the field order of HeaderContent. Most are bools, so two swapped ones would
// still compile and put children in each other's columns. isVisible asks for the child's own flag,
// which holds even while the lane itself is off screen.
tracklane::HeaderContent TrackLane::headerContent() const
{
    return { partsIndicator,         nameWidth,          muteChip.isVisible(),     soloButton.isVisible(),
             fxChip.isVisible(),     volumeSlider.isVisible(), sampleChip.isVisible(), alignedHeader };
}

double TrackLane::beatsSpanned() const
{
    // At least one bar is counted, so a lane with 0 bars does not bring a zero span into the
    // divisions made when painting.
    return spanBeats > 0.0 ? spanBeats : static_cast<double>(std::max(bars, 1)) * kBeatsPerBar;
}

void TrackLane::resized()
{
    // Solo has no switch of its own and follows the mute chip. This has to happen before
    // headerContent reads the visibilities, or the layout would use the old state.
    soloButton.setVisible(muteChip.isVisible());
    const auto content = headerContent();
    const auto layout = tracklane::headerLayout(getWidth(), getHeight(), content);
    nameLabel.setBounds(layout.name);
    if (content.mute)
        muteChip.setBounds(layout.mute);
    if (content.solo)
        soloButton.setBounds(layout.solo);
    if (content.fx)
        fxChip.setBounds(layout.fx);
    if (content.volume)
        volumeSlider.setBounds(layout.volume);
    wavChip.setBounds(layout.wav);
    midiChip.setBounds(layout.midi);
    if (content.sample)
        sampleChip.setBounds(layout.sample);
}

juce::Colour TrackLane::noteColour(const NoteEvent& note) const
{
    juce::Colour colour { pattern.colour };
    if (colourByPart && trackId >= 0 && trackId < kTrackCount)
    {
        const auto& parts = song.trackParts[static_cast<size_t>(trackId)];
        // Channels count from 1, so channel 2 takes the colour of parts[1]. Channel 0, or one
        // beyond the parts, keeps the track's colour.
        if (note.ch >= 1 && note.ch <= static_cast<int>(parts.size()))
            colour = juce::Colour(parts[static_cast<size_t>(note.ch - 1)].colour);
    }
    return theme::withAlphaByte(colour, tracklane::noteAlpha(muted));
}

void TrackLane::paintNotes(juce::Graphics& g, int bodyHeight) const
{
    if (pattern.notes.empty())
        return;
    // The body's length in ticks, with one beat as one quarter note: 32 beats at 480 ticks make
    // 15360, so a note at tick 7680 starts halfway across.
    const double total = std::max(beatsSpanned() * ticksPerQuarter, 1.0);
    const auto body = bodyBounds.toDouble();
    const double height = bodyHeight;
    for (const auto& note : pattern.notes)
    {
        g.setColour(noteColour(note));
        const double x = body.getX() + note.start / total * body.getWidth();
        // Very short notes still get 2 pixels, so they remain visible in a long song.
        const double width = std::max(note.dur / total * body.getWidth(), 2.0);
        if (pitched)
        {
            const double t = std::clamp((note.pitch - kPitchFloor) / kPitchSpan, 0.0, 1.0);
            // At a body height of 48, pitch 48 lies at y 48.5, pitch 72 at 28.5 and pitch 96 at
            // 8.5. Pitches outside that range are drawn at the nearest edge.
            const double y = height + 0.5 - t * std::max(height - 8.0, 8.0);
            g.fillRoundedRectangle(juce::Rectangle<double>(x, y, width, 4.5).toFloat(), 1.2f);
        }
        else
        {
            // Unpitched notes are bars whose height shows velocity, standing on a common base
            // line. At a body height of 48 that line is y 51.2, and velocity 127 rises 37.4 pixels
            // above it; quiet notes keep at least 3.
            const double barHeight = std::max(0.78 * height * note.vel / 127.0, 3.0);
            const double y = 8.0 + 0.9 * height - barHeight;
            g.fillRoundedRectangle(juce::Rectangle<double>(x, y, width, barHeight).toFloat(), 1.5f);
        }
    }
}

void TrackLane::paintVocalContent(juce::Graphics& g, int bodyHeight) const
{
    // The song length is a divisor below, so a value of 0 or less leads to the text instead of the
    // waveform.
    if (hasTake && !peaks.empty() && songSeconds > 0.0)
    {
        g.setColour(theme::withAlphaByte(juce::Colour(pattern.colour), muted ? tracklane::kMutedPeakAlpha : tracklane::kPeakAlpha));
        const double centre = bodyHeight / 2 + 8;
        const double count = static_cast<double>(peaks.size());
        const double bodyWidth = bodyBounds.getWidth();
        // Placed in seconds against the song length, not in beats. On a body at x 278 and 528
        // wide, a 30 second take at 90 seconds in a 180 second song starts at x 542 and is 88
        // wide.
        const double clipX = bodyBounds.getX() + clipOffsetSeconds / songSeconds * bodyWidth;
        const double clipWidth = takeSeconds / songSeconds * bodyWidth;
        const double peakWidth = std::max(clipWidth / count - 1.0, 1.5);
        for (size_t k = 0; k < peaks.size(); ++k)
        {
            const double x = clipX + static_cast<double>(k) / count * clipWidth;
            // Mirrored around the centre line: a peak of 1 fills 84 percent of the body height,
            // and silence still draws a 3 pixel dash.
            const double half = std::max(0.42 * bodyHeight * peaks[k], 1.5);
            g.fillRoundedRectangle(juce::Rectangle<double>(x, centre - half, peakWidth, 2.0 * half).toFloat(), 1.0f);
        }
        return;
    }
    g.setColour(recording ? kRecordingText : theme::textMuted);
    g.setFont(theme::makeFont(recording, 12.0f));
    g.drawText(recording ? "RECORDING..." : "ARM, seek, then PLAY to record", bodyBounds, juce::Justification::centred, true);
}

void TrackLane::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const int bodyHeight = std::max(height - 16, 0);
    const auto card = juce::Rectangle<int>(4, 3, std::max(width - 8, 0), std::max(height - 6, 0)).toFloat();

    g.setColour(muted ? kMutedCard : kCard);
    g.fillRoundedRectangle(card, 10.0f);
    g.setColour(theme::withAlphaByte(juce::Colour(pattern.colour), tracklane::accentAlpha(muted)));
    g.fillRoundedRectangle(card.withWidth(4.0f), 2.0f);

    const auto content = headerContent();
    // Must come before the content, bar lines and playhead, which are all placed on it. It is
    // worked out here rather than in resized, so a changed name width or visibility counts on the
    // next repaint.
    bodyBounds = tracklane::bodyBounds(width, height, content);
    g.setColour(kBody);
    g.fillRoundedRectangle(bodyBounds.toFloat(), 6.0f);

    if (vocalLane)
        paintVocalContent(g, bodyHeight);
    else
        paintNotes(g, bodyHeight);

    const double span = beatsSpanned();
    if (bodyHeight >= 1)
    {
        g.setColour(kBarLine);
        for (const int bar : tracklane::barLineBars(bars))
        {
            // Rounded down to a whole pixel so the line stays one sharp column. With 8 bars and no
            // spanBeats, bar 4 falls at half the body.
            const auto x = static_cast<int>(std::floor(bar * kBeatsPerBar / span * bodyBounds.getWidth() + bodyBounds.getX()));
            g.fillRect(x, 8, 1, bodyHeight);
        }
    }

    const auto playheadX = tracklane::beatX(playheadBeats, span, bodyBounds);
    g.setColour(kPlayhead);
    g.drawLine(playheadX, 8.0f, playheadX, static_cast<float>(bodyHeight + 8), 1.5f);

    if (partsIndicator != 0)
    {
        const float centre = std::max(height - 6, 0) / 2.0f + 3.0f;
        juce::Path arrow;
        // The value 1 draws the arrow pointing right, and any other non-zero value draws it
        // pointing down. Both end at x 25, inside the click strip tested in mouseDown.
        if (partsIndicator == 1)
            arrow.addTriangle(17.0f, centre - 5.0f, 17.0f, centre + 5.0f, 25.0f, centre);
        else
            arrow.addTriangle(15.0f, centre - 3.0f, 25.0f, centre - 3.0f, 20.0f, centre + 5.0f);
        g.setColour(kPartsArrow);
        g.fillPath(arrow);
    }
}

bool TrackLane::isInterestedInFileDrag(const juce::StringArray& files)
{
    return tracklane::isInterestedInDroppedPaths(files, transcribed);
}

void TrackLane::filesDropped(const juce::StringArray& files, int, int)
{
    // Checks the path again, since the interest shown during the drag rested on the extension
    // alone and the file may be absent or a folder.
    if (const auto file = tracklane::droppedSampleFile(files, transcribed); file.has_value() && onSampleDropped)
        onSampleDropped(trackId, partIndex, *file);
}
