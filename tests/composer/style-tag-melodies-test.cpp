/*
 * Runs the two melody writers, writeTrapHook and writeStyleTagMelody, on small songs and compares
 * the notes they leave with worked-out values. A writer puts the tune in the first melodic part
 * and held notes or chords in the parts after it, and the same notes must then appear together in
 * the Melody track. Times are in ticks: 240 to a step, 960 to a beat, 3840 to a bar. Seeds are
 * fixed, so each run expects the same notes.
 */
#include "composer-test-songs.h"
#include "melodic-test-support.h"
#include "song/scale-steps.h"
#include "composer/melodic-notes.h"
#include "composer/style-tag-melodies.h"
#include "song/seeded-random.h"

#include <gtest/gtest.h>

using namespace melodictest;

namespace
{
constexpr int kMinorPentatonic = 5;

// The position of a part decides what it receives: index 0 gets the tune, later ones the
// accompaniment.
Arrangement songWithParts(int bars, int partCount)
{
    Arrangement song = composertest::emptySong(bars);
    for (int i = 0; i < partCount; ++i)
        song.melodicParts.push_back(partFor(i == 0 ? "lead" : "pad", 0.5f));
    return song;
}

ParsedStyle taggedStyle(const char* tag, const char* family, uint32_t seed)
{
    ParsedStyle style = plainStyle(family);
    style.styleTag = tag;
    style.seed = seed;
    return style;
}

// Returning a reference matters: the sort check below takes begin and end from two separate calls,
// and both must point into the same vector.
const std::vector<NoteEvent>& melodyNotes(const Arrangement& song)
{
    return composertest::trackNotes(song, TrackId::Melody);
}
} // namespace

TEST(TrapHook, motifSeedChoosesTheRowAndTheHookRepeatsEveryTwoBars)
{
    // Comparing addresses shows that the function returns the table's own row and not a copy. The
    // largest 32-bit seed must still land inside the table.
    EXPECT_EQ(&trapHookRowFor(4), &trapHookRows[1]);
    EXPECT_EQ(&trapHookRowFor(0xFFFFFFFFu), &trapHookRows[0]);

    Arrangement song = songWithParts(8, 1);
    writeTrapHook(song, taggedStyle("trap-glide", "trap", 4));
    const auto& notes = song.melodicParts[0].notes;
    // Eight bars hold four two-bar blocks of six notes.
    ASSERT_EQ(notes.size(), 24u);
    const std::array<int, 6> steps { 0, 4, 7, 12, 19, 26 };
    const std::array<int, 6> velocities { 91, 80, 84, 76, 80, 84 };
    // The lengths fit the gap to the next onset less one step, capped at four: 4 - 0 - 1 = 3, 7 -
    // 4 - 1 = 2, 12 - 7 - 1 = 4.
    const std::array<int, 6> lengths { 3, 2, 4, 4, 4, 4 };
    for (size_t block = 0; block < 4; ++block)
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const NoteEvent& note = notes[6 * block + i];
            // A block spans 32 steps, so the fifth note of block 1 starts at (32 + 19) * 240 =
            // 12240.
            EXPECT_EQ(note.start, (32 * static_cast<int>(block) + steps[i]) * 240);
            EXPECT_EQ(note.vel, velocities[i]);
            EXPECT_EQ(note.dur, lengths[i] * 240);
            EXPECT_EQ(note.pitch, scaleStepPitch(60, 1, trapHookRows[1].degrees[i]));
        }
    EXPECT_EQ(notes.back().pitch, 60);
    EXPECT_EQ(melodyNotes(song), notes);
    EXPECT_EQ(song.parts(TrackId::Melody).front().notes, notes);
}

TEST(TrapHook, highHookNotesDropAnOctaveAndTheSecondPartHoldsRootAndFifth)
{
    Arrangement song = songWithParts(3, 2);
    song.rootNote = 10;
    auto style = taggedStyle("trap-dark", "trap", 3);
    style.scaleIndex = kMinorPentatonic;
    writeTrapHook(song, style);
    EXPECT_EQ(song.melodicParts[0].notes.front().pitch, 68);
    // Three bars end at step 48, halfway through the second block, so the hook is cut short: its
    // last note starts at step 42 and ends at step 46.
    EXPECT_EQ(song.melodicParts[0].notes.back().start, (32 + 10) * 240);
    EXPECT_EQ(song.melodicParts[0].notes.back().dur, 4 * 240);
    EXPECT_EQ(song.melodicParts[0].notes.size(), 10u);

    const auto& held = song.melodicParts[1].notes;
    ASSERT_EQ(held.size(), 4u);
    EXPECT_EQ(held[0].pitch, 58);
    // The upper held note is the fifth step of the five-note scale, not a perfect fifth: 58 + 10 =
    // 68, then an octave down to 56.
    EXPECT_EQ(held[1].pitch, 68 - 12);
    EXPECT_EQ(held[0].dur, 22 * 240);
    EXPECT_EQ(held[2].start, 32 * 240);
    // The hold is cut at the song's end: 11520 - 7680 = 3840 ticks, shorter than the 22 steps of
    // the first hold.
    EXPECT_EQ(held[2].dur, 3 * 3840 - 32 * 240);
    EXPECT_EQ(held[2].ch, 2);
    EXPECT_EQ(held[2].vel, 52);
    EXPECT_TRUE(std::is_sorted(melodyNotes(song).begin(), melodyNotes(song).end(),
                               [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; }));
}

TEST(StyleTagMelody, twoBarStreetMelodyThinsItsThirdAndSeventhNotes)
{
    for (const uint32_t seed : { 1u, 77u, 4000u })
    {
        Arrangement song = songWithParts(2, 1);
        writeStyleTagMelody(song, taggedStyle("street", "hiphop", seed));
        // Repeats the writer's row choice from the same mixed seed. A different constant, or
        // another draw taken before this one, could pick a different row and break the comparison.
        uint64_t state = static_cast<uint64_t>(seed) ^ 0x53A9D281u;
        const auto& row = styleTagRhythms[static_cast<size_t>(rng::topBits2(state))];
        std::vector<int> starts;
        for (const auto& note : song.melodicParts[0].notes)
            starts.push_back(note.start);
        std::vector<int> expected;
        // Indices 2 and 6, the third and seventh onsets of the row, are the ones left out.
        for (const size_t i : { 0u, 1u, 3u, 4u, 5u, 7u })
            expected.push_back(row[i] * 240);
        EXPECT_EQ(starts, expected) << seed;
    }
}

TEST(StyleTagMelody, notesStayInTheMelodyRangeAndSnapToTheBarsChord)
{
    for (uint32_t seed = 1; seed < 40; ++seed)
        for (const char* tag : { "night", "glow" })
        {
            Arrangement song = songWithParts(8, 1);
            // Seeds 1 to 39 take the root through all twelve values.
            song.rootNote = static_cast<int>(seed % 12);
            auto style = taggedStyle(tag, "pop", seed);
            writeStyleTagMelody(song, style);
            const auto& notes = song.melodicParts[0].notes;
            // Without this check an empty part would pass the loop below unnoticed.
            ASSERT_FALSE(notes.empty());
            for (const auto& note : notes)
            {
                EXPECT_GE(note.pitch, 60);
                EXPECT_LE(note.pitch, 81);
                EXPECT_GE(note.vel, 84);
                EXPECT_LE(note.vel, 100);
                if (note.start % 960 == 0)
                {
                    // The four chord degrees repeat every four bars: a note at tick 19200 is in
                    // bar 5, which uses degree 1 of the list.
                    const int chordDegree = song.degrees[static_cast<size_t>((note.start / 3840) % 4)];
                    // A pitch that already is a chord tone is its own nearest chord tone, so
                    // equality means the note was snapped.
                    EXPECT_EQ(nearestChordTone(song.rootNote, 1, note.pitch, chordDegree), note.pitch) << seed;
                }
            }
        }
}

TEST(StyleTagMelody, chordLayerLeadsFromPartToPart)
{
    Arrangement one = songWithParts(4, 1);
    Arrangement two = songWithParts(4, 2);
    Arrangement three = songWithParts(4, 3);
    const auto style = taggedStyle("silk", "rnb", 9);
    writeStyleTagMelody(one, style);
    writeStyleTagMelody(two, style);
    writeStyleTagMelody(three, style);
    EXPECT_EQ(melodyNotes(one), one.melodicParts[0].notes);
    // Adding parts must not disturb the earlier ones: the lead and the first chord part stay the
    // same.
    EXPECT_EQ(two.melodicParts[0].notes, one.melodicParts[0].notes);
    EXPECT_EQ(three.melodicParts[1].notes, two.melodicParts[1].notes);
    for (size_t part = 1; part < 3; ++part)
    {
        const auto& chords = three.melodicParts[part].notes;
        ASSERT_EQ(chords.size(), 12u);
        for (size_t n = 0; n < chords.size(); ++n)
        {
            EXPECT_EQ(chords[n].ch, static_cast<int>(part) + 1);
            EXPECT_EQ(chords[n].start, static_cast<int>(n / 3) * 3840 + 8 * static_cast<int>(n % 3));
            // Voices enter 8 ticks apart and are shortened by the same amount, so the three notes
            // of a chord end together, 240 ticks before the bar line.
            EXPECT_EQ(chords[n].dur, 3840 - 240 - 8 * static_cast<int>(n % 3));
            EXPECT_GE(chords[n].pitch, 48);
            EXPECT_LE(chords[n].pitch, 67);
        }
    }
    // The second chord part starts from the first part's last chord, so its first chord
    // differs from the first part's first chord only by that lead.
    const auto& firstPart = three.melodicParts[1].notes;
    const auto& secondPart = three.melodicParts[2].notes;
    for (size_t t = 0; t < 3; ++t)
        EXPECT_LE(std::abs(secondPart[t].pitch - firstPart[9 + t].pitch), 12);
    EXPECT_EQ(melodyNotes(three).size(), three.melodicParts[0].notes.size() + 24);
}

TEST(StyleTagMelody, streetChordsStartOnEvenBarsAndHoldNearlyTwoBars)
{
    Arrangement song = songWithParts(3, 2);
    writeStyleTagMelody(song, taggedStyle("street", "hiphop", 5));
    const auto& chords = song.melodicParts[1].notes;
    ASSERT_EQ(chords.size(), 6u);
    EXPECT_EQ(chords[0].dur, 8 * 960 - 240);
    EXPECT_EQ(chords[3].start, 2 * 3840);
    // The second chord begins at bar 2 of a three-bar song, so the 7440 ticks of the first are cut
    // to the 3840 that remain. The third voice enters 16 ticks late and loses those too.
    EXPECT_EQ(chords[3].dur, 3840);
    EXPECT_EQ(chords[5].dur, 3840 - 16);
}

TEST(StyleTagMelody, writesNothingWithoutParts)
{
    Arrangement song = composertest::emptySong(4);
    // A leftover note is planted so that the track ends up empty only if it was cleared, even
    // though there is no part to write to.
    song.tracks[static_cast<size_t>(trackIndex(TrackId::Melody))].notes.push_back(NoteEvent {});
    writeStyleTagMelody(song, taggedStyle("night", "hiphop", 5));
    writeTrapHook(song, taggedStyle("trap-x", "trap", 5));
    EXPECT_TRUE(melodyNotes(song).empty());
    EXPECT_TRUE(song.parts(TrackId::Melody).empty());
}
