#include "engine/fast-sine.h"
#include "engine/oscillator-voice.h"
#include "engine/voice-envelopes.h"
#include "engine/voice-renderers.h"

#include <cmath>

namespace
{
constexpr double kSilentEnvelope = 0.0007;

/** Ends an 808, bass or melodic voice: a SoundFont note still held gets its note-off first. */
void endTonalVoice(EngineVoice& voice, const VoiceRenderContext& context)
{
    releaseSoundFontNote(voice, context.instruments);
    voice.soundFont = false;
    voice.active = false;
}

/** The envelope rules every tonal voice runs first each sample; false when the voice ended. */
bool advanceTonalVoice(EngineVoice& voice, VoiceEnvelopeStep& envelopes, double dt,
                       const VoiceRenderContext& context)
{
    voice.age += dt;
    envelopes.advance(voice.ampEnv, voice.filterEnv, voice.age);
    if (voice.ampEnv < kSilentEnvelope && voice.age > voice.gateTime)
    {
        endTonalVoice(voice, context);
        return false;
    }
    // The SoundFont note is released at the gate; the voice itself rings on under it.
    if (voice.soundFont && voice.voiceRef.valid() && voice.age >= voice.gateTime)
        releaseSoundFontNote(voice, context.instruments);
    return true;
}

void wrapMainPhase(EngineVoice& voice)
{
    if (voice.phase > oscillator::kPhaseWrapLimit)
        voice.phase = std::fmod(voice.phase, oscillator::kTwoPi);
}

/** The quiet sine under a low SoundFont note (or a plucked string P), gliding like the note. */
double lowSineLayer(EngineVoice& voice, double dt, double plucked)
{
    voice.freq += (voice.glideTarget - voice.freq) * (0.0008 + 0.0035 * voice.preset.glide);
    voice.phase += oscillator::kTwoPi * voice.freq * dt;
    double kindLevel = voice.kind == voicekind::eight08 ? 0.55 : 0.45;
    return voice.gain * (0.1 * fastsine::sine(voice.phase) * voice.ampEnv * voice.accent + plucked) * kindLevel;
}
} // namespace

void renderLowVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    const PanGains pan = panGains(voice.pan);
    const double dt = 1.0 / context.sampleRate;
    VoiceEnvelopeStep envelopes(voice.tone, voice.gateTime, dt, voice.accent);

    for (int i = 0; i < n; ++i)
    {
        if (!advanceTonalVoice(voice, envelopes, dt, context))
            return;

        double v = 0.0;
        bool ends = false;
        if (voice.pluck)
        {
            double plucked = 0.5 * voice.string.next() * voice.ampEnv * voice.accent * 1.05;
            v = voice.soundFont ? lowSineLayer(voice, dt, plucked) : voice.gain * plucked;
            ends = voice.age > voice.endTime;
        }
        else if (voice.soundFont)
        {
            v = lowSineLayer(voice, dt, 0.0);
            ends = voice.age > voice.endTime;
        }
        else
        {
            v = oscillator::lowOscillatorSample(voice, dt);
            ends = !voice.active;
        }

        bus.left[i] += (float) (pan.left * v);
        bus.right[i] += (float) (pan.right * v);
        wrapMainPhase(voice);
        if (ends)
        {
            endTonalVoice(voice, context);
            return;
        }
    }
}

void renderMelodicVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    const PanGains pan = panGains(voice.pan);
    const double dt = 1.0 / context.sampleRate;
    VoiceEnvelopeStep envelopes(voice.tone, voice.gateTime, dt, voice.accent);

    for (int i = 0; i < n; ++i)
    {
        if (!advanceTonalVoice(voice, envelopes, dt, context))
            return;

        double left = 0.0;
        double right = 0.0;
        bool ends = false;
        if (voice.modal)
        {
            left = voice.modalVoice.Process(false) * 0.25 * voice.gain * voice.ampEnv;
            right = 0.97 * left;
            ends = voice.age > voice.endTime;
        }
        else if (voice.soundFont)
        {
            double stringLeft = 0.0;
            double stringRight = 0.0;
            if (voice.pluck)
            {
                double plucked = voice.accent * 0.5 * voice.string.next() * voice.ampEnv * 1.15;
                stringLeft = plucked;
                stringRight = 0.96 * plucked;
            }
            double s = fastsine::sine(voice.phase);
            voice.phase += oscillator::kTwoPi * voice.freq * dt;
            // Piano and guitar fonts carry their own body; the sine under them stays faint.
            bool bodiedFont = voice.voiceRef.font == 0 || voice.voiceRef.font == 1;
            double k = bodiedFont ? 0.02 : 0.08;
            double f = bodiedFont ? 0.18 : 0.35;
            double a = voice.accent * voice.ampEnv * s * k;
            left = (stringLeft + a) * voice.gain * f;
            right = f * voice.gain * (0.9 * a + stringRight);
            ends = voice.age > voice.endTime;
        }
        else if (voice.pluck)
        {
            double plucked = voice.accent * 0.5 * voice.string.next() * voice.ampEnv * 1.15;
            left = voice.gain * plucked;
            right = voice.gain * 0.96 * plucked;
            ends = voice.age > voice.endTime && !voice.string.active;
        }
        else
        {
            oscillator::StereoSample out = oscillator::melodicOscillatorSample(voice, dt, *context.noiseState);
            left = out.left;
            right = out.right;
        }

        bus.left[i] += (float) (pan.left * left);
        bus.right[i] += (float) (pan.right * right);
        wrapMainPhase(voice);
        if (ends)
        {
            endTonalVoice(voice, context);
            return;
        }
    }
}
