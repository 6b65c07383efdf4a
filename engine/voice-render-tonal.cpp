#include "engine/fast-sine.h"
#include "engine/melodic-oscillator.h"
#include "engine/running-sum.h"
#include "engine/oscillator-voice.h"
#include "engine/voice-envelopes.h"
#include "engine/voice-renderers.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/** The melodic sources of one render call other than the oscillator. */
struct MelodicSource
{
    explicit MelodicSource(const EngineVoice& voice, double dt)
        : fontSine(voice.soundFont ? SinePhasor(voice.phase, oscillator::kTwoPi * voice.freq * dt) : SinePhasor())
    {
    }

    // The faint sine under a SoundFont note: its frequency stays put for the whole note.
    SinePhasor fontSine;

    TonalSample operator()(EngineVoice& voice, double dt, const VoiceRenderContext& context);
};

TonalSample MelodicSource::operator()(EngineVoice& voice, double dt, const VoiceRenderContext&)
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
    return { voice.gain * plucked, voice.gain * 0.96 * plucked, voice.age > voice.endTime && !voice.string.active };
}

template <typename Source>
void renderTonalVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context, Source&& source)
{
    const PanGains pan = panGains(voice.pan);
    const double dt = 1.0 / context.sampleRate;
    VoiceEnvelopeStep& envelopes = voice.envelopes.steps(voice.tone, voice.gateTime, dt, voice.accent);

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

/** Gains from envelope times sine to the two bus channels of the faint sine under a SoundFont note. */
struct FontSineGains
{
    double left;
    double right;
};

FontSineGains fontSineGains(const EngineVoice& voice, const PanGains& pan)
{
    const auto [k, f] = fontSineLevels(voice);
    const double a = voice.accent * k;
    return { pan.left * (a * voice.gain * f), pan.right * (f * voice.gain * (0.9 * a)) };
}

/** The amplitude envelope through a stretch where it keeps its stage, eight samples at a
    time: base + a geometric run (hold: 1 + 0; decay: the sustain plus the falling part;
    release: the level itself). */
struct EnvelopeLanes
{
    EnvelopeLanes(double base, double first, double ratio) : base { base, base }, current(first)
    {
        const double r2 = ratio * ratio;
        const double r4 = r2 * r2;
        powers0 = DoublePair { 1.0, ratio };
        powers1 = DoublePair { r2, r2 * ratio };
        powers2 = DoublePair { r4, r4 * ratio };
        powers3 = DoublePair { r4 * r2, r4 * r2 * ratio };
        turn = r4 * r4;
    }

    void next(DoublePair (&levels)[kSineLanePairs])
    {
        const DoublePair run { current, current };
        levels[0] = base + run * powers0;
        levels[1] = base + run * powers1;
        levels[2] = base + run * powers2;
        levels[3] = base + run * powers3;
        current *= turn;
    }

    DoublePair base;
    DoublePair powers0, powers1, powers2, powers3;
    double current;
    double turn;
};

/** Adds eight samples, given as four pairs, times each channel's gain into the two bus
    channels. The samples are rounded to float first and scaled in float, once for both
    channels: the result differs from scaling in double by float rounding only. */
inline void addEight(VoiceBus bus, const DoublePair (&shaped)[kSineLanePairs], float toLeft, float toRight)
{
#if defined(__SSE2__)
    const __m128 left = _mm_set1_ps(toLeft);
    const __m128 right = _mm_set1_ps(toRight);
    for (int half = 0; half < 2; ++half)
    {
        const __m128 four = _mm_movelh_ps(_mm_cvtpd_ps((__m128d) shaped[2 * half]), _mm_cvtpd_ps((__m128d) shaped[2 * half + 1]));
        float* l = bus.left + 4 * half;
        float* r = bus.right + 4 * half;
        _mm_storeu_ps(l, _mm_add_ps(_mm_loadu_ps(l), _mm_mul_ps(left, four)));
        _mm_storeu_ps(r, _mm_add_ps(_mm_loadu_ps(r), _mm_mul_ps(right, four)));
    }
#else
    for (int j = 0; j < kSineLanes; ++j)
    {
        const float value = (float) shaped[j / 2][j % 2];
        bus.left[j] += toLeft * value;
        bus.right[j] += toRight * value;
    }
#endif
}

struct StretchResult
{
    int rendered;   // samples added
    bool silenced;  // the sample after them fell silent past the gate: the voice ends there
    double level;   // the amplitude envelope at the last sample stepped
};

/** The lanes of four pairs in sample order. */
inline void unpackLanes(const DoublePair (&pairs)[kSineLanePairs], double (&lanes)[kSineLanes])
{
    for (int pair = 0; pair < kSineLanePairs; ++pair)
    {
        lanes[2 * pair] = pairs[pair][0];
        lanes[2 * pair + 1] = pairs[pair][1];
    }
}

/** Adds count samples of the faint sine shaped by a stage's lanes. In the release
    (checksSilence) it stops at the first sample whose level is below the silent floor past the
    gate, before adding it. */
template <bool checksSilence>
StretchResult addSineStretch(VoiceBus bus, int count, SineLanes sine, EnvelopeLanes envelope, FontSineGains gains,
                             const RunningSum& age, double gateTime)
{
    const float toLeft = (float) gains.left;
    const float toRight = (float) gains.right;
    double lastLevel = 0.0;
    for (int i = 0; i < count; i += kSineLanes)
    {
        DoublePair levels[kSineLanePairs];
        DoublePair sines[kSineLanePairs];
        envelope.next(levels);
        sine.next(sines);
        DoublePair shaped[kSineLanePairs];
        for (int pair = 0; pair < kSineLanePairs; ++pair)
            shaped[pair] = levels[pair] * sines[pair];
        bool lastSamples = count - i < kSineLanes;
        if constexpr (checksSilence)
        {
            DoublePair lowest = levels[0];
            for (int pair = 1; pair < kSineLanePairs; ++pair)
                lowest = lowest < levels[pair] ? lowest : levels[pair];
            lastSamples = lastSamples || std::min(lowest[0], lowest[1]) < kSilentVoiceEnvelope;
        }
        if (!lastSamples)
        {
            addEight({ bus.left + i, bus.right + i }, shaped, toLeft, toRight);
            lastLevel = levels[kSineLanePairs - 1][1];
            continue;
        }
        // The stretch's last samples, or a level falling silent: lane by lane.
        double levelLanes[kSineLanes], shapedLanes[kSineLanes];
        unpackLanes(levels, levelLanes);
        unpackLanes(shaped, shapedLanes);
        const int lanes = std::min(kSineLanes, count - i);
        for (int j = 0; j < lanes; ++j)
        {
            if (checksSilence && levelLanes[j] < kSilentVoiceEnvelope && age.ahead(i + j + 1) > gateTime)
                return { i + j, true, levelLanes[j] };
            const float value = (float) shapedLanes[j];
            bus.left[i + j] += toLeft * value;
            bus.right[i + j] += toRight * value;
        }
        if (lanes < kSineLanes)
            return { count, false, levelLanes[lanes - 1] };
        lastLevel = levelLanes[kSineLanes - 1];
    }
    return { count, false, lastLevel };
}

/** The attack, sample by sample: its curve takes a power per sample. Returns the last level. */
double addAttackStretch(VoiceBus bus, int count, double phase, const SineRotations& rotations, const HeldShape& shape,
                        FontSineGains gains, const RunningSum& age)
{
    double cosine = std::cos(phase);
    double sine = std::sin(phase);
    const double turnCos = rotations.cosines[1];
    const double turnSin = rotations.sines[1];
    double level = 0.0;
    for (int i = 0; i < count; ++i)
    {
        level = shape.attackLevel(age.ahead(i + 1) - shape.delay);
        const double shaped = level * sine;
        bus.left[i] += (float) (gains.left * shaped);
        bus.right[i] += (float) (gains.right * shaped);
        const double c = cosine * turnCos - sine * turnSin;
        sine = sine * turnCos + cosine * turnSin;
        cosine = c;
    }
    return level;
}

/** A melodic SoundFont note's own voice: the faint sine under the font, through the same
    envelope rules as renderTonalVoice, in stretches where the envelope keeps its stage (worked
    out in advance on the exact running age) and eight samples at a time within them. The faint
    sine has no filter, so its filter envelope is not followed. */
void renderFontSineLayer(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    const PanGains pan = panGains(voice.pan);
    const double dt = 1.0 / context.sampleRate;
    const VoiceEnvelopeStep& envelopes = voice.envelopes.steps(voice.tone, voice.gateTime, dt, voice.accent);
    const HeldShape& shape = envelopes.ampShape();
    const double phaseStep = oscillator::kTwoPi * voice.freq * dt;
    voice.fontSineRotations.prepare(phaseStep);
    const SineRotations& rotations = voice.fontSineRotations;
    FontSineGains gains = fontSineGains(voice, pan);
    const double gateTime = voice.gateTime;
    const double endTime = voice.endTime;
    RunningSum age(voice.age, dt);
    RunningSum phase(voice.phase, phaseStep);
    double ampEnv = voice.ampEnv;

    int done = 0;
    bool ended = false;
    while (done < n && !ended)
    {
        const EnvelopeStage stage = envelopes.ampStage(age.ahead(1));
        int count = countWhile(age, std::min(age.run(), n - done),
                               [&envelopes, stage](double a) { return envelopes.ampStage(a) == stage; });
        const int beforeEnd = countWhile(age, count, [endTime](double a) { return !(a > endTime); });
        if (beforeEnd < count)
        {
            // The first sample past the end still sounds; the voice ends after it.
            count = beforeEnd + 1;
            ended = true;
        }
        // The SoundFont note is released at the gate; the sine rings on under it.
        if (stage == EnvelopeStage::release && voice.voiceRef.valid())
        {
            releaseSoundFontNote(voice, context.instruments);
            gains = fontSineGains(voice, pan);
        }

        const VoiceBus out { bus.left + done, bus.right + done };
        StretchResult result { count, false, 0.0 };
        switch (stage)
        {
            case EnvelopeStage::delay: break;
            case EnvelopeStage::attack:
                result.level = addAttackStretch(out, count, phase.value(), rotations, shape, gains, age);
                break;
            case EnvelopeStage::hold:
            {
                SineLanes sine(phase.value(), rotations);
                EnvelopeLanes level(1.0, 0.0, 1.0);
                result = addSineStretch<false>(out, count, sine, level, gains, age, gateTime);
                break;
            }
            case EnvelopeStage::decay:
            {
                SineLanes sine(phase.value(), rotations);
                EnvelopeLanes level(shape.sustain, (1.0 - shape.sustain) * shape.decayTerm(age.ahead(1) - shape.delay),
                                    shape.decayStep);
                result = addSineStretch<false>(out, count, sine, level, gains, age, gateTime);
                break;
            }
            case EnvelopeStage::release:
            {
                SineLanes sine(phase.value(), rotations);
                const double kept = 1.0 - envelopes.ampRelease();
                EnvelopeLanes level(0.0, ampEnv * kept, kept);
                // (1 - loss)^count >= 1 - count loss: while even that bound stays clear of the
                // silent floor, no sample of the stretch can fall silent and none is checked.
                const double lowestBound = ampEnv * (1.0 - count * envelopes.ampRelease());
                if (lowestBound > kSilentVoiceEnvelope * (1.0 + 1e-6))
                    result = addSineStretch<false>(out, count, sine, level, gains, age, gateTime);
                else
                    result = addSineStretch<true>(out, count, sine, level, gains, age, gateTime);
                break;
            }
        }
        ampEnv = result.level;
        // A sample that falls silent still ages the voice, but sounds nothing and turns no phase.
        age.advance(result.silenced ? result.rendered + 1 : result.rendered);
        phase.advance(result.rendered);
        done += result.rendered;
        ended = ended || result.silenced;
    }
    voice.age = age.value();
    voice.ampEnv = ampEnv;
    voice.phase = phase.value() > oscillator::kPhaseWrapLimit ? std::fmod(phase.value(), oscillator::kTwoPi) : phase.value();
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
    else if (!voice.soundFont && !voice.modal && !voice.pluck)
    {
        if (oscillator::renderMelodicOscillator(voice, bus, n, context))
            endTonalVoice(voice, context);
    }
    else
        renderTonalVoice(voice, bus, n, context, MelodicSource(voice, 1.0 / context.sampleRate));
}
