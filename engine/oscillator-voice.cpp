/*
 * Produces 808 and bass samples one at a time. Each call glides the pitch, advances two phases by
 * dt seconds, then takes either the FM branch or a path of waveform, tanh drive, one-pole low-pass
 * and click. Both scale by envelope and gain and clear voice.active when the note is over. Age and
 * envelopes are only read here, so they have to be advanced between calls.
 */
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
        // Triangle that starts at its peak: 1 at t = 0, 0 at 0.25, -1 at 0.5.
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

double lowOscillatorSample(EngineVoice& voice, double dt)
{
    // Closes a share of the remaining gap per call, 0.0008 at glide 0 and 0.0043 at glide 1, so a
    // larger glide arrives sooner.
    voice.freq += (voice.glideTarget - voice.freq) * (0.0008 + 0.0035 * voice.preset.glide);
    double w = kTwoPi * voice.freq;
    voice.phase += w * dt;
    // Running 0.7% sharp makes the two phases drift apart, once around in 1 / 0.7 seconds for a
    // 100 Hz note.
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
    // Joins the signal after the filter, so the low-pass does not dull it; halfway through, at 5
    // ms, its level is down to 0.125.
    if (voice.age < kClickSeconds)
        click = fastsine::sine(3.0 * voice.phase) * (1.0 - voice.age / kClickSeconds) * 0.25;
    double coefficient = std::clamp(voice.tone.filterBase
                                        + voice.tone.filterEnvAmount * voice.filterEnv * (0.4 + 0.6 * voice.accent),
                                    kLowestCoefficient, kHighestCoefficient);
    voice.filterL += coefficient * (driven - voice.filterL);
    double out = (voice.filterL + click) * voice.ampEnv * voice.gain;
    // Before the gate time a quiet envelope does not end the voice, so a slow attack survives;
    // endTime ends it regardless.
    if ((voice.age > voice.gateTime && voice.ampEnv < kSilentVoiceEnvelope) || voice.age > voice.endTime)
        voice.active = false;
    return out;
}

} // namespace oscillator
