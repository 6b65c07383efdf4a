/*
 * Checks how a short loop grows into a full song. The expansion picks a length from the tempo,
 * lays out sections from family, seed and form version, and copies the loop's notes through
 * per-section rules before adding effect samples from a catalogue file. The tests call
 * buildSongForm on the expanded song to recover the same sections and compare the notes against
 * them. Times are in ticks, with 3840 to a bar, and a section's endBar is exclusive.
 */
#include "sounds/full-song-form.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
Arrangement loopSong(int bpm = 120)
{
    Arrangement loop;
    loop.bpm = bpm;
    loop.bars = 8;
    loop.seed = 7;
    labelTracks(loop);
    return loop;
}

// Goes through trackIndex, since a TrackId is not itself the position in the tracks array. Start
// is in ticks.
void addLoopNote(Arrangement& song, TrackId track, int start, int ch = 1)
{
    NoteEvent note;
    note.start = start;
    note.dur = 240;
    note.vel = 100;
    note.ch = ch;
    note.gain = 1.0f;
    song.tracks[static_cast<size_t>(trackIndex(track))].notes.push_back(note);
}

// Requires sections to run from bar 0 to the last bar with neither gap nor overlap. The first
// assertion leaves the helper early, because front() and back() are undefined on an empty vector.
void checkCoversSong(const std::vector<SongSection>& sections, int bars)
{
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front().startBar, 0);
    EXPECT_EQ(sections.back().endBar, bars);
    for (size_t i = 1; i < sections.size(); ++i)
        EXPECT_EQ(sections[i].startBar, sections[i - 1].endBar);
}
} // namespace

TEST(FullSongForm, tempoSetsTheSongLength)
{
    const struct
    {
        int bpm;
        // The expected lengths fit 180 seconds of four-beat bars, rounded to the nearest multiple
        // of 8. At 140 bpm that is 180 * 140 / 240 = 105, so 104; at 60 bpm it is 45, so 48. At 30
        // bpm the same sum would give 24, but 32 is expected.
        int bars;
    } cases[] = { { 140, 104 }, { 60, 48 }, { 200, 152 }, { 90, 64 }, { 30, 32 } };
    for (const auto& c : cases)
    {
        Arrangement full;
        expandToFullSong(full, loopSong(c.bpm));
        EXPECT_EQ(full.bars, c.bars) << c.bpm;
        EXPECT_TRUE(full.fullSong);
        EXPECT_EQ(full.songFormVersion, 1);
    }
}

TEST(FullSongForm, formsCoverTheSongForEveryFamilyAndSeed)
{
    for (const char* family : { "trap", "house", "pop" })
        for (int seed : { 0, 1, 7, -5, 123456 })
        {
            Arrangement song;
            song.family = family;
            song.seed = seed;
            song.songFormVersion = 1;
            song.bars = 104;
            checkCoversSong(buildSongForm(song), 104);
        }
}

TEST(FullSongForm, formOrderAndGrowthFollowTheSeedHash)
{
    Arrangement song;
    song.family = "pop";
    song.songFormVersion = 1;
    song.bars = 40;
    song.seed = 0; // hash 0: the first order of set C; both extra units go to the doubly listed verse
    // Eight sections of 4 bars make 32, leaving 8 of the 40 bars to hand out in units of 4. Both
    // units land on kind 1, which therefore runs 12 bars, from 4 to 16.
    const std::vector<SongSection> expected { { 0, 0, 4 }, { 1, 4, 16 }, { 2, 16, 20 }, { 3, 20, 24 }, { 4, 24, 28 },
        { 5, 28, 32 }, { 6, 32, 36 }, { 7, 36, 40 } };
    EXPECT_EQ(buildSongForm(song), expected);
}

TEST(FullSongForm, legacyFormsUseTheEightKindsInOrder)
{
    Arrangement song;
    song.songFormVersion = 0;
    song.bars = 30;
    const std::vector<SongSection> sections = buildSongForm(song);
    ASSERT_EQ(sections.size(), 8u);
    EXPECT_EQ(sections[6], (SongSection { 6, 24, 28 }));
    // Thirty bars are two short of eight 4-bar sections, and the last section absorbs the loss.
    EXPECT_EQ(sections[7], (SongSection { 7, 28, 30 }));
    song.bars = 40;
    const std::vector<SongSection> longer = buildSongForm(song);
    // Unlike the newer form at 40 bars, kind 1 grows by one unit only, to 8 bars. The last section
    // still has 4, so the other extra unit falls somewhere between bars 12 and 36.
    EXPECT_EQ(longer[1], (SongSection { 1, 4, 12 }));
    EXPECT_EQ(longer.back(), (SongSection { 7, 36, 40 }));
}

TEST(FullSongForm, sectionRulesShapeTheCopies)
{
    Arrangement loop = loopSong();
    loop.family = "pop";
    loop.seed = 0;
    // One note on the first tick of each bar lets the checks below turn a note's start straight
    // into a bar number and a note count into a bar count.
    for (int bar = 0; bar < 8; ++bar)
    {
        addLoopNote(loop, TrackId::Kick, bar * 3840);
        addLoopNote(loop, TrackId::Perc, bar * 3840);
        addLoopNote(loop, TrackId::Hats, bar * 3840);
    }
    Arrangement full;
    expandToFullSong(full, loop);
    const std::vector<SongSection> sections = buildSongForm(full);
    // The first section ending after the bar is the one that contains it, which holds only because
    // sections are ordered and contiguous.
    const auto sectionAt = [&](int bar) {
        for (const SongSection& s : sections)
            if (s.endBar > bar)
                return s.kind;
        return sections.back().kind;
    };
    for (const NoteEvent& note : full.tracks[0].notes)
    {
        const int kind = sectionAt(note.start / 3840);
        EXPECT_TRUE(kind != 0 && kind != 5 && kind != 7) << note.start;
    }
    for (const NoteEvent& note : full.tracks[3].notes)
    {
        const int kind = sectionAt(note.start / 3840);
        EXPECT_TRUE(kind != 1 && kind != 3);
    }
    for (const NoteEvent& note : full.tracks[2].notes)
        if (sectionAt(note.start / 3840) == 0)
        {
            // In kind 0 this track keeps only even bars, and the loop's velocity of 100 comes down
            // to 72.
            EXPECT_EQ((note.start / 3840) % 2, 0);
            EXPECT_EQ(note.vel, 72);
        }
    size_t loudBars = 0;
    for (const SongSection& s : sections)
        if (s.kind != 0 && s.kind != 5 && s.kind != 7)
            loudBars += static_cast<size_t>(s.endBar - s.startBar);
    // The loops above would also pass on empty tracks. This count shows that each bar of a
    // permitted section did receive its copy.
    EXPECT_EQ(full.tracks[0].notes.size(), loudBars);
}

TEST(FullSongForm, outroFadesAndLoopsAreCopiedOnlyOnce)
{
    Arrangement loop = loopSong();
    loop.melodicParts.resize(1);
    for (int bar = 0; bar < 8; ++bar)
    {
        NoteEvent note;
        note.start = bar * 3840;
        // Longer than 26 bars, so a copy that kept its full length would ring past the end of the
        // song.
        note.dur = 100000;
        note.gain = 1.0f;
        loop.melodicParts[0].notes.push_back(note);
    }
    Arrangement full;
    expandToFullSong(full, loop);
    const auto& notes = full.melodicParts[0].notes;
    ASSERT_FALSE(notes.empty());
    const NoteEvent& last = notes.back();
    EXPECT_LE(last.start + last.dur, full.endTick());
    const int outroStart = buildSongForm(full).back().startBar;
    // The fade reaches 1/n in the last bar of an n-bar outro, not zero: four bars would give 0.25.
    EXPECT_FLOAT_EQ(last.gain, 1.0f / static_cast<float>(full.bars - outroStart));
    EXPECT_EQ(last.vel, 72);

    Arrangement again;
    // The input is already a full song, so expanding it again has to leave length and notes as
    // they are instead of repeating them.
    expandToFullSong(again, full);
    EXPECT_EQ(again.bars, full.bars);
    EXPECT_EQ(again.melodicParts[0].notes, full.melodicParts[0].notes);
}

TEST(FullSongForm, risersEndOnEverySectionStartAfterTheFirst)
{
    // Two seconds at 120 bpm are 4 beats, and 4 * 960 ticks make 3840, exactly one bar.
    EXPECT_EQ(fxOneShotTicks(2.0, 60, 120, 960), 3840);
    const juce::File folder = fxCatalogueFile().getParentDirectory();
    ASSERT_TRUE(folder.createDirectory());
    const juce::File riser = folder.getChildFile("Riser.wav");
    const juce::File impact = folder.getChildFile("Impact.wav");
    // One character is enough content, as the expansion needs the files to exist but takes the
    // duration from the catalogue.
    ASSERT_TRUE(riser.replaceWithText("x"));
    ASSERT_TRUE(impact.replaceWithText("x"));
    // JSON::toString quotes and escapes the path, which keeps backslashes in Windows paths from
    // breaking the JSON.
    const juce::String json = "{\"samples\":[{\"role\":\"riser\",\"path\":" + juce::JSON::toString(riser.getFullPathName())
        + ",\"duration\":2.0},{\"role\":\"impact\",\"path\":" + juce::JSON::toString(impact.getFullPathName())
        + ",\"tonal\":true},{\"role\":\"impact\",\"path\":\"/missing/minor.wav\",\"minor\":true}]}";
    ASSERT_TRUE(fxCatalogueFile().replaceWithText(json));

    Arrangement loop = loopSong(120);
    loop.isMinor = false;
    loop.rootNote = 9;
    Arrangement full;
    expandToFullSong(full, loop);
    const std::vector<SongSection> sections = buildSongForm(full);
    const auto& parts = full.parts(TrackId::FxSamples);
    // The catalogue has three entries, but the third is marked minor and points to a missing file,
    // while this song is major. That leaves one part for the riser and one for the impact.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].instId, "fxsample:" + riser.getFullPathName());
    EXPECT_EQ(parts[0].name, "RISER");
    ASSERT_EQ(parts[0].notes.size(), sections.size() - 1);
    for (size_t i = 1; i < sections.size(); ++i)
    {
        const NoteEvent& note = parts[0].notes[i - 1];
        EXPECT_EQ(note.dur, 3840);
        // The riser is placed backwards from its target: for a section starting at bar 8 it begins
        // at bar 7 and ends exactly on the boundary. The first section has no bar before it, hence
        // one note fewer than there are sections.
        EXPECT_EQ(note.start + note.dur, sections[i].startBar * 3840);
        EXPECT_EQ(note.ch, 1);
    }
    // The impact is marked tonal, so its pitch follows the song's root: 57 is 48 + 9.
    EXPECT_EQ(parts[1].notes.front().pitch, 57);
    EXPECT_EQ(parts[1].notes.front().ch, 2);
    // The track's own list holds the notes of both parts merged and sorted by start, with the
    // channel telling the parts apart.
    EXPECT_EQ(full.tracks[7].notes.size(), parts[0].notes.size() + parts[1].notes.size());
    EXPECT_TRUE(std::is_sorted(full.tracks[7].notes.begin(), full.tracks[7].notes.end(),
        [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; }));
    // The catalogue sits at a fixed path that expandToFullSong reads, so leaving it would add
    // effect parts to later expansions.
    fxCatalogueFile().deleteFile();
}

TEST(FullSongForm, unusableCatalogueLeavesNoFxParts)
{
    ASSERT_TRUE(fxCatalogueFile().getParentDirectory().createDirectory());
    // The text lacks its closing brace and has a number where the list belongs. The expansion must
    // still finish, just without effect parts.
    ASSERT_TRUE(fxCatalogueFile().replaceWithText("{\"samples\": 3"));
    Arrangement full;
    expandToFullSong(full, loopSong());
    EXPECT_TRUE(full.parts(TrackId::FxSamples).empty());
    EXPECT_TRUE(full.tracks[7].notes.empty());
    fxCatalogueFile().deleteFile();
}
