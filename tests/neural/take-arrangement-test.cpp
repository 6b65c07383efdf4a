/*
 * Checks how the JSON record of a neural take becomes a song with eight tracks. The helpers build
 * a record from notes, entries and a transcription, and each test changes one part of it before
 * arrangementFromNeuralTake converts it. Tempo is settled from the record and then governs both
 * the bar count and the conversion of note times from seconds to ticks. Each entry's notes go to a
 * part and also to the merged note list of its track, so many tests look at both.
 */
#include "neural/take-arrangement.h"

#include "json-object.h"

#include <gtest/gtest.h>

namespace
{
// Start and end are in seconds from the beginning of the take, not in beats or ticks.
juce::var note(double start, double end, int pitch = 60, int velocity = 90)
{
    return jsonObject({ { "start", start }, { "end", end }, { "pitch", pitch }, { "velocity", velocity } });
}

// A void source leaves the property out altogether, which is how a test makes an entry that names
// no stem.
juce::var entry(int track, juce::Array<juce::var> notes, const juce::var& source = "other")
{
    auto value = jsonObject({ { "track", track }, { "name", "Keys" }, { "role", "lead" }, { "notes", notes } });
    if (! source.isVoid())
        value.getDynamicObject()->setProperty("source", source);
    return value;
}

// A void bpm is likewise left out, so that the fallbacks can be reached. With the default 120 BPM
// and 30 seconds, the take is 60 beats or 15 bars long.
juce::var record(juce::Array<juce::var> tracks, const juce::var& bpm = 120, double seconds = 30.0,
                 bool success = true)
{
    auto transcription = jsonObject({ { "success", success }, { "tracks", tracks } });
    if (! bpm.isVoid())
        transcription.getDynamicObject()->setProperty("bpm", bpm);
    return jsonObject({ { "render", jsonObject({}) },
                    { "request", jsonObject({ { "family", "drill" }, { "seed", 77 } }) },
                    { "transcription", transcription },
                    { "seconds", seconds } });
}
} // namespace

TEST(TakeArrangement, tempoIsTruncatedAndHeldTo40To240WithTheRequestedTempoAndThen120AsFallbacks)
{
    struct Case
    {
        juce::var bpm;
        juce::var requested;
        int expected;
    };
    // 97.9 gives 97 because the fraction is dropped, not rounded. The requested tempo is used when
    // the transcription has none, and text such as "fast" counts as no tempo.
    for (const auto& c : { Case { 320, {}, 240 }, Case { 35, {}, 40 }, Case { 97.9, {}, 97 }, Case { {}, {}, 120 },
                           Case { {}, 150, 150 }, Case { "fast", {}, 120 } })
    {
        auto take = record({}, c.bpm);
        if (! c.requested.isVoid())
            take.getDynamicObject()->setProperty("render", jsonObject({ { "requested_bpm", c.requested } }));
        EXPECT_EQ(arrangementFromNeuralTake(take).bpm, c.expected) << c.bpm.toString();
    }
}

TEST(TakeArrangement, barsCoverTheTakeLength)
{
    // 30 seconds at 90 BPM are 45 beats or 11.25 bars, rounded up to 12. A take of no length still
    // gets one bar.
    EXPECT_EQ(arrangementFromNeuralTake(record({}, 90, 30.0)).bars, 12);
    EXPECT_EQ(arrangementFromNeuralTake(record({}, 90, 0.0)).bars, 1);
    // A take of 103 bars at 137 BPM in whole samples at 44.1 kHz runs a fraction of a sample
    // past the bar line: not a bar of silence more. Ten milliseconds more are a bar more.
    EXPECT_EQ(arrangementFromNeuralTake(record({}, 137, 7957314.0 / 44100.0)).bars, 103);
    // 103 bars at 137 BPM last 412 * 60 / 137, about 180.438 seconds, so this take is some 12
    // milliseconds over.
    EXPECT_EQ(arrangementFromNeuralTake(record({}, 137, 180.45)).bars, 104);
}

TEST(TakeArrangement, theSongCarriesTheTakesHeaderAndNamedTracks)
{
    const auto song = arrangementFromNeuralTake(record({}));
    EXPECT_TRUE(song.fullSong);
    EXPECT_TRUE(song.aiAssisted);
    EXPECT_EQ(song.kitId, "neural-audio");
    EXPECT_EQ(song.family, "drill");
    EXPECT_EQ(song.seed, 77);
    EXPECT_EQ(song.styleSummary, "Audio with estimated MIDI");
    EXPECT_EQ(song.progressionName, "Transcribed audio");
    EXPECT_EQ(song.soundSummary, "Estimated melodies");
    EXPECT_EQ(song.ppq, 960);
    EXPECT_EQ(song.tracks[0].name, "KICK");
    EXPECT_EQ(song.tracks[7].name, "FX SAMPLES");
    EXPECT_EQ(song.tracks[6].colour, 0xFFFB7185u);
}

TEST(TakeArrangement, theSongKeepsTheRequestsWholeSeedAsItsProjectNumber)
{
    struct Case
    {
        juce::var seed;
        int expected;
    };
    // The values near the top of the int range must come through whole, even when stored as int64.
    // Zero is a seed like the others and is kept; a missing seed or one given as text becomes 1.
    for (const auto& c : { Case { 1649000739, 1649000739 }, Case { (juce::int64) 2147483646, 2147483646 },
                           Case { 1000001, 1000001 }, Case { 0, 0 }, Case { {}, 1 }, Case { "many", 1 } })
    {
        auto take = record({});
        take.getDynamicObject()->setProperty("request", jsonObject({ { "seed", c.seed } }));
        EXPECT_EQ(arrangementFromNeuralTake(take).seed, c.expected) << c.seed.toString();
    }
}

TEST(TakeArrangement, noteTimesBecomeTicksAtTheTakesTempo)
{
    // Of six notes three survive. Those starting at the take's end or before zero are dropped, and
    // so is the one whose end equals its start.
    const auto song = arrangementFromNeuralTake(
        record({ entry(6, { note(0.5, 0.75), note(0.5, 0.5001), note(29.5, 31.0), note(30.0, 30.5), note(-1.0, 0.2),
                            note(1.0, 1.0) }) }));
    const auto& notes = song.trackParts[6][0].notes;
    ASSERT_EQ(notes.size(), 3u);
    // At 120 BPM and 960 ticks a beat, one second is 1920 ticks: 0.5 seconds become 960 and a
    // length of 0.25 becomes 480. The second note lasts 0.0001 seconds, or 0.19 ticks, and is
    // raised to one tick so that it doesn't vanish.
    EXPECT_EQ(notes[0].start, 960);
    EXPECT_EQ(notes[0].dur, 480);
    EXPECT_EQ(notes[1].dur, 1);
    EXPECT_EQ(notes[2].start, 56640);
    EXPECT_EQ(notes[2].dur, 960); // cut at the take's end
    EXPECT_EQ(song.tracks[6].notes.size(), 3u);
    EXPECT_EQ(song.melodicParts.size(), 1u);
}

TEST(TakeArrangement, pitchAndVelocityAreHeldToMidiRanges)
{
    // Velocity is raised to at least 1 because a MIDI note-on with velocity 0 means note-off.
    const auto song = arrangementFromNeuralTake(record({ entry(5, { note(0.0, 0.1, 130, 0), note(0.0, 0.1, -3, 200) }) }));
    const auto& notes = song.trackParts[5][0].notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].pitch, 127);
    EXPECT_EQ(notes[0].vel, 1);
    EXPECT_EQ(notes[1].pitch, 0);
    EXPECT_EQ(notes[1].vel, 127);
}

TEST(TakeArrangement, aTrackKeepsEightPartsAndEveryNote)
{
    juce::Array<juce::var> entries;
    for (int index = 0; index < 9; ++index)
        entries.add(entry(2, { note(index * 0.5, index * 0.5 + 0.25) }));
    const auto song = arrangementFromNeuralTake(record(entries));
    // The ninth entry gets no part of its own, but its note still reaches the track's merged list.
    EXPECT_EQ(song.trackParts[2].size(), 8u);
    EXPECT_EQ(song.tracks[2].notes.size(), 9u);
}

TEST(TakeArrangement, drumTracksPlayOnChannelTenAndTheOthersOnChannelOne)
{
    juce::Array<juce::var> entries;
    for (int track = 0; track < 8; ++track)
        entries.add(entry(track, { note(0.0, 0.5) }));
    const auto song = arrangementFromNeuralTake(record(entries));
    // Tracks 0 to 3 are the drums. Channel numbers count from 1 here, so 10 is the General MIDI
    // drum channel.
    for (int track = 0; track < 8; ++track)
        EXPECT_EQ(song.tracks[(size_t) track].notes.at(0).ch, track <= 3 ? 10 : 1) << track;
}

TEST(TakeArrangement, anEmptyEntryStaysAPartOnlyWhenItNamesItsStem)
{
    // The second entry has neither notes nor a source and is dropped. Track 9 lies outside the
    // eight tracks, so that entry has nowhere to go although it has a note.
    const auto song = arrangementFromNeuralTake(record({ entry(5, {}, "bass"), entry(5, {}, juce::var()), entry(9, { note(0, 1) }) }));
    ASSERT_EQ(song.trackParts[5].size(), 1u);
    EXPECT_EQ(song.trackParts[5][0].instId, "bass");
    EXPECT_FLOAT_EQ(song.trackParts[5][0].gain, 0.8f);
    EXPECT_EQ(song.trackParts[5][0].colour, 0xFF60A5FAu);
}

TEST(TakeArrangement, aFailedTranscriptionGivesEmptyTracks)
{
    // The entry holds a proper note, so the empty tracks come from the success flag alone.
    const auto song = arrangementFromNeuralTake(record({ entry(6, { note(0.0, 0.5) }) }, 120, 30.0, false));
    for (int track = 0; track < 8; ++track)
    {
        EXPECT_TRUE(song.trackParts[(size_t) track].empty());
        EXPECT_TRUE(song.tracks[(size_t) track].notes.empty());
    }
}
