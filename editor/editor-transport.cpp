#include "editor/veltor-tromz-editor.h"

#include "editor/timeline-math.h"

// Play, stop and seek for whichever song plays: the loaded neural take or the composed song.
// The timer shows where it plays.

void VeltorTromzEditor::togglePlayback()
{
    auto& engine = processor.neuralEngine;
    if (engine.takeReady.load())
    {
        processor.fxRack.reset();
        if (engine.neuralPlaying.load())
        {
            engine.neuralPlaying = false;
        }
        else
        {
            const juce::ScopedLock hold(engine.resultLock);
            const int length = engine.takeAudio.getNumSamples();
            // An empty take does not start.
            if (length >= 1)
            {
                if (engine.playPosition >= length - 1)
                    engine.playPosition = 0.0;
                engine.neuralPlaying = true;
            }
        }
    }
    else
    {
        processor.setPlaying(!processor.playing.load());
    }
    refreshLanes();
    updatePlayButton();
}

void VeltorTromzEditor::onTimelineSeek(double beats)
{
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
