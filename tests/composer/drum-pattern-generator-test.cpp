/*
 * Runs the drum generator for chosen families and seeds and checks the notes and parts it leaves
 * on the kick, snare, hats and percussion tracks. drumsFor gives each run an empty song and its
 * own copy of the seed, so runs don't affect each other. Kick and roll timing is compared within a
 * tolerance, because the generator moves notes a little, and seedForVariant picks a seed that
 * fixes the kick grid.
 */
#include "composer-test-songs.h"
#include "composer/drum-pattern-generator.h"
#include "song/seeded-random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using composertest::emptySong;
using composertest::styleFor;
using composertest::trackNotes;

namespace
{
// The first seed from `from` whose groove draw gives a variant with the wanted remainder.
uint64_t seedForVariant(const ParsedStyle& style, int modulus, int remainder, uint64_t from = 1)
{
    // The formula has to match the way the generator picks its variant. With pattern 2 and a draw
    // of 7, 2 * 3 + 7 = 13 gives variant 1. The search has no limit of its own: keep the modulus
    // within 1 to 12 and the remainder from 0 to below it, or it may never return.
    for (uint64_t seed = from;; ++seed)
    {
        uint64_t state = seed;
        const int variant = (std::clamp(static_cast<int>(style.drumPattern), 0, 11) * 3 + rng::below(state, 12)) % 12;
        if (variant % modulus == remainder)
            return seed;
    }
}

Arrangement drumsFor(const ParsedStyle& style, uint64_t seed, int bars = 8)
{
    auto song = emptySong(bars);
    uint64_t state = seed;
    generateDrumPattern(song, style, state);
    return song;
}
} // namespace

TEST(DrumPatternGenerator, trapKicksFallOnTheTwoBarGridAtFullVelocity)
{
    auto style = styleFor("trap");
    const auto song = drumsFor(style, seedForVariant(style, 4, 0));
    constexpr int kTwoBarTicks = 2 * kTicksPerBar;
    // In sixteenths of 240 ticks these are steps 0, 10, 14, 16, 23 and 28 of the two bars. Only
    // step 23 is odd, so it alone gets the swing delay.
    constexpr int kExpectedStarts[] = { 0, 2400, 3360, 3840, 5520, 6720 };
    const int swingOfStep23 = swingDelayTicks(style.swing * 0.28, 240);
    EXPECT_EQ(swingOfStep23, 4);

    const auto& kicks = trackNotes(song, TrackId::Kick);
    ASSERT_EQ(kicks.size(), 24u);
    for (size_t index = 0; index < kicks.size(); ++index)
    {
        const auto& note = kicks[index];
        const int pair = static_cast<int>(index / 6);
        // Relies on the kicks being in start order, six to each pair of bars. Index 10 is the
        // fifth kick of the second pair: 7680 + 5520 + 4 = 13204, give or take 6.
        const int expected = pair * kTwoBarTicks + kExpectedStarts[index % 6] + (index % 6 == 4 ? swingOfStep23 : 0);
        EXPECT_LE(std::abs(note.start - expected), 6) << index;
        EXPECT_EQ(note.dur, 720);
        EXPECT_LE(std::abs(note.vel - 100), 3);
        EXPECT_EQ(note.pitch, 36);
        EXPECT_EQ(note.patchId, "kick");
    }
    ASSERT_EQ(song.parts(TrackId::Kick).size(), 1u);
    EXPECT_EQ(song.parts(TrackId::Kick)[0].name, "KICK");
}

TEST(DrumPatternGenerator, danceFamiliesPutBackbeatAndClapOnOneClapPart)
{
    for (const char* family : { "house", "edm", "pop", "ukg", "jersey" })
    {
        const auto song = drumsFor(styleFor(family), 7);
        const auto& parts = song.parts(TrackId::Snare);
        ASSERT_EQ(parts.size(), 1u) << family;
        EXPECT_EQ(parts[0].role, "clap") << family;
        EXPECT_EQ(parts[0].name, "CLAP");
        EXPECT_FALSE(parts[0].notes.empty());
        // In these families the backbeat itself takes the clap's pitch and patch, so no snare
        // sound may remain on the snare track.
        for (const auto& note : trackNotes(song, TrackId::Snare))
        {
            EXPECT_EQ(note.pitch, 39) << family;
            EXPECT_EQ(note.patchId, "clap");
        }
    }

    auto trap = styleFor("trap");
    // At this energy trap keeps its snare part and gets a separate clap part on the same track.
    trap.energy = 0.8f;
    const auto song = drumsFor(trap, 7);
    const auto& parts = song.parts(TrackId::Snare);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].role, "snare");
    EXPECT_EQ(parts[1].role, "clap");
    EXPECT_FLOAT_EQ(parts[1].gain, 0.72f);
    EXPECT_EQ(parts[1].colour, 0xFFFCD34Du);
}

TEST(DrumPatternGenerator, jerseyAndDrillRollsHaveThreeNotesOtherFamiliesTwo)
{
    for (const auto& [family, count] : { std::pair { "drill", 3 }, std::pair { "jersey", 3 }, std::pair { "trap", 2 } })
    {
        auto style = styleFor(family);
        style.energy = 0.7f;
        const auto song = drumsFor(style, 11);
        // Points into the song's own part list, so it is valid only while that song lives. Null
        // after the loop means that no roll part was made.
        const PatternPart* rolls = nullptr;
        for (const auto& part : song.parts(TrackId::Hats))
            if (part.role == "roll")
                rolls = &part;
        ASSERT_NE(rolls, nullptr) << family;
        ASSERT_EQ(rolls->notes.size(), static_cast<size_t>(8 * count)) << family;
        for (size_t index = 0; index < rolls->notes.size(); ++index)
        {
            const auto& note = rolls->notes[index];
            // Each bar has one roll, starting on step 14. With three notes, index 4 is bar 1 and k
            // 1: 3840 + 3360 + 120 = 7320. The velocities aim at 56, 48 and 40, with up to 12 of
            // variation.
            const int bar = static_cast<int>(index) / count;
            const int k = static_cast<int>(index) % count;
            // 120 ticks apart before humanising moves each by at most 14.
            EXPECT_LE(std::abs(note.start - (bar * kTicksPerBar + 14 * 240 + k * 120)), 14) << family << index;
            EXPECT_EQ(note.dur, 117);
            EXPECT_EQ(note.pitch, 42);
            EXPECT_EQ(note.patchId, "hat_roll");
            EXPECT_LE(std::abs(note.vel - (56 - 8 * k)), 7 + 5);
        }
    }
}

TEST(DrumPatternGenerator, finishedPartNotesEqualTheirTrackNotes)
{
    for (const auto& defaults : composertest::kFamilyDefaults)
    {
        auto style = styleFor(defaults.family);
        style.energy = 0.8f;
        const auto song = drumsFor(style, 4242);
        for (auto track : { TrackId::Kick, TrackId::Snare, TrackId::Hats, TrackId::Perc })
        {
            const auto& notes = trackNotes(song, track);
            size_t partNotes = 0;
            for (const auto& part : song.parts(track))
            {
                EXPECT_FALSE(part.notes.empty());
                partNotes += part.notes.size();
                for (const auto& note : part.notes)
                {
                    // Start and velocity are compared as finished values, so moving a note in the
                    // track but not in its part would break the match. Pitch and length are not
                    // compared.
                    const bool matched = std::any_of(notes.begin(), notes.end(), [&](const NoteEvent& other) {
                        return other.ch == note.ch && other.patchId == note.patchId && other.start == note.start
                            && other.vel == note.vel;
                    });
                    EXPECT_TRUE(matched) << defaults.family << " track " << trackIndex(track) << " at " << note.start;
                    EXPECT_LE(note.vel, 118);
                }
            }
            // Without the totals, a track note that belongs to no part would go unnoticed.
            EXPECT_EQ(partNotes, notes.size()) << defaults.family;
        }
    }
}

TEST(DrumPatternGenerator, familySpecificLayersAndOpenHats)
{
    auto house = styleFor("house");
    const auto houseSong = drumsFor(house, 3);
    // An open rate of 0.7 or more opens every candidate step, and no closed hat shares it.
    int opens = 0;
    for (const auto& note : trackNotes(houseSong, TrackId::Hats))
        if (note.patchId == "hat_open")
            ++opens;
    EXPECT_EQ(opens, 8 * 4);
    for (const auto& note : trackNotes(houseSong, TrackId::Hats))
    {
        if (note.patchId == "hat_closed")
        {
            // Adding half a step rounds to the nearest sixteenth: a start of 475 gives 595 / 240 =
            // 2, the step of the beat that the open hat takes.
            EXPECT_NE((note.start + 120) / 240 % 4, 2) << note.start;
        }
    }

    const auto phonk = drumsFor(styleFor("phonk"), 3);
    ASSERT_EQ(phonk.parts(TrackId::Perc).size(), 1u);
    EXPECT_EQ(phonk.parts(TrackId::Perc)[0].role, "cowbell");
    EXPECT_EQ(phonk.parts(TrackId::Perc)[0].name, "BELL");
    EXPECT_EQ(trackNotes(phonk, TrackId::Perc).size(), 8u * 4u);

    for (const char* family : { "ukdrill", "generic" })
    {
        const auto song = drumsFor(styleFor(family), 3);
        EXPECT_TRUE(song.parts(TrackId::Perc).empty()) << family;
        EXPECT_EQ(song.parts(TrackId::Snare).size(), 1u) << family;
    }

    auto eighths = styleFor("boombap");
    const auto boombap = drumsFor(eighths, 5);
    for (const auto& note : trackNotes(boombap, TrackId::Hats))
    {
        if (note.patchId == "hat_closed")
        {
            // Even steps are the eighths. The offset accepts a hit up to 30 ticks early or 209
            // late: 470 gives step 2, while 690 would give step 3 and fail.
            EXPECT_EQ(((note.start + 30) / 240) % 2, 0) << note.start;
        }
    }
}

TEST(DrumPatternGenerator, noBarsLeavesTheDrumTracksEmpty)
{
    const auto song = drumsFor(styleFor("trap"), 9, 0);
    for (auto track : { TrackId::Kick, TrackId::Snare, TrackId::Hats, TrackId::Perc })
    {
        // Zero bars must leave no parts at all, not parts without notes.
        EXPECT_TRUE(song.parts(track).empty());
        EXPECT_TRUE(trackNotes(song, track).empty());
    }
}

TEST(DrumPatternGenerator, sameStyleAndSeedGiveTheSameDrums)
{
    for (const char* family : { "trap", "funk", "amapiano", "rock" })
    {
        auto style = styleFor(family);
        const auto first = drumsFor(style, 99);
        const auto second = drumsFor(style, 99);
        for (int index = 0; index < kTrackCount; ++index)
        {
            EXPECT_EQ(first.tracks[static_cast<size_t>(index)].notes, second.tracks[static_cast<size_t>(index)].notes);
            // Parts are compared by number only; the notes themselves are compared through the
            // tracks.
            ASSERT_EQ(first.trackParts[static_cast<size_t>(index)].size(), second.trackParts[static_cast<size_t>(index)].size());
        }
        const auto other = drumsFor(style, 100);
        EXPECT_NE(first.tracks[2].notes, other.tracks[2].notes);
    }
}
