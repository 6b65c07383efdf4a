#include "editor/veltor-tromz-editor.h"

#include "editor/selector-combos.h"
#include "editor/timeline-math.h"
#include "fx/stem-fx-params.h"
#include "song/part-tag.h"

// The track list, the timeline and the top bar's song values, made to agree with the
// processor's song. Nothing here keeps state of its own: two calls in a row show the same.

namespace
{
constexpr const char* kNeuralKitId = "neural-audio";
constexpr int kMelodyTrack = trackIndex(TrackId::Melody);
constexpr int kMelodyNameWidth = 78;
constexpr int kNameWidth = 70;

bool isPitchedTrack(int track)
{
    return track == trackIndex(TrackId::Eight08s) || track == trackIndex(TrackId::Bass) || track == kMelodyTrack;
}

const TrackPattern* findTrack(const Arrangement& song, int track)
{
    for (const auto& pattern : song.tracks)
        if (trackIndex(pattern.id) == track)
            return &pattern;
    return nullptr;
}

bool isFilled(const Arrangement& song, int track)
{
    const auto* pattern = findTrack(song, track);
    return (pattern != nullptr && !pattern->notes.empty()) || !song.trackParts[static_cast<size_t>(track)].empty();
}
} // namespace

void VeltorTromzEditor::wireLane(TrackLane& lane)
{
    lane.onLaneVolume = [this](int track, int part, float db) {
        if (part < 0)
            processor.setStemGainDb(track, db);
        else
            processor.setPartGainDb(track, part, db);
    };
    lane.onSampleDropped = [this](int track, int part, juce::File file) { onSampleDropped(track, part, file); };
    addAndMakeVisible(lane);
}

void VeltorTromzEditor::updatePartLaneVisibility()
{
    const auto song = processor.copyArrangement();
    mainwindow::LaneCounts counts;
    for (size_t track = 0; track < kTrackCount; ++track)
    {
        counts.filled[track] = isFilled(song, static_cast<int>(track));
        counts.parts[track] = static_cast<int>(song.trackParts[track].size());
        counts.partsShown[track] = partsShown[track];
    }
    counts.vocalSlots = processor.vocals.getSlotCount();
    contentHeight = mainwindow::contentHeightFor(counts);
    resized();
}

void VeltorTromzEditor::refreshLanes()
{
    const auto song = processor.copyArrangement();
    const bool neural = song.kitId == kNeuralKitId;
    SoloState solo;
    {
        const juce::ScopedLock hold(processor.stateLock);
        solo = processor.mix.solo;
    }

    for (int track = 0; track < kTrackCount; ++track)
    {
        const auto index = static_cast<size_t>(track);
        auto& lane = lanes[index];
        const bool visible = (!neural && track == trackIndex(TrackId::FxSamples)) || isFilled(song, track);
        lane.setVisible(visible);
        if (!visible)
        {
            partHeaderLabels[index].setVisible(false);
            for (auto& partLane : partLanes[index])
                partLane.setVisible(false);
            continue;
        }

        const auto name = stemName(track);
        TrackPattern pattern;
        pattern.id = static_cast<TrackId>(track);
        pattern.name = name;
        pattern.colour = trackColour(track);
        if (const auto* found = findTrack(song, track))
        {
            pattern.notes = found->notes;
            pattern.muted = found->muted;
        }
        lane.setTrack(pattern, song.bars, song.ppq, song.bpm);
        lane.song = song;
        const int partCount = static_cast<int>(song.trackParts[index].size());
        lane.pitched = isPitchedTrack(track);
        lane.colourByPart = true;
        lane.partsIndicator = partCount < 1 ? 0 : partsShown[index] ? 2 : 1;
        lane.partIndex = -1;
        lane.nameWidth = track == kMelodyTrack ? kMelodyNameWidth : kNameWidth;
        lane.setTooltip(partsShown[index] ? juce::String("Double-click to hide the individual parts.")
                        : partCount >= 1  ? "Double-click to show the " + juce::String(partCount) + " parts."
                                          : juce::String());
        lane.midiChip.setTooltip("Drag the full " + name + " MIDI onto the playlist or piano roll.");
        lane.wavChip.setTooltip("Drag the full " + name + " audio onto the playlist as a WAV.");
        lane.sampleChip.setVisible(track != kMelodyTrack);
        lane.setUserSample(processor.partSampleName(track, -1));
        lane.setMuted(processor.isMuted(track, -1));
        lane.setSoloed(solo.tracks[index]);
        lane.volumeEnabled = !neural;
        lane.volumeSlider.setVisible(!neural);
        lane.volumeSlider.setValue(neural ? processor.getPartGainDb(track, -1) : stemGainDb(processor.mix, track),
                                   juce::dontSendNotification);
        lane.showMixFx(true);
        lane.setTranscribedMode(neural);

        partHeaderLabels[index].setVisible(partsShown[index] && partCount > 0);
        partHeaderLabels[index].setText(name + "   " + juce::String(partCount) + " PARTS", juce::dontSendNotification);

        for (int part = 0; part < kTrackCount; ++part)
        {
            auto& partLane = partLanes[index][static_cast<size_t>(part)];
            const bool partVisible = partsShown[index] && part < partCount;
            partLane.setVisible(partVisible);
            if (!partVisible)
                continue;
            const auto& songPart = song.trackParts[index][static_cast<size_t>(part)];
            const auto tag = partTag(static_cast<TrackId>(track), songPart);
            TrackPattern partPattern;
            partPattern.id = static_cast<TrackId>(track);
            partPattern.name = tag;
            partPattern.colour = songPart.colour;
            partPattern.notes = songPart.notes;
            partLane.setTrack(partPattern, song.bars, song.ppq, song.bpm);
            partLane.pitched = isPitchedTrack(track);
            partLane.partIndex = part;
            partLane.nameWidth = kMelodyNameWidth;
            partLane.midiChip.setTooltip("Drag the " + tag + " MIDI onto the FL Studio playlist or piano roll.");
            partLane.wavChip.setTooltip("Drag the " + tag + " audio onto the FL Studio playlist as a WAV.");
            partLane.volumeEnabled = false;
            partLane.volumeSlider.setVisible(false);
            partLane.setUserSample(processor.partSampleName(track, part));
            partLane.setMuted(processor.isMuted(track, part));
            partLane.setSoloed(solo.parts[index][static_cast<size_t>(part)]);
            partLane.showMixFx(true);
            partLane.setTranscribedMode(neural);
            if (track == kMelodyTrack && !neural)
                partLane.showInstrumentChoice(!songPart.notes.empty(),
                                              songPart.instrument != nullptr ? songPart.instrument->name : juce::String());
            partLane.repaint();
        }
    }

    const double songLength = neural ? processor.neuralEngine.takeSeconds.load() : song.bars * 4.0 * 60.0 / std::max(song.bpm, 1);
    const int slots = processor.vocals.getSlotCount();
    for (int slot = 0; slot < static_cast<int>(vocalLanes.size()); ++slot)
    {
        auto& lane = vocalLanes[static_cast<size_t>(slot)];
        lane.setVisible(slot < slots);
        if (slot >= slots)
            continue;
        const bool recording = processor.vocals.getRecordingSlot() == slot;
        const bool armed = processor.armedVocalSlot.load() == slot;
        lane.setVocalLane(processor.vocals.getSlotName(slot), processor.vocals.slotHasTake(slot), recording,
                          processor.vocals.isSlotMuted(slot), std::vector<float>(64, 0.0f));
        lane.clipOffsetSeconds = processor.vocals.getSlotStartSeconds(slot);
        lane.songSeconds = std::max(songLength, 1.0);
        lane.midiChip.text = recording ? "STOP" : armed ? "ARMED" : "ARM";
        lane.midiChip.active = recording || armed;
        lane.midiChip.repaint();
        lane.setMuted(processor.vocals.isSlotMuted(slot));
        lane.setSoloed(solo.vocals[static_cast<size_t>(slot)]);
        lane.showMixFx(true);
    }

    timeline.projectNumber = song.seed;
    timeline.bars = song.bars;
    timeline.bpm = song.bpm;
    timeline.fullSong = song.fullSong;
    timeline.neuralTakeMode = neural;
    timeline.takeSeconds = neural ? processor.neuralEngine.takeSeconds.load() : 0.0;
    timeline.repaint();

    juce::String status;
    if (generationRequested || processor.neuralEngine.isThreadRunning() || processor.neuralEngine.takeReady.load())
        status = processor.neuralEngine.getStatus();
    else
    {
        const juce::ScopedLock hold(processor.stateLock);
        status = processor.statusText;
    }
    statusLabel.setText(status, juce::dontSendNotification);
    if (genreBox.getText() != processor.genre)
    {
        fillGenreCombo(genreBox, processor.genre);
        genreBox.addItem("Auto (reference)", kAutoGenreItemId);
    }
    if (emotionBox.getText() != processor.emotion)
        fillMoodCombo(emotionBox, processor.emotion);
    referenceBox.setText(processor.reference, false);
    int tempo = 0;
    {
        const juce::ScopedLock hold(processor.stateLock);
        tempo = processor.song.bpm;
    }
    bpmSlider.setValue(tempo, juce::sendNotificationSync);

    updateKeyButton();
    updateHistoryButton();
    updatePartLaneVisibility();
}
