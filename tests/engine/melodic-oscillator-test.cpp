// The melodic oscillator renders a chunk at a time, its waveforms four samples at a time in
// float. Here it is held against the plain sample-by-sample rules in double precision with
// the library's sine, exponential, tanh and arc sine.

#include "engine/engine-voice.h"
#include "engine/melodic-oscillator.h"
#include "engine/oscillator-voice.h"
#include "engine/voice-envelopes.h"
#include "engine/voice-renderers.h"
#include "voice-test-setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace oscillator;
using namespace voicetest;

namespace
{
// The reference's result. Both channels keep their full length, so samples from endSample on stay
// zero and can be compared with a bus that was cleared beforehand. An endSample of -1 means the
// note was still sounding when the span ran out.
struct Rendered
{
    std::vector<float> left;
    std::vector<float> right;
    int endSample = -1; // the sample at which the voice fell silent
    double age = 0.0;
};

struct StereoValue
{
    double left;
    double right;
};

/** The recipe of a voice kind at one sample, as written, with the exact decays. */
StereoValue referenceRecipe(const EngineVoice& voice, double bright, double burst, double step1)
{
    // referenceMelodic advances the age and phases before calling this, so the values read here
    // already belong to the sample being made, and step1 is the angle just added to the first
    // phase.
    const double age = voice.age;
    const double p1 = voice.phase, p2 = voice.phase2, p3 = voice.phase3, p4 = voice.phase4, p5 = voice.phase5;
    // These ratios must equal the ones referenceMelodic adds to the phases, because saw and square
    // size the correction around their edges by the step. A step that disagreed with its phase
    // would correct the wrong stretch of the cycle.
    const double step2 = 1.0068 * step1, step3 = 0.9935 * step1, step4 = 1.0124 * step1, step5 = 0.9878 * step1;
    auto s = [](double x) { return std::sin(x); };
    // Taken afresh from the age each time, so no rounding builds up over a long note. A rate of 28
    // leaves exp(-2.8), about 0.061, after 0.1 s.
    auto decay = [age](double rate) { return std::exp(-rate * age); };
    double left = 0.0;
    double right = 0.0;
    switch (voice.preset.voiceKind)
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
            // The arc sine of a sine is a triangle between -pi/2 and pi/2. The factor 2/pi brings
            // it to -1..1, so a quarter cycle gives 0.75.
            left = right = 0.75 * (2.0 / M_PI) * std::asin(s(p1));
            break;
        case 4:
            left = 0.34 * (saw(p1, step1) + saw(p2, step2));
            right = 0.34 * (saw(p1, step1) + saw(p3, step3));
            break;
        case 5:
        {
            const double e = (0.78 + 0.22 * s(1.18 * voice.lfoPhase))
                           * (0.55 * s(p1) + 0.18 * decay(0.85) * s(2.0 * p1)
                              + decay(2.1) * (0.1 * s(6.82 * p1) + 0.04 * s(14.1 * p1)));
            left = std::tanh(1.25 * e);
            right = std::tanh(1.22 * (e + 0.06 * s(p2)));
            break;
        }
        case 6:
            left = 0.18 * burst + 0.35 * saw(p1, step1) + 0.5 * s(p1);
            // The burst reaches the right channel twice: 0.92 * 0.18 through left and 0.05
            // directly, about 0.216 in all.
            right = 0.92 * left + 0.05 * burst;
            break;
        case 7:
            left = decay(1.6) * 0.42 * s(p1) + decay(3.4) * 0.22 * s(2.76 * p1) + decay(6.2) * 0.12 * s(5.41 * p1)
                 + decay(6.2) * 0.06 * s(8.17 * p1) + 0.08 * burst;
            right = 0.92 * left + decay(3.4) * 0.06 * s(2.74 * p2);
            break;
        case 8:
            left = 0.28 * saw(p1, step1) + 0.22 * saw(p2, step2) + 0.2 * saw(p3, step3) + 0.16 * saw(p4, step4)
                 + 0.14 * saw(p5, step5);
            right = 0.97 * left;
            break;
        case 9:
        {
            const double c = 0.22 * s(p3) + 0.1 * s(1.5 * p5);
            // Swings between 0.44 and 1.0. The right channel uses 1.45 - m, which runs from 1.01
            // down to 0.45, so one side rises as the other falls.
            const double m = 0.72 + 0.28 * s(0.22 * voice.lfoPhase);
            left = m * (c + 0.32 * saw(p1, step1) + 0.22 * saw(p4, step4));
            right = (1.45 - m) * (0.85 * c + 0.32 * saw(p2, step2) + 0.2 * saw(p4, step4));
            break;
        }
        case 10:
        {
            // Scales the accumulated phase, not the step: 1.012 at the very start and about 1.0007
            // after 0.1 s. The 3.04 partial and the saw use the plain phase.
            const double blip = 1.0 + 0.012 * decay(28.0);
            const double q = 0.5 * decay(1.55) * s(blip * p1)
                           + decay(4.8 + 2.4 * (1.0 - bright))
                                 * (0.22 * s(2.015 * blip * p1) + 0.1 * s(3.04 * p1) + 0.08 * saw(p1, step1));
            const double o = 0.22 * voice.accent * burst;
            const double k = std::clamp((double) voice.preset.drive, 0.9, 1.6);
            left = std::tanh(k * (o + q));
            right = std::tanh(k * (0.94 * q + 0.7 * o + 0.05 * decay(1.55) * s(p3)));
            break;
        }
        case 11:
        {
            const double b = age < 0.08 ? 0.1 * burst : 0.0;
            left = b + 0.28 * s(p1) + 0.34 * saw(p1, step1) + 0.22 * saw(p3, step3);
            right = 0.7 * b + 0.9 * 0.28 * s(p1) + 0.34 * saw(p2, step2) + 0.18 * saw(p3, step3);
            break;
        }
        case 12:
        {
            // Stretches the second, third and fourth partials a little more on higher notes. Note
            // 60 gives 1.0072, so the 2.003 partial sits at about 2.017 times the phase.
            const double a = 1.0 + 0.00012 * voice.note;
            // Brightness slows g2 and g3 as well as raising their partials: g2 falls at a rate of
            // 2.4 for brightness 1 and 3.25 for 0.15.
            const double g1 = decay(1.15), g2 = decay(3.4 - bright), g3 = decay(5.4 - bright), g4 = decay(6.8);
            const double stringTone = 0.46 * g1 * s(p1) + 0.22 * bright * g2 * s(2.003 * a * p1)
                                    + 0.12 * bright * g3 * s(3.011 * a * p1) + 0.07 * g4 * s(4.037 * a * p1)
                                    + 0.04 * g4 * s(5.09 * p1) + 0.025 * g4 * s(7.13 * p1);
            const double h = 0.16 * voice.accent * burst;
            left = std::tanh(1.15 * (stringTone + 0.85 * h));
            right = std::tanh(1.15 * (h + 0.96 * stringTone + 0.04 * g2 * s(2.01 * p2)));
            break;
        }
        // Kinds 0 and 13 of the tests land here, since 1 to 12 have cases of their own.
        default:
            left = (age < 0.06 ? 0.06 * burst : 0.0) + 0.72 * s(p1) + 0.14 * bright * s(2.0 * p1) + 0.08 * s(p2);
            right = 0.94 * left + 0.06 * s(p3);
            break;
    }
    return { left, right };
}

/** The melodic oscillator voice, one sample at a time. */
Rendered referenceMelodic(EngineVoice voice, int n, uint64_t noise)
{
    Rendered out { std::vector<float>((size_t) n), std::vector<float>((size_t) n) };
    const double dt = 1.0 / rate;
    const PanGains pan = panGains(voice.pan);
    const int kind = voice.preset.voiceKind;
    VoiceEnvelopeStep envelopes(voice.tone, voice.gateTime, dt, voice.accent);
    for (int i = 0; i < n; ++i)
    {
        // The age moves first, so the opening sample has age dt and not zero. It is summed step by
        // step because the test compares the final age for exact equality.
        voice.age += dt;
        envelopes.advance(voice.ampEnv, voice.filterEnv, voice.age);
        // Both conditions are needed: a low envelope inside the gate does not end the note. The
        // ending sample is not written, yet its dt is already in the age.
        if (voice.ampEnv < kSilentVoiceEnvelope && voice.age > voice.gateTime)
        {
            out.endSample = i;
            break;
        }
        voice.lfoPhase += dt * kTwoPi * (kind == 11 ? 5.1 : 4.6);
        const double drift = 1.0 + 0.0012 * std::sin(0.08 * voice.lfoPhase);
        // Detune, vibrato and drift change the frequency and only then is it summed into the
        // phase, so the waveform stays continuous while the pitch moves.
        const double w = kTwoPi * voice.freq * (1.0 + voice.detune)
                       * (1.0 + vibratoDepth(kind, voice.age) * std::sin(voice.lfoPhase)) * drift;
        const double step1 = w * dt;
        voice.phase += step1;
        voice.phase2 += 1.0068 * step1;
        voice.phase3 += 0.9935 * step1;
        voice.phase4 += 1.0124 * step1;
        voice.phase5 += 0.9878 * step1;
        const double bright = melodicBrightness(voice.preset.brightness, voice.accent);
        // Fades in a straight line over 12 ms, halfway down at 6 ms. The noise generator is drawn
        // from only while the burst lasts, one draw per sample, so a renderer drawing more or
        // fewer would fall out of step with this sequence.
        const double burst = voice.age < 0.012 ? (1.0 - voice.age / 0.012) * engineNoise(noise) : 0.0;
        const StereoValue shaped = referenceRecipe(voice, bright, burst, step1);

        const FilterCoefficients c = melodicFilterCoefficients(voice.tone, voice.filterEnv, voice.accent, bright);
        // One-pole smoothing: each output moves the fraction c of the way to the shaped value. The
        // envelope, gain and pan come after it, so the filter state holds the signal at its full
        // level.
        voice.filterL += c.left * (shaped.left - voice.filterL);
        voice.filterR += c.right * (shaped.right - voice.filterR);
        const double level = voice.ampEnv * voice.gain * melodicLevelFactor(voice.preset.brightness, voice.accent);
        out.left[(size_t) i] = (float) (pan.left * voice.filterL * level);
        out.right[(size_t) i] = (float) (pan.right * voice.filterR * level);
        // The first phase alone decides, and all five are reduced on the same sample, after the
        // output is made. Partials such as 2.76 * p1 depend on which cycle the phase is in, so the
        // renderer has to wrap on this very sample to match.
        if (voice.phase > kPhaseWrapLimit)
            for (double* phase : { &voice.phase, &voice.phase2, &voice.phase3, &voice.phase4, &voice.phase5 })
                *phase = std::fmod(*phase, kTwoPi);
    }
    out.age = voice.age;
    return out;
}

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

struct MelodicCase
{
    const char* preset;
    int note;
    double gate;
    double accent;
    double phase; // where all five phases start
    float release = 0.2f; // short enough to end within the render
};

void startMelodic(EngineVoice& voice, const MelodicCase& c, int voiceKind)
{
    startTonalVoice(voice, voicekind::melodic, c.preset, c.note, c.gate, c.accent);
    // Set after startTonalVoice so that what it prepares for the preset cannot replace the kind
    // and release under test.
    voice.preset.voiceKind = voiceKind;
    voice.tone.ampRelease = c.release;
    // An off-centre pan, a running LFO phase and a detune make a renderer that dropped one of them
    // miss the reference.
    voice.pan = 0.35;
    voice.lfoPhase = 1.1;
    voice.detune = 0.0007;
    voice.phase = voice.phase2 = voice.phase3 = voice.phase4 = voice.phase5 = c.phase;
}

/** Renders the voice in blocks of the given size and holds every sample against the reference. */
void expectTheSampleBySampleRules(const MelodicCase& c, int voiceKind, int block, double seconds)
{
    const int n = (int) (seconds * rate);
    EngineVoice voice;
    startMelodic(voice, c, voiceKind);
    const uint64_t seed = 20929;
    // The voice is passed by value, so the reference leaves it untouched and the renderer below
    // starts from the same state and the same seed.
    const Rendered expected = referenceMelodic(voice, n, seed);
    // A note still sounding at the end of the span would leave its last sample untested. A failure
    // here leaves only this helper; the calling loop goes on to its next case.
    ASSERT_GE(expected.endSample, 0);

    juce::AudioBuffer<float> bus(2, n);
    bus.clear();
    uint64_t noise = seed;
    // The context points at the noise state, which therefore carries on from block to block
    // instead of restarting.
    VoiceRenderContext context { rate, &noise, nullptr };
    // Stops once the voice turns inactive. The rest of the bus stays at its cleared zeros, which
    // is what the reference holds from endSample on.
    for (int start = 0; start < n && voice.active; start += block)
        renderVoice(voice, bus, start, std::min(block, n - start), context);
    EXPECT_FALSE(voice.active);
    EXPECT_EQ(voice.age, expected.age);

    // About -110 dB of the voice's peak: float rounding stays well below it, while a wrong
    // partial, weight, phase or filter step shows far above it.
    const double tolerance = 3e-6 * peakOf(expected.left);
    // A silent reference would make the tolerance zero and the comparison meaningless. The left
    // peak sets the scale for both channels.
    ASSERT_GT(tolerance, 0.0);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_NEAR(bus.getSample(0, i), expected.left[(size_t) i], tolerance) << "sample " << i;
        ASSERT_NEAR(bus.getSample(1, i), expected.right[(size_t) i], tolerance) << "sample " << i;
    }
}
} // namespace

TEST(MelodicOscillator, EveryRecipeFollowsTheSampleBySampleRules)
{
    // The notes span 65 semitones, so the saw and square corrections are tried on long cycles as
    // well as on short ones, where they cover a larger share of the wave.
    const MelodicCase cases[] = {
        { "pno-grand", 33, 0.4, 1.0, 0.0 },
        { "arp-saw", 74, 0.3, 0.35, 0.0 },
        { "pad-analog", 98, 0.5, 0.8, 0.0 },
    };
    for (const MelodicCase& c : cases)
        for (int voiceKind = 0; voiceKind <= 13; ++voiceKind)
        {
            SCOPED_TRACE(std::string(c.preset) + " note " + std::to_string(c.note) + " kind " + std::to_string(voiceKind));
            expectTheSampleBySampleRules(c, voiceKind, 512, 3.0);
        }
}

TEST(MelodicOscillator, BlocksOfAnySizeGiveTheSameNote)
{
    const MelodicCase c { "pno-grand", 57, 0.25, 0.9, 0.0 };
    // Blocks of 1 and 3 are shorter than a group of four samples, and 37 leaves one over. Kinds 5
    // and 12 end in tanh, while 5 and 9 also read the LFO phase.
    for (int voiceKind : { 5, 9, 12 })
        for (int block : { 1, 3, 37, 4096 })
        {
            SCOPED_TRACE("kind " + std::to_string(voiceKind) + ", blocks of " + std::to_string(block));
            expectTheSampleBySampleRules(c, voiceKind, block, 2.0);
        }
}

TEST(MelodicOscillator, LongHeldAndReleasedNotesEndOnTheirExactSample)
{
    // Chunks held whole in their decays and chunks released whole take their envelopes four
    // samples at a time; the note still ends where the sample-by-sample envelope falls silent.
    const MelodicCase c { "pad-analog", 52, 2.5, 0.6, 0.0, 1.1f };
    // Blocks of 37 end chunks at every position within a step of four samples.
    for (int voiceKind : { 5, 12 })
        for (int block : { 700, 37 })
        {
            SCOPED_TRACE("kind " + std::to_string(voiceKind) + ", blocks of " + std::to_string(block));
            // With a gate of 2.5 s, 12 s leaves 9.5 s for the 1.1 s release to sink below the
            // silence limit.
            expectTheSampleBySampleRules(c, voiceKind, block, 12.0);
        }
}

TEST(MelodicOscillator, PhasesWrapTogetherWithoutAJump)
{
    // Phases a few cycles short of the wrap limit: the note crosses it and keeps its partials.
    const MelodicCase c { "pno-grand", 69, 0.3, 1.0, kPhaseWrapLimit - 40.0 };
    // The start lies 40 radians, about 6.4 cycles, below the limit. At 440 Hz that is crossed
    // after some 15 ms, well inside the gate.
    for (int voiceKind : { 5, 8, 12 })
    {
        SCOPED_TRACE("kind " + std::to_string(voiceKind));
        expectTheSampleBySampleRules(c, voiceKind, 512, 2.0);
    }
}

TEST(MelodicOscillator, TheAvx2FormRendersTheSameSamplesToTheBit)
{
    if (!avx2OscillatorAvailable())
        GTEST_SKIP() << "this machine has no AVX2";
    const MelodicCase c { "pno-grand", 62, 0.3, 0.7, 1.5 };
    const int n = (int) (1.5 * rate);
    for (int voiceKind = 0; voiceKind <= 13; ++voiceKind)
    {
        SCOPED_TRACE("kind " + std::to_string(voiceKind));
        // Indexed by form, then channel: form 0 takes the best instructions, form 1 the portable
        // ones.
        std::vector<float> rendered[2][2];
        for (int form = 0; form < 2; ++form)
        {
            EngineVoice voice;
            startMelodic(voice, c, voiceKind);
            // Voice and noise are made anew for each form; otherwise the second would start from
            // the state the first left behind.
            uint64_t noise = 20929;
            VoiceRenderContext context { rate, &noise, nullptr };
            std::vector<float>& left = rendered[form][0];
            std::vector<float>& right = rendered[form][1];
            // Zeros over the full length let the vectors compare whole when the note ends early
            // and the loop below breaks off.
            left.assign((size_t) n, 0.0f);
            right.assign((size_t) n, 0.0f);
            const auto instructions = form == 0 ? OscillatorInstructions::best : OscillatorInstructions::portable;
            // Calls the oscillator directly, since the instruction set is an argument here. A true
            // result ends the loop.
            for (int start = 0; start < n; start += 256)
                if (renderMelodicOscillator(voice, { left.data() + start, right.data() + start },
                                            std::min(256, n - start), context, instructions))
                    break;
        }
        // Vector equality allows no tolerance, so a single rounding difference in one sample
        // fails.
        EXPECT_EQ(rendered[0][0], rendered[1][0]);
        EXPECT_EQ(rendered[0][1], rendered[1][1]);
    }
}
