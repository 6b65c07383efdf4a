/*
 * Checks how assignStudioInstruments swaps preset parts for studio instruments when their font
 * files are in the instruments folder. Tests put small files there, build an Arrangement by hand,
 * run the assignment and look at ids, names, pitches and the rebuilt melody. The folder is shared
 * state on disk, so the fixture deletes it after each test.
 */
#include "sounds/studio-instruments.h"

#include "sounds/preset-catalogue.h"
#include "support/hostile-files.h"

#include <gtest/gtest.h>

namespace
{
// Three bytes of text are enough, as these tests assign instruments without playing them. ASSERT
// needs a void function and only leaves this helper, so the calling test carries on after a
// failure.
void install(const char* fileName)
{
    ASSERT_TRUE(studioInstrumentsFolder().createDirectory());
    ASSERT_TRUE(studioInstrumentsFolder().getChildFile(fileName).replaceWithText("sf2"));
}

// The id must be in the catalogue, because the record is used without a null check. Tests that
// need another id build the part from a known preset and overwrite instId afterwards.
PatternPart part(const char* id, std::vector<int> pitches)
{
    PatternPart p;
    p.instId = id;
    p.name = findPresetRecord(id)->displayName;
    for (size_t i = 0; i < pitches.size(); ++i)
    {
        NoteEvent note;
        note.start = static_cast<int>(i) * 480;
        note.pitch = pitches[i];
        note.patchId = id;
        p.notes.push_back(note);
    }
    return p;
}

Arrangement song(const char* family, int seed)
{
    Arrangement s;
    s.family = family;
    s.seed = seed;
    labelTracks(s);
    return s;
}

struct SoundFontFolder : ::testing::Test
{
    // Runs after a failed ASSERT too, so a font installed by one test can't change the instruments
    // chosen in the next.
    void TearDown() override { studioInstrumentsFolder().deleteRecursively(); }
};
} // namespace

TEST(StudioInstruments, rangesAndFolding)
{
    EXPECT_EQ(studioNoteRange("studio-kalimba").lowest, 48);
    EXPECT_EQ(studioNoteRange("pno-grand").highest, 127);
    // Folding moves by whole octaves, which keeps the note name: 15 + 12 = 27, and 100 - 24 = 76
    // because 88 is still too high. The lowest note, 48, belongs to the range.
    EXPECT_EQ(foldIntoRange(15, studioNoteRange("studio-grand")), 27);
    EXPECT_EQ(foldIntoRange(100, studioNoteRange("studio-kalimba")), 76);
    EXPECT_EQ(foldIntoRange(48, studioNoteRange("studio-kalimba")), 48);
}

TEST_F(SoundFontFolder, withoutSoundFontsPartsKeepTheirPresetsButTheMelodyIsRebuilt)
{
    Arrangement s = song("pop", 4);
    s.melodicParts = { part("pno-grand", { 60, 64 }), part("gtr-electric", { 50 }), part("ref-warm-pad", { 48 }) };
    assignStudioInstruments(s);
    EXPECT_EQ(s.melodicParts[0].instId, "pno-grand");
    EXPECT_EQ(s.melodyPatchId, "pno-grand");
    EXPECT_EQ(s.soundSummary, "Natural Grand Piano + Electric Guitar + Warm Analog Pad");
    // The melody track holds the notes of all three parts: 2 + 1 + 1.
    EXPECT_EQ(s.tracks[6].notes.size(), 4u);
    EXPECT_EQ(s.parts(TrackId::Melody).size(), 3u);

    Arrangement empty = song("pop", 4);
    assignStudioInstruments(empty);
    EXPECT_EQ(empty.soundSummary, "");
}

TEST_F(SoundFontFolder, installedGrandGoesToTheFirstPianoOnly)
{
    install("studio-grand.sf2");
    install("kalimba.sf2");
    Arrangement s = song("pop", 4);
    s.melodicParts = { part("pno-grand", { 15 }), part("keys-dark-uk", { 60 }) };
    assignStudioInstruments(s);
    EXPECT_EQ(s.melodicParts[0].instId, "studio-grand");
    EXPECT_EQ(s.melodicParts[0].name, "Studio Grand Piano");
    // The swap must fold the pitch into the grand's range and rewrite the patch id on the note as
    // well as on the part.
    EXPECT_EQ(s.melodicParts[0].notes[0].pitch, 27);
    EXPECT_EQ(s.melodicParts[0].notes[0].patchId, "studio-grand");
    EXPECT_EQ(s.melodicParts[1].instId, "keys-dark-uk");

    // With the same fonts installed and the same part, the trap seed alone decides whether the
    // keys are swapped.
    for (const auto& [seed, expected] : { std::pair { 7, "keys-dark-uk" }, std::pair { 9, "studio-grand" } })
    {
        Arrangement trap = song("trap", seed);
        trap.melodicParts = { part("keys-dark-uk", { 60 }) };
        assignStudioInstruments(trap);
        EXPECT_EQ(trap.melodicParts[0].instId, expected) << seed;
    }

    Arrangement afro = song("afrobeats", 2);
    afro.melodicParts = { part("ref-warm-pad", { 100 }) };
    afro.melodicParts[0].instId = "lead-unknown";
    assignStudioInstruments(afro);
    EXPECT_EQ(afro.melodicParts[0].instId, "studio-kalimba");
    EXPECT_EQ(afro.melodicParts[0].notes[0].pitch, 76);
}

TEST_F(SoundFontFolder, aPipeOrADeviceLinkIsNoInstalledFont)
{
    // The names match real fonts, but neither is a regular file. Opening a pipe without a writer
    // can block, and an endless device never reaches its end, so existence alone must not count as
    // installed.
    hostile::makePipe(studioInstrumentsFolder().getChildFile("studio-grand.sf2"));
    hostile::makeEndlessDeviceLink(studioInstrumentsFolder().getChildFile("kalimba.sf2"));
    Arrangement s = song("pop", 4);
    s.melodicParts = { part("pno-grand", { 60 }) };
    assignStudioInstruments(s);
    EXPECT_EQ(s.melodicParts[0].instId, "pno-grand");

    Arrangement afro = song("afrobeats", 2);
    afro.melodicParts = { part("ref-warm-pad", { 100 }) };
    afro.melodicParts[0].instId = "lead-unknown";
    assignStudioInstruments(afro);
    EXPECT_EQ(afro.melodicParts[0].instId, "lead-unknown");
}

TEST_F(SoundFontFolder, malletCandidatesBecomeModalWithoutFiles)
{
    Arrangement s = song("trap", 1); // (1 + 0) mod 4 = 1
    s.melodicParts = { part("modal-wood", { 60 }) };
    s.melodicParts[0].instId = "studio-kalimba";
    assignStudioInstruments(s);
    EXPECT_EQ(s.melodicParts[0].instId, "modal-wood");
}

TEST_F(SoundFontFolder, fingerBassShiftsIntoItsRange)
{
    install("finger-bass.sf2");
    // The line shifts as a whole: 41 and 50 go down an octave, 20 and 30 go up one. 30 to 50 fits
    // in no octave, so that line keeps its old patch. In this table moved means the instrument
    // changed, even if the pitches didn't.
    const struct
    {
        std::vector<int> pitches;
        int firstPitch;
        bool moved;
    } cases[] = { { { 41, 50 }, 29, true }, { { 30, 40 }, 30, true }, { { 20, 30 }, 32, true }, { { 30, 50 }, 30, false } };
    for (const auto& c : cases)
    {
        Arrangement s = song("funk", 2);
        s.bassPatchId = "bass-sub";
        for (int pitch : c.pitches)
        {
            NoteEvent note;
            note.pitch = pitch;
            // A slide target has to shift with its note, 41 to 29, whereas -1 marks no slide and
            // must stay -1 instead of becoming -13.
            note.slide = pitch == 41 ? 41.0f : -1.0f;
            s.tracks[5].notes.push_back(note);
        }
        s.parts(TrackId::Bass).push_back(part("bass-sub", c.pitches));
        assignStudioInstruments(s);
        EXPECT_EQ(s.tracks[5].notes[0].pitch, c.firstPitch);
        EXPECT_EQ(s.bassPatchId == "studio-finger-bass", c.moved);
        if (c.pitches[0] == 41)
        {
            EXPECT_FLOAT_EQ(s.tracks[5].notes[0].slide, 29.0f);
            EXPECT_FLOAT_EQ(s.tracks[5].notes[1].slide, -1.0f);
            // The bass exists twice, in the track and in its part, and both must get the same
            // shift.
            EXPECT_EQ(s.parts(TrackId::Bass)[0].name, "Fingered Electric Bass");
            EXPECT_EQ(s.parts(TrackId::Bass)[0].notes[0].pitch, 29);
        }
    }
}
