/*
 * Adds kick, snare, hat and percussion voices, synthesized from sines and noise, to a stereo bus.
 * A render call picks two decay rates for the voice's kind, starts both decays from the voice's
 * current age, then steps age, sample and bus together until the block or the voice ends. Phase,
 * age and filter memory stay in the voice, so a hit continues across calls; the noise state
 * belongs to the context.
 */
#include "engine/decay-term.h"
#include "engine/drum-synths.h"
#include "engine/fast-sine.h"
#include "engine/oscillator-voice.h"
#include "engine/voice-renderers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kKickClickSeconds = 0.005;

/** The two decay rates of each drum synth: kick body and sweep, snare tone and noise, hat
    noise (twice), percussion tone and noise. */
struct DrumDecayRates
{
    double first;
    double second;
};

// The floors under the decay settings keep the divisions finite: a kickDecay of 0 counts as 0.12,
// giving a body rate of 1.2 / 0.12 + 3.5 = 13.5.
DrumDecayRates decayRates(const EngineVoice& voice, const KitStyle& style)
{
    switch (voice.kind)
    {
        case voicekind::kick:
            return { 1.2 / std::max((double) style.kickDecay, 0.12) + 3.5, drumsynth::kickSweepRate(style) };
        case voicekind::snare:
            return { 16.0 * style.snareToneDecay + 10.0, 8.0 / std::max((double) style.snareDecay, 0.08) };
        case voicekind::hat:
        {
            double rate = drumsynth::hatDecayRate(voice.endTime, style.hatTone);
            return { rate, rate };
        }
        default: return { 18.0 / std::max((double) style.percDecay, 0.05), 20.0 };
    }
}

/** One sample of the voice's drum synth; advances its phase and noise filter state. */
double drumSample(EngineVoice& voice, const KitStyle& style, double dt, DecayTerm& first,
                  DecayTerm& second, uint64_t& noiseState)
{
    const double age = voice.age;
    switch (voice.kind)
    {
        case voicekind::kick:
        {
            // The sweep changes the frequency every sample, so the phase is accumulated; computing
            // it from age times frequency would make it jump.
            voice.phase += oscillator::kTwoPi * drumsynth::kickFrequency(style, voice.freq, second.next()) * dt;
            double body = fastsine::sine(voice.phase) * first.next();
            double click = 0.0;
            // The click fades linearly, at half strength by 2.5 ms, and draws no noise after 5 ms.
            if (age < kKickClickSeconds)
                click = (1.0 - age / kKickClickSeconds) * style.kickClick * engineNoise(noiseState) * 0.7;
            return 0.95 * voice.gain * std::tanh((0.85 * body + click) * std::min((double) style.kickDrive, 1.35));
        }
        case voicekind::snare:
        {
            voice.phase += oscillator::kTwoPi * style.snareFreq * dt;
            double tone = fastsine::sine(voice.phase) * first.next();
            double noise = engineNoise(noiseState) * second.next();
            return 0.95 * voice.gain * (tone * (1.0 - style.snareNoise) + noise * style.snareNoise);
        }
        case voicekind::hat:
        {
            // A one-pole high-pass of the noise; its memory lives in phase2.
            double c = 0.88 + 0.1 * style.hatTone;
            // With hatTone 0, c is 0.88: a constant input settles at 1 / 1.88 of its size, while
            // one alternating in sign grows towards 1 / 0.12, about 8.3 times.
            double y = engineNoise(noiseState) - c * voice.phase2;
            voice.phase2 = y;
            return voice.gain * y * first.next() * style.hatLevel * 0.55;
        }
        default:
        {
            voice.phase += oscillator::kTwoPi * style.percFreq * dt;
            double tone = fastsine::sine(voice.phase) * first.next();
            double noise = engineNoise(noiseState) * second.next();
            return 0.72 * voice.gain * (tone * (1.0 - style.percNoise) + noise * style.percNoise);
        }
    }
}
} // namespace

void renderDrumSynthVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    const KitStyle style = voice.kitStyle;
    const PanGains pan = panGains(voice.pan);
    const double dt = 1.0 / context.sampleRate;
    uint64_t& noiseState = *context.noiseState;
    const DrumDecayRates rates = decayRates(voice, style);
    DecayTerm first(rates.first, voice.age, dt);
    DecayTerm second(rates.second, voice.age, dt);

    for (int i = 0; i < n; ++i)
    {
        voice.age += dt;
        double v = drumSample(voice, style, dt, first, second, noiseState);
        bus.left[i] += (float) (pan.left * v);
        bus.right[i] += (float) (pan.right * v);
        // Whole turns are dropped only past the limit, which leaves the sine unchanged and spares
        // an fmod per sample.
        if (voice.phase > oscillator::kPhaseWrapLimit)
            voice.phase = std::fmod(voice.phase, oscillator::kTwoPi);
        // Checked after the sample is added, so the first one past endTime still sounds; the rest
        // of the block is left untouched.
        if (voice.age > voice.endTime)
        {
            voice.active = false;
            return;
        }
    }
}
