#include "engine/oscillator-voice.h"

#include "engine/fast-sine.h"
#include "engine/fast-tanh.h"

#include <algorithm>
#include <cmath>

namespace oscillator
{
namespace
{
constexpr double kClickSeconds = 0.01;
constexpr double kBurstSeconds = 0.012;
constexpr double kLowestCoefficient = 0.02;
constexpr double kHighestCoefficient = 0.92;

double sawShape(double t)
{
    return 2.0 * t - 1.0;
}
} // namespace

double lowWaveform(int voiceKind, double phase, double phase2)
{
    double t = fraction(phase / kTwoPi);
    switch (voiceKind)
    {
        case 1: return t < 0.5 ? 0.7 : -0.7;
        case 2: return sawShape(t);
        case 3: return 4.0 * std::abs(t - 0.5) - 1.0;
        case 4: return 0.9 * fastmath::tanh(fastsine::sine(phase) + 0.85 * fastsine::sine(phase2));
        case 5: return 0.7 * fastsine::sine(phase) + 0.22 * fastsine::sine(2.0 * phase) + 0.08 * fastsine::sine(3.0 * phase);
        case 6: return 0.55 * sawShape(t) + 0.45 * fastsine::sine(phase);
        case 7: return 0.6 * fastsine::sine(phase) + 0.28 * fastsine::sine(2.76 * phase) + 0.12 * fastsine::sine(5.4 * phase);
        case 8: return 0.42 * sawShape(t) + 0.38 * sawShape(fraction(phase2 / kTwoPi)) + 0.22 * fastsine::sine(phase);
        case 9: return 0.38 * fastsine::sine(phase) + 0.28 * sawShape(t) + 0.34 * fastsine::sine(phase2);
        case 10:
            return 0.52 * fastsine::sine(phase) + 0.28 * sawShape(t) + 0.14 * fastsine::sine(2.02 * phase)
                 + 0.06 * fastsine::sine(3.07 * phase);
        case 11: return 0.42 * fastsine::sine(phase) + 0.22 * sawShape(t) + 0.36 * fastsine::sine(phase2);
        case 12:
            return 0.48 * fastsine::sine(phase) + 0.24 * fastsine::sine(2.003 * phase) + 0.12 * fastsine::sine(3.011 * phase)
                 + 0.08 * fastsine::sine(4.04 * phase) + 0.05 * fastsine::sine(5.09 * phase);
        default: return fastsine::sine(phase);
    }
}

double vibratoDepth(int voiceKind, double age)
{
    double depth = 0.0008;
    if (voiceKind == 0 || voiceKind == 11)
        depth = 0.0048;
    else if (voiceKind == 8 || voiceKind == 9)
        depth = 0.0022;
    // Vibrato waits for the note to settle before it sets in.
    double fade = std::clamp((age - 0.22) / 0.45, 0.0, 1.0);
    return depth * fade;
}

FilterCoefficients melodicFilterCoefficients(const PresetTone& tone, double filterEnv, double accent, double bright)
{
    double c = tone.filterBase + tone.filterEnvAmount * filterEnv * (0.35 + 0.65 * accent) + 0.06 * bright;
    return { std::clamp(c, kLowestCoefficient, kHighestCoefficient),
             std::clamp(0.96 * c, kLowestCoefficient, kHighestCoefficient) };
}

double lowOscillatorSample(EngineVoice& voice, double dt)
{
    voice.freq += (voice.glideTarget - voice.freq) * (0.0008 + 0.0035 * voice.preset.glide);
    double w = kTwoPi * voice.freq;
    voice.phase += w * dt;
    voice.phase2 += 1.007 * w * dt;

    if (voice.fmBass)
    {
        double index = logDrumModulationIndex(voice.accent, voice.age);
        double y = 0.32 * fastsine::sine(voice.phase) + 0.68 * fastsine::sine(voice.phase + index * fastsine::sine(2.0 * voice.phase));
        double out = y * std::exp(-3.8 * voice.age) * voice.ampEnv * voice.gain;
        if (voice.age > voice.endTime)
            voice.active = false;
        return out;
    }

    double driven = fastmath::tanh(lowWaveform(voice.preset.voiceKind, voice.phase, voice.phase2) * voice.preset.drive);
    double click = 0.0;
    if (voice.age < kClickSeconds)
        click = fastsine::sine(3.0 * voice.phase) * (1.0 - voice.age / kClickSeconds) * 0.25;
    double coefficient = std::clamp(voice.tone.filterBase
                                        + voice.tone.filterEnvAmount * voice.filterEnv * (0.4 + 0.6 * voice.accent),
                                    kLowestCoefficient, kHighestCoefficient);
    voice.filterL += coefficient * (driven - voice.filterL);
    double out = (voice.filterL + click) * voice.ampEnv * voice.gain;
    if ((voice.age > voice.gateTime && voice.ampEnv < kSilentVoiceEnvelope) || voice.age > voice.endTime)
        voice.active = false;
    return out;
}

namespace
{
/** Decay rates (per second) of the partials of the recipes that let them die away. */
std::array<double, 4> recipeDecayRates(int voiceKind, double bright)
{
    switch (voiceKind)
    {
        case 5: return { 0.85, 2.1, 0.0, 0.0 };
        case 7: return { 1.6, 3.4, 6.2, 0.0 };
        case 10: return { 28.0, 1.55, 4.8 + 2.4 * (1.0 - bright), 0.0 };
        case 12: return { 1.15, 3.4 - bright, 5.4 - bright, 6.8 };
        default: return { 0.0, 0.0, 0.0, 0.0 };
    }
}
} // namespace

MelodicOscillator::MelodicOscillator(const EngineVoice& voice, double dt)
    : bright(melodicBrightness(voice.preset.brightness, voice.accent))
{
    std::array<double, 4> rates = recipeDecayRates(voice.preset.voiceKind, bright);
    for (size_t i = 0; i < rates.size(); ++i)
        decays[i] = DecayTerm(rates[i], voice.age, dt);
}

StereoSample MelodicOscillator::next(EngineVoice& voice, double dt, uint64_t& noiseState)
{
    const int voiceKind = voice.preset.voiceKind;
    const double age = voice.age;
    const double accent = voice.accent;
    const double d1 = decays[0].next();
    const double d2 = decays[1].next();
    const double d3 = decays[2].next();
    const double d4 = decays[3].next();

    voice.lfoPhase += dt * kTwoPi * (voiceKind == 11 ? 5.1 : 4.6);
    double drift = 1.0 + 0.0012 * fastsine::sine(0.08 * voice.lfoPhase);
    double w = kTwoPi * voice.freq * (1.0 + voice.detune)
             * (1.0 + vibratoDepth(voiceKind, age) * fastsine::sine(voice.lfoPhase)) * drift;

    double step1 = w * dt;
    double step2 = 1.0068 * step1;
    double step3 = 0.9935 * step1;
    double step4 = 1.0124 * step1;
    double step5 = 0.9878 * step1;
    voice.phase += step1;
    voice.phase2 += step2;
    voice.phase3 += step3;
    voice.phase4 += step4;
    voice.phase5 += step5;
    const double p1 = voice.phase, p2 = voice.phase2, p3 = voice.phase3, p4 = voice.phase4, p5 = voice.phase5;

    double burst = age < kBurstSeconds ? (1.0 - age / kBurstSeconds) * engineNoise(noiseState) : 0.0;

    double left = 0.0;
    double right = 0.0;
    switch (voiceKind)
    {
        case 1:
            left = 0.55 * square(p1, step1) + 0.28 * square(p2, step2);
            right = 0.96 * left;
            break;
        case 2:
            left = 0.65 * saw(p1, step1);
            right = 0.65 * saw(p2, step2);
            break;
        case 3:
            left = 0.75 * (2.0 / 3.141592653589793) * std::asin(fastsine::sine(p1));
            right = left;
            break;
        case 4:
        {
            double saw1 = saw(p1, step1);
            left = 0.34 * (saw1 + saw(p2, step2));
            right = 0.34 * (saw1 + saw(p3, step3));
            break;
        }
        case 5:
        {
            double e = (0.78 + 0.22 * fastsine::sine(1.18 * voice.lfoPhase))
                     * (0.55 * fastsine::sine(p1) + 0.18 * d1 * fastsine::sine(2.0 * p1)
                        + d2 * (0.1 * fastsine::sine(6.82 * p1) + 0.04 * fastsine::sine(14.1 * p1)));
            left = fastmath::tanh(1.25 * e);
            right = fastmath::tanh(1.22 * (e + 0.06 * fastsine::sine(p2)));
            break;
        }
        case 6:
            left = 0.18 * burst + 0.35 * saw(p1, step1) + 0.5 * fastsine::sine(p1);
            right = 0.92 * left + 0.05 * burst;
            break;
        case 7:
        {
            double e1 = d1;
            double e2 = d2;
            double e3 = d3;
            left = e1 * 0.42 * fastsine::sine(p1) + e2 * 0.22 * fastsine::sine(2.76 * p1) + e3 * 0.12 * fastsine::sine(5.41 * p1)
                 + e3 * 0.06 * fastsine::sine(8.17 * p1) + 0.08 * burst;
            right = 0.92 * left + e2 * 0.06 * fastsine::sine(2.74 * p2);
            break;
        }
        case 8:
            left = 0.28 * saw(p1, step1) + 0.22 * saw(p2, step2) + 0.2 * saw(p3, step3) + 0.16 * saw(p4, step4)
                 + 0.14 * saw(p5, step5);
            right = 0.97 * left;
            break;
        case 9:
        {
            double c = 0.22 * fastsine::sine(p3) + 0.1 * fastsine::sine(1.5 * p5);
            double m = 0.72 + 0.28 * fastsine::sine(0.22 * voice.lfoPhase);
            double saw4 = saw(p4, step4);
            left = m * (c + 0.32 * saw(p1, step1) + 0.22 * saw4);
            right = (1.45 - m) * (0.85 * c + 0.32 * saw(p2, step2) + 0.2 * saw4);
            break;
        }
        case 10:
        {
            double blip = 1.0 + 0.012 * d1;
            double q = 0.5 * d2 * fastsine::sine(blip * p1)
                     + d3
                           * (0.22 * fastsine::sine(2.015 * blip * p1) + 0.1 * fastsine::sine(3.04 * p1) + 0.08 * saw(p1, step1));
            double o = 0.22 * accent * burst;
            double k = std::clamp((double) voice.preset.drive, 0.9, 1.6);
            left = fastmath::tanh(k * (o + q));
            right = fastmath::tanh(k * (0.94 * q + 0.7 * o + 0.05 * d2 * fastsine::sine(p3)));
            break;
        }
        case 11:
        {
            double b = age < 0.08 ? 0.1 * burst : 0.0;
            double sine = 0.28 * fastsine::sine(p1);
            left = b + sine + 0.34 * saw(p1, step1) + 0.22 * saw(p3, step3);
            right = 0.7 * b + 0.9 * sine + 0.34 * saw(p2, step2) + 0.18 * saw(p3, step3);
            break;
        }
        case 12:
        {
            // A piano-like string: slightly stretched upper partials that die away faster.
            double a = 1.0 + 0.00012 * voice.note;
            double g1 = d1;
            double g2 = d2;
            double g3 = d3;
            double g4 = d4;
            double s = 0.46 * g1 * fastsine::sine(p1) + 0.22 * bright * g2 * fastsine::sine(2.003 * a * p1)
                     + 0.12 * bright * g3 * fastsine::sine(3.011 * a * p1) + 0.07 * g4 * fastsine::sine(4.037 * a * p1)
                     + 0.04 * g4 * fastsine::sine(5.09 * p1) + 0.025 * g4 * fastsine::sine(7.13 * p1);
            double h = 0.16 * accent * burst;
            left = fastmath::tanh(1.15 * (s + 0.85 * h));
            right = fastmath::tanh(1.15 * (h + 0.96 * s + 0.04 * g2 * fastsine::sine(2.01 * p2)));
            break;
        }
        default:
            left = (age < 0.06 ? 0.06 * burst : 0.0) + 0.72 * fastsine::sine(p1) + 0.14 * bright * fastsine::sine(2.0 * p1)
                 + 0.08 * fastsine::sine(p2);
            right = 0.94 * left + 0.06 * fastsine::sine(p3);
            break;
    }

    FilterCoefficients c = melodicFilterCoefficients(voice.tone, voice.filterEnv, accent, bright);
    voice.filterL += c.left * (left - voice.filterL);
    voice.filterR += c.right * (right - voice.filterR);
    double level = voice.ampEnv * voice.gain * melodicLevelFactor(voice.preset.brightness, accent);

    if (voice.phase > kPhaseWrapLimit)
    {
        voice.phase = std::fmod(voice.phase, kTwoPi);
        voice.phase2 = std::fmod(voice.phase2, kTwoPi);
        voice.phase3 = std::fmod(voice.phase3, kTwoPi);
        voice.phase4 = std::fmod(voice.phase4, kTwoPi);
        voice.phase5 = std::fmod(voice.phase5, kTwoPi);
    }
    return { voice.filterL * level, voice.filterR * level };
}
} // namespace oscillator
