#pragma once

#include <cstdint>
#include <vector>

// The arithmetic of vocal recording on the REC lanes, as plain functions: where a take starts,
// how long the song runs for the capture, where a dragged clip may sit and how a take is drawn.
namespace recording
{
/** Bins of a REC lane's waveform. */
inline constexpr int kPeakBins = 64;
/** A clip never starts later than this many seconds into the song. */
inline constexpr double kLatestClipOffsetSeconds = 600.0;
/** A neural take this close to its end starts a recording from its beginning instead. */
inline constexpr double kRewindMarginSeconds = 0.05;
/** Tempo and bars below these are read as these, so a length is never zero or unbounded. */
inline constexpr int kSlowestTempo = 60;
inline constexpr int kFewestBars = 1;

/** The waveform of a take: kPeakBins values, bin k the largest magnitude among samples
    floor(k N / 64) up to floor((k + 1) N / 64), held to 1; all 0 for an empty take. */
std::vector<float> vocalPeaks(const float* samples, int count);

/** The song's length in samples at the rate, from its bars and tempo (held to at least 1 bar
    and 60 BPM), rounded to the nearest sample and never below 1. */
std::int64_t songLengthSamples(double sampleRate, int bars, int bpm);

/** What starting a recording needs to know of the transport. */
struct TransportNow
{
    bool neuralTake = false;
    double takePositionSeconds = 0.0;
    double takeLengthSeconds = 0.0;
    double composedBeats = 0.0;
    int bpm = 140;
    int bars = 8;
    double songSampleRate = 44100.0;
    double bankHostSampleRate = 44100.0;
};

/** Where a recording starts and how much song follows it. */
struct RecordingStart
{
    bool rewindTake = false;
    double startSeconds = 0.0;
    double songLengthSeconds = 0.0;
};

RecordingStart recordingStart(const TransportNow& now);

/** A dragged clip's start: held to 0..600 s; a value that is not a number starts at 0. */
double clipOffsetSeconds(double requestedSeconds);

/** The span a REC lane draws its clip on: the song's length, never below one second. */
double laneSongSeconds(bool neuralTake, double takeSeconds, int bars, int bpm);
} // namespace recording
