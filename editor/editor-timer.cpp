#include "editor/veltor-tromz-editor.h"

#include "editor/timeline-math.h"

// The window learns almost everything by polling: every tick brings the controls, the status
// line and the playhead in line with the processor and the engine.

void VeltorTromzEditor::timerCallback()
{
    tickDiscovery();
    finishRenderJob();
    auto& engine = processor.neuralEngine;
    const bool takeMode = engine.takeReady.load();
    int bpm = 0;
    juce::String status;
    {
        const juce::ScopedLock hold(processor.stateLock);
        bpm = processor.song.bpm;
        status = processor.statusText;
    }
    if (generationRequested || engine.isThreadRunning() || takeMode)
        status = engine.getStatus();
    statusLabel.setText(status, juce::dontSendNotification);

    const double beats = takeMode ? timeline::secondsToBeats(engine.playSeconds.load(), bpm) : processor.playheadBeats.load();
    timeline.playheadBeats = beats;
    timeline.repaint();
    for (auto* group : { &lanes, &vocalLanes })
        for (auto& lane : *group)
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
    endRecordingWithTransport();
    updateLearnAudioButton();
    updatePlayButton();
}
