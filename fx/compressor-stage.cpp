#include "fx/compressor-stage.h"

#include "fx/fx-dsp.h"
#include "fx/fx-settings.h"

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

// How far below the knee a chunk's loudest envelope must stay to pass with unit gain: far
// more than the fast logarithm's error of a few millionths of a dB.
constexpr float kneeMarginDb = 0.01f;

constexpr int paddedLength(int count)
{
    return (count + 3) / 4 * 4;
}
} // namespace

CompressorStage::CompressorStage()
{
    clearHistory(readings.history, readings.historyNext);
}

void CompressorStage::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    smooth5ms = fxdsp::smoothingCoefficient(sampleRate, 0.005);
    updateCoefficients();
    reset();
}

void CompressorStage::set(Settings s)
{
    s.thresholdDb = clampSetting(s.thresholdDb, -48.0f, 0.0f);
    s.ratio = clampSetting(s.ratio, 1.0f, 20.0f);
    s.attackMs = clampSetting(s.attackMs, 0.1f, 100.0f);
    s.releaseMs = clampSetting(s.releaseMs, 5.0f, 1000.0f);
    s.makeupDb = clampSetting(s.makeupDb, 0.0f, 24.0f);
    s.kneeDb = clampSetting(s.kneeDb, 0.0f, 24.0f);
    s.mix = clampSetting(s.mix, 0.0f, 1.0f);
    if (s.bypass == current.bypass && near(s.thresholdDb, current.thresholdDb) && near(s.ratio, current.ratio)
        && near(s.attackMs, current.attackMs) && near(s.releaseMs, current.releaseMs) && near(s.makeupDb, current.makeupDb)
        && near(s.kneeDb, current.kneeDb) && near(s.mix, current.mix))
        return;

    current = s;
    workAmount = (std::clamp((-6.0f - s.thresholdDb) / 18.0f, 0.0f, 1.0f) + std::clamp((s.ratio - 1.0f) / 7.0f, 0.0f, 1.0f)) / 2.0f;
    updateCoefficients();
}

void CompressorStage::updateCoefficients()
{
    double sr = sampleRate;
    attackCoeff = static_cast<float>(1.0 - std::exp(-1.0 / std::max(sr * std::max(current.attackMs, 0.05f) / 1000.0, 1.0)));
    releaseCoeff = static_cast<float>(std::exp(-1.0 / std::max(sr * std::max(current.releaseMs, 1.0f) / 1000.0, 1.0)));
    makeupGainTarget = fxdsp::dbToGain(current.makeupDb);
    bool off = current.bypass || current.mix <= 0.001f || (current.ratio <= 1.01f && workAmount <= 0.01f);
    onOffAmountTarget = off ? 0.0f : 1.0f;
}

void CompressorStage::reset()
{
    envelopeLevel = 0.0f;
    onOffAmount = onOffAmountTarget;
    mixAmount = current.mix;
    makeupGain = makeupGainTarget;
    readings.gainReductionDb.store(0.0f, std::memory_order_relaxed);
    readings.inputDb.store(-100.0f, std::memory_order_relaxed);
    readings.outputDb.store(-100.0f, std::memory_order_relaxed);
    clearHistory(readings.history, readings.historyNext);
    heldGainReduction = heldInput = heldOutput = 0.0f;
    historyPhase = 0;
}

bool CompressorStage::shouldRun() const
{
    bool wanted = !current.bypass && current.mix > 0.001f && (workAmount > 0.01f || current.ratio > 1.01f);
    return wanted || onOffAmount > 0.001f || std::abs(onOffAmount - onOffAmountTarget) > 0.0001f;
}

void CompressorStage::rest()
{
    heldGainReduction *= 0.9f;
    readings.gainReductionDb.store(heldGainReduction, std::memory_order_relaxed);
}

void CompressorStage::process(float* left, float* right, int numSamples)
{
    // Everything the loops read is copied into locals first: the output stores go through
    // float pointers the compiler must otherwise assume could overwrite our own members.
    const float c = smooth5ms > 0.0f ? smooth5ms : 1.0f;
    const int historyStep = std::max(1, static_cast<int>(sampleRate / 400.0));
    float inputPeak = heldInput * 0.92f;
    float outputPeak = heldOutput * 0.92f;
    const float slope = 1.0f - 1.0f / std::max(current.ratio, 1.0f);
    const float knee = std::max(current.kneeDb, 0.0f);
    const bool softKnee = knee >= 0.05f;
    const bool reduces = current.ratio > 1.001f;
    // With a hard knee the curve is the soft one with no width: the quadratic stretch is empty.
    const float halfKnee = softKnee ? knee / 2.0f : 0.0f;
    const float kneeScale = softKnee && reduces ? slope / (2.0f * knee) : 0.0f;
    const float straightSlope = reduces ? slope : 0.0f;
    const float threshold = current.thresholdDb;
    const float attack = attackCoeff;
    const float releaseKeep = releaseCoeff;
    const float attackKeep = 1.0f - attack, releaseTake = 1.0f - releaseKeep;
    const float makeupTarget = makeupGainTarget, onOffTarget = onOffAmountTarget;
    const float mixTarget = std::clamp(current.mix, 0.0f, 1.0f);
    float blockMaxReduction = 0.0f;
    float env = envelopeLevel;
    float makeup = makeupGain, onOff = onOffAmount, mixCurrent = mixAmount;
    int historyNext = readings.historyNext.load(std::memory_order_relaxed);
    int historyCounter = historyPhase;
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
    alignas(16) float detected[chunkLength];
    alignas(16) float reductions[chunkLength];
    alignas(16) float gains[chunkLength];
    static_assert(chunkLength % 4 == 0);
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = std::min(chunkLength, numSamples - start);
        float* const l = left + start;
        float* const r = rightOut + start;

        // At rest, a chunk of +0 gives the envelope nothing to attack: each step is then its
        // release alone (env x keep + 0 x take is env x keep to the bit), and once the gain
        // is found to be 1 the chunk would only write +0 over +0.
        const bool silentChunk = settled && fxdsp::allPositiveZero(l, count) && fxdsp::allPositiveZero(r, count);
        for (int n = 0; n < (silentChunk ? count : 0); ++n)
        {
            env = env * releaseKeep;
            envelopes[n] = env;
        }
        if (!silentChunk)
        {
            // The detector sees what a running stage before it could write: a non-finite sample
            // counts as silence and a wild one as the chain's full range, so one bad sample can
            // neither freeze the envelope nor mute the channel for seconds. It needs no sample
            // before, so it runs in vector lanes ahead of the envelope.
            int n = 0;
            for (; n + 4 <= count; n += 4)
            {
                using fxdsp::Lanes;
                const Lanes p = fxdsp::lanesMax(floatlanes::absolute(fxdsp::loadLanes(l + n)), floatlanes::absolute(fxdsp::loadLanes(r + n)));
                fxdsp::storeLanes(detected + n, p <= 3.4e38f ? fxdsp::lanesMin(p, fxdsp::splat(fxdsp::sampleLimit)) : Lanes {});
            }
            for (; n < count; ++n)
            {
                const float p = std::max(std::abs(l[n]), std::abs(r[n]));
                detected[n] = p <= 3.4e38f ? std::min(p, fxdsp::sampleLimit) : 0.0f;
            }
            inputPeak = fxdsp::largestMagnitude(detected, count, inputPeak);
            for (n = 0; n < count; ++n)
            {
                // Each branch as a weighted sum, so a sample waits on one multiply and one add
                // of the sample before instead of a subtraction as well.
                const float p = detected[n];
                env = p > env ? env * attackKeep + p * attack : env * releaseKeep + p * releaseTake;
                envelopes[n] = env;
            }
        }
        // Envelopes are never negative, so their largest magnitude is the loudest of them.
        const float loudest = fxdsp::largestMagnitude(envelopes, count, 0.0f);

        // The gain computer in dB: the quadratic knee on the part of the overshoot inside the
        // knee plus the straight slope on the part above it, so that the loop is only minima
        // and maxima and vectorises. The envelope never exceeds the chain's range of +12 dB and
        // the threshold is at least -48 dB, so the reduction stays far from the 100 dB at which
        // a gain would count as silence.
        // A chunk whose loudest envelope stays below the knee, with room to spare for the fast
        // logarithm's error, reduces nothing: every gain the loop would compute is exactly 1.
        const bool belowKnee = dbPerLog2 * std::log2(std::max(loudest, 1e-8f)) < threshold - halfKnee - kneeMarginDb;
        if (belowKnee)
        {
            std::fill(reductions, reductions + count, 0.0f);
            std::fill(gains, gains + count, 1.0f);
        }
        // Four lanes at a time; the envelope array is padded so the last group reads whole lanes.
        for (int n = count; n < paddedLength(count); ++n)
            envelopes[n] = 0.0f;
        for (int n = 0; n < (belowKnee ? 0 : count); n += 4)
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

        // A silent chunk at unit gain keeps its +0 samples, and its peak and reductions are 0.
        const bool keepsSilence = silentChunk && belowKnee;
        if (settled && !keepsSilence)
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
        else if (!settled)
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

        if (!keepsSilence)
        {
            // Written samples are clean and reductions never negative, so neither holds a NaN.
            outputPeak = fxdsp::largestMagnitude(r, count, fxdsp::largestMagnitude(l, count, outputPeak));
            blockMaxReduction = fxdsp::largestMagnitude(reductions, count, blockMaxReduction);
        }
        // The history takes every historyStep-th reduction, counted on across chunks.
        int n = std::max(historyStep - 1 - historyCounter, 0);
        for (; n < count; n += historyStep)
        {
            readings.history[static_cast<size_t>(historyNext)].store(reductions[n], std::memory_order_relaxed);
            historyNext = (historyNext + 1) % fxHistoryLength;
        }
        historyCounter = count - (n - historyStep) - 1;
    }

    historyPhase = historyCounter;
    envelopeLevel = std::isfinite(env) ? env : 0.0f;
    makeupGain = makeup;
    onOffAmount = onOff;
    mixAmount = mixCurrent;
    readings.historyNext.store(historyNext, std::memory_order_relaxed);
    heldGainReduction = std::max(heldGainReduction * 0.85f, blockMaxReduction);
    readings.gainReductionDb.store(heldGainReduction, std::memory_order_relaxed);
    heldInput = inputPeak;
    heldOutput = outputPeak;
    readings.inputDb.store(fxdsp::levelToDb(inputPeak), std::memory_order_relaxed);
    readings.outputDb.store(fxdsp::levelToDb(outputPeak), std::memory_order_relaxed);
}
