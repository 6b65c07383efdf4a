/*
 * Calls the window's timerCallback by hand, so a test decides exactly what changes between two
 * ticks. The pattern is to change the processor or its neural engine, tick, then read the window's
 * widgets or the processor's own fields. Where a test touches the processor's statusText before a
 * tick, it does so under stateLock, in a block of its own that ends before the tick.
 */
#include "generation-window.h"

#include <gtest/gtest.h>

// What the window's timer takes from the processor and the engine on each tick: a newly
// loaded take, and the status line's source.
using namespace generationtest;

namespace
{
// Besides the success flag it holds only the tempo and the family, the two values the first test
// looks for again in the song. Each DynamicObject is reference counted and handed to a juce::var,
// which keeps it alive and frees it, so nothing here is deleted by hand.
juce::var takeRecord(int bpm)
{
    auto* transcription = new juce::DynamicObject();
    transcription->setProperty("success", true);
    transcription->setProperty("bpm", bpm);
    auto* request = new juce::DynamicObject();
    request->setProperty("family", "drill");
    auto* record = new juce::DynamicObject();
    record->setProperty("transcription", juce::var(transcription));
    record->setProperty("request", juce::var(request));
    return juce::var(record);
}
} // namespace

TEST(TimerTick, aNewTakeStopsTheComposedSongAndBecomesTheSongOnce)
{
    Studio studio;
    auto& processor = studio.processor;
    int songChanges = 0;
    processor.onSongChanged = [&songChanges] { ++songChanges; };
    processor.setPlaying(true);

    NeuralBeatEngine::LoadedTakeAudio audio;
    audio.audio.setSize(2, 441);
    audio.audio.clear();
    // The buffer is moved into the engine, so it must not be read after this call.
    processor.neuralEngine.publishTake({}, {}, takeRecord(90), "Take loaded", std::move(audio));
    studio.window.timerCallback();

    EXPECT_FALSE(processor.playing.load());
    const auto song = processor.copyArrangement();
    EXPECT_EQ(song.kitId, "neural-audio");
    EXPECT_EQ(song.family, "drill");
    EXPECT_EQ(song.bpm, 90);
    EXPECT_EQ(processortest::bpmParameterOf(processor), 90);
    EXPECT_EQ(processor.statusText, "Take loaded");
    // Equal serials mark this take as applied, which leaves the second tick below with no newer
    // one to commit.
    EXPECT_EQ(processor.appliedTakeSerial, processor.neuralEngine.resultSerial.load());
    EXPECT_EQ(songChanges, 1);

    studio.window.timerCallback();
    EXPECT_EQ(songChanges, 1) << "a take is committed once";
}

TEST(TimerTick, theStatusLineFollowsTheProcessorUntilGenerateIsPressed)
{
    Studio studio;
    auto& window = studio.window;
    // Engine and processor get different words, so the label's text shows which of them a tick
    // read.
    studio.processor.neuralEngine.setStatus("engine words");
    {
        const juce::ScopedLock hold(studio.processor.stateLock);
        studio.processor.statusText = "studio words";
    }
    window.timerCallback();
    EXPECT_EQ(window.statusLabel.getText(), "studio words");
    EXPECT_EQ(window.undoButton.isEnabled(), studio.processor.currentTake > 0)
        << "an idle tick leaves UNDO to the history it has";

    // The processor's text is still the one already shown, so the next tick has no news that could
    // replace this message.
    window.showActionMessage("a message of the window's own");
    window.timerCallback();
    EXPECT_EQ(window.statusLabel.getText(), "a message of the window's own");
    {
        const juce::ScopedLock hold(studio.processor.stateLock);
        studio.processor.statusText = "newer studio words";
    }
    window.timerCallback();
    EXPECT_EQ(window.statusLabel.getText(), "newer studio words") << "the message gives way to news";

    window.generationRequested = true;
    window.timerCallback();
    EXPECT_EQ(window.statusLabel.getText(), "engine words");
}

TEST(TimerTick, aSavedTakeThatCannotReloadSaysWhyInsteadOfSummingUpNoSong)
{
    Studio studio;
    auto& processor = studio.processor;
    auto& engine = processor.neuralEngine;
    const auto take = generationtest::damagedTakeFolder(engine.getRendererFolder());
    ASSERT_NE(take, juce::File());

    // The saved state is unpacked, pointed at the damaged folder and packed again, so the take
    // comes in by the same path as a session being restored.
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("neuralTake", take.getFullPathName());
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    // The reload runs on the engine's thread; reading takeReady or songReady before that thread
    // ends could catch the state halfway.
    ASSERT_TRUE(processortest::pumpUntil([&] { return !engine.isThreadRunning(); }));
    ASSERT_FALSE(engine.takeReady.load());
    ASSERT_FALSE(processor.songReady) << "no composed song stands in for the take";

    studio.window.timerCallback();
    EXPECT_EQ(studio.window.statusLabel.getText(), engine.getStatus());
    EXPECT_FALSE(studio.window.statusLabel.getText().contains("BPM")) << "no summary of a song that is not there";
}

TEST(TimerTick, aNewWindowShowsTheSongsSummaryNotTheHintOfItsFirstRecLane)
{
    Studio studio;
    auto& window = studio.window;
    ASSERT_EQ(studio.processor.vocals.getSlotCount(), 1) << "the window adds its first REC lane itself";
    juce::String summary;
    {
        const juce::ScopedLock hold(studio.processor.stateLock);
        summary = studio.processor.statusText;
    }
    ASSERT_TRUE(summary.contains("BPM")) << summary;
    EXPECT_EQ(window.statusLabel.getText(), summary);
    window.timerCallback();
    EXPECT_EQ(window.statusLabel.getText(), summary) << "the summary stays after the first tick";
}

TEST(TimerTick, theTimelineAndTheLanesFollowATempoOrSongChangeAtTheNextTick)
{
    Studio studio;
    auto& window = studio.window;
    // Picks a tempo the timeline does not show yet, 171 or else 150, so the check cannot pass on a
    // value that was there before.
    const int tempo = window.timeline.bpm == 171 ? 150 : 171;
    ASSERT_TRUE(window.setReferenceTempo(tempo)) << "a tempo from the SONG / ARTIST box";
    window.timerCallback();
    EXPECT_EQ(window.timeline.bpm, tempo);
    EXPECT_EQ(window.lanes[0].bpm, tempo);
    EXPECT_EQ(window.vocalLanes[0].bpm, tempo);

    auto song = studio.processor.copyArrangement();
    song.bars = song.bars == 12 ? 16 : 12;
    studio.processor.setSong(song);
    window.timerCallback();
    EXPECT_EQ(window.timeline.bars, song.bars);
    // Four beats to the bar: 12 bars span 48 beats and 16 span 64.
    EXPECT_DOUBLE_EQ(window.lanes[0].beatsSpanned(), song.bars * 4.0);

    const auto refreshesBefore = window.shownSongEdits;
    window.timerCallback();
    EXPECT_EQ(window.shownSongEdits, refreshesBefore) << "an unchanged song refreshes nothing";
}
