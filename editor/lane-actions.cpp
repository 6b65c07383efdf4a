/*
 * Carries out the lane controls' actions against one of two sources: the composed song, or the
 * neural take once takeReady is set. The song and its mix settings are touched under the state
 * lock, the take's parts and play position under the engine's result lock; where both are needed,
 * the state lock comes first. Vocal lanes go through the vocal bank, with one slot armed at a
 * time. Handlers change the processor first and then refresh the lanes, so the display follows the
 * stored state.
 */
#include "editor/veltor-tromz-editor.h"

#include "common/desktop-open.h"
#include "common/paths.h"
#include "editor/lane-share.h"
#include "editor/lane-take-parts.h"
#include "editor/recording-rules.h"
#include "editor/timeline-math.h"
#include "fx/stem-fx-params.h"
#include "processor/neural-stem-mixer.h"
#include "project/part-mix-tree.h"

// What the lanes do when the producer uses them: drag-out, mute, solo and volume of tracks and
// parts, and the REC lanes' vocal workflow. Every handler runs on the message thread.

namespace
{
constexpr const char* kVocalExportsFolderName = "VELTOR Tromz Exports";
constexpr double kFallbackRenderRate = 44100.0;

juce::String recName(int slot)
{
    // Slots count from 0 and names from 1, so slot 0 reads "REC 1".
    return "REC " + juce::String(slot + 1);
}

bool isSongTrack(int track)
{
    return track >= 0 && track < kTrackCount;
}

/** A slot's take counts only with its has-take flag and at least one sample. */
bool slotHoldsTake(const VocalBank& bank, int slot)
{
    // Stays 0 if the visitor is not called, so such a slot counts as empty.
    int samples = 0;
    bank.visitTake(slot, [&samples](int, double, double, const juce::AudioBuffer<float>& take) {
        samples = take.getNumChannels() > 0 ? take.getNumSamples() : 0;
    });
    return bank.slotHasTake(slot) && samples >= 1;
}

/** The solo flags go to the take too, under the state lock (the state lock, then the
    engine's result lock). */
void publishSolo(VeltorTromzProcessor& processor)
{
    processor.neuralEngine.applySoloState(processor.mix.solo);
}
} // namespace

// Fills the editor's outward hooks and connects each vocal lane to its handler. The lambdas hold a
// bare pointer to the editor, so they must not be called after it is gone.
void VeltorTromzEditor::wireLaneActions()
{
    dragFilesOut = [this](const juce::StringArray& paths) {
        // The false forbids moving: the drop target may copy the files but not take them away from
        // the export folder.
        juce::DragAndDropContainer::performExternalDragDropOfFiles(paths, false, this);
    };
    revealFile = [](const juce::File& file) { revealInFileManager(file); };
    showWarning = [](const juce::String& title, const juce::String& message) {
        // Returns at once; the message thread is not held until the user closes the box.
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
    };
    openMicrophone = [this](int slot, double startSeconds, double songLengthSeconds) {
        return processor.vocals.armSlot(slot, startSeconds, songLengthSeconds);
    };

    for (int index = 0; index < static_cast<int>(vocalLanes.size()); ++index)
    {
        auto& lane = vocalLanes[static_cast<size_t>(index)];
        // The lane's own track and part arguments are ignored. The index, captured by value, says
        // which slot is meant.
        lane.onSoloToggled = [this, index](int, int) { onVocalSolo(index); };
        lane.onMuteToggled = [this, index](int, int) { onVocalMute(index); };
        lane.onVocalOffset = [this, index](double seconds) { onVocalOffset(index, seconds); };
        lane.onArmVocal = [this, index] { onArmVocal(index); };
        lane.onClearVocal = [this, index] { onClearVocal(index); };
        lane.onExportVocal = [this, index] { onExportVocal(index); };
    }
}

void VeltorTromzEditor::announceStateChange()
{
    if (processor.onSongChanged)
        processor.onSongChanged();
}

void VeltorTromzEditor::addVocalLane()
{
    const int slot = processor.vocals.addSlot();
    announceStateChange();
    // A negative slot means none was added, so there is no lane to show.
    if (slot < 0)
    {
        showActionMessage("Vocal track limit reached (" + juce::String(VocalBank::maxSlots) + ").");
        return;
    }
    refreshLanes();
    showActionMessage(recName(slot) + " added - ARM the lane, seek, then press PLAY.");
}

// Has to be called repeatedly: it finds the end of a recording by comparing the transport now with
// the slot noted at the previous call.
void VeltorTromzEditor::endRecordingWithTransport()
{
    auto& engine = processor.neuralEngine;
    // Only one transport counts, the take's when a take is ready and the song's otherwise.
    const bool transportPlaying = engine.takeReady.load() ? engine.neuralPlaying.load() : processor.playing.load();
    // A take that reached the song's end has ended as a stop ends it: the lane is disarmed, so
    // the next PLAY plays the take back instead of recording over it.
    const bool stoppedWhileRecording = !transportPlaying && lastRecordingSlot != -1;
    // Two ways to finish: the capture is full, or a slot is armed and the transport has stopped
    // since a recording was last seen. A lane that is armed but has not recorded yet meets neither
    // and stays armed.
    if (processor.vocals.hasFilledCapture() || (processor.armedVocalSlot.load() != -1 && stoppedWhileRecording))
    {
        processor.vocals.commitTake();
        processor.armedVocalSlot = -1;
        announceStateChange();
        refreshLanes();
    }
    // Noted last, so the comparison above still sees the previous call's slot. Updating it earlier
    // could hide a recording that has just ended.
    lastRecordingSlot = processor.vocals.getRecordingSlot();
}

// Writes the chosen stem or part to a file and hands it to the drag. Each branch adds a file only
// on success, so a failed export leaves the list empty and no drag starts.
void VeltorTromzEditor::onShareStem(int track, bool asAudio, int part)
{
    const auto song = processor.copyArrangement();
    auto& exporter = processor.stemExporter;
    juce::StringArray files;
    // Success alone is not enough; the file must also exist, or the drag would offer a path with
    // nothing behind it.
    const auto addIfWritten = [&files](bool written, const juce::File& file) {
        if (written && file.existsAsFile())
            files.add(file.getFullPathName());
    };

    if (!processor.neuralEngine.takeReady.load())
    {
        {
            // The lock covers only the setup of the exporter. The export itself runs after this
            // block, so a slow render does not keep the state locked.
            const juce::ScopedLock hold(processor.stateLock);
            exporter.engine.sampleBank = &processor.sampleBank;
            writePartMixFx(exporter.partMixFx, *processor.layerFx);
            exporter.stemFx = processor.stemFx.params;
            exporter.useMixFx = true;
            for (int t = 0; t < kTrackCount; ++t)
            {
                exporter.mutes[(size_t) t][kWholeTrackMute] = processor.mix.trackMuted[t];
                // Part mutes are stored one place up, part 0 at index 1, apart from the
                // whole-track entry.
                for (int p = 0; p < kMixPartCount; ++p)
                    exporter.mutes[(size_t) t][(size_t) (p + 1)] = processor.mix.partMuted[t][p];
            }
        }
        juce::File out;
        // A rate of 1.0 or less counts as not set yet, and the render then uses the fallback.
        const double rate = processor.currentSampleRate > 1.0 ? processor.currentSampleRate : kFallbackRenderRate;
        const bool written = asAudio ? renderStemOffline(out, exporter, song, track, part, rate)
                                     : exportMidiFile(out, exporter, song, track, part);
        addIfWritten(written, out);
    }
    else if (!asAudio)
    {
        // MIDI comes from the copied song even while a take is loaded, since the take's bounces
        // are audio.
        juce::File out;
        addIfWritten(exportMidiFile(out, exporter, song, track, part), out);
    }
    else if (track == kEditedMixBus && part < 0)
    {
        // The "Full beat" entry: the whole take as the producer has edited it.
        const auto take = processor.neuralEngine.copyResult();
        // Works on a copied result, so the result lock is not held here during the bounce. Without
        // a mix there is nothing to write.
        if (take.mix != nullptr)
        {
            const auto folder = paths::temporaryFolder().getChildFile(lanes::kStemExportsFolderName);
            folder.createDirectory();
            const auto file = lanes::freshStemFile(folder, lanes::kFullBeatName, lanes::kFullBeatName);
            addIfWritten(bounceStemToWav(take, file, -1, kEditedMixBus), file);
        }
    }
    else
    {
        const auto take = processor.neuralEngine.copyResult();
        if (lanes::hasTakePart(take.parts, track, part) && take.mix != nullptr)
        {
            // A negative index means the whole track: its own bus is bounced under the lane name.
            // Otherwise that one part is bounced, named after the part, and the edited mix bus is
            // passed in place of the track.
            const int index = lanes::firstTakePartIndex(take.parts, track, part);
            const auto folder = paths::temporaryFolder().getChildFile(lanes::kStemExportsFolderName);
            folder.createDirectory();
            const auto laneName = stemName(track);
            const auto file = lanes::freshStemFile(folder, index < 0 ? laneName : take.parts[static_cast<size_t>(index)].name,
                                                   laneName);
            addIfWritten(bounceStemToWav(take, file, index, index < 0 ? track : kEditedMixBus), file);
        }
    }

    if (!files.isEmpty() && dragFilesOut)
    {
        // Set before the callback, so the list is already in place while the drag runs.
        draggedOutFiles = files;
        dragFilesOut(files);
    }
}

void VeltorTromzEditor::onMuteToggled(int track, int part)
{
    if (processor.neuralEngine.takeReady.load())
    {
        // The mute is flipped in the engine's live result, not in a copy, so the lock must span
        // the whole change.
        const juce::ScopedLock hold(processor.neuralEngine.resultLock);
        lanes::toggleTakeMute(processor.neuralEngine.lockedResult().parts, track, part);
    }
    else
    {
        const juce::ScopedLock hold(processor.stateLock);
        ::setMuted(processor.mix, track, part, !::isMuted(processor.mix, track, part));
    }
    refreshLanes();
}

void VeltorTromzEditor::onSoloToggled(int track, int part)
{
    // Both indices go straight into fixed arrays below, so this test must come first; part -1 is
    // allowed and means the whole track.
    if (isSongTrack(track) && part >= -1 && part < kMixPartCount)
    {
        const juce::ScopedLock hold(processor.stateLock);
        auto& solo = processor.mix.solo;
        auto& flag = part < 0 ? solo.tracks[static_cast<size_t>(track)]
                              : solo.parts[static_cast<size_t>(track)][static_cast<size_t>(part)];
        flag = !flag;
        // Published under the same lock as the flip, so the take cannot receive flags from before
        // this change.
        publishSolo(processor);
    }
    refreshLanes();
}

void VeltorTromzEditor::onLaneVolume(int track, int part, float db)
{
    // Part levels apply only to a loaded take. For a composed song the part is ignored and the
    // whole track's level is set.
    if (processor.neuralEngine.takeReady.load() && part >= 0)
        processor.setPartGainDb(track, part, db);
    else
        processor.setStemGainDb(track, db);

    // The open mix panel of the same track shows the level the lane just set.
    if (isSongTrack(track) && stemPanelPart == -1 && trackIndex(stemMixPanel.currentTrack()) == track
        && stemMixPanel.isShown())
        stemMixPanel.showVolume(trackVolumeDb(track));
}

void VeltorTromzEditor::onToggleParts(int track)
{
    if (isSongTrack(track))
        partsShown[static_cast<size_t>(track)] = !partsShown[static_cast<size_t>(track)];
    updatePartLaneVisibility();
    refreshLanes();
}

void VeltorTromzEditor::onArmVocal(int slot)
{
    // During a recording the button works as a transport toggle, whichever lane it belongs to, and
    // the arming is left alone.
    if (processor.vocals.getRecordingSlot() != -1)
    {
        togglePlayback();
        return;
    }
    // Both transports are stopped before arming, so arming never happens mid-playback and the user
    // can seek first.
    if (processor.neuralEngine.neuralPlaying.load())
        processor.neuralEngine.neuralPlaying = false;
    if (processor.playing.load())
        processor.setPlaying(false);
    // A second click on the armed lane disarms it, and a click on another lane moves the arming
    // there: with slot 1 armed, clicking 1 gives -1 and clicking 2 gives 2.
    processor.armedVocalSlot = processor.armedVocalSlot.load() == slot ? -1 : slot;
    refreshLanes();
    updatePlayButton();
    showActionMessage("Armed: seek to the hook or verse, then press PLAY to record.");
}

void VeltorTromzEditor::onVocalOffset(int slot, double seconds)
{
    auto& bank = processor.vocals;
    // The song never moves under a running recording, so a request then is dropped whole.
    if (bank.getRecordingSlot() != -1)
        return;
    // A slot the bank does not have skips the clip move, yet the request still seeks the playhead
    // below.
    const bool addedSlot = slot >= 0 && slot < bank.getSlotCount();
    if (addedSlot)
    {
        bank.setSlotStartSeconds(slot, recording::clipOffsetSeconds(seconds));
        // A lane with a recorded take only moves its clip; the playhead stays where it is.
        if (slotHoldsTake(bank, slot))
            return;
    }

    // An empty lane's clip marks where the next take starts: the playhead goes there.
    auto& engine = processor.neuralEngine;
    if (engine.takeReady.load())
    {
        // The length, rate and position belong to the same take, so they are read and written
        // under one lock. Otherwise the take could be replaced between the limit and the seek.
        const juce::ScopedLock hold(engine.resultLock);
        // At 60 BPM a beat lasts a second, so the seek takes the time as it is.
        const auto seek = timeline::takeSeek(seconds, 60, engine.takeSampleRate, engine.takeAudio.getNumSamples());
        engine.playPosition = seek.samples;
        engine.playSeconds.store(seek.seconds, std::memory_order_release);
        return;
    }
    // The tempo is copied out so that the lock is released before the conversion.
    int bpm = 0;
    {
        const juce::ScopedLock hold(processor.stateLock);
        bpm = processor.song.bpm;
    }
    // The song's seek is only left as a request in beats, not applied here. At 120 BPM, 3 seconds
    // are 6 beats.
    processor.pendingSeekBeats.store(timeline::songSeekBeats(timeline::secondsToBeats(seconds, bpm)),
                                     std::memory_order_release);
}

void VeltorTromzEditor::onClearVocal(int slot)
{
    processor.vocals.clearSlot(slot);
    announceStateChange();
    refreshLanes();
    showActionMessage(recName(slot) + " cleared.");
}

void VeltorTromzEditor::onExportVocal(int slot)
{
    auto& bank = processor.vocals;
    // Checked before the folder is created, so an empty lane leaves nothing on disk.
    if (slot < 0 || slot >= bank.getSlotCount() || !slotHoldsTake(bank, slot))
        return;
    const auto folder = paths::documentsFolder().getChildFile(kVocalExportsFolderName);
    folder.createDirectory();
    // The file number matches the lane's name: slot 0 is written as VELTOR_vocal_1.wav.
    const auto path = bank.saveTakeWav(slot, folder.getChildFile("VELTOR_vocal_" + juce::String(slot + 1) + ".wav"));
    // An empty path reports a failed save; the file is looked up as well before success is
    // announced.
    if (path.isEmpty() || !juce::File(path).existsAsFile())
    {
        showActionMessage("Nothing to export - record a take first.");
        return;
    }
    if (revealFile)
        revealFile(juce::File(path));
    showActionMessage("Vocal WAV exported.");
}

void VeltorTromzEditor::onVocalSolo(int slot)
{
    // The limit is the highest possible slot count, not the current one, unlike the mute below.
    if (slot >= 0 && slot < VocalBank::maxSlots)
    {
        const juce::ScopedLock hold(processor.stateLock);
        auto& flag = processor.mix.solo.vocals[static_cast<size_t>(slot)];
        flag = !flag;
        // The vocal flags sit in the same solo state as the tracks, so soloing a vocal must reach
        // the take too.
        publishSolo(processor);
    }
    refreshLanes();
}

void VeltorTromzEditor::onVocalMute(int slot)
{
    auto& bank = processor.vocals;
    // An unknown slot changes nothing, but the announcement and the refresh still follow.
    if (slot >= 0 && slot < bank.getSlotCount())
        bank.setSlotMuted(slot, !bank.isSlotMuted(slot));
    announceStateChange();
    refreshLanes();
}
