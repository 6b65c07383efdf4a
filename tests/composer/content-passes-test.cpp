/*
 * Builds loops from generated drums, low end and three hand-made melodic parts, turns them into
 * full songs and checks the rules the song model has to keep. composedLoop makes the input,
 * runContentPasses sends it through makeLoopPlayable and the part effects plan, and
 * expectSongModelHolds inspects the resulting song. All loops of the test share one studio, so
 * whatever one of them leaves there is present for the next.
 */
#include "composer-test-songs.h"
#include "composer/drum-pattern-generator.h"
#include "composer/low-end-generator.h"
#include "composer/song-production.h"
#include "composer/studio-context.h"
#include "sounds/melodic-part-fx.h"

#include <gtest/gtest.h>

#include <algorithm>

using composertest::emptySong;
using composertest::styleFor;

namespace
{
// A loop as the composer leaves it: generated drums and low end plus a lead, a pad and a response.
Arrangement composedLoop(const char* family, int seed, StudioContext& studio)
{
    ParsedStyle style = styleFor(family);
    style.uses808 = juce::String(family) == "trap";
    Arrangement song = emptySong(8);
    song.family = family;
    song.uses808 = style.uses808;
    song.seed = seed;
    song.bpm = 140;
    song.eight08PatchId = "808-long";
    song.bassPatchId = "bass-sub";
    // Going through uint32_t keeps a negative seed from filling the upper 32 bits. Drums and low
    // end are then generated from this one state, in that order.
    uint64_t state = static_cast<uint64_t>(static_cast<uint32_t>(seed));
    generateDrumPattern(song, style, state);
    generateLowEnd(song, style, state, studio);

    const char* presets[] = { "pno-grand", "ref-warm-pad", "gtr-nylon" };
    const char* roles[] = { "lead", "pad", "response" };
    for (int p = 0; p < 3; ++p)
    {
        PatternPart part;
        part.instId = presets[p];
        part.role = roles[p];
        // The beat step grows with the part: the lead plays beats 0 to 3, the pad 0 and 2, the
        // response 0 and 3, together 64 notes in eight bars. Beats are 960 ticks apart, so a
        // length of 600 leaves a gap before the next note.
        for (int bar = 0; bar < song.bars; ++bar)
            for (int beat = 0; beat < 4; beat += 1 + p)
            {
                NoteEvent note;
                note.start = bar * 3840 + beat * 960;
                note.dur = 600;
                note.pitch = 60 + ((bar + beat + p * 3) % 12);
                note.vel = 90;
                note.ch = p + 1;
                note.patchId = presets[p];
                part.notes.push_back(note);
            }
        song.melodicParts.push_back(part);
    }
    song.parts(TrackId::Melody) = song.melodicParts;
    for (const PatternPart& part : song.melodicParts)
        for (const NoteEvent& note : part.notes)
            song.tracks[static_cast<size_t>(trackIndex(TrackId::Melody))].notes.push_back(note);
    // The notes were added part by part, and each part starts again at tick 0, so the track has to
    // be sorted before it is in start order.
    noteStartOrder(song.tracks[static_cast<size_t>(trackIndex(TrackId::Melody))].notes);
    return song;
}

// The studio's own steps after composing.
Arrangement runContentPasses(Arrangement loop, StudioContext& studio)
{
    LayerFxBank partFx;
    const PlayableSong playable = makeLoopPlayable(std::move(loop), partFx, studio.drumKits);
    const std::vector<MelodicPartFx> plan = melodicPartFxPlan(playable.loop);
    EXPECT_EQ(plan.size(), std::min<size_t>(playable.loop.melodicParts.size(), 8));
    return playable.song;
}

bool inStartOrder(const std::vector<NoteEvent>& notes)
{
    return std::is_sorted(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
}

void expectSongModelHolds(const Arrangement& song)
{
    for (int t = 0; t < kTrackCount; ++t)
    {
        const TrackPattern& track = song.tracks[static_cast<size_t>(t)];
        EXPECT_EQ(trackIndex(track.id), t);
        EXPECT_EQ(track.name, juce::String(trackLabel(t)));
        for (const NoteEvent& note : track.notes)
        {
            EXPECT_GE(note.start, 0);
            EXPECT_GE(note.dur, 1);
            EXPECT_LE(note.start + note.dur, song.endTick()) << t;
            EXPECT_GE(note.pitch, 0);
            EXPECT_LE(note.pitch, 127);
            EXPECT_GE(note.vel, 1);
            EXPECT_LE(note.vel, 127);
        }
        // Each part note needs an equal note in its track, so a pass that changes one copy has to
        // change the other as well.
        for (const PatternPart& part : song.trackParts[static_cast<size_t>(t)])
            for (const NoteEvent& note : part.notes)
                EXPECT_NE(std::find(track.notes.begin(), track.notes.end(), note), track.notes.end()) << t;
    }
    // Only these two tracks are held to start order here; notes with equal starts pass.
    for (TrackId sorted : { TrackId::Melody, TrackId::FxSamples })
        EXPECT_TRUE(inStartOrder(song.tracks[static_cast<size_t>(trackIndex(sorted))].notes));
}
} // namespace

TEST(ContentPasses, aComposedLoopBecomesAWellFormedFullSong)
{
    StudioContext studio;
    for (const char* family : { "trap", "house", "funk", "hiphop" })
        for (int seed : { 4, 9, 12 })
        {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(seed));
            const Arrangement full = runContentPasses(composedLoop(family, seed, studio), studio);
            EXPECT_TRUE(full.fullSong);
            // 104 bars are thirteen times the eight-bar loop, and the song has one melodic part
            // more than the three it was given.
            EXPECT_EQ(full.bars, 104);
            EXPECT_EQ(full.melodicParts.size(), 4u);
            expectSongModelHolds(full);
        }
}
