/*
 * Brings the lanes, the timeline and the top bar into line with the processor's song. refreshLanes
 * first takes copies of the song, the solo flags and the take's parts under their locks, then
 * fills the main lanes, their part lanes and the vocal lanes from those copies. A neural song
 * takes a longer path than a composed one, because its mute, volume and WAV controls depend on
 * what the take contains. The timeline and the input boxes follow, and updatePartLaneVisibility
 * comes last, turning the lane counts into a content height and laying the window out. wireLane
 * connects a lane's callbacks to the editor.
 */
#include "editor/veltor-tromz-editor.h"

#include "editor/lane-take-parts.h"
#include "editor/lane-visibility.h"
#include "editor/recording-rules.h"
#include "editor/selector-combos.h"
#include "editor/timeline-math.h"
#include "fx/stem-fx-params.h"
#include "neural/lane-stems.h"
#include "song/part-tag.h"

// The track list, the timeline and the top bar's song values, made to agree with the
// processor's song. Nothing here keeps state of its own: two calls in a row show the same.

namespace
{
constexpr int kMelodyTrack = trackIndex(TrackId::Melody);
constexpr const char* kSeparatedStemTooltip = "Drag this separated audio stem as WAV. Source separation can contain bleed.";
constexpr const char* kNoSeparatedStemTooltip = "Separated WAV unavailable for this take.";

bool isPitchedTrack(int track)
{
    return track == trackIndex(TrackId::Eight08s) || track == trackIndex(TrackId::Bass) || track == kMelodyTrack;
}

/** What the lanes show of the take's parts, read once under the engine's result lock. */
struct TakePartView
{
    int track = 0;
    int part = -1;
    /** The name of the sound that replaced the part's audio; empty while the original plays. */
    juce::String sound;
};

// Copies the few fields the lanes need, so the result lock is released before a component is
// touched. A part whose replacement is empty gets an empty sound even when its instrument has a
// name.
std::vector<TakePartView> takePartViews(NeuralBeatEngine& engine)
{
    std::vector<TakePartView> views;
    const juce::ScopedLock hold(engine.resultLock);
    for (const auto& part : engine.lockedResult().parts)
        views.push_back({ part.track, part.part, part.replacement.isNotEmpty() ? part.instrument : juce::String() });
    return views;
}

// A negative part matches the track's first part, whichever it is. The pointer leads into views,
// so it is good only as long as that vector lives unchanged.
const TakePartView* findTakePart(const std::vector<TakePartView>& views, int track, int part)
{
    for (const auto& view : views)
        if (view.track == track && (part < 0 || view.part == part))
            return &view;
    return nullptr;
}

// Mute and volume come and go together with the take part. resized() runs last so the lane can
// place its controls after their visibility has changed.
void showTakeControls(TrackLane& lane, bool hasTakePart)
{
    lane.muteChip.setVisible(hasTakePart);
    lane.volumeEnabled = hasTakePart;
    lane.volumeSlider.setVisible(hasTakePart);
    lane.resized();
}

/** One REC lane's slot, read under the bank's lock. */
struct VocalSlotView
{
    juce::String name;
    bool hasTake = false;
    bool muted = false;
    double startSeconds = 0.0;
    double takeSeconds = 0.0;
    // Starts at full length and silent, so a slot without a take still hands the lane kPeakBins
    // values.
    std::vector<float> peaks = std::vector<float>(static_cast<size_t>(recording::kPeakBins), 0.0f);
};

// The values set before the visit stand if the callback does not run: no take, zero seconds, flat
// peaks. A take counts only when the slot's flag is set and the buffer holds at least one sample.
VocalSlotView vocalSlotView(const VocalBank& bank, int slot)
{
    VocalSlotView view;
    view.name = bank.getSlotName(slot);
    view.muted = bank.isSlotMuted(slot);
    const bool flagged = bank.slotHasTake(slot);
    bank.visitTake(slot, [&](int, double startSeconds, double sampleRate, const juce::AudioBuffer<float>& take) {
        // A buffer without channels counts as having no samples, which keeps getReadPointer(0)
        // below from asking for a channel that is not there.
        const int samples = take.getNumChannels() > 0 ? take.getNumSamples() : 0;
        view.startSeconds = startSeconds;
        // 96000 samples at 48000 Hz give 2.0 seconds; a sample rate of zero gives 0.0 instead of a
        // division by zero.
        view.takeSeconds = sampleRate > 0.0 ? samples / sampleRate : 0.0;
        view.hasTake = flagged && samples >= 1;
        if (view.hasTake)
            view.peaks = recording::vocalPeaks(take.getReadPointer(0), samples);
    });
    return view;
}
} // namespace

// The callbacks capture the editor as a plain pointer, so a wired lane must not fire them once the
// editor is gone.
void VeltorTromzEditor::wireLane(TrackLane& lane)
{
    lane.onShareStem = [this](int track, bool asAudio, int part) { onShareStem(track, asAudio, part); };
    lane.onMuteToggled = [this](int track, int part) { onMuteToggled(track, part); };
    lane.onSoloToggled = [this](int track, int part) { onSoloToggled(track, part); };
    lane.onLaneVolume = [this](int track, int part, float db) { onLaneVolume(track, part, db); };
    // A file whose full path is in draggedOutFiles is ignored when it lands on a lane, so a drag
    // that ends back in the window does not replace a sample.
    lane.onSampleDropped = [this](int track, int part, juce::File file) {
        if (!draggedOutFiles.contains(file.getFullPathName()))
            onSampleDropped(track, part, file);
    };
    addAndMakeVisible(lane);
}

// Counts filled tracks by the same lanes::isFilled rule the refresh uses, so the height and the
// shown rows agree. contentHeight is stored before resized(), so the layout pass finds the new
// value.
void VeltorTromzEditor::updatePartLaneVisibility()
{
    const auto song = processor.copyArrangement();
    mainwindow::LaneCounts counts;
    for (size_t track = 0; track < kTrackCount; ++track)
    {
        counts.filled[track] = lanes::isFilled(song, static_cast<int>(track));
        counts.parts[track] = static_cast<int>(song.trackParts[track].size());
        counts.partsShown[track] = partsShown[track];
    }
    counts.vocalSlots = processor.vocals.getSlotCount();
    contentHeight = mainwindow::contentHeightFor(counts);
    resized();
}

void VeltorTromzEditor::refreshLanes()
{
    {
        // The edit count is read before the song is copied. An edit landing in between can leave
        // the count older than the copy, but not newer, so it is not mistaken for one already
        // shown.
        const juce::ScopedLock hold(processor.stateLock);
        shownSongEdits = processor.songEdits;
    }
    const auto song = processor.copyArrangement();
    const bool neural = lanes::isNeuralSong(song);
    auto& engine = processor.neuralEngine;
    SoloState solo;
    {
        const juce::ScopedLock hold(processor.stateLock);
        solo = processor.mix.solo;
    }
    // A composed song does not ask the engine for these; the empty values simply find no part and
    // no folder.
    const auto takeParts = neural ? takePartViews(engine) : std::vector<TakePartView>();
    const auto takeInfo = neural ? engine.getTakeInfo() : juce::var();
    const auto takeFolder = neural ? engine.getAudioFile().getParentDirectory() : juce::File();

    // One name column for the whole list, so every lane's body, and the ruler above, share one
    // time axis; a neural take's part names need the wider one once any of its parts shows.
    bool neuralPartsShown = false;
    // Runs through the tracks before the first lane is set up, because an open track far down the
    // list widens the name column for the lanes above it too.
    for (int track = 0; track < kTrackCount; ++track)
        neuralPartsShown = neuralPartsShown
                           || (neural && partsShown[static_cast<size_t>(track)]
                               && !song.trackParts[static_cast<size_t>(track)].empty());
    laneNameColumn = neuralPartsShown ? mainwindow::kNeuralPartNameColumn : mainwindow::kLaneNameColumn;
    // Part lanes start kPartLaneIndent further right than main lanes. Taking the same amount off
    // their name column puts both bodies at the same x, so notes line up vertically.
    const int partNameWidth = laneNameColumn - mainwindow::kPartLaneIndent;
    const double spanBeats = timeline::songSpanBeats(neural, engine.takeSeconds.load(), song.bars, song.bpm);

    for (int track = 0; track < kTrackCount; ++track)
    {
        const auto index = static_cast<size_t>(track);
        auto& lane = lanes[index];
        const bool visible = lanes::isMainLaneShown(song, track);
        lane.setVisible(visible);
        if (!visible)
        {
            // The continue below skips the code that would otherwise update the header and part
            // lanes, so they are hidden here. Without this, those of the previous song would stay
            // on screen.
            partHeaderLabels[index].setVisible(false);
            for (auto& partLane : partLanes[index])
                partLane.setVisible(false);
            continue;
        }

        const auto name = stemName(track);
        // Stays an empty pattern when the song has no such track, as can happen for the FX SAMPLES
        // lane of a composed song.
        TrackPattern pattern;
        if (const auto* found = lanes::findTrack(song, track))
            pattern = *found;
        // Set after the copy, which would overwrite them. A lane thus carries its own track's id,
        // name and colour even when no pattern was found.
        pattern.id = static_cast<TrackId>(track);
        pattern.name = name;
        pattern.colour = trackColour(track);
        lane.setTrack(pattern, song.bars, song.ppq, song.bpm);
        lane.song = song;
        const int partCount = static_cast<int>(song.trackParts[index].size());
        lane.pitched = isPitchedTrack(track);
        lane.colourByPart = true;
        lane.partsIndicator = lanes::partsIndicator(partCount, partsShown[index]);
        // -1 stands for the whole track, the same value the processor gets below for the sample,
        // mute and gain.
        lane.partIndex = -1;
        lane.nameWidth = laneNameColumn;
        lane.spanBeats = spanBeats;
        lane.setTooltip(lanes::partsTooltip(partCount, partsShown[index]));
        lane.midiChip.setTooltip("Drag the full " + name + " MIDI onto the playlist or piano roll.");
        lane.wavChip.setTooltip("Drag the full " + name + " audio onto the playlist as a WAV.");
        // The melody's main lane shows no sample chip; its part lanes do.
        lane.sampleChip.setVisible(track != kMelodyTrack);
        lane.volumeEnabled = true;
        lane.volumeSlider.setVisible(true);
        lane.resized();
        lane.repaint();
        lane.setUserSample(processor.partSampleName(track, -1));
        lane.setMuted(processor.isMuted(track, -1));
        lane.setSoloed(solo.tracks[index]);
        // A neural lane loses its volume here and gets it back from showTakeControls below if the
        // take has a part for the track. A composed lane keeps it.
        lane.volumeEnabled = !neural;
        lane.volumeSlider.setVisible(!neural);
        lane.resized();
        // The gain's source depends on takeReady, not on neural. No notification is sent, so
        // showing a stored value is not taken for the user moving the slider.
        lane.volumeSlider.setValue(engine.takeReady.load() ? processor.getPartGainDb(track, -1)
                                                           : stemGainDb(processor.mix, track),
                                   juce::dontSendNotification);
        lane.showMixFx(true);
        lane.setTranscribedMode(neural);
        if (neural)
        {
            const bool hasTakePart = findTakePart(takeParts, track, -1) != nullptr;
            showTakeControls(lane, hasTakePart);
            lane.wavChip.setVisible(true);
            // The chip stays visible without a take part, but disabled, so its tooltip can say why
            // there is nothing to drag.
            lane.wavChip.setEnabled(hasTakePart);
            lane.wavChip.setTooltip(lanes::neuralStemTooltip(track, hasTakePart));
        }

        partHeaderLabels[index].setVisible(partsShown[index] && partCount > 0);
        partHeaderLabels[index].setText(lanes::partHeaderText(track, partCount), juce::dontSendNotification);

        // Goes through the fixed set of part lanes rather than partCount, so leftovers get hidden:
        // after a song with five parts, one with two hides lanes 2 to 4.
        for (int part = 0; part < kTrackCount; ++part)
        {
            auto& partLane = partLanes[index][static_cast<size_t>(part)];
            const bool partVisible = partsShown[index] && part < partCount;
            partLane.setVisible(partVisible);
            if (!partVisible)
                continue;
            const auto& songPart = song.trackParts[index][static_cast<size_t>(part)];
            const auto tag = partTag(static_cast<TrackId>(track), songPart);
            // Built from the part alone, so the lane draws this part's notes in the part's own
            // colour and not the whole track's.
            TrackPattern partPattern;
            partPattern.id = static_cast<TrackId>(track);
            partPattern.name = tag;
            partPattern.colour = songPart.colour;
            partPattern.notes = songPart.notes;
            partLane.setTrack(partPattern, song.bars, song.ppq, song.bpm);
            partLane.pitched = isPitchedTrack(track);
            partLane.colourByPart = false;
            partLane.partIndex = part;
            partLane.nameWidth = partNameWidth;
            partLane.spanBeats = spanBeats;
            partLane.midiChip.setTooltip("Drag the " + tag + " MIDI onto the FL Studio playlist or piano roll.");
            partLane.wavChip.setTooltip("Drag the " + tag + " audio onto the FL Studio playlist as a WAV.");
            partLane.sampleChip.setVisible(true);
            // Part lanes of a composed song have no volume. For a neural take showTakeControls
            // switches it on again further down.
            partLane.volumeEnabled = false;
            partLane.volumeSlider.setVisible(false);
            partLane.showMixFx(false);
            partLane.repaint();
            partLane.setUserSample(processor.partSampleName(track, part));
            partLane.setMuted(processor.isMuted(track, part));
            partLane.setSoloed(solo.parts[index][static_cast<size_t>(part)]);
            partLane.showMixFx(true);
            partLane.setTranscribedMode(neural);
            const bool hasNotes = !songPart.notes.empty();
            if (!neural)
            {
                // In a composed song the melody parts offer an instrument, enabled by having
                // notes. A part without an instrument passes an empty name.
                if (track == kMelodyTrack)
                    partLane.showInstrumentChoice(hasNotes, songPart.instrument != nullptr ? songPart.instrument->name
                                                                                           : juce::String());
                // Everything after this needs a take, so a composed part is finished here.
                continue;
            }

            const auto* takePart = findTakePart(takeParts, track, part);
            // A neural melody part needs both notes and a matching take part before an instrument
            // can be chosen. The sound passed is empty while the original audio plays.
            if (track == kMelodyTrack)
                partLane.showInstrumentChoice(takePart != nullptr && hasNotes,
                                              takePart != nullptr ? takePart->sound : juce::String());
            // A part that plays a new sound is named after it.
            const bool replaced = takePart != nullptr && takePart->sound.isNotEmpty();
            // Falls from the replacing sound to the part's own name and then to its tag. A part
            // named "Lead (estimated)" with no replacement reads "Lead (est.)".
            partLane.nameLabel.setText(replaced ? takePart->sound
                                                : lanes::shortPartName(songPart.name.isNotEmpty() ? songPart.name : tag),
                                       juce::dontSendNotification);
            partLane.partsIndicator = 0;
            partLane.nameWidth = partNameWidth;
            partLane.resized();
            partLane.repaint();
            showTakeControls(partLane, takePart != nullptr);
            partLane.volumeSlider.setValue(processor.getPartGainDb(track, part), juce::dontSendNotification);
            const juce::File stem { stemFileForLane(takeInfo, song, track, part, takeFolder) };
            // The main lane's chip goes by the take's part list, while this one needs the file
            // itself on disk. It is looked up at each refresh, so a stem removed since then
            // disables the chip the next time.
            const bool stemExists = stem != juce::File() && stem.existsAsFile();
            partLane.wavChip.setVisible(true);
            partLane.wavChip.setEnabled(stemExists);
            partLane.wavChip.setTooltip(stemExists ? kSeparatedStemTooltip : kNoSeparatedStemTooltip);
        }
    }

    const double songSeconds = recording::laneSongSeconds(neural, engine.takeSeconds.load(), song.bars, song.bpm);
    const int slots = processor.vocals.getSlotCount();
    // Recording and armed slot are read once before the loop, so one refresh marks at most one
    // lane as recording and one as armed.
    const int recordingSlot = processor.vocals.getRecordingSlot();
    const int armedSlot = processor.armedVocalSlot.load();
    // Covers the lanes beyond the slot count too, to hide those whose slot has gone.
    for (int slot = 0; slot < static_cast<int>(vocalLanes.size()); ++slot)
    {
        auto& lane = vocalLanes[static_cast<size_t>(slot)];
        lane.setVisible(slot < slots);
        if (slot >= slots)
            continue;
        const auto view = vocalSlotView(processor.vocals, slot);
        const bool recordingHere = recordingSlot == slot;
        const bool armed = armedSlot == slot;
        lane.setVocalLane(view.name, view.hasTake, recordingHere, view.muted, view.peaks);
        // The playhead the timer gives in beats and the bar lines then span the same song as
        // the clip does.
        lane.bars = song.bars;
        lane.bpm = song.bpm;
        lane.nameWidth = laneNameColumn;
        lane.spanBeats = spanBeats;
        // The clip's start and length are in seconds, while spanBeats above is in beats.
        // songSeconds gives the lane the song's length in the clip's unit.
        lane.clipOffsetSeconds = view.startSeconds;
        lane.takeSeconds = view.takeSeconds;
        lane.songSeconds = songSeconds;
        lane.midiChip.text = lanes::armChipText(recordingHere, armed);
        lane.midiChip.active = recordingHere || armed;
        lane.midiChip.repaint();
        lane.setMuted(view.muted);
        lane.setSoloed(solo.vocals[static_cast<size_t>(slot)]);
        lane.showMixFx(true);
    }

    timeline.projectNumber = song.seed;
    timeline.bars = song.bars;
    timeline.bpm = song.bpm;
    timeline.fullSong = song.fullSong;
    timeline.neuralTakeMode = neural;
    // Zero for a composed song, so the length of an earlier take does not linger in the timeline.
    timeline.takeSeconds = neural ? engine.takeSeconds.load() : 0.0;
    timeline.repaint();

    statusLabel.setText(statusSourceText(), juce::dontSendNotification);

    // The boxes take the processor's values only when those changed, so what the producer
    // typed or picked since stays.
    const auto inputs = lanes::canonicalInputs(processor.genre, processor.emotion, processor.reference);
    // Compared before appliedInputs is overwritten on the next line; the other way round nothing
    // would ever count as changed.
    const auto changed = lanes::changedInputs(appliedInputs, inputs);
    appliedInputs = inputs;
    if (changed.genre)
    {
        fillGenreCombo(genreBox, processor.genre);
        // Appended after the genres at each refill, so it stands at the end of the list.
        genreBox.addItem("Auto (reference)", kAutoGenreItemId);
    }
    if (changed.emotion)
        fillMoodCombo(emotionBox, processor.emotion);
    // The false keeps setText from sending a change message, so the refresh does not pass for
    // typing.
    if (changed.reference)
        referenceBox.setText(processor.reference, false);

    int tempo = 0;
    {
        // Reads the tempo from the processor again instead of the copy made at the start, so a
        // change made meanwhile shows at once. The lock ends with this block, before the slider's
        // listeners run.
        const juce::ScopedLock hold(processor.stateLock);
        tempo = processor.song.bpm;
    }
    adBanner.setContext(processor.genre, processor.emotion, tempo);
    // Unlike the lane sliders, this one notifies its listeners, and does so before setValue
    // returns. Code reacting to it runs in the middle of this refresh.
    bpmSlider.setValue(tempo, juce::sendNotificationSync);

    updateKeyButton();
    updateHistoryButton();
    // Comes last because it ends in resized(), which should run once the loops above have settled
    // what is visible.
    updatePartLaneVisibility();
}
