/*
 * Runs the melodic generator on songs with chosen part roles and checks which route it takes:
 * melodies of a tagged style, the shared layer recipes, or the performers. The random state shows
 * whether the shared route drew anything, and the style summary shows whether the performers were
 * used. After generation the notes exist in the melodic parts, in the melody track's parts and in
 * its flat note list, and expectTrackHoldsThePartNotes compares all three. Mode 0 in the records
 * keeps the performers out; mode 3 lets them in.
 */
#include "composer-test-songs.h"
#include "genres/genre-router.h"
#include "melodic-test-support.h"
#include "composer/melodic-layer-generator.h"
#include "genres/composition-records.h"

#include <gtest/gtest.h>

using namespace melodictest;

namespace
{
Arrangement songWithRoles(std::initializer_list<const char*> roles, int bars = 8)
{
    Arrangement song = composertest::emptySong(bars);
    for (const char* role : roles)
        song.melodicParts.push_back(partFor(role, 0.8f));
    return song;
}

const std::vector<NoteEvent>& melodyNotes(const Arrangement& song)
{
    return composertest::trackNotes(song, TrackId::Melody);
}

// Joins the parts in song order without sorting by time, because the flat track is expected in
// that same order.
std::vector<NoteEvent> partNotesInOrder(const Arrangement& song)
{
    std::vector<NoteEvent> all;
    for (const auto& part : song.melodicParts)
        all.insert(all.end(), part.notes.begin(), part.notes.end());
    return all;
}

// Compares position, pitch and channel for each note. Velocities are optional because on the
// shared route the track copy may be humanised apart from the part copy. A failed ASSERT leaves
// this helper but not the test that called it.
void expectTrackHoldsThePartNotes(const Arrangement& song, bool velocitiesToo)
{
    const auto parts = partNotesInOrder(song);
    const auto& track = melodyNotes(song);
    ASSERT_EQ(track.size(), parts.size());
    for (size_t i = 0; i < track.size(); ++i)
    {
        EXPECT_EQ(track[i].start, parts[i].start) << i;
        EXPECT_EQ(track[i].pitch, parts[i].pitch) << i;
        EXPECT_EQ(track[i].ch, parts[i].ch) << i;
        if (velocitiesToo)
        {
            EXPECT_EQ(track[i].vel, parts[i].vel) << i;
        }
    }
    ASSERT_EQ(song.parts(TrackId::Melody).size(), song.melodicParts.size());
    for (size_t p = 0; p < song.melodicParts.size(); ++p)
        EXPECT_EQ(song.parts(TrackId::Melody)[p].notes, song.melodicParts[p].notes);
}
} // namespace

TEST(MelodicLayerGenerator, taggedStylesUseTheirOwnMelodiesAndLeaveTheSharedGeneratorAlone)
{
    CompositionRecords records;
    records.listening.performanceEngineMode = 0;
    struct Case
    {
        const char* family;
        const char* tag;
        bool trapHook;
        bool ownGenerator;
    };
    // The cases vary tag and family apart. "Trap" with a capital still gets its own melody but not
    // the hook, and a tag on country or folk does not take them off the shared route.
    const Case cases[] = {
        { "trap", "trap-glide", true, true },  { "Trap", "trap-glide", false, true }, { "hiphop", "night", false, true },
        { "drill", "trap-glide", false, true }, { "country", "street", false, false }, { "folk", "silk", false, false },
        { "pop", "", false, false },
    };
    for (const auto& c : cases)
    {
        Arrangement song = songWithRoles({ "lead", "pad" });
        auto style = plainStyle(c.family);
        style.styleTag = c.tag;
        style.seed = 4;
        uint64_t state = 2024;
        generateMelodicLayers(song, style, state, records);
        // An untouched state means the shared generator drew no random number; a changed one means
        // it ran.
        EXPECT_EQ(state == 2024, c.ownGenerator) << c.family << " " << c.tag;
        const auto& first = song.melodicParts[0].notes;
        ASSERT_FALSE(first.empty()) << c.family;
        // Start 0, velocity 91 and 24 notes together identify the trap hook among the possible
        // melodies.
        const bool hook = first[0].start == 0 && first[0].vel == 91 && first.size() == 24;
        EXPECT_EQ(hook, c.trapHook) << c.family << " " << c.tag;
    }
}

TEST(MelodicLayerGenerator, songWithoutPartsGetsTheDefaultLead)
{
    CompositionRecords records;
    records.listening.performanceEngineMode = 0;
    // No roles are added, so the generator has to create a part itself, taking its patch id and
    // name from the style.
    Arrangement song = composertest::emptySong(4);
    auto style = plainStyle("pop");
    style.melodyPatchId = "lead-glass";
    style.melodyPatchName = "Glass Lead";
    uint64_t state = 5;
    generateMelodicLayers(song, style, state, records);
    ASSERT_EQ(song.melodicParts.size(), 1u);
    const PatternPart& part = song.melodicParts[0];
    EXPECT_EQ(part.role, "lead");
    EXPECT_EQ(part.instId, "lead-glass");
    EXPECT_EQ(part.name, "Glass Lead");
    EXPECT_FLOAT_EQ(part.gain, 0.88f);
    EXPECT_FLOAT_EQ(part.density, 0.55f);
    EXPECT_EQ(part.colour, 0xFFFB7185u);
    // At least four notes in each of the four bars on average.
    EXPECT_GE(part.notes.size(), 4u * 4u);
    expectTrackHoldsThePartNotes(song, false);
    for (const auto& note : part.notes)
    {
        EXPECT_EQ(note.patchId, "lead-glass");
        EXPECT_GE(note.vel, 1);
        EXPECT_LE(note.vel, 127);
    }
}

TEST(MelodicLayerGenerator, humanisedGuitarKeepsItsStartInTheTrack)
{
    CompositionRecords records;
    records.listening.performanceEngineMode = 0;
    Arrangement song = songWithRoles({ "lead", "guitar", "strings", "choir" });
    auto style = plainStyle("pop");
    style.density = 0.8f;
    uint64_t state = 31;
    generateMelodicLayers(song, style, state, records);
    expectTrackHoldsThePartNotes(song, false);

    const auto parts = partNotesInOrder(song);
    const auto& track = melodyNotes(song);
    // Counts notes whose velocity differs between track and part. At least one must, which proves
    // that the humanising reached the track while starts stayed equal.
    int differingVelocities = 0;
    for (size_t i = 0; i < track.size(); ++i)
        differingVelocities += track[i].vel != parts[i].vel ? 1 : 0;
    EXPECT_GT(differingVelocities, 0);

    // The choir is the fourth part, so its notes use channel 4: the part index plus one. It plays
    // one note on each of the eight downbeats, 960 ticks long.
    const auto& choir = song.melodicParts[3].notes;
    ASSERT_EQ(choir.size(), 8u);
    for (size_t b = 0; b < choir.size(); ++b)
    {
        EXPECT_EQ(choir[b].start, static_cast<int>(b) * 3840);
        EXPECT_EQ(choir[b].dur, 960);
        EXPECT_EQ(choir[b].ch, 4);
    }
}

TEST(MelodicLayerGenerator, performerGenresCompTheirBedsWithoutThePerformers)
{
    CompositionRecords records;
    records.listening.performanceEngineMode = 0;
    Arrangement song = songWithRoles({ "lead", "pad", "bells" });
    auto style = plainStyle("hiphop");
    uint64_t state = 77;
    generateMelodicLayers(song, style, state, records);
    // A label marks the parts that were comped as beds. The lead gets none, while pad and bells
    // do.
    EXPECT_TRUE(song.melodicParts[0].label.isEmpty());
    EXPECT_FALSE(song.melodicParts[1].label.isEmpty());
    EXPECT_FALSE(song.melodicParts[2].label.isEmpty());
    EXPECT_FALSE(song.melodicParts[2].notes.empty());
    expectTrackHoldsThePartNotes(song, false);
}

TEST(MelodicLayerGenerator, sameInputsGiveTheSameSong)
{
    CompositionRecords records;
    records.listening.performanceEngineMode = 0;
    for (const char* family : { "pop", "boombap", "country", "rnb", "trap" })
    {
        Arrangement first = songWithRoles({ "lead", "counter", "arp", "piano", "guitar" });
        // Copied before anything is generated, so both songs start out identical.
        Arrangement second = first;
        auto style = plainStyle(family);
        style.swing = 0.3f;
        uint64_t a = 9;
        uint64_t b = 9;
        generateMelodicLayers(first, style, a, records);
        generateMelodicLayers(second, style, b, records);
        // Equal end states show that both runs drew the same amount of random numbers, not just
        // that the notes agree.
        EXPECT_EQ(a, b);
        EXPECT_EQ(melodyNotes(first), melodyNotes(second)) << family;
        EXPECT_FALSE(melodyNotes(first).empty()) << family;
    }
}

TEST(MelodicLayerGenerator, performerGenresHandTheirLayersToThePerformers)
{
    CompositionRecords records;
    records.listening.performanceEngineMode = 3;
    Arrangement song = songWithRoles({ "lead", "pad" });
    // The lead already holds a note when the performers take over.
    song.melodicParts[0].notes.push_back(NoteEvent {});
    auto style = plainStyle("hiphop");
    uint64_t state = 12;
    generateMelodicLayers(song, style, state, records);
    EXPECT_TRUE(song.styleSummary.endsWith("PE:performer.hiphop.role-interact")) << song.styleSummary;
    EXPECT_EQ(records.lastGenreRoute.genre, "hiphop");
    // Velocities are compared too, since on this route the track repeats the parts exactly.
    expectTrackHoldsThePartNotes(song, true);
    EXPECT_FALSE(melodyNotes(song).empty());
    // Here both parts play on channel 1, unlike the shared route, where the channel follows the
    // part index.
    for (const auto& note : melodyNotes(song))
        EXPECT_EQ(note.ch, 1);
}

TEST(MelodicLayerGenerator, countryNeverGoesToThePerformers)
{
    CompositionRecords records;
    // The performers are allowed in, so the family alone must keep them away; the empty style
    // summary shows that it did.
    records.listening.performanceEngineMode = 3;
    Arrangement song = songWithRoles({ "guitar" });
    auto style = plainStyle("country");
    uint64_t state = 12;
    generateMelodicLayers(song, style, state, records);
    EXPECT_TRUE(song.styleSummary.isEmpty());
    EXPECT_FALSE(melodyNotes(song).empty());
    expectTrackHoldsThePartNotes(song, false);
}
