#include "fx/fx-dsp.h"
#include "fx/mix-fx.h"

#include <algorithm>
#include <cmath>

namespace
{
bool near(float a, float b)
{
    return std::abs(a - b) <= 1e-5f;
}

constexpr float dbPerLog2 = 20.0f / fxdsp::log2Of10;
constexpr float log2PerDb = fxdsp::log2Of10 / 20.0f;

constexpr int paddedLength(int count)
{
    return (count + 3) / 4 * 4;
}
} // namespace

void MixFx::setCompressor(bool bypass, float thresholdDb, float ratio, float attackMs, float releaseMs,
                          float makeupDb, float kneeDb, float mix)
{
    thresholdDb = clampSetting(thresholdDb, -48.0f, 0.0f);
    ratio = clampSetting(ratio, 1.0f, 20.0f);
    attackMs = clampSetting(attackMs, 0.1f, 100.0f);
    releaseMs = clampSetting(releaseMs, 5.0f, 1000.0f);
    makeupDb = clampSetting(makeupDb, 0.0f, 24.0f);
    kneeDb = clampSetting(kneeDb, 0.0f, 24.0f);
    mix = clampSetting(mix, 0.0f, 1.0f);
    if (bypass == compBypass && near(thresholdDb, compThresholdDb) && near(ratio, compRatio)
        && near(attackMs, compAttackMs) && near(releaseMs, compReleaseMs) && near(makeupDb, compMakeupDb)
        && near(kneeDb, compKneeDb) && near(mix, compMix))
        return;

    compBypass = bypass;
    compThresholdDb = thresholdDb;
    compRatio = ratio;
    compAttackMs = attackMs;
    compReleaseMs = releaseMs;
    compMakeupDb = makeupDb;
    compKneeDb = kneeDb;
    compMix = mix;
    compAmount = (std::clamp((-6.0f - thresholdDb) / 18.0f, 0.0f, 1.0f) + std::clamp((ratio - 1.0f) / 7.0f, 0.0f, 1.0f)) / 2.0f;
    updateCompressorCoefficients();
}

void MixFx::updateCompressorCoefficients()
{
    double sr = sampleRate;
    compAttackCoeff = static_cast<float>(1.0 - std::exp(-1.0 / std::max(sr * std::max(compAttackMs, 0.05f) / 1000.0, 1.0)));
    compReleaseCoeff = static_cast<float>(std::exp(-1.0 / std::max(sr * std::max(compReleaseMs, 1.0f) / 1000.0, 1.0)));
    compMakeupTarget = fxdsp::dbToGain(compMakeupDb);
    bool off = compBypass || compMix <= 0.001f || (compRatio <= 1.01f && compAmount <= 0.01f);
    compOnOffTarget = off ? 0.0f : 1.0f;
}

void MixFx::resetCompressor()
{
    compEnvelope = 0.0f;
    compOnOff = compOnOffTarget;
    compMixCurrent = compMix;
    compMakeup = compMakeupTarget;
    compGainReductionDb.store(0.0f, std::memory_order_relaxed);
    compInputDb.store(-100.0f, std::memory_order_relaxed);
    compOutputDb.store(-100.0f, std::memory_order_relaxed);
    for (auto& value : compHistory)
        value.store(0.0f, std::memory_order_relaxed);
    compHistoryNext.store(0, std::memory_order_relaxed);
    compHeldGainReduction = compHeldInput = compHeldOutput = 0.0f;
    compHistoryCounter = 0;
}

void MixFx::processCompressor(float* left, float* right, int numSamples)
{
    // Everything the loops read is copied into locals first: the output stores go through
    // float pointers the compiler must otherwise assume could overwrite our own members.
    const float c = smooth5ms > 0.0f ? smooth5ms : 1.0f;
    const int historyStep = std::max(1, static_cast<int>(sampleRate / 400.0));
    float inputPeak = compHeldInput * 0.92f;
    float outputPeak = compHeldOutput * 0.92f;
    const float slope = 1.0f - 1.0f / std::max(compRatio, 1.0f);
    const float knee = std::max(compKneeDb, 0.0f);
    const bool softKnee = knee >= 0.05f;
    const bool reduces = compRatio > 1.001f;
    // With a hard knee the curve is the soft one with no width: the quadratic stretch is empty.
    const float halfKnee = softKnee ? knee / 2.0f : 0.0f;
    const float kneeScale = softKnee && reduces ? slope / (2.0f * knee) : 0.0f;
    const float straightSlope = reduces ? slope : 0.0f;
    const float threshold = compThresholdDb;
    const float attack = compAttackCoeff;
    const float releaseKeep = compReleaseCoeff;
    const float makeupTarget = compMakeupTarget, onOffTarget = compOnOffTarget;
    const float mixTarget = std::clamp(compMix, 0.0f, 1.0f);
    float blockMaxReduction = 0.0f;
    float env = compEnvelope;
    float makeup = compMakeup, onOff = compOnOff, mixCurrent = compMixCurrent;
    int historyNext = compHistoryNext.load(std::memory_order_relaxed);
    int historyCounter = compHistoryCounter;
    const bool stereo = right != nullptr;
    float* const rightOut = stereo ? right : left;

    bool settled = std::abs(makeup - makeupTarget) < fxdsp::settledGap && std::abs(onOff - onOffTarget) < fxdsp::settledGap
                   && std::abs(mixCurrent - mixTarget) < fxdsp::settledGap;
    if (settled)
    {
        makeup = makeupTarget;
        onOff = onOffTarget;
        mixCurrent = mixTarget;
    }

    // Each chunk runs in passes: the envelope, which depends on the sample before, then the
    // gain computer and the gain itself, which do not and so run side by side in vector lanes.
    constexpr int chunkLength = 256;
    alignas(16) float envelopes[chunkLength];
    alignas(16) float reductions[chunkLength];
    alignas(16) float gains[chunkLength];
    static_assert(chunkLength % 4 == 0);
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = std::min(chunkLength, numSamples - start);
        float* const l = left + start;
        float* const r = rightOut + start;

        for (int n = 0; n < count; ++n)
        {
            float p = std::max(std::abs(l[n]), std::abs(r[n]));
            // The detector sees what a running stage before it could write: a non-finite sample
            // counts as silence and a wild one as the chain's full range, so one bad sample can
            // neither freeze the envelope nor mute the channel for seconds.
            p = p <= 3.4e38f ? std::min(p, fxdsp::sampleLimit) : 0.0f;
            inputPeak = std::max(inputPeak, p);
            env = p > env ? env + (p - env) * attack : p + releaseKeep * (env - p);
            envelopes[n] = env;
        }

        // The gain computer in dB: the quadratic knee on the part of the overshoot inside the
        // knee plus the straight slope on the part above it, so that the loop is only minima
        // and maxima and vectorises. The envelope never exceeds the chain's range of +12 dB and
        // the threshold is at least -48 dB, so the reduction stays far from the 100 dB at which
        // a gain would count as silence.
        // Four lanes at a time; the envelope array is padded so the last group reads whole lanes.
        for (int n = count; n < paddedLength(count); ++n)
            envelopes[n] = 0.0f;
        for (int n = 0; n < count; n += 4)
        {
            using fxdsp::Lanes;
            Lanes e = fxdsp::lanesMax(Lanes { envelopes[n], envelopes[n + 1], envelopes[n + 2], envelopes[n + 3] }, fxdsp::splat(1e-8f));
            Lanes level = fxdsp::lanesMax(dbPerLog2 * fxdsp::fastLog2(e), fxdsp::splat(-100.0f));
            Lanes over = level - threshold;
            Lanes inKnee = fxdsp::lanesMin(fxdsp::lanesMax(over, fxdsp::splat(-halfKnee)), fxdsp::splat(halfKnee)) + halfKnee;
            Lanes reduction = kneeScale * inKnee * inKnee + straightSlope * fxdsp::lanesMax(over - halfKnee, fxdsp::splat(0.0f));
            Lanes gain = fxdsp::fastExp2(fxdsp::lanesMax(reduction * -log2PerDb, fxdsp::splat(-126.0f)));
            for (int i = 0; i < 4; ++i)
            {
                reductions[n + i] = reduction[i];
                gains[n + i] = gain[i];
            }
        }

        if (settled)
        {
            const float wet = onOff * mixCurrent;
            const float wetMakeup = makeup * wet, dry = 1.0f - wet;
            for (int n = 0; n < count; ++n)
            {
                float wetGain = gains[n] * wetMakeup + dry;
                float outL = fxdsp::cleanSample(l[n] * wetGain);
                float outR = fxdsp::cleanSample(r[n] * wetGain);
                l[n] = outL;
                r[n] = stereo ? outR : outL;
            }
        }
        else
        {
            for (int n = 0; n < count; ++n)
            {
                makeup += (makeupTarget - makeup) * c;
                onOff += (onOffTarget - onOff) * c;
                mixCurrent += (mixTarget - mixCurrent) * c;
                float wet = onOff * mixCurrent;
                float wetGain = gains[n] * makeup * wet + (1.0f - wet);
                float outL = fxdsp::cleanSample(l[n] * wetGain);
                float outR = fxdsp::cleanSample(r[n] * wetGain);
                l[n] = outL;
                r[n] = stereo ? outR : outL;
            }
        }

        for (int n = 0; n < count; ++n)
        {
            outputPeak = std::max(outputPeak, std::max(std::abs(l[n]), std::abs(r[n])));
            blockMaxReduction = std::max(blockMaxReduction, reductions[n]);
        }
        // The history takes every historyStep-th reduction, counted on across chunks.
        int n = std::max(historyStep - 1 - historyCounter, 0);
        for (; n < count; n += historyStep)
        {
            compHistory[static_cast<size_t>(historyNext)].store(reductions[n], std::memory_order_relaxed);
            historyNext = (historyNext + 1) % fxHistoryLength;
        }
        historyCounter = count - (n - historyStep) - 1;
    }

    compHistoryCounter = historyCounter;
    compEnvelope = std::isfinite(env) ? env : 0.0f;
    compMakeup = makeup;
    compOnOff = onOff;
    compMixCurrent = mixCurrent;
    compHistoryNext.store(historyNext, std::memory_order_relaxed);
    compHeldGainReduction = std::max(compHeldGainReduction * 0.85f, blockMaxReduction);
    compGainReductionDb.store(compHeldGainReduction, std::memory_order_relaxed);
    compHeldInput = inputPeak;
    compHeldOutput = outputPeak;
    compInputDb.store(fxdsp::levelToDb(inputPeak), std::memory_order_relaxed);
    compOutputDb.store(fxdsp::levelToDb(outputPeak), std::memory_order_relaxed);
}
