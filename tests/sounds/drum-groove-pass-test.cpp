/*
 * Tests applyDrumGrooveMidi, which picks a MIDI file from a folder and replaces a song's kick,
 * snare and hat notes with its groove. The helpers write small groove files and build an eight-bar
 * song with one marked note on each drum track. A groove that was used shows in the song's style
 * summary, so most tests read that text, and an unchanged summary means that no file was applied.
 */
#include "sounds/drum-groove-pass.h"

#include "midi-fixtures.h"
#include "support/hostile-files.h"
#include "support/sandbox.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
struct Hit
{
    double beat;
    int note;
    int velocity;
};

// Writes the time signature first and then one note-on for each hit on the drum channel, 10. A
// beat is 480 ticks, so beat 3.5 lands on tick 1680.
void writeGroove(const juce::File& file, const std::vector<Hit>& hits, int numerator = 4)
{
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::timeSignatureMetaEvent(numerator, 4), 0.0);
    for (const Hit& hit : hits)
        track.addEvent(juce::MidiMessage::noteOn(10, hit.note, static_cast<juce::uint8>(hit.velocity)), hit.beat * 480.0);
    midifixture::writeTrack(file, track);
}

// In General MIDI these notes are kick, snare, closed hat, side stick and pedal hat. The
// velocities 127 and 10 lie outside the range the pass keeps, so the clamping at both ends can be
// seen.
const std::vector<Hit> kOneBar { { 0, 36, 127 }, { 1, 38, 90 }, { 2, 42, 10 }, { 3, 37, 80 }, { 3.5, 44, 70 } };

Arrangement drumSong(const char* family, int seed)
{
    Arrangement s;
    s.family = family;
    s.seed = seed;
    s.bars = 8;
    s.styleSummary = "Style";
    labelTracks(s);
    for (TrackId id : { TrackId::Kick, TrackId::Snare, TrackId::Hats })
    {
        addPart(s, id, "p", "r", 0.8f);
        addNote(s, id, 0, 0, 100, 60 + trackIndex(id), 100, -1.0f);
        // Marks the song's own note, so that a test can tell which patch a note from the groove
        // ends up with.
        s.tracks[static_cast<size_t>(trackIndex(id))].notes[0].patchId = "orig";
    }
    return s;
}
} // namespace

TEST(DrumGroovePass, skippedFamiliesSeedsAndFullSongsAreUnchanged)
{
    const juce::File folder = sandbox::freshFolder("grooves-skip");
    writeGroove(folder.getChildFile("a.mid"), kOneBar);
    Arrangement full = drumSong("house", 8);
    full.fullSong = true;
    // Trap and hiphop songs are skipped whatever the seed. A house song is skipped for seeds 5 and
    // 6, though seed 8 takes a groove, and it is skipped with seed 8 too when it is a full song.
    for (Arrangement s : { drumSong("trap", 8), drumSong("hiphop", 8), drumSong("house", 5), drumSong("house", 6), full })
    {
        // A copy taken before the call, since the pass changes the song in place.
        const Arrangement before = s;
        applyDrumGrooveMidi(s, folder);
        EXPECT_EQ(s.tracks[0].notes, before.tracks[0].notes);
        EXPECT_EQ(s.styleSummary, before.styleSummary);
    }
}

TEST(DrumGroovePass, aOneBarGrooveTilesOverTheSong)
{
    const juce::File folder = sandbox::freshFolder("grooves-tile");
    writeGroove(folder.getChildFile("Boom Bap 1.mid"), kOneBar);
    Arrangement s = drumSong("house", 8);
    applyDrumGrooveMidi(s, folder);
    EXPECT_EQ(s.styleSummary, "Style | Drum MIDI: Boom Bap 1");
    const auto& kicks = s.tracks[0].notes;
    // One kick per bar over eight bars.
    ASSERT_EQ(kicks.size(), 8u);
    // The song counts 960 ticks to a beat, so a bar is 3840 and the last kick starts at 7 * 3840 =
    // 26880.
    EXPECT_EQ(kicks[7].start, 7 * 3840);
    // The file's 127 is brought down to 115. At the other end, the hat's 10 is raised to 20
    // further below.
    EXPECT_EQ(kicks[0].vel, 115);
    EXPECT_EQ(kicks[0].dur, 120);
    const auto& snares = s.tracks[1].notes;
    ASSERT_EQ(snares.size(), 16u);
    // A plain snare hit takes the patch of the song's earlier snare note, while the side stick
    // gets "rim". That one is on beat 3, which is 3 * 960 = 2880 ticks.
    EXPECT_EQ(snares[0].patchId, "orig");
    EXPECT_EQ(snares[1].patchId, "rim");
    EXPECT_EQ(snares[1].start, 2880);
    const auto& hats = s.tracks[2].notes;
    ASSERT_EQ(hats.size(), 16u);
    EXPECT_EQ(hats[0].patchId, "hat_closed");
    EXPECT_EQ(hats[0].vel, 20);
    EXPECT_EQ(hats[1].patchId, "hat_tick");
    // The track and its part each hold the notes, and both must show the new groove.
    EXPECT_EQ(s.parts(TrackId::Hats)[0].notes.size(), 16u);
}

TEST(DrumGroovePass, unusableFilesAreSkipped)
{
    const juce::File folder = sandbox::freshFolder("grooves-bad");
    // Four files, each with one reason to be refused: a fill by its name, a 3/4 time signature, no
    // snare, and too many hits.
    writeGroove(folder.getChildFile("a FILL.mid"), kOneBar);
    writeGroove(folder.getChildFile("b waltz.mid"), kOneBar, 3);
    writeGroove(folder.getChildFile("c no snare.mid"), { { 0, 36, 100 }, { 1, 42, 100 } });
    std::vector<Hit> crowded;
    // Spreads 57 hits evenly over eight beats, which is two bars, with kick and snare in turn so
    // that the number of hits is the one thing wrong.
    for (int i = 0; i < 57; ++i)
        crowded.push_back({ i * 8.0 / 57.0, i % 2 == 0 ? 36 : 38, 100 });
    writeGroove(folder.getChildFile("d crowded.mid"), crowded);
    // The seed takes part in choosing the file, so several are tried to give each of the refused
    // files a chance to be picked.
    for (int seed : { 0, 4, 8, 12, 16 })
    {
        Arrangement s = drumSong("house", seed);
        applyDrumGrooveMidi(s, folder);
        EXPECT_EQ(s.styleSummary, "Style") << seed;
    }
    // With 56 hits, 28 to a bar, the same file is accepted. This places the limit exactly and
    // shows that the folder itself was readable.
    crowded.pop_back();
    writeGroove(folder.getChildFile("d crowded.mid"), crowded);
    Arrangement s = drumSong("house", 0);
    applyDrumGrooveMidi(s, folder);
    EXPECT_EQ(s.styleSummary, "Style | Drum MIDI: d crowded");
}

TEST(DrumGroovePass, aSongWithoutSnaresConsumesTheFileButKeepsItsDrums)
{
    const juce::File folder = sandbox::freshFolder("grooves-nosnare");
    writeGroove(folder.getChildFile("a.mid"), kOneBar);
    Arrangement s = drumSong("house", 8);
    // The groove has snare hits but the song has no snare note to take a patch from. The pass then
    // leaves everything alone, the kicks and the summary included.
    s.tracks[1].notes.clear();
    const Arrangement before = s;
    applyDrumGrooveMidi(s, folder);
    EXPECT_EQ(s.tracks[0].notes, before.tracks[0].notes);
    EXPECT_EQ(s.styleSummary, "Style");
}

TEST(DrumGroovePass, linkLoopsPipesAndUpperCaseNamesInTheFolderStillGiveTheGroove)
{
    enum class Entry
    {
        Groove,
        Pipe,
        LinkLoops
    };
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, Entry>> entries;
        const char* used;
    };
    // Each folder holds one usable groove, so the expected name does not depend on the seed.
    // Following the links without a check would walk in circles, and opening a pipe that nobody
    // writes to would wait forever.
    const Case cases[] {
        { "two links back up", { { "Boom Bap.mid", Entry::Groove }, { "loops", Entry::LinkLoops } }, "Boom Bap" },
        { "upper-case extension", { { "Boom Bap.MID", Entry::Groove } }, "Boom Bap" },
        { "a pipe named like a groove", { { "A pipe.mid", Entry::Pipe }, { "B real.Midi", Entry::Groove } }, "B real" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const juce::File folder = sandbox::freshFolder("grooves-hostile");
        for (const auto& [name, entry] : c.entries)
        {
            if (entry == Entry::Groove)
                writeGroove(folder.getChildFile(name), kOneBar);
            else if (entry == Entry::Pipe)
                hostile::makePipe(folder.getChildFile(name));
            else
                hostile::makeLinkLoops(folder.getChildFile(name));
        }
        // Different seeds can point at different places in the file list. If the pipe were counted
        // as a groove, some seed would choose it.
        for (int seed : { 0, 4, 8, 12 })
        {
            Arrangement s = drumSong("house", seed);
            applyDrumGrooveMidi(s, folder);
            EXPECT_EQ(s.styleSummary, juce::String("Style | Drum MIDI: ") + c.used) << seed;
        }
    }
}
