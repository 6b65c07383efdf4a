#include "fx/equaliser-stage.h"

#include "fx/fx-dsp.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
constexpr float activeGainDb = 0.05f;

bool sameBand(const EqBand& a, const EqBand& b)
{
    return a.type == b.type && a.slope == b.slope && a.bypass == b.bypass && std::abs(a.freq - b.freq) <= 1e-5f
           && std::abs(a.gain - b.gain) <= 1e-5f && std::abs(a.q - b.q) <= 1e-5f;
}

bool bandShapesSound(const EqBand& band)
{
    if (band.bypass)
        return false;
    return band.type == eqtype::lowPass || band.type == eqtype::highPass || band.type == eqtype::notch
           || std::abs(band.gain) > activeGainDb;
}

// Writers on other threads wait for the audio thread's short copy; the audio thread never waits.
void lockPending(std::atomic_flag& busy)
{
    while (busy.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}
} // namespace

EqualiserStage::EqualiserStage()
{
    const EqBand defaults[3] = { { eqtype::lowShelf, 180.0f, 0.8f, 0.7f, 0, false },
                                 { eqtype::bell, 1200.0f, -0.24f, 0.8f, 0, false },
                                 { eqtype::highShelf, 3200.0f, 1.12f, 0.7f, 0, false } };
    std::copy(std::begin(defaults), std::end(defaults), bands);
}

void EqualiserStage::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    smooth5ms = fxdsp::smoothingCoefficient(sampleRate, 0.005);
    if (dirty.exchange(false))
    {
        takePending();
        updateBlendTarget();
    }
    else
    {
        pendingBypass = bypass;
        pendingNumBands = numBands;
        std::copy(std::begin(bands), std::end(bands), pendingBands);
    }
    rebuildCoefficients();
    reset();
}

void EqualiserStage::reset()
{
    clearSections();
    wetBlend = wetBlendTarget;
}

ParametricEqState EqualiserStage::active() const
{
    ParametricEqState state;
    state.bypass = bypass;
    state.numBands = numBands;
    std::copy(std::begin(bands), std::end(bands), state.bands);
    return state;
}

void EqualiserStage::takeHandOver()
{
    if (dirty.exchange(false))
    {
        takePending();
        rebuildCoefficients();
        updateBlendTarget();
    }
}

void EqualiserStage::setBands(const EqBand* newBands, int count)
{
    count = newBands == nullptr ? 0 : std::clamp(count, 0, maxEqBands);
    lockPending(pendingBusy);
    bool unchanged = count == pendingNumBands;
    for (int i = 0; unchanged && i < count; ++i)
        unchanged = sameBand(clampedEqBand(newBands[i]), pendingBands[i]);
    if (!unchanged)
    {
        pendingNumBands = count;
        for (int i = 0; i < count; ++i)
            pendingBands[i] = clampedEqBand(newBands[i]);
    }
    pendingBusy.clear(std::memory_order_release);
    if (!unchanged)
        dirty.store(true);
}

void EqualiserStage::set(const ParametricEqState& state)
{
    lockPending(pendingBusy);
    bool bypassChanged = state.bypass != pendingBypass;
    pendingBypass = state.bypass;
    pendingBusy.clear(std::memory_order_release);
    if (bypassChanged)
        dirty.store(true);
    setBands(state.bands, state.numBands);
}

void EqualiserStage::takePending()
{
    if (pendingBusy.test_and_set(std::memory_order_acquire))
    {
        // A writer is mid-way through its bands: take the complete list next block.
        dirty.store(true);
        return;
    }
    bypass = pendingBypass;
    numBands = pendingNumBands;
    std::copy(std::begin(pendingBands), std::end(pendingBands), bands);
    pendingBusy.clear(std::memory_order_release);
}

bool EqualiserStage::hasActiveBand() const
{
    for (int i = 0; i < numBands; ++i)
        if (bandShapesSound(bands[i]))
            return true;
    return false;
}

void EqualiserStage::updateBlendTarget()
{
    wetBlendTarget = (!bypass && hasActiveBand()) ? 1.0f : 0.0f;
}

void EqualiserStage::rebuildCoefficients()
{
    BiquadCoefficients spare = spareEqStage(sampleRate);
    runCount = 0;
    for (int i = 0; i < maxEqBands; ++i)
    {
        const EqBand& band = bands[i];
        bool bandUsed = i < numBands && !band.bypass;
        int stages = bandUsed ? eqStageCount(band) : 0;
        BiquadCoefficients designed = bandUsed ? designEqStage(band, sampleRate) : spare;
        for (int j = 0; j < maxStagesPerBand; ++j)
        {
            int index = i * maxStagesPerBand + j;
            const BiquadCoefficients& c = j < stages ? designed : spare;
            Section& section = cascade[index];
            section.b0 = c.b0;
            section.b1 = c.b1;
            section.b2 = c.b2;
            section.a1 = c.a1;
            section.a2 = c.a2;
            if (j < stages)
                runOrder[runCount++] = index;
        }
    }
}

void EqualiserStage::clearSections()
{
    for (auto& section : cascade)
        section.s1[0] = section.s1[1] = section.s2[0] = section.s2[1] = 0.0;
}

void EqualiserStage::process(float* left, float* right, int numSamples)
{
    // Filtering continues while the blend fades out, so switching the equaliser off glides to
    // the dry signal instead of jumping to it.
    bool filtering = (!bypass && hasActiveBand()) || wetBlendTarget > 0.5f || wetBlend > 0.001f;
    int sections = filtering ? runCount : 0;

    // Both channels share every coefficient, so each section runs as one two-lane vector, and
    // all sections advance sample by sample so that their recursions overlap in the pipeline.
    using Stereo = floatlanes::DoublePair;
    constexpr int maxSections = maxEqBands * maxStagesPerBand;
    Stereo b0[maxSections], b1[maxSections], b2[maxSections], a1[maxSections], a2[maxSections];
    Stereo z1[maxSections], z2[maxSections];
    for (int k = 0; k < sections; ++k)
    {
        const Section& s = cascade[runOrder[k]];
        b0[k] = Stereo { s.b0, s.b0 };
        b1[k] = Stereo { s.b1, s.b1 };
        b2[k] = Stereo { s.b2, s.b2 };
        a1[k] = Stereo { s.a1, s.a1 };
        a2[k] = Stereo { s.a2, s.a2 };
        z1[k] = Stereo { s.s1[0], s.s1[1] };
        z2[k] = Stereo { s.s2[0], s.s2[1] };
    }

    float blend = wetBlend;
    const float target = wetBlendTarget;
    bool settled = std::abs(blend - target) < fxdsp::settledGap;
    if (settled)
        blend = target;
    const float c = smooth5ms;

    for (int n = 0; n < numSamples; ++n)
    {
        double inL = left[n];
        double inR = right != nullptr ? right[n] : inL;
        Stereo x = { inL, inR };
        for (int k = 0; k < sections; ++k)
        {
            Stereo y = b0[k] * x + z1[k];
            z1[k] = b1[k] * x - a1[k] * y + z2[k];
            z2[k] = b2[k] * x - a2[k] * y;
            x = y;
        }
        if (!settled)
            blend += (target - blend) * c;
        double wet = blend, dry = 1.0 - static_cast<double>(blend);
        left[n] = fxdsp::cleanSample(static_cast<float>(wet * x[0] + dry * inL));
        if (right != nullptr)
            right[n] = fxdsp::cleanSample(static_cast<float>(wet * x[1] + dry * inR));
    }
    wetBlend = blend;

    for (int k = 0; k < sections; ++k)
    {
        Section& s = cascade[runOrder[k]];
        for (int ch = 0; ch < 2; ++ch)
        {
            // A state that caught a non-finite input would silence the band until reset.
            bool finite = std::isfinite(z1[k][ch]) && std::isfinite(z2[k][ch]);
            s.s1[ch] = finite ? z1[k][ch] : 0.0;
            s.s2[ch] = finite ? z2[k][ch] : 0.0;
        }
    }
}
