/*
 * Finds the musical pitch of a recorded sample and stores it as a root note with a cents offset.
 * The tuning functions thin the audio towards 8 kHz, have two windows measured separately, and
 * write to the sample if both gave a pitch and the two agree. A window is measured by comparing
 * the signal with delayed copies of itself; the delay that matches best is the period. Silence,
 * short audio and weak matches come back as not found, which leaves the sample untouched.
 */
#include "sounds/sample-pitch.h"

#include "common/rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kMinWindowFrames = 512;
constexpr int kMaxWindowFrames = 2048;
constexpr double kSilenceMeanSquare = 1e-6;
constexpr double kHighestMeasurableHz = 1600.0;
constexpr double kLowestMeasurableHz = 38.0;
constexpr double kMinimumCorrelation = 0.86;
// Prefer the shortest lag that comes close to the best one, so an octave-below period that
// correlates just as well never wins over the true one.
constexpr double kNearBestShare = 0.98;
constexpr double kDecimatedRateHz = 8000.0;
constexpr double kFirstWindowSeconds = 0.04;
constexpr double kSecondWindowSeconds = 0.1;
constexpr double kWindowAgreementSemitones = 0.45;
} // namespace

PitchEstimate estimateSamplePitch(const juce::AudioBuffer<float>& audio, double sampleRate, int step,
                                  double effectiveRate, double startSeconds)
{
    const PitchEstimate notFound;
    if (audio.getNumChannels() < 1 || step < 1)
        return notFound;

    const int start = rounding::saturatingToInt(startSeconds * sampleRate);
    if (start < 0 || start >= audio.getNumSamples())
        return notFound;
    // Counting whole steps keeps the last index read, start + (n - 1) * step, inside the buffer.
    const int available = (audio.getNumSamples() - start) / step;
    if (available < kMinWindowFrames)
        return notFound;

    const int n = std::min(available, kMaxWindowFrames);
    const float* channel = audio.getReadPointer(0);
    std::vector<double> x(static_cast<size_t>(n));
    double mean = 0.0;
    for (int k = 0; k < n; ++k)
    {
        x[static_cast<size_t>(k)] = channel[start + k * step];
        mean += x[static_cast<size_t>(k)];
    }
    mean /= n;
    double sumSquares = 0.0;
    for (auto& value : x)
    {
        // A constant offset would correlate with itself at any lag, so it goes before energy and
        // correlation are taken.
        value -= mean;
        sumSquares += value * value;
    }
    if (sumSquares / n < kSilenceMeanSquare)
        return notFound;

    const int minLag = std::max(2, static_cast<int>(effectiveRate / kHighestMeasurableHz));
    // The cap of n / 3 keeps at least two thirds of the window in the sum. At 8000 Hz the lags run
    // from 5 to 210, but a 512-frame window stops at 170, about 47 Hz.
    const int maxLag = std::min(static_cast<int>(effectiveRate / kLowestMeasurableHz), n / 3);
    if (minLag > maxLag)
        return notFound;

    std::vector<double> r(static_cast<size_t>(maxLag + 1), 0.0);
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double cross = 0.0, headEnergy = 0.0, tailEnergy = 0.0;
        for (int k = 0; k < n - lag; ++k)
        {
            const double a = x[static_cast<size_t>(k)];
            const double b = x[static_cast<size_t>(k + lag)];
            cross += a * b;
            headEnergy += a * a;
            tailEnergy += b * b;
        }
        // Dividing by the energy of both stretches limits the value to 1 and cancels a level
        // difference between them, so a fading note can still score high.
        const double value = cross / std::sqrt(std::max(headEnergy * tailEnergy, 1e-20));
        r[static_cast<size_t>(lag)] = value;
        best = std::max(best, value);
    }
    if (best < kMinimumCorrelation)
        return notFound;

    auto at = [&r](int lag) { return r[static_cast<size_t>(lag)]; };
    int chosen = -1;
    for (int lag = minLag + 1; lag < maxLag; ++lag)
    {
        if (at(lag) >= kNearBestShare * best && at(lag) >= at(lag - 1) && at(lag) >= at(lag + 1))
        {
            chosen = lag;
            break;
        }
    }
    // A maximum only at the edge of the lag range is no period: a tone below the range
    // correlates best at the shortest lag and would read as a high note.
    if (chosen < 0)
        return notFound;

    double refinedLag = chosen;
    if (chosen > minLag && chosen < maxLag)
    {
        const double y0 = at(chosen - 1), y1 = at(chosen), y2 = at(chosen + 1);
        const double curvature = y0 - 2.0 * y1 + y2;
        // The peak of a parabola through the three points gives a fractional lag: 0.90, 0.98, 0.94
        // moves it by 0.5 * -0.04 / -0.12, about +0.17. A flat top has no usable curvature and
        // keeps the whole lag.
        if (std::abs(curvature) > 1e-12)
            refinedLag += std::clamp(0.5 * (y0 - y2) / curvature, -0.5, 0.5);
    }

    const double frequency = effectiveRate / refinedLag;
    return {69.0 + 12.0 * std::log2(frequency / 440.0), true};
}

void tuneSampleByPitch(LoadedSample& sample)
{
    tuneSampleByPitchAt(sample, kFirstWindowSeconds, kSecondWindowSeconds);
}

void tuneSampleByPitchAt(LoadedSample& sample, double firstSeconds, double secondSeconds)
{
    if (sample.audio == nullptr || sample.audio->getNumChannels() < 1 || !(sample.sampleRate > 0.0))
        return;
    // 44100 Hz gives step 5 and 8820 Hz; rates below 8000 Hz keep step 1.
    const int step = std::max(1, static_cast<int>(sample.sampleRate / kDecimatedRateHz));
    const double effectiveRate = sample.sampleRate / step;
    const PitchEstimate first = estimateSamplePitch(*sample.audio, sample.sampleRate, step, effectiveRate, firstSeconds);
    const PitchEstimate second = estimateSamplePitch(*sample.audio, sample.sampleRate, step, effectiveRate, secondSeconds);
    if (!first.found || !second.found || std::abs(first.note - second.note) > kWindowAgreementSemitones)
        return;
    const double mean = (first.note + second.note) / 2.0;
    sample.tuned = true;
    // Notes 60.6 and 60.8 average 60.7, which becomes root 61 and -30 cents.
    sample.rootNote = rounding::toIntHalfEven(mean);
    sample.fineTuneCents = static_cast<float>((mean - sample.rootNote) * 100.0);
}
