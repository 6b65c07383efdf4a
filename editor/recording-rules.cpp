/*
 * Pure calculations for recording over a song: waveform peaks, song length, start time and clip
 * placement. recordingStart builds on songLengthSamples, and the functions keep no state between
 * calls.
 */
#include "editor/recording-rules.h"

#include "editor/timeline-math.h"

#include <algorithm>
#include <cmath>

namespace recording
{
std::vector<float> vocalPeaks(const float* samples, int count)
{
    std::vector<float> peaks(static_cast<size_t>(kPeakBins), 0.0f);
    if (samples == nullptr || count < 1)
        return peaks;
    const auto total = static_cast<std::int64_t>(count);
    for (int bin = 0; bin < kPeakBins; ++bin)
    {
        // Each bin ends where the next begins, so every sample is counted once. With 100 samples,
        // bin 1 covers indices 1 and 2; with 10 samples, bin 0 is empty and stays 0. The 64-bit
        // total keeps the product from overflowing for long takes.
        const auto begin = bin * total / kPeakBins;
        const auto end = (bin + 1) * total / kPeakBins;
        float peak = 0.0f;
        for (auto index = begin; index < end; ++index)
        {
            // A sample that is not a number never wins, so one bad sample cannot blank a bin.
            const float magnitude = std::abs(samples[index]);
            if (magnitude > peak)
                peak = magnitude;
        }
        peaks[static_cast<size_t>(bin)] = std::min(peak, 1.0f);
    }
    return peaks;
}

std::int64_t songLengthSamples(double sampleRate, int bars, int bpm)
{
    const double tempo = std::max(bpm, kSlowestTempo);
    const double barCount = std::max(bars, kFewestBars);
    // At 44100 Hz, 8 bars of four beats at 140 BPM give 604800 samples.
    const double samples = std::round(sampleRate * barCount * 4.0 * 60.0 / tempo);
    // Written as a negated test so that a NaN also returns 1.
    if (!(samples >= 1.0))
        return 1;
    return static_cast<std::int64_t>(samples);
}

RecordingStart recordingStart(const TransportNow& now)
{
    RecordingStart start;
    const double tempo = std::max(now.bpm, kSlowestTempo);
    double beats = now.composedBeats;
    if (now.neuralTake)
    {
        double position = now.takePositionSeconds;
        // With a 10 s take, a position of 9.96 s is past 9.95 s and rewinds to 0.
        if (position >= now.takeLengthSeconds - kRewindMarginSeconds)
        {
            start.rewindTake = true;
            position = 0.0;
        }
        beats = position * now.bpm / 60.0;
    }
    start.startSeconds = beats * 60.0 / tempo;
    const auto length = songLengthSamples(now.songSampleRate, now.bars, now.bpm);
    start.songLengthSeconds = now.bankHostSampleRate > 0.0 ? static_cast<double>(length) / now.bankHostSampleRate : 0.0;
    return start;
}

double clipOffsetSeconds(double requestedSeconds)
{
    // Clamping would let a NaN through, because its comparisons are all false.
    if (std::isnan(requestedSeconds))
        return 0.0;
    return std::clamp(requestedSeconds, 0.0, kLatestClipOffsetSeconds);
}

double laneSongSeconds(bool neuralTake, double takeSeconds, int bars, int bpm)
{
    return std::max(timeline::songSeconds(neuralTake, takeSeconds, bars, bpm), 1.0);
}
} // namespace recording
