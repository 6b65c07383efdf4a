#include "engine/fast-sine.h"
#include "engine/oscillator-voice.h"
#include "engine/voice-envelopes.h"
#include "engine/voice-renderers.h"

#include <cmath>

namespace
{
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
    if (voice.ampEnv < kSilentVoiceEnvelope && voice.age > voice.gateTime)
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
/** One sample of a tonal voice's source, before panning; ends is set when the voice ends after it. */
struct TonalSample
{
    double left;
    double right;
    bool ends;
};

TonalSample lowSource(EngineVoice& voice, double dt, const VoiceRenderContext&)
{
    if (voice.pluck)
    {
        double plucked = 0.5 * voice.string.next() * voice.ampEnv * voice.accent * 1.05;
        double v = voice.soundFont ? lowSineLayer(voice, dt, plucked) : voice.gain * plucked;
        return { v, v, voice.age > voice.endTime };
    }
    if (voice.soundFont)
    {
        double v = lowSineLayer(voice, dt, 0.0);
        return { v, v, voice.age > voice.endTime };
    }
    double v = oscillator::lowOscillatorSample(voice, dt);
    return { v, v, !voice.active };
}

/** sin of a phase that advances by a fixed step every sample, as a rotating unit vector:
    a complex product per sample instead of a sine. Started from the exact phase at every
    render call, so its rounding error stays near 1e-13 however long the note. */
struct SinePhasor
{
    double cosine = 1.0;
    double sine = 0.0;
    double stepCosine = 1.0;
    double stepSine = 0.0;

    SinePhasor() = default;
    SinePhasor(double phase, double step)
        : cosine(std::cos(phase)), sine(std::sin(phase)), stepCosine(std::cos(step)), stepSine(std::sin(step))
    {
    }

    /** The sine at the current phase; then advances one step. */
    double next()
    {
        const double current = sine;
        const double c = cosine * stepCosine - sine * stepSine;
        sine = sine * stepCosine + cosine * stepSine;
        cosine = c;
        return current;
    }
};

/** Levels of the faint sine under a melodic SoundFont note: its share of the note and the
    share of the whole. Piano and guitar fonts carry their own body, so under them it stays
    fainter while the font note is held (the note's font reference goes with its note-off). */
struct FontSineLevels
{
    double k;
    double f;
};

FontSineLevels fontSineLevels(const EngineVoice& voice)
{
    const bool bodiedFont = voice.voiceRef.font == 0 || voice.voiceRef.font == 1;
    return bodiedFont ? FontSineLevels { 0.02, 0.18 } : FontSineLevels { 0.08, 0.35 };
}

/** The melodic sources of one render call; the oscillator keeps its stepped decays here. */
struct MelodicSource
{
    MelodicSource(const EngineVoice& voice, double dt)
        : oscillator(voice, dt),
          fontSine(voice.soundFont ? SinePhasor(voice.phase, oscillator::kTwoPi * voice.freq * dt) : SinePhasor())
    {
    }

    oscillator::MelodicOscillator oscillator;
    // The faint sine under a SoundFont note: its frequency stays put for the whole note.
    SinePhasor fontSine;

    TonalSample operator()(EngineVoice& voice, double dt, const VoiceRenderContext& context);
};

TonalSample MelodicSource::operator()(EngineVoice& voice, double dt, const VoiceRenderContext& context)
{
    if (voice.modal)
    {
        double left = voice.modalVoice.Process(false) * 0.25 * voice.gain * voice.ampEnv;
        return { left, 0.97 * left, voice.age > voice.endTime };
    }
    double plucked = voice.pluck ? voice.accent * 0.5 * voice.string.next() * voice.ampEnv * 1.15 : 0.0;
    if (voice.soundFont)
    {
        double s = fontSine.next();
        voice.phase += oscillator::kTwoPi * voice.freq * dt;
        const auto [k, f] = fontSineLevels(voice);
        double a = voice.accent * voice.ampEnv * s * k;
        return { (plucked + a) * voice.gain * f, f * voice.gain * (0.9 * a + 0.96 * plucked), voice.age > voice.endTime };
    }
    if (voice.pluck)
        return { voice.gain * plucked, voice.gain * 0.96 * plucked, voice.age > voice.endTime && !voice.string.active };
    oscillator::StereoSample out = oscillator.next(voice, dt, *context.noiseState);
    return { out.left, out.right, false };
}

template <typename Source>
void renderTonalVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context, Source&& source)
{
    const PanGains pan = panGains(voice.pan);
    const double dt = 1.0 / context.sampleRate;
    VoiceEnvelopeStep envelopes(voice.tone, voice.gateTime, dt, voice.accent);

    for (int i = 0; i < n; ++i)
    {
        if (!advanceTonalVoice(voice, envelopes, dt, context))
            return;
        TonalSample out = source(voice, dt, context);
        bus.left[i] += (float) (pan.left * out.left);
        bus.right[i] += (float) (pan.right * out.right);
        wrapMainPhase(voice);
        if (out.ends)
        {
            endTonalVoice(voice, context);
            return;
        }
    }
}

/** A melodic SoundFont note's own voice: the faint sine under the font, through the same
    envelope rules as renderTonalVoice. Its running state stays in locals for the whole call
    (the bus stores and the rare note-off call would otherwise send it through memory every
    sample) and goes back to the voice when the call ends. */
void renderFontSineLayer(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    const PanGains pan = panGains(voice.pan);
    const double dt = 1.0 / context.sampleRate;
    VoiceEnvelopeStep envelopes(voice.tone, voice.gateTime, dt, voice.accent);
    const double phaseStep = oscillator::kTwoPi * voice.freq * dt;
    SinePhasor sine(voice.phase, phaseStep);
    FontSineLevels levels = fontSineLevels(voice);
    const double gateTime = voice.gateTime;
    const double endTime = voice.endTime;
    const double accent = voice.accent;
    const double gain = voice.gain;
    double age = voice.age;
    double ampEnv = voice.ampEnv;
    double filterEnv = voice.filterEnv;
    double phase = voice.phase;
    bool noteHeld = voice.voiceRef.valid();

    bool ended = false;
    for (int i = 0; i < n; ++i)
    {
        age += dt;
        envelopes.advance(ampEnv, filterEnv, age);
        if (ampEnv < kSilentVoiceEnvelope && age > gateTime)
        {
            ended = true;
            break;
        }
        if (noteHeld && age >= gateTime)
        {
            releaseSoundFontNote(voice, context.instruments);
            noteHeld = false;
            levels = fontSineLevels(voice);
        }
        const double s = sine.next();
        phase += phaseStep;
        const double a = accent * ampEnv * s * levels.k;
        bus.left[i] += (float) (pan.left * (a * gain * levels.f));
        bus.right[i] += (float) (pan.right * (levels.f * gain * (0.9 * a)));
        if (phase > oscillator::kPhaseWrapLimit)
            phase = std::fmod(phase, oscillator::kTwoPi);
        if (age > endTime)
        {
            ended = true;
            break;
        }
    }
    voice.age = age;
    voice.ampEnv = ampEnv;
    voice.filterEnv = filterEnv;
    voice.phase = phase;
    if (ended)
        endTonalVoice(voice, context);
}
} // namespace

void renderLowVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    renderTonalVoice(voice, bus, n, context, lowSource);
}

void renderMelodicVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    if (voice.soundFont && !voice.modal && !voice.pluck)
        renderFontSineLayer(voice, bus, n, context);
    else
        renderTonalVoice(voice, bus, n, context, MelodicSource(voice, 1.0 / context.sampleRate));
}
