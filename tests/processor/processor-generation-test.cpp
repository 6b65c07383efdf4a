/*
 * Runs the processor's beat generation and melody sound calls directly and checks the takes, song,
 * texts and callbacks they leave behind. Each accepted call adds one take, and restoring a take
 * puts its song, genre and tempo back without adding another. Background jobs share the processor
 * with the test, so both tests drain the pool before their locals go.
 */
#include "processor/veltor-tromz-processor.h"

#include "processor/processor-test-support.h"
#include "song/notes-signature.h"

#include <gtest/gtest.h>

using processortest::drainPool;
using processortest::bpmParameterOf;

TEST(ProcessorGeneration, generatedSongsBecomeTakesAndARestoreBringsOneBack)
{
    VeltorTromzProcessor processor;
    int songChanges = 0;
    processor.onSongChanged = [&songChanges] { ++songChanges; };
    processor.playing = true;

    // With 0 as the sixth argument the test only asks that the tempo parameter and the song agree.
    // The second call passes 92 there and must get exactly 92.
    processor.generateBeat("trap", "dark", "", 0, false, 0, false);
    EXPECT_FALSE(processor.playing.load());
    ASSERT_EQ(processor.takes.size(), 1u);
    EXPECT_EQ(processor.currentTake, 0);
    EXPECT_EQ(processor.takes[0].label, "Generate");
    EXPECT_EQ(processor.takeHistoryLabel(), "Generate  (1/1)");
    EXPECT_EQ(bpmParameterOf(processor), processor.copyArrangement().bpm);
    EXPECT_TRUE(processor.statusText.startsWith(processor.songSummaryLine()));
    EXPECT_EQ(processor.variation.load(), 2);
    const auto firstSong = processor.copyArrangement();

    processor.generateBeat("drill", "cold", "", 7, false, 92, false);
    ASSERT_EQ(processor.takes.size(), 2u);
    EXPECT_EQ(processor.takes[1].label, "Generate (seed)");
    EXPECT_EQ(processor.copyArrangement().bpm, 92);
    EXPECT_EQ(processor.genre, "drill");
    EXPECT_EQ(songChanges, 2);

    // restoreTake receives the take itself, so the test sets the index by hand. The restore must
    // fire the song callback once more: two generations and one restore make 3.
    processor.currentTake = 0;
    processor.restoreTake(processor.takes[0]);
    EXPECT_EQ(processor.genre, "trap");
    EXPECT_EQ(processor.copyArrangement().bpm, firstSong.bpm);
    EXPECT_EQ(processor.copyArrangement().tracks[0].notes.size(), firstSong.tracks[0].notes.size());
    EXPECT_EQ(processor.statusText, "History: Generate");
    EXPECT_EQ(bpmParameterOf(processor), firstSong.bpm);
    EXPECT_EQ(songChanges, 3);

    EXPECT_FALSE(processor.assignUserSample(8, juce::File("/nowhere.wav"), -1));
    drainPool(processor);
}

TEST(ProcessorGeneration, aMelodySoundIsTakenOnlyForTheNotesItWasMadeFrom)
{
    VeltorTromzProcessor processor;
    const auto song = processor.copyArrangement();
    ASSERT_FALSE(song.parts(TrackId::Melody).empty());
    const auto signature = notesSignature(song, 0);
    auto instrument = std::make_shared<RenderedInstrument>();

    // Each call has one thing wrong, first the signature, then the part index 99, so either alone
    // must be enough to leave the song and the takes untouched.
    processor.setMelodyPartInstrument(0, instrument, "stale");
    processor.setMelodyPartInstrument(99, instrument, signature);
    EXPECT_TRUE(processor.takes.empty());
    EXPECT_EQ(processor.copyArrangement().parts(TrackId::Melody)[0].instrument, nullptr);

    processor.setMelodyPartInstrument(0, instrument, signature);
    ASSERT_EQ(processor.takes.size(), 1u);
    EXPECT_EQ(processor.takes[0].label, "Melody sound");
    EXPECT_EQ(processor.copyArrangement().parts(TrackId::Melody)[0].instrument, instrument);
    drainPool(processor);
}
