/*
 * Follows a groove from a MIDI file on disk to notes in a song. readMidiGroove parses one file,
 * importMidiGroove picks one from a folder by hint and key, grooveToHits tiles the beats over the
 * song, and addGrooveNote places notes in a track and its part. The file tests write small
 * fixtures into fresh sandbox folders, and a refused file or an unsuccessful search shows up as a
 * groove without hits.
 */
#include "composer-test-songs.h"
#include "composer/midi-groove-import.h"
#include "sounds/midi-fixtures.h"
#include "support/hostile-files.h"
#include "support/sandbox.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
// At 100 ticks per quarter note, beats with two decimals fall on whole file ticks: beat 1.5 is
// tick 150.
constexpr int kFilePpq = 100;

struct Hit
{
    // Counted in quarter notes from the start of the file, so 4.0 opens the second bar of 4/4.
    double beat;
    int velocity;
};

// A numerator of 0 leaves the time signature event out, which the reader takes as 4/4. The padding
// goes to the fixture writer to make a file larger without adding hits.
void writeMidi(const juce::File& file, std::initializer_list<Hit> hits, int numerator = 0, int padBytes = 0)
{
    juce::MidiMessageSequence track;
    if (numerator > 0)
        track.addEvent(juce::MidiMessage::timeSignatureMetaEvent(numerator, 4), 0.0);
    for (const auto& hit : hits)
    {
        const double tick = hit.beat * kFilePpq;
        track.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(hit.velocity)), tick);
        track.addEvent(juce::MidiMessage::noteOff(1, 36), tick + 10.0);
    }
    // JUCE does not link a note-on to its note-off while events are being added, so the pairs are
    // matched once the track is complete.
    track.updateMatchedPairs();
    midifixture::writeTrack(file, track, kFilePpq, padBytes);
}

// Spreads the hits evenly over each bar of four beats: 8 per bar puts one on every half beat. Only
// note-ons are written, as the tests that use this depend on the number of onsets.
void writeEveryBeat(const juce::File& file, int bars, int hitsPerBar)
{
    juce::MidiMessageSequence track;
    for (int bar = 0; bar < bars; ++bar)
        for (int k = 0; k < hitsPerBar; ++k)
            track.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 90),
                           (bar * 4.0 + k * 4.0 / hitsPerBar) * kFilePpq);
    midifixture::writeTrack(file, track, kFilePpq);
}
} // namespace

TEST(MidiGrooveImport, readsFourFourFilesAndRefusesTheRest)
{
    const auto folder = sandbox::freshFolder("groove-read");
    const auto plain = folder.getChildFile("plain.mid");
    // Beat 31.99 is still inside the eighth bar, which ends at beat 32, so the groove counts as 8
    // bars.
    writeMidi(plain, { { 0.0, 100 }, { 1.5, 80 }, { 31.99, 70 } });
    const auto groove = readMidiGroove(plain);
    ASSERT_EQ(groove.hits.size(), 3u);
    EXPECT_EQ(groove.bars, 8);
    EXPECT_EQ(groove.path, plain.getFullPathName());
    EXPECT_DOUBLE_EQ(groove.hits[1].beat, 1.5);
    EXPECT_EQ(groove.hits[1].velocity, 80);

    // The hit on beat 4.0 opens the second bar, which is enough to make the groove two bars long.
    const auto fourFour = folder.getChildFile("four.mid");
    writeMidi(fourFour, { { 0.0, 100 }, { 4.0, 90 } }, 4);
    EXPECT_EQ(readMidiGroove(fourFour).bars, 2);

    const auto waltz = folder.getChildFile("waltz.mid");
    writeMidi(waltz, { { 0.0, 100 } }, 3);
    EXPECT_TRUE(readMidiGroove(waltz).hits.empty());

    // Beat 32.0 would open a ninth bar. That one late hit refuses the whole file, including the
    // valid hit on beat 0.
    const auto tooLong = folder.getChildFile("long.mid");
    writeMidi(tooLong, { { 0.0, 100 }, { 32.0, 100 } });
    EXPECT_TRUE(readMidiGroove(tooLong).hits.empty());

    // The padding alone equals the limit, so the MIDI data takes the file past it. The size is
    // checked first to show that the fixture really is too large.
    const auto huge = folder.getChildFile("huge.mid");
    writeMidi(huge, { { 0.0, 100 } }, 0, static_cast<int>(kMaxGrooveFileBytes));
    EXPECT_GT(huge.getSize(), kMaxGrooveFileBytes);
    EXPECT_TRUE(readMidiGroove(huge).hits.empty());
}

// Pitch does not keep hits apart: notes 36 and 38 on beat 0 fold into one hit, which has velocity
// 111.
TEST(MidiGrooveImport, hitsOnTheSameRoundedPositionCountOnce)
{
    const auto file = sandbox::freshFolder("groove-same").getChildFile("kick.mid");
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 111), 0.0);
    track.addEvent(juce::MidiMessage::noteOn(1, 38, (juce::uint8) 55), 0.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(kFilePpq);
    midi.addTrack(track);
    {
        // The stream is closed at the end of this scope, so its buffered bytes are on disk before
        // the file is read back.
        juce::FileOutputStream out(file);
        midi.writeTo(out);
    }
    const auto groove = readMidiGroove(file);
    ASSERT_EQ(groove.hits.size(), 1u);
    EXPECT_EQ(groove.hits[0].velocity, 111);
}

TEST(MidiGrooveImport, brokenFilesAreSkippedWithoutACrash)
{
    const auto folder = sandbox::freshFolder("groove-broken");
    const auto whole = folder.getChildFile("kick-whole.mid");
    writeMidi(whole, { { 0.0, 100 }, { 2.0, 90 }, { 5.0, 80 } });
    juce::MemoryBlock bytes;
    ASSERT_TRUE(whole.loadFileAsData(bytes));

    // A MIDI file opens with a 14-byte header chunk, followed by an 8-byte track chunk header. The
    // cuts therefore fall inside the file tag, right after the header, inside the track header,
    // and just before the end of the file.
    for (size_t cut : { size_t { 3 }, size_t { 14 }, size_t { 20 }, bytes.getSize() - 3 })
    {
        const auto truncated = folder.getChildFile("kick-cut" + juce::String(static_cast<int>(cut)) + ".mid");
        truncated.replaceWithData(bytes.getData(), cut);
        // The result is ignored because a cut file may still give some hits; the call only has to
        // return.
        readMidiGroove(truncated);
    }
    // The fixed seed damages the same bytes on each run. Every round starts again from the intact
    // bytes, so damage does not add up, and overwrites at most six of them.
    juce::Random random(1234);
    for (int round = 0; round < 50; ++round)
    {
        juce::MemoryBlock garbage(bytes);
        for (int flips = 0; flips < 6; ++flips)
            static_cast<char*>(garbage.getData())[random.nextInt(static_cast<int>(garbage.getSize()))] =
                static_cast<char>(random.nextInt(256));
        // All rounds reuse this name, so only the last damaged file is still there for the import
        // below.
        const auto file = folder.getChildFile("kick-garbage.mid");
        file.replaceWithData(garbage.getData(), garbage.getSize());
        readMidiGroove(file);
    }
    folder.getChildFile("kick-text.mid").replaceWithText("not a midi file at all");

    // Broken files are passed over until the whole one is found.
    const auto groove = importMidiGroove(folder, "kick", 0);
    EXPECT_EQ(groove.path, whole.getFullPathName());
}

TEST(MidiGrooveImport, choosesByHintAndKeyAndRefusesOverFullGrooves)
{
    const auto folder = sandbox::freshFolder("groove-choice");
    writeMidi(folder.getChildFile("a-kick.mid"), { { 0.0, 100 } });
    writeMidi(folder.getChildFile("b-kick.mid"), { { 1.0, 100 } });
    // This kick file lies in a subfolder whose name does not contain the hint.
    writeMidi(folder.getChildFile("Drum Grooves/kick-loop.mid"), { { 2.0, 100 } });
    // The word "hats" appears only in the folder name, so the hint has to match there, regardless
    // of case. The upper-case extension must be accepted too.
    writeMidi(folder.getChildFile("Hats/closed.MIDI"), { { 0.5, 60 } });
    // The name and the text both contain the hint, but the extension is not a MIDI one.
    folder.getChildFile("kick-notes.txt").replaceWithText("kick");

    EXPECT_TRUE(importMidiGroove(folder, "kick", 3).path.endsWith("b-kick.mid"));
    EXPECT_TRUE(importMidiGroove(folder, "kick", 4).path.endsWith("a-kick.mid"));
    EXPECT_TRUE(importMidiGroove(folder, "hats", 0).path.endsWith("closed.MIDI"));
    EXPECT_TRUE(importMidiGroove(folder, "snare", 0).hits.empty());
    EXPECT_TRUE(importMidiGroove(folder.getChildFile("missing"), "kick", 0).hits.empty());

    // The number of hits allowed depends on the hint. Over four bars, 28 kick hits are refused and
    // 24 are taken, while 36 snare hits are refused and 32 are taken.
    const auto crowded = sandbox::freshFolder("groove-crowded");
    writeEveryBeat(crowded.getChildFile("a-kick.mid"), 4, 7);
    writeEveryBeat(crowded.getChildFile("b-kick.mid"), 4, 6);
    EXPECT_TRUE(importMidiGroove(crowded, "kick", 0).path.endsWith("b-kick.mid"));
    // While this is the only snare file there is nothing to fall back on, so the import comes back
    // empty until the next file is added.
    writeEveryBeat(crowded.getChildFile("c-snare.mid"), 4, 9);
    EXPECT_TRUE(importMidiGroove(crowded, "snare", 0).hits.empty());
    writeEveryBeat(crowded.getChildFile("d-snare.mid"), 4, 8);
    EXPECT_TRUE(importMidiGroove(crowded, "snare", 0).path.endsWith("d-snare.mid"));
}

TEST(MidiGrooveImport, linkLoopsAndPipesInTheFolderArePassedOver)
{
    const auto folder = sandbox::freshFolder("groove-hostile");
    writeMidi(folder.getChildFile("b-kick.MID"), { { 0.0, 100 } });
    hostile::makeLinkLoops(folder.getChildFile("loops"));
    // Opening a named pipe for reading blocks until something writes to it, so a scan that tried
    // to read this entry as a file could hang.
    hostile::makePipe(folder.getChildFile("a-kick.mid"));
    // Two neighbouring keys are tried so that a choice by key gets the chance to land on either
    // kick name.
    for (uint32_t key : { 0u, 1u })
        EXPECT_TRUE(importMidiGroove(folder, "kick", key).path.endsWith("/b-kick.MID")) << key;
}

TEST(MidiGrooveImport, twoBarGrooveTilesOverEightBars)
{
    auto song = composertest::emptySong(8);
    MidiGroove groove;
    groove.hits = { { 1.5, 90 } };
    groove.bars = 2;
    const auto ticks = grooveToHits(song, groove);
    ASSERT_EQ(ticks.size(), 4u);
    // Beat 1.5 at 960 ticks per beat is tick 1440. The two-bar groove repeats every 7680 ticks,
    // which gives four hits in eight bars.
    const int expected[] = { 1440, 9120, 16800, 24480 };
    for (size_t index = 0; index < ticks.size(); ++index)
    {
        EXPECT_EQ(ticks[index].tick, expected[index]);
        EXPECT_EQ(ticks[index].velocity, 90);
    }

    // Beat 31.5 lies in bar 8, past the end of a four-bar song. The hit is dropped, not wrapped
    // round to an earlier bar.
    groove.hits = { { 31.5, 90 } };
    groove.bars = 8;
    song.bars = 4;
    EXPECT_TRUE(grooveToHits(song, groove).empty());
}

TEST(MidiGrooveImport, grooveNotesStayInsideTheSongAndItsParts)
{
    auto song = composertest::emptySong(1);
    // The track has no part yet, so the note is not added to the track either.
    addGrooveNote(song, TrackId::Kick, 0, 100, 36, 100, 0);
    EXPECT_TRUE(song.tracks[0].notes.empty());

    addPart(song, TrackId::Kick, "KICK", "kick", 0.9f);
    song.parts(TrackId::Kick)[0].instId = "kick";
    // Starts run from 0 up to, but not including, the end of the one-bar song, so this call and
    // the next add nothing.
    addGrooveNote(song, TrackId::Kick, -1, 100, 36, 100, 0);
    addGrooveNote(song, TrackId::Kick, kTicksPerBar, 100, 36, 100, 0);
    // A length of 0 is raised to one tick, and the next note is cut from 960 to the 100 ticks left
    // in the bar.
    addGrooveNote(song, TrackId::Kick, 0, 0, 36, 100, 0);
    addGrooveNote(song, TrackId::Kick, kTicksPerBar - 100, 960, 36, 100, 0);
    // The last argument picks the part. There is only part 0, so asking for part 3 adds nothing
    // and the count stays at two.
    addGrooveNote(song, TrackId::Kick, 10, 100, 36, 100, 3);
    ASSERT_EQ(song.tracks[0].notes.size(), 2u);
    EXPECT_EQ(song.tracks[0].notes[0].dur, 1);
    EXPECT_EQ(song.tracks[0].notes[1].dur, 100);
    EXPECT_EQ(song.tracks[0].notes[1].ch, 1);
    EXPECT_EQ(song.tracks[0].notes[1].patchId, "kick");
    EXPECT_FLOAT_EQ(song.tracks[0].notes[1].gain, 0.9f);
    // The part holds its own copy of both notes, and the track's copies carry the part's
    // instrument and gain.
    EXPECT_EQ(song.parts(TrackId::Kick)[0].notes.size(), 2u);
}
