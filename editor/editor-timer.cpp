/*
 * Runs the window's periodic update, first taking in finished work and then showing the outcome.
 * Changes are found by comparison with what was last seen: the engine's result serial with the
 * applied one, the song's edit count with the shown one, and the thread's running state with that
 * of the previous tick. Song data is copied out under stateLock and the controls are updated after
 * its release. requestGeneration also calls the tick directly, so it must not rely on a fixed
 * interval between runs.
 */
#include "editor/veltor-tromz-editor.h"

#include "editor/generation-controls.h"
#include "editor/tempo-debounce.h"
#include "editor/timeline-math.h"
#include "neural/take-arrangement.h"

#include <utility>

// The window learns almost everything by polling: every tick brings the controls, the status
// line and the playhead in line with the processor and the engine.

namespace
{
constexpr const char* kSaveTooltip = "Save beat and lyrics as a project.";

void setTextIfChanged(juce::TextButton& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText(text);
}

int songTempo(VeltorTromzProcessor& processor)
{
    const juce::ScopedLock hold(processor.stateLock);
    return processor.song.bpm;
}

/** Moves a newly loaded neural take into the song; the song is built outside every lock. */
void commitNewTake(VeltorTromzProcessor& processor)
{
    auto& engine = processor.neuralEngine;
    // Acquire ordering keeps the reads of the take below from moving ahead of this load.
    const int serial = engine.resultSerial.load(std::memory_order_acquire);
    if (serial == processor.appliedTakeSerial)
        return;
    // Marked as applied before the work starts, so a tick that runs again from inside one of the
    // calls below returns above instead of committing the same take twice.
    processor.appliedTakeSerial = serial;
    auto take = arrangementFromNeuralTake(engine.getTakeInfo());
    // Read now because the take is moved into the song further down and is not to be used after
    // that.
    const int bpm = take.bpm;

    processor.stopAndClearPlayback();
    {
        const juce::ScopedLock hold(processor.stateLock);
        processor.song = std::move(take);
        // Raised under the same lock as the song is replaced, so no reader can see the new count
        // with the old song.
        ++processor.songEdits;
        processor.songReady = true;
        processor.statusText = engine.getStatus();
    }
    processor.setBpm(bpm);
    // Called with stateLock released, so whatever the callback does keeps no other thread waiting
    // for the song.
    if (processor.onSongChanged)
        processor.onSongChanged();
}

void applyControlRules(VeltorTromzEditor& window, const generationcontrols::Activity& activity)
{
    using generationcontrols::Rule;
    // Built anew on each call, since the rows point at the controls of the window passed in.
    const std::pair<juce::Component*, Rule> rows[] {
        { &window.playButton, Rule::play },
        { &window.genreBox, Rule::idle },
        { &window.emotionBox, Rule::idle },
        { &window.referenceBox, Rule::idle },
        { &window.exportButton, Rule::idleNotExporting },
        { &window.lyricsButton, Rule::idle },
        { &window.recoverButton, Rule::idleNotRecording },
        { &window.saveButton, Rule::idleNotRecording },
        { &window.openButton, Rule::idleNotRecording },
        { &window.keyBox, Rule::idle },
        { &window.bpmSlider, Rule::idle },
        { &window.masterEqButton, Rule::idle },
        { &window.compButton, Rule::idle },
        { &window.delayButton, Rule::idle },
        { &window.reverbButton, Rule::idle },
        { &window.limitButton, Rule::idle },
        { &window.fxOnButton, Rule::idleWithoutTake },
        { &window.addRecButton, Rule::idle },
    };
    for (const auto& [control, rule] : rows)
    {
        const bool enabled = generationcontrols::isEnabled(rule, activity);
        if (control->isEnabled() != enabled)
            control->setEnabled(enabled);
    }

    // When the history may be used at all, its buttons still show only the steps there are.
    if (generationcontrols::isEnabled(Rule::idleWithoutTake, activity))
        window.updateHistoryButton();
    else
        for (auto* button : { &window.historyButton, &window.undoButton, &window.redoButton })
            button->setEnabled(false);
}
} // namespace

void VeltorTromzEditor::timerCallback()
{
    auto& engine = processor.neuralEngine;
    tickDiscovery();
    finishRenderJob();
    // Has to precede the lane refresh: it raises songEdits, which the next call compares. In the
    // other order the lanes would show the old song for one more tick.
    commitNewTake(processor);
    refreshLanesWhenTheSongChanged();

    if (tempodebounce::isDue(pendingTempoBpm, pendingTempoDueMs, juce::Time::getMillisecondCounterHiRes(),
                             engine.isThreadRunning()))
    {
        // Clears the request while reading it, so one settled slider move leads to one edit. If
        // the edit is turned down, the slider returns to the song's tempo without a notification,
        // which would otherwise reach onTempoSliderChanged.
        const int bpm = std::exchange(pendingTempoBpm, 0);
        if (!runKeyTempoEdit(bpm, -1))
            bpmSlider.setValue(songTempo(processor), juce::dontSendNotification);
    }

    // Read after the tempo edit, so a thread started by it already counts in this tick.
    const bool running = engine.isThreadRunning();
    // True only in the tick where the thread is first seen stopped: running, running, stopped
    // fires on the third.
    if (wasEngineRunning && !running)
    {
        bpmSlider.setValue(songTempo(processor), juce::dontSendNotification);
        updateKeyButton();
    }
    wasEngineRunning = running;

    setTextIfChanged(generateButton, running ? "CANCEL" : "GENERATE");
    const bool takeMode = engine.takeReady.load();
    applyControlRules(*this, { running, takeMode, processor.exportRunning.load(),
                               processor.vocals.getRecordingSlot() != -1 });
    if (saveButton.getTooltip() != kSaveTooltip)
        saveButton.setTooltip(kSaveTooltip);

    endRecordingWithTransport();
    updateLearnAudioButton();
    processor.ensureAdsSync(false);

    // An action message stays up only while the status it covered is unchanged. Once the status
    // moves on, the message is erased, so it does not come back if the old status returns.
    auto status = currentStatusText();
    if (actionMessage.isNotEmpty() && status == actionMessageCovers)
        status = actionMessage;
    else
        actionMessage.clear();
    if (statusLabel.getText() != status)
        statusLabel.setText(status, juce::dontSendNotification);
    updatePlayButton();

    // The lanes measure in beats, while a take reports seconds: 8 seconds at 120 BPM are 16 beats.
    const double beats = takeMode ? timeline::secondsToBeats(engine.playSeconds.load(), songTempo(processor))
                                  : processor.playheadBeats.load();
    timeline.playheadBeats = beats;
    timeline.repaint();
    for (auto& lane : lanes)
    {
        lane.playheadBeats = beats;
        lane.repaint();
    }
    for (auto& lane : vocalLanes)
        if (lane.isVisible())
        {
            lane.playheadBeats = beats;
            lane.repaint();
        }
    for (auto& track : partLanes)
        for (auto& lane : track)
            if (lane.isVisible())
            {
                lane.playheadBeats = beats;
                lane.repaint();
            }
}

void VeltorTromzEditor::refreshLanesWhenTheSongChanged()
{
    juce::uint64 edits = 0;
    {
        const juce::ScopedLock hold(processor.stateLock);
        edits = processor.songEdits;
    }
    // Tests for a difference, not a step of one, so a count going from 4 to 7 between ticks costs
    // one refresh.
    if (edits != shownSongEdits)
        refreshLanes();
}
