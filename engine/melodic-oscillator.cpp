#include "engine/melodic-oscillator.h"

#include "engine/decay-term.h"
#include "common/float-lanes.h"
#include "engine/oscillator-lanes.h"
#include "engine/oscillator-voice.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace oscillator
{
namespace
{
using floatlanes::Doubles;
using floatlanes::kWidth;
using floatlanes::loadDoubles;
using floatlanes::toFloats;

constexpr int kChunk = 64;
constexpr int kPhases = 5;
constexpr int kDecays = 4;
constexpr double kInverseTwoPi = 1.0 / kTwoPi;
constexpr double kBurstSeconds = 0.012;
constexpr double kDriftRate = 0.08; // of the LFO's

/** Each detuned phase's step as a share of the main phase's. */
constexpr std::array<double, kPhases> kPhaseRatios { 1.0, 1.0068, 0.9935, 1.0124, 0.9878 };

/** Decay rates (per second) of the partials of the recipes that let them die away. */
std::array<double, kDecays> recipeDecayRates(int voiceKind, double bright)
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

/** exp(-rate x age) at each sample of a render call, four samples at a time: the exact value at
    the call's start times a run of powers of the step, as the sample-by-sample product gives it
    up to rounding. */
struct DecayRun
{
    DecayRun() = default;
    DecayRun(double rate, double age, double dt)
    {
        const DecayTerm start(rate, age, dt);
        const double step = start.step;
        current = start.value;
        powers = Doubles { step, step * step, step * step * step, step * step * step * step };
        stepOfFour = powers[3];
    }

    Doubles next()
    {
        const Doubles values = current * powers;
        current *= stepOfFour;
        return values;
    }

    double current = 1.0;
    Doubles powers = Doubles {} + 1.0;
    double stepOfFour = 1.0;
};

/** One chunk's values, in sample order. The lanes past the chunk's last sample hold zeros. */
struct Chunk
{
    alignas(32) double turns[kPhases][kChunk]; // each phase / 2 pi, before any wrap
    alignas(32) double stepTurns[kChunk];      // the main phase's step / 2 pi
    alignas(32) double step[kChunk];           // the main phase's step, radians
    alignas(32) double lfo[kChunk];            // the LFO phase, radians
    alignas(32) double age[kChunk];            // seconds
    alignas(32) double decay[kDecays][kChunk];
    alignas(32) double ampEnv[kChunk];
    alignas(32) double filterEnv[kChunk];
    alignas(16) float burst[kChunk];
    alignas(16) float left[kChunk];
    alignas(16) float right[kChunk];
};

/** What a recipe reads of its voice, fixed over a note. */
struct Character
{
    double bright;  // the working brightness
    double accent;
    double drive;   // the guitar's, clamped
    double stretch; // the piano's upper partials
};

struct Stereo
{
    Floats left;
    Floats right;
};

/** Four samples of a chunk, as the recipes read them. */
struct Group
{
    const Chunk& chunk;
    int at;

    Doubles turns(int phase) const { return loadDoubles(&chunk.turns[phase][at]); }

    static Floats sineAt(Doubles turns) { return floatlanes::sineOfTurn(floatlanes::centredTurn(turns)); }

    /** sin(multiple x phase). */
    Floats sine(int phase, double multiple = 1.0) const { return sineAt(turns(phase) * multiple); }

    /** sin(multiple x the LFO phase). */
    Floats lfoSine(double multiple) const { return sineAt(loadDoubles(&chunk.lfo[at]) * (multiple * kInverseTwoPi)); }

    Floats inverseStep(int phase) const
    {
        const Doubles d = loadDoubles(&chunk.stepTurns[at]) * kPhaseRatios[(size_t) phase];
        return 1.0f / toFloats(d > kSmallestStep ? d : Doubles {} + kSmallestStep);
    }

    Floats saw(int phase) const { return sawOfTurn(floatlanes::centredTurn(turns(phase)), inverseStep(phase)); }
    Floats square(int phase) const
    {
        return squareOfTurn(floatlanes::remainderOfTurns(turns(phase)), inverseStep(phase));
    }
    Floats triangle(int phase) const { return triangleOfTurn(floatlanes::centredTurn(turns(phase))); }
    Doubles decayExact(int k) const { return loadDoubles(&chunk.decay[k][at]); }
    Floats decay(int k) const { return toFloats(decayExact(k)); }
    Floats burst() const { return floatlanes::loadFloats(&chunk.burst[at]); }
};

// The recipes by voice kind; the noise burst is zero from 12 ms on, so the recipes that keep
// it for the first 60 or 80 ms take it whole.

Stereo squareLead(const Group& g, const Character&)
{
    const Floats left = 0.55f * g.square(0) + 0.28f * g.square(1);
    return { left, 0.96f * left };
}

Stereo sawPair(const Group& g, const Character&)
{
    return { 0.65f * g.saw(0), 0.65f * g.saw(1) };
}

Stereo triangle(const Group& g, const Character&)
{
    const Floats left = 0.75f * g.triangle(0);
    return { left, left };
}

Stereo detunedSaws(const Group& g, const Character&)
{
    const Floats saw1 = g.saw(0);
    return { 0.34f * (saw1 + g.saw(1)), 0.34f * (saw1 + g.saw(2)) };
}

Stereo electricPiano(const Group& g, const Character&)
{
    const Floats tremolo = 0.78f + 0.22f * g.lfoSine(1.18);
    const Floats e = tremolo
                   * (0.55f * g.sine(0) + 0.18f * g.decay(0) * g.sine(0, 2.0)
                      + g.decay(1) * (0.1f * g.sine(0, 6.82) + 0.04f * g.sine(0, 14.1)));
    return { floatlanes::tanh(1.25f * e), floatlanes::tanh(1.22f * (e + 0.06f * g.sine(1))) };
}

Stereo pluck(const Group& g, const Character&)
{
    const Floats burst = g.burst();
    const Floats left = 0.18f * burst + 0.35f * g.saw(0) + 0.5f * g.sine(0);
    return { left, 0.92f * left + 0.05f * burst };
}

Stereo bell(const Group& g, const Character&)
{
    const Floats e2 = g.decay(1);
    const Floats e3 = g.decay(2);
    const Floats left = g.decay(0) * 0.42f * g.sine(0) + e2 * 0.22f * g.sine(0, 2.76) + e3 * 0.12f * g.sine(0, 5.41)
                      + e3 * 0.06f * g.sine(0, 8.17) + 0.08f * g.burst();
    return { left, 0.92f * left + e2 * 0.06f * g.sine(1, 2.74) };
}

Stereo sawStack(const Group& g, const Character&)
{
    const Floats left = 0.28f * g.saw(0) + 0.22f * g.saw(1) + 0.2f * g.saw(2) + 0.16f * g.saw(3) + 0.14f * g.saw(4);
    return { left, 0.97f * left };
}

Stereo pad(const Group& g, const Character&)
{
    const Floats c = 0.22f * g.sine(2) + 0.1f * g.sine(4, 1.5);
    const Floats m = 0.72f + 0.28f * g.lfoSine(0.22);
    const Floats saw4 = g.saw(3);
    return { m * (c + 0.32f * g.saw(0) + 0.22f * saw4), (1.45f - m) * (0.85f * c + 0.32f * g.saw(1) + 0.2f * saw4) };
}

Stereo guitar(const Group& g, const Character& character)
{
    const Doubles blip = 1.0 + 0.012 * g.decayExact(0);
    const Floats d2 = g.decay(1);
    const Floats q = 0.5f * d2 * Group::sineAt(blip * g.turns(0))
                   + g.decay(2)
                         * (0.22f * Group::sineAt((2.015 * blip) * g.turns(0)) + 0.1f * g.sine(0, 3.04)
                            + 0.08f * g.saw(0));
    const Floats o = (float) (0.22 * character.accent) * g.burst();
    const auto k = (float) character.drive;
    return { floatlanes::tanh(k * (o + q)), floatlanes::tanh(k * (0.94f * q + 0.7f * o + 0.05f * d2 * g.sine(2))) };
}

Stereo strings(const Group& g, const Character&)
{
    const Floats b = 0.1f * g.burst();
    const Floats sine = 0.28f * g.sine(0);
    const Floats saw3 = g.saw(2);
    return { b + sine + 0.34f * g.saw(0) + 0.22f * saw3, 0.7f * b + 0.9f * sine + 0.34f * g.saw(1) + 0.18f * saw3 };
}

Stereo piano(const Group& g, const Character& character)
{
    // A piano-like string: slightly stretched upper partials that die away faster.
    const double a = character.stretch;
    const auto bright = (float) character.bright;
    const Floats g2 = g.decay(1);
    const Floats g4 = g.decay(3);
    const Floats s = 0.46f * g.decay(0) * g.sine(0) + 0.22f * bright * g2 * g.sine(0, 2.003 * a)
                   + 0.12f * bright * g.decay(2) * g.sine(0, 3.011 * a) + 0.07f * g4 * g.sine(0, 4.037 * a)
                   + 0.04f * g4 * g.sine(0, 5.09) + 0.025f * g4 * g.sine(0, 7.13);
    const Floats h = (float) (0.16 * character.accent) * g.burst();
    return { floatlanes::tanh(1.15f * (s + 0.85f * h)),
             floatlanes::tanh(1.15f * (h + 0.96f * s + 0.04f * g2 * g.sine(1, 2.01))) };
}

Stereo sine(const Group& g, const Character& character)
{
    const Floats left = 0.06f * g.burst() + 0.72f * g.sine(0) + (float) (0.14 * character.bright) * g.sine(0, 2.0)
                      + 0.08f * g.sine(1);
    return { left, 0.94f * left + 0.06f * g.sine(2) };
}

using Shaper = void (*)(Chunk& chunk, int count, const Character& character);

template <Stereo (*recipe)(const Group&, const Character&)>
void shape(Chunk& chunk, int count, const Character& character)
{
    for (int at = 0; at < count; at += kWidth)
    {
        const Stereo out = recipe(Group { chunk, at }, character);
        floatlanes::store(&chunk.left[at], out.left);
        floatlanes::store(&chunk.right[at], out.right);
    }
}

/** A voice kind's recipe and how many of the five phases it reads (the first ones): the
    others are never heard, so they are not advanced. */
struct Recipe
{
    Shaper shaper;
    int phases;
};

/** The recipes by voice kind 0..12; kinds from 13 on play the first. */
constexpr std::array<Recipe, 13> kRecipes { {
    { shape<sine>, 3 },
    { shape<squareLead>, 2 },
    { shape<sawPair>, 2 },
    { shape<triangle>, 1 },
    { shape<detunedSaws>, 3 },
    { shape<electricPiano>, 2 },
    { shape<pluck>, 1 },
    { shape<bell>, 2 },
    { shape<sawStack>, 5 },
    { shape<pad>, 5 },
    { shape<guitar>, 3 },
    { shape<strings>, 3 },
    { shape<piano>, 2 },
} };

const Recipe& recipeFor(int voiceKind)
{
    return voiceKind >= 0 && voiceKind < (int) kRecipes.size() ? kRecipes[(size_t) voiceKind] : kRecipes[0];
}

int lanesCovering(int count)
{
    return (count + kWidth - 1) / kWidth * kWidth;
}

/** The values that run from one sample to the next, as the sample-by-sample rules give them,
    for up to length samples. Returns how many samples sound: fewer when the voice falls
    silent past its gate (that sample has aged the voice, nothing more). */
int stepVoice(EngineVoice& voice, VoiceEnvelopeStep& envelopes, Chunk& chunk, int length, double dt,
              uint64_t& noiseState)
{
    const int voiceKind = voice.preset.voiceKind;
    const double lfoStep = dt * kTwoPi * (voiceKind == 11 ? 5.1 : 4.6);
    const double gateTime = voice.gateTime;
    // Locals, which the compiler keeps in registers however the chunk's stores might alias.
    double age = voice.age;
    double ampEnv = voice.ampEnv;
    double filterEnv = voice.filterEnv;
    double lfoPhase = voice.lfoPhase;
    int count = 0;
    for (; count < length; ++count)
    {
        age += dt;
        envelopes.advance(ampEnv, filterEnv, age);
        if (ampEnv < kSilentVoiceEnvelope && age > gateTime)
            break;
        chunk.ampEnv[count] = ampEnv;
        chunk.filterEnv[count] = filterEnv;
        lfoPhase += lfoStep;
        chunk.lfo[count] = lfoPhase;
        chunk.age[count] = age;
        chunk.burst[count] = age < kBurstSeconds ? (float) ((1.0 - age / kBurstSeconds) * engineNoise(noiseState)) : 0.0f;
    }
    voice.age = age;
    voice.ampEnv = ampEnv;
    voice.filterEnv = filterEnv;
    voice.lfoPhase = lfoPhase;
    for (int i = count; i < lanesCovering(count); ++i)
    {
        chunk.lfo[i] = chunk.age[i] = 0.0;
        chunk.burst[i] = 0.0f;
    }
    return count;
}

void stepDecays(std::array<DecayRun, kDecays>& decays, Chunk& chunk, int count)
{
    for (int at = 0; at < count; at += kWidth)
        for (int k = 0; k < kDecays; ++k)
            floatlanes::store(&chunk.decay[k][at], decays[(size_t) k].next());
}

/** The main phase's step at every sample: vibrato and drift on the note's frequency. */
void vibratoSteps(const EngineVoice& voice, Chunk& chunk, int count, double dt)
{
    const double radiansPerSecond = kTwoPi * voice.freq * (1.0 + voice.detune);
    const double fullDepth = fullVibratoDepth(voice.preset.voiceKind);
    for (int at = 0; at < count; at += kWidth)
    {
        const Doubles depth = fullDepth * vibratoFade(loadDoubles(&chunk.age[at]));
        const Doubles lfo = loadDoubles(&chunk.lfo[at]);
        const Doubles vibrato = floatlanes::toDoubles(Group::sineAt(lfo * kInverseTwoPi));
        const Doubles drift = 1.0 + 0.0012 * floatlanes::toDoubles(Group::sineAt(lfo * (kDriftRate * kInverseTwoPi)));
        const Doubles w = radiansPerSecond * (1.0 + depth * vibrato) * drift;
        const Doubles step = w * dt;
        floatlanes::store(&chunk.step[at], step);
        floatlanes::store(&chunk.stepTurns[at], step * kInverseTwoPi);
    }
}

/** The first used phases through the chunk, each by its own share of the step, all wrapped
    by whole turns together once the main one passes the limit. */
template <int used>
void advancePhases(EngineVoice& voice, Chunk& chunk, int count)
{
    double* const stored[kPhases] { &voice.phase, &voice.phase2, &voice.phase3, &voice.phase4, &voice.phase5 };
    double phases[used];
    for (int p = 0; p < used; ++p)
        phases[p] = *stored[p];
    for (int i = 0; i < count; ++i)
    {
        const double step = chunk.step[i];
        phases[0] += step;
        chunk.turns[0][i] = phases[0] * kInverseTwoPi;
        for (int p = 1; p < used; ++p)
        {
            phases[p] += kPhaseRatios[(size_t) p] * step;
            chunk.turns[p][i] = phases[p] * kInverseTwoPi;
        }
        if (phases[0] > kPhaseWrapLimit)
            for (double& phase : phases)
                phase = std::fmod(phase, kTwoPi);
    }
    for (int p = 0; p < used; ++p)
        *stored[p] = phases[p];
    for (int i = count; i < lanesCovering(count); ++i)
        for (int p = 0; p < used; ++p)
            chunk.turns[p][i] = 0.0;
}

using PhaseStepper = void (*)(EngineVoice& voice, Chunk& chunk, int count);
constexpr std::array<PhaseStepper, kPhases + 1> kPhaseSteppers { nullptr, advancePhases<1>, advancePhases<2>,
                                                                  advancePhases<3>, advancePhases<4>, advancePhases<5> };

/** The two one-pole low-passes, the level and the pan, into the bus. */
void filterIntoBus(EngineVoice& voice, const Chunk& chunk, int count, double bright, VoiceBus bus)
{
    const PanGains pan = panGains(voice.pan);
    const double gain = voice.gain;
    const double levelFactor = melodicLevelFactor(voice.preset.brightness, voice.accent);
    double filterL = voice.filterL;
    double filterR = voice.filterR;
    for (int i = 0; i < count; ++i)
    {
        const FilterCoefficients c = melodicFilterCoefficients(voice.tone, chunk.filterEnv[i], voice.accent, bright);
        filterL += c.left * ((double) chunk.left[i] - filterL);
        filterR += c.right * ((double) chunk.right[i] - filterR);
        const double level = chunk.ampEnv[i] * gain * levelFactor;
        bus.left[i] += (float) (pan.left * (filterL * level));
        bus.right[i] += (float) (pan.right * (filterR * level));
    }
    voice.filterL = filterL;
    voice.filterR = filterR;
}
} // namespace

bool renderMelodicOscillator(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    const double dt = 1.0 / context.sampleRate;
    VoiceEnvelopeStep& envelopes = voice.envelopes.steps(voice.tone, voice.gateTime, dt, voice.accent);
    const int voiceKind = voice.preset.voiceKind;
    const Character character { melodicBrightness(voice.preset.brightness, voice.accent), voice.accent,
                                std::clamp((double) voice.preset.drive, 0.9, 1.6), 1.0 + 0.00012 * voice.note };
    const std::array<double, kDecays> rates = recipeDecayRates(voiceKind, character.bright);
    std::array<DecayRun, kDecays> decays;
    for (size_t k = 0; k < rates.size(); ++k)
        decays[k] = DecayRun(rates[k], voice.age, dt);
    const Recipe& recipe = recipeFor(voiceKind);
    const PhaseStepper advancePhases = kPhaseSteppers[(size_t) recipe.phases];
    // A copy the compiler can keep in registers; the steps restart at every render call.
    VoiceEnvelopeStep steps = envelopes;

    Chunk chunk;
    for (int done = 0; done < n; done += kChunk)
    {
        const int length = std::min(kChunk, n - done);
        const int count = stepVoice(voice, steps, chunk, length, dt, *context.noiseState);
        stepDecays(decays, chunk, count);
        vibratoSteps(voice, chunk, count, dt);
        advancePhases(voice, chunk, count);
        recipe.shaper(chunk, count, character);
        filterIntoBus(voice, chunk, count, character.bright, { bus.left + done, bus.right + done });
        if (count < length)
        {
            envelopes = steps;
            return true;
        }
    }
    envelopes = steps;
    return false;
}
} // namespace oscillator
