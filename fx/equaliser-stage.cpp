#include "fx/equaliser-stage.h"

#include "fx/fx-dsp.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
constexpr float activeGainDb = 0.05f;
// Filter memory below this, fed silence, rings out far below the smallest step of a 24-bit
// sample (about 1e-7), even through the most resonant band.
constexpr double fadedStateLimit = 1e-15;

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

using Stereo = floatlanes::DoublePair;

/** A section's coefficients as the block loop reads them, both channels alike. */
struct SectionLanes
{
    Stereo b0, c1, c2, a1, a2;
};

/** Runs Count cascaded sections over a run of stereo samples in place. With the count fixed
    the states stay in registers from sample to sample instead of passing through memory.
    The states are the transposed direct form's, but each is written in terms of the states
    before rather than of the section's output, so a sample waits on one multiply and one add
    per section; in double precision the reordering stays far below the float output's rounding. */
template <int Count>
void runSections(Stereo* work, int count, const SectionLanes* coefficients, Stereo* z1, Stereo* z2)
{
    SectionLanes c[Count];
    Stereo s1[Count], s2[Count];
    for (int k = 0; k < Count; ++k)
    {
        c[k] = coefficients[k];
        s1[k] = z1[k];
        s2[k] = z2[k];
    }
    for (int n = 0; n < count; ++n)
    {
        Stereo x = work[n];
        for (int k = 0; k < Count; ++k)
        {
            const Stereo previous = s1[k];
            const Stereo y = c[k].b0 * x + previous;
            s1[k] = (c[k].c1 * x + s2[k]) - c[k].a1 * previous;
            s2[k] = c[k].c2 * x - c[k].a2 * previous;
            x = y;
        }
        work[n] = x;
    }
    for (int k = 0; k < Count; ++k)
    {
        z1[k] = s1[k];
        z2[k] = s2[k];
    }
}

/** The filtered channel blended with its dry samples at a fixed amount, written over them. */
void blendChannel(float* channel, const Stereo* work, int side, int count, double wet, double dry)
{
    for (int n = 0; n < count; ++n)
        channel[n] = fxdsp::cleanSample(static_cast<float>(wet * work[n][side] + dry * static_cast<double>(channel[n])));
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
    prepared = true;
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
    // Before prepare the sections hold no state to filter with; prepare takes the new bands.
    if (!prepared)
        return;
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

bool EqualiserStage::passesSilence(const float* left, const float* right, int numSamples) const
{
    if (std::abs(wetBlend - wetBlendTarget) >= fxdsp::settledGap)
        return false;
    for (int k = 0; k < runCount; ++k)
    {
        const Section& s = cascade[runOrder[k]];
        if (s.s1[0] != 0.0 || s.s1[1] != 0.0 || s.s2[0] != 0.0 || s.s2[1] != 0.0)
            return false;
    }
    return fxdsp::allPositiveZero(left, numSamples) && (right == nullptr || fxdsp::allPositiveZero(right, numSamples));
}

void EqualiserStage::process(float* left, float* right, int numSamples)
{
    // Filtering continues while the blend fades out, so switching the equaliser off glides to
    // the dry signal instead of jumping to it.
    bool filtering = (!bypass && hasActiveBand()) || wetBlendTarget > 0.5f || wetBlend > 0.001f;
    int sections = filtering ? runCount : 0;
    const bool silentInput = fxdsp::allPositiveZero(left, numSamples) && (right == nullptr || fxdsp::allPositiveZero(right, numSamples));

    // Both channels share every coefficient, so each section runs as one two-lane vector. The
    // cascade takes a run of samples a few sections at a time, each group sample by sample so
    // that its sections' recursions overlap in the pipeline.
    constexpr int maxSections = maxEqBands * maxStagesPerBand;
    constexpr int groupSize = 3;
    SectionLanes coefficients[maxSections];
    Stereo z1[maxSections], z2[maxSections];
    for (int k = 0; k < sections; ++k)
    {
        const Section& s = cascade[runOrder[k]];
        const double c1 = s.b1 - s.a1 * s.b0, c2 = s.b2 - s.a2 * s.b0;
        coefficients[k] = { Stereo { s.b0, s.b0 }, Stereo { c1, c1 }, Stereo { c2, c2 }, Stereo { s.a1, s.a1 },
                            Stereo { s.a2, s.a2 } };
        z1[k] = Stereo { s.s1[0], s.s1[1] };
        z2[k] = Stereo { s.s2[0], s.s2[1] };
    }

    float blend = wetBlend;
    const float target = wetBlendTarget;
    bool settled = std::abs(blend - target) < fxdsp::settledGap;
    if (settled)
        blend = target;
    const float c = smooth5ms;

    constexpr int runLength = 256;
    alignas(16) Stereo work[runLength];
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int count = std::min(runLength, numSamples - start);
        float* const l = left + start;
        float* const r = right != nullptr ? right + start : l;
        for (int n = 0; n < count; ++n)
            work[n] = Stereo { l[n], r[n] };
        for (int first = 0; first < sections; first += groupSize)
        {
            switch (std::min(groupSize, sections - first))
            {
            case 1: runSections<1>(work, count, coefficients + first, z1 + first, z2 + first); break;
            case 2: runSections<2>(work, count, coefficients + first, z1 + first, z2 + first); break;
            default: runSections<groupSize>(work, count, coefficients + first, z1 + first, z2 + first); break;
            }
        }
        if (settled)
        {
            // A settled blend is the same for every sample, so each channel's blend is a loop
            // of its own without a recursion, which runs in vector lanes.
            const double wet = blend, dry = 1.0 - static_cast<double>(blend);
            blendChannel(l, work, 0, count, wet, dry);
            if (right != nullptr)
                blendChannel(r, work, 1, count, wet, dry);
            continue;
        }
        for (int n = 0; n < count; ++n)
        {
            const double inL = l[n], inR = r[n];
            blend += (target - blend) * c;
            double wet = blend, dry = 1.0 - static_cast<double>(blend);
            l[n] = fxdsp::cleanSample(static_cast<float>(wet * work[n][0] + dry * inL));
            if (right != nullptr)
                r[n] = fxdsp::cleanSample(static_cast<float>(wet * work[n][1] + dry * inR));
        }
    }
    wetBlend = blend;

    // After a silent block, filters whose memory has faded far below anything a sample could
    // show let go of it: left to itself it would take seconds to reach 0, and until then every
    // silent block would be filtered to the same silence instead of passing untouched.
    bool faded = silentInput;
    for (int k = 0; faded && k < sections; ++k)
        for (int ch = 0; ch < 2; ++ch)
            faded = faded && std::abs(z1[k][ch]) < fadedStateLimit && std::abs(z2[k][ch]) < fadedStateLimit;
    for (int k = 0; k < sections; ++k)
    {
        Section& s = cascade[runOrder[k]];
        for (int ch = 0; ch < 2; ++ch)
        {
            // A state that caught a non-finite input would silence the band until reset.
            bool finite = !faded && std::isfinite(z1[k][ch]) && std::isfinite(z2[k][ch]);
            s.s1[ch] = finite ? z1[k][ch] : 0.0;
            s.s2[ch] = finite ? z2[k][ch] : 0.0;
        }
    }
}
