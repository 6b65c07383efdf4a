/*
 * Runs the equaliser as a series of biquad sections and crossfades the result with the dry signal.
 * The setters write a pending copy of the bands under pendingEqBusy and raise eqDirty;
 * takePendingEq moves that copy into the bands the audio side reads. After that,
 * rebuildEqCoefficients and updateEqBlendTarget have to run, since processEq works only from the
 * sections, run order and blend target they derive.
 */
#include "engine/fx-dsp.h"
#include "engine/mix-fx.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
// Bands whose shape depends on gain count as flat up to this many dB either way.
constexpr float activeGainDb = 0.05f;
constexpr int eqChunk = 256;

bool sameBand(const EqBand& a, const EqBand& b)
{
    return a.type == b.type && a.slope == b.slope && a.bypass == b.bypass && std::abs(a.freq - b.freq) <= 1e-5f
           && std::abs(a.gain - b.gain) <= 1e-5f && std::abs(a.q - b.q) <= 1e-5f;
}

// Pass filters and notches act at any gain, so only the remaining types are judged by it.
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

void MixFx::setEqBands(const EqBand* newBands, int count)
{
    count = newBands == nullptr ? 0 : std::clamp(count, 0, maxEqBands);
    lockPending(pendingEqBusy);
    bool unchanged = count == pendingNumBands;
    // The pending bands are stored clamped, so the new ones are clamped before comparing;
    // otherwise an out-of-range setting would look like a change on every call.
    for (int i = 0; unchanged && i < count; ++i)
        unchanged = sameBand(clampedEqBand(newBands[i]), pendingBands[i]);
    if (!unchanged)
    {
        pendingNumBands = count;
        for (int i = 0; i < count; ++i)
            pendingBands[i] = clampedEqBand(newBands[i]);
    }
    pendingEqBusy.clear(std::memory_order_release);
    // Raised only after the bands are written and the flag released, so whoever sees it finds the
    // new list.
    if (!unchanged)
        eqDirty.store(true);
}

void MixFx::setEq(const ParametricEqState& state)
{
    lockPending(pendingEqBusy);
    bool bypassChanged = state.bypass != pendingEqBypass;
    pendingEqBypass = state.bypass;
    pendingEqBusy.clear(std::memory_order_release);
    if (bypassChanged)
        eqDirty.store(true);
    // setEqBands takes pendingEqBusy itself. The flag is not recursive, so it must be released by
    // now or this call would spin forever.
    setEqBands(state.bands, state.numBands);
}

void MixFx::takePendingEq()
{
    if (pendingEqBusy.test_and_set(std::memory_order_acquire))
    {
        // A writer is mid-way through its bands: take the complete list next block.
        eqDirty.store(true);
        return;
    }
    eqBypass = pendingEqBypass;
    numBands = pendingNumBands;
    std::copy(std::begin(pendingBands), std::end(pendingBands), bands);
    pendingEqBusy.clear(std::memory_order_release);
}

bool MixFx::eqHasActiveBand() const
{
    for (int i = 0; i < numBands; ++i)
        if (bandShapesSound(bands[i]))
            return true;
    return false;
}

void MixFx::updateEqBlendTarget()
{
    eqBlendTarget = (!eqBypass && eqHasActiveBand()) ? 1.0f : 0.0f;
}

// Each band owns a fixed run of maxStagesPerBand sections, so bypassing one band does not move
// another's filter state. Unused sections get the spare coefficients and stay out of eqRunOrder.
// The states are left alone, so a running filter carries on through a change of settings.
void MixFx::rebuildEqCoefficients()
{
    BiquadCoefficients spare = spareEqStage(sampleRate);
    eqRunCount = 0;
    for (int i = 0; i < maxEqBands; ++i)
    {
        const EqBand& band = bands[i];
        bool bandUsed = i < numBands && !band.bypass;
        int stages = bandUsed ? eqStageCount(band) : 0;
        // Every stage of a band uses this one design; a steeper slope only repeats it.
        BiquadCoefficients designed = bandUsed ? designEqStage(band, sampleRate) : spare;
        for (int j = 0; j < maxStagesPerBand; ++j)
        {
            int index = i * maxStagesPerBand + j;
            const BiquadCoefficients& c = j < stages ? designed : spare;
            EqSection& section = eqSections[index];
            section.b0 = c.b0;
            section.b1 = c.b1;
            section.b2 = c.b2;
            section.a1 = c.a1;
            section.a2 = c.a2;
            if (j < stages)
                eqRunOrder[eqRunCount++] = index;
        }
    }
}

void MixFx::resetEqState()
{
    for (auto& section : eqSections)
        section.s1[0] = section.s1[1] = section.s2[0] = section.s2[1] = 0.0;
}

void MixFx::processEq(float* left, float* right, int numSamples)
{
    // Filtering continues while the blend fades out, so switching the equaliser off glides to
    // the dry signal instead of jumping to it.
    bool filtering = (!eqBypass && eqHasActiveBand()) || eqBlendTarget > 0.5f || eqBlend > 0.001f;
    int channels = right != nullptr ? 2 : 1;
    float dry[2][eqChunk];
    float* io[2] = { left, right };

    // Chunks bound the dry copy, which sits on the stack; filter states and blend carry over from
    // one chunk to the next.
    for (int start = 0; start < numSamples; start += eqChunk)
    {
        int count = std::min(eqChunk, numSamples - start);
        for (int ch = 0; ch < channels; ++ch)
            std::copy(io[ch] + start, io[ch] + start + count, dry[ch]);

        if (filtering)
        {
            // Each section filters the whole chunk in place before the next one starts, so its
            // input is the previous section's output.
            for (int k = 0; k < eqRunCount; ++k)
            {
                EqSection& s = eqSections[eqRunOrder[k]];
                for (int ch = 0; ch < channels; ++ch)
                {
                    double z1 = s.s1[ch], z2 = s.s2[ch];
                    float* data = io[ch] + start;
                    for (int n = 0; n < count; ++n)
                    {
                        double x = data[n];
                        // Transposed direct form II: two states per channel, kept in double
                        // because low-frequency bands lose accuracy in float.
                        double y = s.b0 * x + z1;
                        z1 = s.b1 * x - s.a1 * y + z2;
                        z2 = s.b2 * x - s.a2 * y;
                        data[n] = static_cast<float>(y);
                    }
                    // A state that caught a non-finite input would silence the band until reset.
                    if (!std::isfinite(z1) || !std::isfinite(z2))
                        z1 = z2 = 0.0;
                    s.s1[ch] = z1;
                    s.s2[ch] = z2;
                }
            }
        }

        float blend = eqBlend;
        float target = eqBlendTarget;
        for (int n = 0; n < count; ++n)
        {
            // The blend moves once per sample, outside the channel loop, so both channels fade
            // alike.
            blend += (target - blend) * smooth5ms;
            for (int ch = 0; ch < channels; ++ch)
            {
                float* data = io[ch] + start;
                data[n] = fxdsp::cleanSample(blend * data[n] + (1.0f - blend) * dry[ch][n]);
            }
        }
        eqBlend = blend;
    }
}
