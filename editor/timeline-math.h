#pragma once

#include <juce_core/juce_core.h>

// The song timeline's arithmetic and the seek it asks for, as plain functions: times in
// seconds, positions in beats (quarter notes), widths in pixels.
namespace timeline
{
/** Left and right margin of the ruler inside the strip. */
inline constexpr int kRulerInset = 8;
/** Labels of the ruler are at least this far apart. */
inline constexpr int kLabelSpacing = 46;
/** A click this close to a ruler label lands exactly on it. */
inline constexpr double kSnapPixels = 4.0;

/** "m:ss" of the whole seconds (rounded toward zero); negative or unknown times read "0:00". */
juce::String formatMinutesSeconds(double seconds);

/** The song's length: the take's length for a neural take, else its bars at its tempo (a tempo
    below 1 counts as 1); never below 1 ms, so positions can be divided by it. */
double songSeconds(bool neuralTake, double takeSeconds, int bars, int bpm);

/** The song's length in beats at its tempo: what the ruler spans, and so every lane below it. */
double songSpanBeats(bool neuralTake, double takeSeconds, int bars, int bpm);

/** The ruler's run in pixels for a strip width (a strip narrower than 17 px counts as 17). */
int rulerWidth(int stripWidth);

/** Seconds between ruler labels: 5 for a song of at most 30 s, else 15, doubled until the
    labels are at least kLabelSpacing apart on the ruler. */
double rulerStepSeconds(double songLength, int rulerPixels);

/** The time a click at x asks for: the clicked time, or a ruler label's time within
    kSnapPixels of it. */
double timeAtX(double x, int stripWidth, double songLength);

/** A time as beats at the tempo (a tempo below 1 counts as 1). */
double secondsToBeats(double seconds, int bpm);

/** Where a seek puts a neural take: its playhead in samples and its play position in seconds. */
struct TakeSeek
{
    double samples = 0.0;
    double seconds = 0.0;
};

/** The take position of a seek in beats at the song's tempo: inside the take (on its last
    sample past the end, on 0 for an empty take), and never an unknown number, also for a take
    without audio whose sample rate is 0. */
TakeSeek takeSeek(double beats, int bpm, double sampleRate, int lengthSamples);

/** The composed song's requested play position for a seek: never before beat 0. */
double songSeekBeats(double beats);
} // namespace timeline
