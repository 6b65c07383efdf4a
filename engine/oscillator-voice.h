#pragma once

// The oscillator voices of 808, bass and melodic notes that have no sample, modal preset,
// SoundFont instrument or plucked string: a waveform or additive recipe by the preset's
// voice kind, shaped by the voice's envelopes, drive, brightness and one-pole filters.

#include "common/math-constants.h"
#include "engine/engine-voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace oscillator
{
using maths::kTwoPi;
/** Phases are wrapped by whole turns once they pass this, to keep their precision over very
    long notes. Partials at non-integer multiples of a phase jump at a wrap, so the limit sits
    where a double still resolves the phase to about a nanoradian: about 40 minutes of 440 Hz. */
inline constexpr double kPhaseWrapLimit = kTwoPi * 1048576.0;
inline constexpr double kSmallestStep = 0.000001;
inline constexpr double kLowestCoefficient = 0.02;
inline constexpr double kHighestCoefficient = 0.92;

/** x - floor(x), inline for the phases the voices reach. */
inline double fraction(double x)
{
    if (!(std::abs(x) < 1e15))
        return x - std::floor(x);
    double f = x - (double) (int64_t) x;
    return f < 0.0 ? f + 1.0 : f;
}

/** Polynomial correction of a unit step at t = 0 for a cycle position t and step d (both in cycles). */
inline double blep(double t, double d)
{
    if (t < d)
    {
        double u = t / d;
        return 2.0 * u - u * u - 1.0;
    }
    if (t > 1.0 - d)
    {
        double u = (t - 1.0) / d;
        return u * u + 2.0 * u + 1.0;
    }
    return 0.0;
}

/** Band-limited saw of a phase (radians) that advanced by step radians this sample. */
inline double saw(double phase, double step)
{
    double t = fraction(phase / kTwoPi);
    double d = std::max(step / kTwoPi, kSmallestStep);
    return (2.0 * t - 1.0) - blep(t, d);
}

/** Band-limited square of level 0.7. */
inline double square(double phase, double step)
{
    double t = fraction(phase / kTwoPi);
    double d = std::max(step / kTwoPi, kSmallestStep);
    return (t < 0.5 ? 0.7 : -0.7) + blep(t, d) - blep(fraction(t + 0.5), d);
}

/** The raw (not band-limited) waveform of the 808 and bass oscillator by voice kind. */
double lowWaveform(int voiceKind, double phase, double phase2);

/** Modulation index of the log-drum bass at an age. */
inline double logDrumModulationIndex(double accent, double age)
{
    return (1.1 + 1.6 * std::min(accent, 1.0)) * std::exp(-22.0 * age);
}

/** Vibrato depth of a melodic voice kind at full strength. */
inline double fullVibratoDepth(int voiceKind)
{
    if (voiceKind == 0 || voiceKind == 11)
        return 0.0048;
    if (voiceKind == 8 || voiceKind == 9)
        return 0.0022;
    return 0.0008;
}

/** The vibrato waits for the note to settle: it fades in over these seconds of a note's age. */
inline constexpr double kVibratoFadeStart = 0.22;
inline constexpr double kVibratoFadeSeconds = 0.45;
inline constexpr double kVibratoFullAge = kVibratoFadeStart + kVibratoFadeSeconds;

/** How far the vibrato has faded in at an age, 0..1. For a number or for lanes of them. */
template <typename Value>
[[gnu::always_inline]] inline Value vibratoFade(Value age)
{
    const Value fade = (age - kVibratoFadeStart) / kVibratoFadeSeconds;
    const Value floored = fade > 0.0 ? fade : Value {};
    return floored < 1.0 ? floored : Value {} + 1.0;
}

/** Vibrato depth of a melodic voice kind at an age. */
inline double vibratoDepth(int voiceKind, double age)
{
    return fullVibratoDepth(voiceKind) * vibratoFade(age);
}

/** The melodic voice's working brightness: the preset's, opened by the accent. */
inline double melodicBrightness(double brightness, double accent)
{
    return std::clamp(brightness * (0.55 + 0.45 * accent), 0.15, 1.0);
}

/** Output level factor of a melodic voice before envelope and gain. */
inline double melodicLevelFactor(double brightness, double accent)
{
    return (0.22 + 0.1 * brightness) * (0.72 + 0.28 * accent);
}

/** Low-pass coefficients of the melodic oscillator's two channels, for a number or for lanes. */
template <typename Value>
struct FilterCoefficientsOf
{
    Value left;
    Value right;
};

using FilterCoefficients = FilterCoefficientsOf<double>;

/** A coefficient held to the range where the one-pole low-pass stays a gentle smoother. */
template <typename Value>
[[gnu::always_inline]] inline Value clampedCoefficient(Value c)
{
    const Value floored = c > kLowestCoefficient ? c : Value {} + kLowestCoefficient;
    return floored < kHighestCoefficient ? floored : Value {} + kHighestCoefficient;
}

template <typename Value>
[[gnu::always_inline]] inline FilterCoefficientsOf<Value> melodicFilterCoefficients(const PresetTone& tone,
                                                                                     Value filterEnv, double accent,
                                                                                     double bright)
{
    const Value c = (double) tone.filterBase + (double) tone.filterEnvAmount * filterEnv * (0.35 + 0.65 * accent)
                  + 0.06 * bright;
    return { clampedCoefficient(c), clampedCoefficient(0.96 * c) };
}

/** One sample of the 808 / bass oscillator (kinds 4 and 5), mono. Ends the voice (active
    false) on its own ending rules. */
double lowOscillatorSample(EngineVoice& voice, double dt);
} // namespace oscillator
