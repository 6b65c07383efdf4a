/*
 * Checks how a parsed style becomes an arrangement: the header values, the street drum pattern
 * with its 808 line, and the grooves imported from MIDI files. Styles come from the shared family
 * defaults plus a tag, and the resulting tracks are compared by start tick, pitch, length and
 * velocity. Songs use 3840 ticks per bar, so a beat is 960 ticks and a sixteenth step 240.
 * Imported grooves replace only the drums for which a file was found; the other tracks keep the
 * street pattern.
 */
#include "composer/arrangement-builder.h"

#include "composer/studio-context.h"
#include "composer-test-songs.h"
#include "genres/genre-folders.h"
#include "song-text.h"
#include "sounds/midi-fixtures.h"
#include "support/note-fields.h"
#include "support/sandbox.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
// Family and tag are passed separately because groove import depends on both. The fixed seed makes
// the note counts below repeatable.
ParsedStyle streetStyle(const char* family, const char* tag, int bars)
{
    auto style = composertest::styleFor(family);
    style.styleTag = tag;
    style.bars = bars;
    style.seed = 12345;
    style.eight08PatchId = "808-long";
    style.uses808 = true;
    return style;
}

// Writes one note-on per beat position at 480 ticks per quarter, half the song's resolution: beat
// 1.5 is file tick 720 and must come back as song tick 1440.
void writeGroove(const juce::File& file, std::initializer_list<double> beats, int velocity)
{
    constexpr int kFilePpq = 480;
    juce::MidiMessageSequence track;
    // The cast selects the overload that takes a velocity byte; the other one takes a float from 0
    // to 1.
    for (double beat : beats)
        track.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(velocity)), beat * kFilePpq);
    midifixture::writeTrack(file, track, kFilePpq);
}
} // namespace

TEST(ArrangementBuilder, eight08PitchFollowsTheChordRootInsideItsRegister)
{
    struct Case
    {
        int root, scaleIndex, degree, expected;
    };
    // The expected values match 36 + root + scale step, moved down by octaves. Root 7 with a step
    // of 10 semitones gives 53, so 41; root 11 with the same step gives 57, so 33 after two
    // octaves. Degrees 7 and -1 check that values outside the seven scale steps are accepted.
    const Case cases[] { { 0, 1, 0, 36 }, { 11, 1, 0, 35 }, { 7, 1, 6, 41 }, { 11, 1, 6, 33 }, { 0, 1, 7, 36 },
                         { 0, 9, 2, 39 }, { 5, 0, -1, 40 } };
    for (const auto& c : cases)
    {
        ParsedStyle style;
        style.rootNote = c.root;
        style.scaleIndex = c.scaleIndex;
        style.degrees = { c.degree, 0, 0, 0 };
        SCOPED_TRACE(juce::String(c.root) + " " + juce::String(c.degree));
        EXPECT_EQ(eight08Pitch(style, 0), c.expected);
        // There are four degrees, so bar 4 reads the first one again.
        EXPECT_EQ(eight08Pitch(style, 4), c.expected);
    }
}

TEST(ArrangementBuilder, copiesTheStyleIntoTheHeader)
{
    StudioContext studio;
    auto style = composertest::styleFor("pop");
    style.bpm = 112.5f;
    style.seed = 77;
    style.chartSummary = "charts";
    style.kitName = "Kit";
    PatternPart lead;
    lead.instId = "pno-grand";
    lead.role = "lead";
    style.melodicParts = { lead };
    const auto song = buildArrangement(style, studio);
    // The half beat is dropped: 112.5 gives 112, not 113.
    EXPECT_EQ(song.bpm, 112);
    EXPECT_EQ(song.seed, 77);
    EXPECT_EQ(song.chartSummary, "charts");
    EXPECT_EQ(song.kitName, "Kit");
    ASSERT_EQ(song.melodicParts.size(), 1u);
    ASSERT_FALSE(song.parts(TrackId::Melody).empty());
    EXPECT_EQ(song.parts(TrackId::Melody)[0].instId, "pno-grand");
    // An empty result means that no rule of the song model is broken.
    EXPECT_EQ(songtext::invariantFault(song), "");
    for (int i = 0; i < kTrackCount; ++i)
        EXPECT_STREQ(song.tracks[static_cast<size_t>(i)].name.toRawUTF8(), trackLabel(i));
}

TEST(ArrangementBuilder, theStreetPatternReplacesTheDrumsAndLowEnd)
{
    StudioContext studio;
    const auto song = buildArrangement(streetStyle("hiphop", "street", 8), studio);
    EXPECT_EQ(songtext::invariantFault(song), "");
    // The family defaults would call for percussion and bass, but the street pattern leaves both
    // empty and gives the low end to the 808s.
    EXPECT_TRUE(song.parts(TrackId::Perc).empty());
    EXPECT_TRUE(song.parts(TrackId::Bass).empty());
    EXPECT_TRUE(composertest::trackNotes(song, TrackId::Bass).empty());
    ASSERT_EQ(song.parts(TrackId::Hats).size(), 2u);
    EXPECT_EQ(song.parts(TrackId::Hats)[1].role, "open");
    ASSERT_EQ(song.parts(TrackId::Eight08s).size(), 1u);
    EXPECT_EQ(song.parts(TrackId::Eight08s)[0].instId, "808-long");
    // Four pairs: six hits each, plus the seventh in pairs 0, 1 and 2.
    EXPECT_EQ(composertest::trackNotes(song, TrackId::Kick).size(), 4u * 6u + 3u);
    // The 808 has as many notes as the kick, 27 in eight bars.
    EXPECT_EQ(composertest::trackNotes(song, TrackId::Eight08s).size(), 4u * 6u + 3u);
    // Claps on beat three of every bar.
    EXPECT_EQ(startsOf(composertest::trackNotes(song, TrackId::Snare)),
              (std::vector<int> { 1920, 5760, 9600, 13440, 17280, 21120, 24960, 28800 }));
    for (const auto& note : composertest::trackNotes(song, TrackId::Eight08s))
    {
        EXPECT_GE(note.pitch, 29);
        EXPECT_LE(note.pitch, 55);
    }
}

TEST(ArrangementBuilder, aOneBarStreetSongHasNotesOnlyInItsBar)
{
    StudioContext studio;
    const auto song = buildArrangement(streetStyle("hiphop", "street", 1), studio);
    EXPECT_EQ(songtext::invariantFault(song), "");
    for (const auto& track : song.tracks)
        for (const auto& note : track.notes)
            EXPECT_LT(note.start, kTicksPerBar);
    // Kick and 808 at row positions below 16 only; eight closed hats, one open, no roll.
    EXPECT_EQ(composertest::trackNotes(song, TrackId::Kick).size(), 3u);
    EXPECT_EQ(composertest::trackNotes(song, TrackId::Hats).size(), 9u);
    EXPECT_EQ(composertest::trackNotes(song, TrackId::Snare).size(), 1u);
}

TEST(ArrangementBuilder, trapTaggedSongsTakeTheGroovesOfTheMidiFolder)
{
    StudioContext studio;
    const auto folder = sandbox::freshFolder("grooves");
    // One bar of three kicks, which a two-bar song has to repeat.
    writeGroove(folder.getChildFile("kick/one-bar kick.mid"), { 0.0, 1.5, 2.5 }, 127);
    writeGroove(folder.getChildFile("hats/hat 16.mid"), { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5 }, 100);

    auto song = buildArrangement(streetStyle("trap", "trap-air", 2), studio);
    // This is a copy, not a reference, since the overlay below changes the same song.
    const auto snareBefore = composertest::trackNotes(song, TrackId::Snare);
    auto style = streetStyle("trap", "trap-air", 2);
    overlayMidiGrooves(song, style, folder);

    EXPECT_EQ(songtext::invariantFault(song), "");
    // The second bar is the first moved by 3840: 1440 becomes 5280 and 2400 becomes 6240.
    EXPECT_EQ(startsOf(composertest::trackNotes(song, TrackId::Kick)),
              (std::vector<int> { 0, 1440, 2400, 3840, 5280, 6240 }));
    for (const auto& note : composertest::trackNotes(song, TrackId::Kick))
        EXPECT_EQ(note.vel, 118);
    const auto& eight08 = composertest::trackNotes(song, TrackId::Eight08s);
    ASSERT_EQ(eight08.size(), 6u);
    // Each 808 lasts until the next kick less a gap of 30 ticks. The third one runs to the kick on
    // the next bar line, and the last to the song end at 7680.
    EXPECT_EQ(eight08[0].dur, 1440 - 30);
    EXPECT_EQ(eight08[2].dur, 3840 - 2400 - 30);
    EXPECT_EQ(eight08[5].dur, 7680 - 6240 - 30);
    EXPECT_EQ(eight08[0].vel, 111);
    // Sixteen closed hats at velocity round(100 * 0.76) and one open hat on bar 0.
    const auto& hats = composertest::trackNotes(song, TrackId::Hats);
    ASSERT_EQ(hats.size(), 17u);
    EXPECT_EQ(hats[0].vel, 76);
    EXPECT_EQ(song.parts(TrackId::Hats)[1].notes.size(), 1u);
    // The open hat sits on step 7 of the bar, 7 * 240.
    EXPECT_EQ(song.parts(TrackId::Hats)[1].notes[0].start, 1680);
    // No snare file: the street claps stay.
    EXPECT_EQ(composertest::trackNotes(song, TrackId::Snare), snareBefore);
}

TEST(ArrangementBuilder, aStreetTagOutsideTrapImportsNoGroove)
{
    auto hiphop = streetStyle("hiphop", "street", 4);
    auto trapStreet = streetStyle("trap", "street", 4);
    // Import needs the trap family and a fitting tag together: hiphop fails on the family, and
    // trap with the plain street tag fails on the tag.
    EXPECT_FALSE(usesGrooveImport(hiphop));
    EXPECT_FALSE(usesGrooveImport(trapStreet));
    EXPECT_TRUE(usesGrooveImport(streetStyle("trap", "trap-shadow", 4)));
    EXPECT_FALSE(usesStreetPattern(streetStyle("trap", "night", 4)));
}

TEST(ArrangementBuilder, theTrapGenreFoldersMidiGroovesReachTheBuiltSong)
{
    StudioContext studio;
    const auto midiFolder = genreFolder("trap").getChildFile("MIDI");
    // Both files could serve as a snare groove. The onsets tell which one was used: beats 1 and 3
    // give ticks 960 and 2880, while beat 0.5 would give 480.
    writeGroove(midiFolder.getChildFile("snare/backbeat snare.mid"), { 1.0, 3.0 }, 127);
    writeGroove(midiFolder.getChildFile("Drum Grooves/snare groove.mid"), { 0.5 }, 90);
    const auto song = buildArrangement(streetStyle("trap", "trap-shadow", 4), studio);
    // This is the genre folder that songs really read, not a fresh sandbox folder, so files left
    // here would change the other trap songs built in this process.
    midiFolder.deleteRecursively();

    EXPECT_EQ(songtext::invariantFault(song), "");
    const auto& snare = composertest::trackNotes(song, TrackId::Snare);
    EXPECT_EQ(startsOf(snare), (std::vector<int> { 960, 2880, 4800, 6720, 8640, 10560, 12480, 14400 }));
    for (const auto& note : snare)
    {
        EXPECT_EQ(note.vel, 115);
        EXPECT_EQ(note.dur, 240);
        // The file's note number, 36, is not carried over; the notes take the snare track's own
        // pitch.
        EXPECT_EQ(note.pitch, 39);
    }
    // No kick or hat file: the street pattern's kicks stay.
    EXPECT_EQ(composertest::trackNotes(song, TrackId::Kick).size(), 2u * 7u);
}
