/*
 * Checks the tempo a song hands out, the conversions between beats, seconds and samples, and the
 * clamping to a range.
 */
#include "song/arrangement.h"
#include "song/tempo.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Tempo, ASongsWholeTempoGivesItsBeatLengthAndPositionsInTime)
{
    Arrangement song;
    EXPECT_EQ(song.tempo(), Tempo());
    EXPECT_EQ(Tempo().bpm(), 140.0);
    song.bpm = 100;
    const Tempo tempo = song.tempo();
    EXPECT_EQ(tempo.bpm(), 100.0);
    EXPECT_DOUBLE_EQ(tempo.secondsAtBeat(1.0), 0.6);
    EXPECT_DOUBLE_EQ(tempo.secondsAtBeat(32.0), 19.2);
    // At 100 bpm a beat lasts 0.6 s, which is 26460 samples at 44100 Hz.
    EXPECT_DOUBLE_EQ(tempo.beatsPerSample(44100.0) * 26460.0, 1.0);
}

TEST(Tempo, ClampingHoldsATempoToTheReceiversRange)
{
    EXPECT_EQ(Tempo(10.0).clampedTo(20.0, 400.0), Tempo(20.0));
    EXPECT_EQ(Tempo(500.0).clampedTo(20.0, 400.0), Tempo(400.0));
    EXPECT_EQ(Tempo(123.5).clampedTo(20.0, 400.0), Tempo(123.5));
    // NaN compares false with everything, so a plain range check would let it through. It has to
    // end at the lower limit.
    EXPECT_EQ(Tempo(std::nan("")).clampedTo(20.0, 400.0), Tempo(20.0));
}
