#include "editor/veltor-tromz-editor.h"

#include "editor/recording-rules.h"
#include "editor/timeline-math.h"

// Play, stop and seek for whichever song plays: the loaded neural take or the composed song.
// The same press records a vocal take when a REC lane is armed. The timer shows where it plays.

namespace
{
constexpr const char* kRecordingFailedTitle = "Recording could not start";

/** Starts the take from where it stands, or from its start once it has played to its end; an
    empty take does not start. */
void startTake(NeuralBeatEngine& engine)
{
    const juce::ScopedLock hold(engine.resultLock);
    const int length = engine.takeAudio.getNumSamples();
    if (length < 1)
        return;
    if (engine.playPosition >= length - 1)
        engine.playPosition = 0.0;
    engine.takeReady = true;
    engine.neuralPlaying = true;
}

/** Opens the microphone into the armed slot and starts the song with it; on failure the
    processor's status says why and the slot stays armed. */
void startVocalRecording(VeltorTromzEditor& editor, int slot)
{
    auto& processor = editor.processor;
    auto& engine = processor.neuralEngine;
    auto& bank = processor.vocals;
    recording::TransportNow now;
    {
        const juce::ScopedLock hold(processor.stateLock);
        if (slot < 0 || !processor.songReady || slot >= bank.getSlotCount())
            return;
        now.bpm = processor.song.bpm;
        now.bars = processor.song.bars;
    }
    now.neuralTake = engine.takeReady.load();
    now.takePositionSeconds = engine.playSeconds.load();
    now.takeLengthSeconds = engine.takeSeconds.load();
    now.composedBeats = processor.positionBeats.load();
    now.songSampleRate = processor.currentSampleRate;
    now.bankHostSampleRate = bank.getHostSampleRate();
    const auto start = recording::recordingStart(now);
    if (now.neuralTake && start.rewindTake)
    {
        const juce::ScopedLock hold(engine.resultLock);
        engine.playPosition = 0.0;
        engine.playSeconds = 0.0;
    }

    if (slot < bank.getSlotCount() && editor.openMicrophone)
        editor.openMicrophone(slot, start.startSeconds, start.songLengthSeconds);

    if (bank.getRecordingSlot() == -1)
    {
        auto reason = bank.getLastError();
        if (reason.isEmpty())
            reason = VocalBank::microphoneUnavailableMessage;
        const juce::ScopedLock hold(processor.stateLock);
        processor.statusText = reason;
        return;
    }
    if (now.neuralTake)
        startTake(engine);
    else
        processor.setPlaying(true);
    editor.announceStateChange();
}
} // namespace

void VeltorTromzEditor::togglePlayback()
{
    auto& engine = processor.neuralEngine;
    const bool neural = engine.takeReady.load();
    const bool playing = neural ? engine.neuralPlaying.load() : processor.playing.load();

    // A take that has just filled the rest of the song still waits for its commit: this press
    // ends it, as it ends a running take, rather than recording over it.
    if (processor.vocals.getRecordingSlot() != -1 || processor.vocals.hasFilledCapture())
    {
        processor.vocals.commitTake();
        processor.armedVocalSlot = -1;
        announceStateChange();
        if (neural)
            engine.neuralPlaying = false;
        else
            processor.setPlaying(false);
    }
    else if (playing || processor.armedVocalSlot.load() == -1)
    {
        if (neural)
        {
            processor.fxRack.reset();
            if (playing)
                engine.neuralPlaying = false;
            else
                startTake(engine);
        }
        else
        {
            processor.setPlaying(!processor.playing.load());
        }
    }
    else
    {
        startVocalRecording(*this, processor.armedVocalSlot.load());
        if (processor.vocals.getRecordingSlot() == -1 && showWarning)
        {
            juce::String reason;
            {
                const juce::ScopedLock hold(processor.stateLock);
                reason = processor.statusText;
            }
            showWarning(kRecordingFailedTitle, reason);
        }
    }
    refreshLanes();
    updatePlayButton();
}

void VeltorTromzEditor::onTimelineSeek(double beats)
{
    // A take records on from where it started, so a song that jumped under it would play
    // the rest of the take against other bars than the singer heard.
    if (processor.vocals.getRecordingSlot() != -1)
        return;
    auto& engine = processor.neuralEngine;
    if (!engine.takeReady.load())
    {
        processor.pendingSeekBeats.store(timeline::songSeekBeats(beats), std::memory_order_release);
        return;
    }
    int bpm = 0;
    {
        const juce::ScopedLock hold(processor.stateLock);
        bpm = processor.song.bpm;
    }
    const juce::ScopedLock hold(engine.resultLock);
    const auto seek = timeline::takeSeek(beats, bpm, engine.takeSampleRate, engine.takeAudio.getNumSamples());
    engine.playPosition = seek.samples;
    engine.playSeconds.store(seek.seconds, std::memory_order_release);
}
