/*
 * Tests the steps between a render request and the composition written for the studio: reading the
 * job, choosing its tempo, moving a take to another tonic and turning an arrangement into tracks
 * timed in seconds. The inputs are small JSON texts and hand-built arrangements, so no audio is
 * rendered. Expected values are worked out by hand from the tempo, the tick counts and the
 * semitone distances.
 */
#include "local-renderer/composition-tracks.h"
#include "local-renderer/render-job.h"
#include "local-renderer/take-key.h"
#include "online/chart-store.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
// start and dur are in ticks, 960 to a quarter note, as the seconds expected further down show.
NoteEvent note(int start, int dur, int pitch, int vel = 100)
{
    NoteEvent made;
    made.start = start;
    made.dur = dur;
    made.pitch = pitch;
    made.vel = vel;
    return made;
}

juce::var json(const char* text)
{
    return juce::JSON::parse(text);
}
} // namespace

TEST(RenderJob, readsTheRequestAndRefusesWhatCannotBeRendered)
{
    // Shared by the calls below; readRenderJob fills it with the reason when it refuses a request.
    juce::String problem;
    const auto job = readRenderJob(json(R"({"family": "drill", "direction": "cold, tense. Night Drive - X", "seed": 7,
                                           "duration": 90, "bpm": 142, "key": "F# minor"})"),
                                   problem);
    ASSERT_TRUE(job.has_value()) << problem;
    EXPECT_EQ(job->family, "drill");
    EXPECT_EQ(job->emotion, "cold, tense");
    EXPECT_EQ(job->reference, "Night Drive - X");
    EXPECT_EQ(job->seed, 7u);
    EXPECT_EQ(job->durationSeconds, 90.0);
    EXPECT_EQ(job->bpm, 142);
    EXPECT_EQ(job->key, "F# minor");

    // The studio's own request: an empty reference after ". ", and a seed of 0 that still repeats.
    const auto plain = readRenderJob(json(R"({"family": "", "direction": "dark. ", "seed": 0})"), problem);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->family, "trap");
    EXPECT_EQ(plain->emotion, "dark");
    EXPECT_EQ(plain->reference, "");
    // A request with seed 0 gets another seed in its place, so 0 does not reach the composer as a
    // seed.
    EXPECT_NE(plain->seed, 0u);
    EXPECT_EQ(plain->durationSeconds, 180.0);
    EXPECT_EQ(plain->bpm, 0);

    // In order: not an object, a negative seed, one too large, a fractional one, a duration too
    // short, one that is text, a tempo too low, and a fractional tempo.
    for (const char* refused : { "[1]", R"({"seed": -1})", R"({"seed": 2147483647})", R"({"seed": 1.5})",
                                 R"({"duration": 1})", R"({"duration": "long"})", R"({"bpm": 20})", R"({"bpm": 90.5})" })
    {
        // Cleared each time, or the message of the previous refusal would satisfy the check below.
        problem = {};
        EXPECT_FALSE(readRenderJob(json(refused), problem).has_value()) << refused;
        EXPECT_TRUE(problem.isNotEmpty()) << refused;
    }
}

TEST(RenderJob, aTakeIsComposedAtTheTempoItsReferenceSetsUnlessTheJobNamesOne)
{
    struct Case
    {
        const char* reference;
        int jobBpm;
        int expected;
    };
    // The store points into a fresh folder where no chart file has been written, so a song title
    // finds no tempo.
    ChartStore charts { sandbox::freshFolder("charts").getChildFile("charts.json") };
    // An expected 0 means that no tempo is asked for. "130" and "song at 95 bpm" name one, "250"
    // is not accepted as one, and in the last case the job's 100 wins over the reference's 130.
    for (const auto& c : { Case { "130", 0, 130 }, Case { "song at 95 bpm", 0, 95 }, Case { "Blinding Lights", 0, 0 },
                           Case { "250", 0, 0 }, Case { "", 0, 0 }, Case { "Midnight Drive", 0, 0 },
                           Case { "130", 100, 100 } })
    {
        RenderJob job;
        job.reference = c.reference;
        job.bpm = c.jobBpm;
        EXPECT_EQ(requestedTempo(job, charts), c.expected) << c.reference << " " << c.jobBpm;
    }
}

TEST(TakeKey, namesTonicsAsTheKeySelectorDoesAndMovesOnlyThePitchedTracks)
{
    // Tonics count semitones up from C, so F# and Gb are both 6. A lower-case "bb" is read as B
    // flat, and text that names no known note gives -1.
    const std::pair<const char*, int> tonics[] = { { "C minor", 0 }, { "F# major", 6 }, { "Gb minor", 6 }, { "bb", 10 },
                                                   { "B", 11 }, { "H minor", -1 }, { "", -1 } };
    for (const auto& [text, tonic] : tonics)
        EXPECT_EQ(takekey::tonicOf(text), tonic) << text;

    Arrangement song;
    // Root 9 is A. Track 0 holds a drum note, while tracks 4 and 6 hold pitched ones.
    song.rootNote = 9;
    song.isMinor = true;
    for (const auto& [track, pitch] : { std::pair { 0, 36 }, std::pair { 4, 33 }, std::pair { 6, 69 } })
        song.tracks[(size_t) track].notes.push_back(note(0, 240, pitch));
    EXPECT_EQ(takekey::keyName(song), "A minor");
    // A to D: up five semitones; A to B: up two; A to E: down five, the shorter way.
    EXPECT_EQ(takekey::moveToTonic(song, 2), 5);
    EXPECT_EQ(takekey::keyName(song), "D minor");
    // The drum note stays at 36, since its pitch picks a sound and not a tone; 33 and 69 rise by
    // five to 38 and 74.
    EXPECT_EQ(song.tracks[0].notes[0].pitch, 36);
    EXPECT_EQ(song.tracks[4].notes[0].pitch, 38);
    EXPECT_EQ(song.tracks[6].notes[0].pitch, 74);
    // Each move starts from the key the last one left. D (2) to E (4) is up 2; E (4) to B (11)
    // would be up 7, so it goes down 5; B to B moves nothing.
    EXPECT_EQ(takekey::moveToTonic(song, 4), 2);
    EXPECT_EQ(takekey::moveToTonic(song, 11), -5);
    EXPECT_EQ(takekey::moveToTonic(song, 11), 0);
}

TEST(CompositionTracks, oneTrackPerLaneAndPartInSecondsWithTheLaneStems)
{
    Arrangement song;
    song.bpm = 120; // one quarter note = 0.5 s
    song.bars = 2;  // 4 s
    addPart(song, TrackId::Melody, "Keys", "lead", 0.8f);
    addPart(song, TrackId::Melody, "Pad", "counter", 0.8f);
    auto& parts = song.parts(TrackId::Melody);
    parts[0].notes.push_back(note(960, 240, 60, 90));
    // Sixteen quarter notes last 8 s at this tempo, so the note has to be cut at the 4 s end.
    parts[1].notes.push_back(note(0, 960 * 16, 64)); // held past the song's end
    // Nine quarter notes in is 4.5 s, past the end, so this note has to be dropped.
    parts[1].notes.push_back(note(960 * 9, 240, 64)); // starts after it
    song.tracks[0].notes.push_back(note(0, 120, 36, 127));

    const auto tracks = compositionTracks(song, 4.0);
    // One track for the drum lane and one for each of the two melody parts; lanes without notes
    // yield none.
    ASSERT_EQ(tracks.size(), 3);
    EXPECT_EQ(tracks[0]["track"], juce::var(0));
    EXPECT_EQ(tracks[0]["source"], juce::var("kick"));
    EXPECT_EQ(tracks[1]["track"], juce::var(6));
    EXPECT_EQ(tracks[1]["name"], juce::var("Keys"));
    EXPECT_EQ(tracks[1]["source"], juce::var("other"));
    // The second part of a lane gets a numbered source name, which keeps it apart from the first
    // part's "other".
    EXPECT_EQ(tracks[2]["source"], juce::var("other part 2"));
    EXPECT_EQ(tracks[2]["role"], juce::var("counter"));
    const auto& keys = tracks[1]["notes"][0];
    // At 0.5 s a quarter note, tick 960 is 0.5 s, and the 240 ticks of length add 0.125 s.
    EXPECT_DOUBLE_EQ((double) keys["start"], 0.5);
    EXPECT_DOUBLE_EQ((double) keys["end"], 0.625);
    EXPECT_EQ(keys["pitch"], juce::var(60));
    EXPECT_EQ(keys["velocity"], juce::var(90));
    ASSERT_EQ(tracks[2]["notes"].size(), 1);
    EXPECT_DOUBLE_EQ((double) tracks[2]["notes"][0]["end"], 4.0);
}
