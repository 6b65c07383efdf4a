#include "engine/modal-voice.h"

#include "common/math-constants.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kSixtyDecibelsLog = 6.907755278982137;
// Modes above this fraction of the rate would alias or ring as a whistle; they are left out.
constexpr double kHighestModeFraction = 0.45;
// A sustained voice is kept ringing by a faint, continuous excitation.
constexpr double kSustainExcitation = 0.0025;

/** Frequency ratio of mode i: harmonic at structure 0, stretched towards a stiff bar's
    spread as the structure rises. A small fixed spread keeps modes from locking together. */
double modeRatio(int i, double structure)
{
    double stretch = 1.0 + 1.1 * structure;
    double spread = 1.0 + 0.0037 * ((i * 7) % 5 - 2) * structure;
    return std::pow((double) (i + 1), stretch) * spread;
}
} // namespace

void ModalVoice::Init(float rate)
{
    sampleRate = rate > 1.0f ? rate : 44100.0;
    frequency = 440.0f;
    accent = 0.5f;
    structure = 0.25f;
    brightness = 0.5f;
    damping = 0.5f;
    sustain = false;
    triggerPending = false;
    modesDirty = true;
    state1.fill(0.0);
    state2.fill(0.0);
    audibleModes = 0;
    malletSamplesLeft = 0;
    malletLength = 1;
    malletLevel = 0.0;
    noiseLowPass = 0.0;
    noiseState = 1;
#ifdef VELTOR_BUILD_TESTS
    lastSet = SettingsRecord {};
    lastSet.sampleRate = rate;
#endif
}

// Test builds keep what each setter was handed, so tests can check the calls on a voice.
#ifdef VELTOR_BUILD_TESTS
#define RECORD_SETTING(field, value) (lastSet.field = (value))
#else
#define RECORD_SETTING(field, value) ((void) 0)
#endif

void ModalVoice::setShape(float& target, float value)
{
    target = std::clamp(value, 0.0f, 1.0f);
    modesDirty = true;
}

void ModalVoice::SetSustain(bool value)
{
    sustain = value;
    RECORD_SETTING(sustain, value);
}

void ModalVoice::SetFreq(float value)
{
    frequency = value;
    modesDirty = true;
    RECORD_SETTING(freq, value);
}

void ModalVoice::SetAccent(float value)
{
    accent = std::clamp(value, 0.0f, 1.0f);
    RECORD_SETTING(accent, value);
}

void ModalVoice::SetStructure(float value)
{
    setShape(structure, value);
    RECORD_SETTING(structure, value);
}

void ModalVoice::SetBrightness(float value)
{
    setShape(brightness, value);
    RECORD_SETTING(brightness, value);
}

void ModalVoice::SetDamping(float value)
{
    setShape(damping, value);
    RECORD_SETTING(damping, value);
}

void ModalVoice::Trig()
{
    triggerPending = true;
#ifdef VELTOR_BUILD_TESTS
    lastSet.triggers += 1;
#endif
}

void ModalVoice::updateModes()
{
    modesDirty = false;
    double f0 = std::max((double) frequency, 1.0);
    // Ring time of the fundamental: long for a lightly damped body, short for a heavy one.
    double undamped = 1.0 - damping;
    double fundamentalRing = 0.08 + 4.5 * undamped * undamped;
    // Brightness tilts the mode levels: a dull strike feeds mostly the low modes.
    double tilt = 1.7 - 1.3 * brightness;

    audibleModes = 0;
    double weightSum = 0.0;
    for (int i = 0; i < kModeCount; ++i)
    {
        double f = f0 * modeRatio(i, structure);
        if (f >= kHighestModeFraction * sampleRate)
            break;
        double w = maths::kTwoPi * f / sampleRate;
        // Higher modes lose energy faster, more so in a damped body.
        double ring = fundamentalRing / (1.0 + i * (0.25 + 1.5 * damping));
        double r = std::exp(-kSixtyDecibelsLog / (std::max(ring, 0.005) * sampleRate));
        feedback1[(size_t) i] = 2.0 * r * std::cos(w);
        feedback2[(size_t) i] = -r * r;
        // sin(w) scales an impulse to a unit-amplitude decaying sine.
        double weight = 1.0 / std::pow((double) (i + 1), tilt);
        inputGain[(size_t) i] = std::sin(w) * weight;
        weightSum += weight;
        audibleModes = i + 1;
    }
    // The modes seldom peak together; this keeps a full strike near unit level.
    outputScale = weightSum > 0.0 ? 4.0 / weightSum : 0.0;
    for (int i = audibleModes; i < kModeCount; ++i)
    {
        state1[(size_t) i] = 0.0;
        state2[(size_t) i] = 0.0;
    }
}

void ModalVoice::strike()
{
    // A soft mallet stays in contact longer, which rounds off the high modes.
    double contactSeconds = 0.0004 + 0.0035 * (1.0 - brightness);
    malletLength = std::max(1, (int) (contactSeconds * sampleRate));
    malletSamplesLeft = malletLength;
    malletLevel = (0.25 + 0.75 * accent);
}

float ModalVoice::Process(bool trigger)
{
    if (modesDirty)
        updateModes();
    if (trigger || triggerPending)
    {
        triggerPending = false;
        strike();
    }

    double excitation = 0.0;
    if (malletSamplesLeft > 0)
    {
        // Raised-cosine contact pulse of unit area, so the strike's strength does not depend
        // on its length; a little noise gives the attack its grain.
        int n = malletLength - malletSamplesLeft;
        double shape = 1.0 - std::cos(maths::kTwoPi * (n + 0.5) / malletLength);
        noiseState = noiseState * 1664525u + 1013904223u;
        double noise = (double) (noiseState >> 8) / 8388608.0 - 1.0;
        excitation = malletLevel * (shape / malletLength + 0.02 * brightness * noise);
        --malletSamplesLeft;
    }
    if (sustain)
    {
        noiseState = noiseState * 1664525u + 1013904223u;
        double noise = (double) (noiseState >> 8) / 8388608.0 - 1.0;
        noiseLowPass += 0.2 * (noise - noiseLowPass);
        excitation += kSustainExcitation * accent * noiseLowPass;
    }

    double out = 0.0;
    for (int i = 0; i < audibleModes; ++i)
    {
        double y = feedback1[(size_t) i] * state1[(size_t) i] + feedback2[(size_t) i] * state2[(size_t) i]
                 + inputGain[(size_t) i] * excitation;
        state2[(size_t) i] = state1[(size_t) i];
        state1[(size_t) i] = y;
        out += y;
    }
    return (float) (out * outputScale);
}

#undef RECORD_SETTING
