/*
 * Converts between ruler pixels, seconds and beats, and turns a seek into a play position. Tempos
 * pass through tempoOf() and songSeconds() limits the song's length, which keeps both above zero
 * so that dividing by them stays defined.
 */
#include "editor/timeline-math.h"

#include <algorithm>
#include <cmath>

namespace timeline
{
namespace
{
constexpr double kShortestSong = 0.001;
constexpr double kShortSongSeconds = 30.0;
constexpr double kShortSongStep = 5.0;
constexpr double kLongSongStep = 15.0;
constexpr int kNarrowestStrip = 17;

double tempoOf(int bpm)
{
    return static_cast<double>(std::max(bpm, 1));
}
} // namespace

juce::String formatMinutesSeconds(double seconds)
{
    // Limited to a day, well past any song, so the whole seconds always fit.
    constexpr double kLongestShown = 86400.0;
    const double whole = seconds > 0.0 ? std::trunc(std::min(seconds, kLongestShown)) : 0.0;
    const auto total = static_cast<int>(whole);
    return juce::String(total / 60) + ":" + juce::String(total % 60).paddedLeft('0', 2);
}

double songSeconds(bool neuralTake, double takeSeconds, int bars, int bpm)
{
    const double length = neuralTake ? takeSeconds : bars * 240.0 / tempoOf(bpm);
    return std::isfinite(length) ? std::max(length, kShortestSong) : kShortestSong;
}

double songSpanBeats(bool neuralTake, double takeSeconds, int bars, int bpm)
{
    return secondsToBeats(songSeconds(neuralTake, takeSeconds, bars, bpm), bpm);
}

int rulerWidth(int stripWidth)
{
    return std::max(stripWidth, kNarrowestStrip) - 2 * kRulerInset;
}

double rulerStepSeconds(double songLength, int rulerPixels)
{
    double step = songLength <= kShortSongSeconds ? kShortSongStep : kLongSongStep;
    // For 200 s on 300 pixels, a step of 15 needs about 613 pixels and 30 needs about 307, so the
    // step ends at 60.
    while (songLength / step * kLabelSpacing > rulerPixels)
        step *= 2.0;
    return step;
}

double timeAtX(double x, int stripWidth, double songLength)
{
    const int run = std::max(stripWidth - 2 * kRulerInset, 1);
    const double fraction = std::clamp((x - kRulerInset) / run, 0.0, 1.0);
    const double time = fraction * songLength;
    const double step = rulerStepSeconds(songLength, rulerWidth(stripWidth));
    const double snapped = std::round(time / step) * step;
    // On a 616 pixel strip with a 60 s song, x = 160 gives 15.2 s, which lies 2 pixels from the
    // label at 15 s and returns 15. The first test drops a label rounded past the song's end.
    if (snapped <= songLength && run * std::abs(snapped - time) / songLength <= kSnapPixels)
        return snapped;
    return time;
}

double secondsToBeats(double seconds, int bpm)
{
    return seconds * tempoOf(bpm) / 60.0;
}

TakeSeek takeSeek(double beats, int bpm, double sampleRate, int lengthSamples)
{
    TakeSeek seek;
    const double samples = beats * 60.0 / tempoOf(bpm) * sampleRate;
    const double lastSample = std::max(lengthSamples - 1, 0);
    // The comparison is false for NaN, so an unknown position becomes 0, as does every position in
    // an empty take, whose lastSample is 0.
    seek.samples = samples > 0.0 ? std::min(samples, lastSample) : 0.0;
    seek.seconds = sampleRate > 0.0 ? seek.samples / sampleRate : 0.0;
    return seek;
}

double songSeekBeats(double beats)
{
    return beats > 0.0 ? beats : 0.0;
}
} // namespace timeline
