/*
 * Generates whole bass lines for several families and checks the track that owns the low end as
 * well as the one that must be empty. lowEndFor sets up a song with stale notes on the non-owning
 * track, runs the generator and returns the result. The tests then look at timing, range, patch
 * and log text, and use the collision report as a second opinion on whether the line is
 * monophonic. Owner, family and patch come from the style and the two constants, so the song and
 * the style always name the same owner.
 */
#include "composer-test-songs.h"
#include "genres/take-logs.h"
#include "composer/low-end-generator.h"
#include "composer/studio-context.h"

#include <gtest/gtest.h>

#include <algorithm>

using composertest::emptySong;
using composertest::styleFor;
using composertest::trackNotes;

namespace
{
constexpr const char* kEight08Patch = "808-long";
constexpr const char* kBassPatch = "bass-sub";

ParsedStyle lowEndStyle(const char* family, bool uses808)
{
    auto style = styleFor(family);
    style.uses808 = uses808;
    return style;
}

Arrangement lowEndFor(const ParsedStyle& style, uint64_t seed, int bars = 8)
{
    auto song = emptySong(bars);
    // Family and 808 flag are copied from the style so that the song and the style cannot disagree
    // about who owns the line.
    song.family = style.family;
    song.uses808 = style.uses808;
    song.eight08PatchId = kEight08Patch;
    song.bassPatchId = kBassPatch;
    song.seed = static_cast<int32_t>(seed);
    // Leftovers from an earlier take must not survive on the track that does not own the line.
    const auto other = style.uses808 ? TrackId::Bass : TrackId::Eight08s;
    addPart(song, other, "OLD", "old", 1.0f);
    addNote(song, other, 0, 0, 100, 40, 90, -1.0f);
    // The random state is local and starts from the seed, so two calls with equal arguments begin
    // from the same point.
    uint64_t state = seed;
    StudioContext studio;
    generateLowEnd(song, style, state, studio);
    return song;
}
} // namespace

TEST(LowEndGenerator, houseBassPulsesEightTimesABarAndEmpties808s)
{
    auto style = lowEndStyle("house", false);
    style.energy = 0.6f;
    const auto song = lowEndFor(style, 5);
    const auto& notes = trackNotes(song, TrackId::Bass);
    // Eight bars of eight pulses. The size is asserted first because the loop derives the bar and
    // the pulse from the index: index 13 is bar 1, pulse 5, at 3840 + 2400 = 6240 with the softer
    // velocity 72.
    ASSERT_EQ(notes.size(), 64u);
    for (size_t index = 0; index < notes.size(); ++index)
    {
        const int bar = static_cast<int>(index) / 8;
        const int k = static_cast<int>(index) % 8;
        EXPECT_EQ(notes[index].start, bar * kTicksPerBar + k * 480);
        // Each pulse ends 18 ticks before the next one at 480, so neighbours never touch.
        EXPECT_EQ(notes[index].dur, 462);
        EXPECT_EQ(notes[index].vel, k % 2 == 0 ? 104 : 72);
        EXPECT_EQ(notes[index].patchId, kBassPatch);
        EXPECT_LT(notes[index].slide, 0.0f);
    }
    ASSERT_EQ(song.parts(TrackId::Bass).size(), 1u);
    EXPECT_EQ(song.parts(TrackId::Bass)[0].name, "BASS");
    // The stale part and its note planted by lowEndFor must both be gone.
    EXPECT_TRUE(song.parts(TrackId::Eight08s).empty());
    EXPECT_TRUE(trackNotes(song, TrackId::Eight08s).empty());
}

TEST(LowEndGenerator, trapOwnerLineIsLoggedExactly)
{
    const auto line = bassRoleOwnerLine(true, "trap", kEight08Patch);
    // The text holds a dash outside ASCII, written as three UTF-8 bytes, so it has to be read
    // through CharPointer_UTF8 to compare correctly.
    EXPECT_EQ(line, juce::String(juce::CharPointer_UTF8(
                        "[BassRoleOwner] owner=Eight08 family=trap patch=808-long (ONE LF role \xe2\x80\x94 Bass track cleared when 808 owns)")));
    // Removing the file first means a match can come from this run alone.
    compositionTraceFile().deleteFile();
    lowEndFor(lowEndStyle("trap", true), 3);
    EXPECT_TRUE(compositionTraceFile().loadFileAsString().contains(" | " + line + "\r\n"));
    // Cutting at the opening bracket leaves owner, family and patch to compare, without repeating
    // the explanation.
    EXPECT_EQ(bassRoleOwnerLine(false, "house", kBassPatch).upToFirstOccurrenceOf(" (", false, false),
              "[BassRoleOwner] owner=Bass family=house patch=bass-sub");
}

TEST(LowEndGenerator, trap808StaysInTheDefaultRangeMonophonicAndBassStaysEmpty)
{
    for (int pattern = 0; pattern < 8; ++pattern)
        for (uint64_t seed : { 1u, 77u, 4096u })
        {
            auto style = lowEndStyle("trap", true);
            style.bassPattern = pattern;
            style.rootNote = 0;
            const auto song = lowEndFor(style, seed);
            const auto& notes = trackNotes(song, TrackId::Eight08s);
            // An empty line would pass the range checks below without testing anything.
            ASSERT_FALSE(notes.empty());
            for (const auto& note : notes)
            {
                EXPECT_GE(note.pitch, 24);
                EXPECT_LE(note.pitch, 48);
                // Glide targets are held to the same 24 to 48 range as the notes, as a slide would
                // otherwise leave it while sounding.
                if (note.slide >= 0.0f)
                {
                    EXPECT_GE(note.slide, 24.0f);
                    EXPECT_LE(note.slide, 48.0f);
                }
                EXPECT_EQ(note.patchId, kEight08Patch);
            }
            EXPECT_TRUE(song.parts(TrackId::Bass).empty());
            EXPECT_TRUE(trackNotes(song, TrackId::Bass).empty());
            // The line may be spread over several parts, so their notes are added up before
            // comparing with the track.
            size_t partNotes = 0;
            for (const auto& part : song.parts(TrackId::Eight08s))
                partNotes += part.notes.size();
            EXPECT_EQ(partNotes, notes.size());
            EXPECT_EQ(buildCollisionReport(song).unintendedOverlap, 0) << pattern << " " << seed;
        }
}

TEST(LowEndGenerator, amapianoOddMotifSeedUsesTheSecondLogDrumTable)
{
    auto style = lowEndStyle("amapiano", false);
    // The style's own seed is odd here while the generator seed passed below is even, so the two
    // cannot be confused.
    style.seed = 3;
    const auto song = lowEndFor(style, 8);
    const auto& notes = trackNotes(song, TrackId::Bass);
    const bool hasBarOnePosition18 = std::any_of(notes.begin(), notes.end(), [](const NoteEvent& note) {
        // Position 18 is step 2 of the second bar, tick 4320.
        return note.start == (16 + 2) * 240 && note.vel == 96;
    });
    EXPECT_TRUE(hasBarOnePosition18);
    // The table spans two bars, so eight bars hold four passes of seven notes.
    EXPECT_EQ(notes.size(), 4u * 7u);
}

TEST(LowEndGenerator, noBarsStillEmptiesAndReportsClean)
{
    // With zero bars nothing is composed, yet the old bass part still has to be cleared.
    const auto song = lowEndFor(lowEndStyle("trap", true), 3, 0);
    EXPECT_TRUE(song.parts(TrackId::Eight08s).empty());
    EXPECT_TRUE(song.parts(TrackId::Bass).empty());
    const auto report = buildCollisionReport(song);
    EXPECT_EQ(report.events, 0);
    EXPECT_EQ(report.summary, "mono-ok");
}

TEST(LowEndGenerator, sameStyleAndSeedGiveTheSameLine)
{
    for (const auto& defaults : composertest::kFamilyDefaults)
    {
        // This is a substring search in one text, so a family counts as an 808 family when its
        // name occurs anywhere in the list.
        const bool uses808 = juce::String("trap drill hiphop phonk").contains(defaults.family);
        const auto style = lowEndStyle(defaults.family, uses808);
        const auto first = lowEndFor(style, 31);
        const auto second = lowEndFor(style, 31);
        const auto owner = uses808 ? TrackId::Eight08s : TrackId::Bass;
        // Two empty lines would also compare equal, so the line must first be shown to have notes.
        EXPECT_FALSE(trackNotes(first, owner).empty()) << defaults.family;
        EXPECT_EQ(trackNotes(first, owner), trackNotes(second, owner)) << defaults.family;
    }
}
