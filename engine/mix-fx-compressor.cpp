/*
 * Compresses a mono or stereo block in place: one peak envelope, fed by the louder channel, sets
 * one gain for both, so the balance between them holds. setCompressor clamps and stores the
 * settings, and updateCompressorCoefficients turns them into coefficients and targets.
 * processCompressor glides makeup, on/off and mix towards those targets sample by sample, while
 * resetCompressor jumps to them and so has to run after the update. Levels, reduction and its
 * history leave through relaxed atomics.
 */
#include "engine/fx-dsp.h"
#include "engine/mix-fx.h"

#include <algorithm>
#include <cmath>

namespace
{
// The tolerance is absolute, the same for dB, milliseconds and ratios.
bool near(float a, float b)
{
    return std::abs(a - b) <= 1e-5f;
}

// Decibels per doubling of level, about 6.02; it converts between dB and the base-2 logarithm and
// exponential used per sample.
constexpr float dbPerLog2 = 20.0f / fxdsp::log2Of10;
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
    // The comparison comes after clamping, so a ratio of 30 sent again matches the stored 20 and
    // skips the exponentials.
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
    // Mean of two 0..1 scales: a threshold of -15 dB gives 0.5 and a ratio of 4.5 gives 0.5, so
    // the amount is 0.5.
    compAmount = (std::clamp((-6.0f - thresholdDb) / 18.0f, 0.0f, 1.0f) + std::clamp((ratio - 1.0f) / 7.0f, 0.0f, 1.0f)) / 2.0f;
    updateCompressorCoefficients();
}

void MixFx::updateCompressorCoefficients()
{
    double sr = sampleRate;
    // The two coefficients run opposite ways: attack is the share of the gap closed per sample,
    // release the share kept. 10 ms at 48 kHz is 480 samples, an attack step of about 0.0021. The
    // inner floor of one sample keeps the exponent from running away.
    compAttackCoeff = static_cast<float>(1.0 - std::exp(-1.0 / std::max(sr * std::max(compAttackMs, 0.05f) / 1000.0, 1.0)));
    compReleaseCoeff = static_cast<float>(std::exp(-1.0 / std::max(sr * std::max(compReleaseMs, 1.0f) / 1000.0, 1.0)));
    compMakeupTarget = fxdsp::dbToGain(compMakeupDb);
    // A ratio of 1 alone does not switch the stage off: with a threshold of -20 dB compAmount is
    // about 0.39, so the makeup gain still applies.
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
    float c = smooth5ms > 0.0f ? smooth5ms : 1.0f;
    // At 48 kHz this is 120 samples, or 400 history entries a second whatever the block size.
    int historyStep = std::max(1, static_cast<int>(sampleRate / 400.0));
    // The held peaks fall by 8% per block, so their speed depends on the block length.
    float inputPeak = compHeldInput * 0.92f;
    float outputPeak = compHeldOutput * 0.92f;
    // Share of the overshoot taken away: a ratio of 4 gives 0.75, so 10 dB over the threshold
    // loses 7.5 dB.
    float slope = 1.0f - 1.0f / std::max(compRatio, 1.0f);
    float knee = std::max(compKneeDb, 0.0f);
    bool softKnee = knee >= 0.05f;
    bool reduces = compRatio > 1.001f;
    // Below this envelope the curve gives no reduction, so the logarithm can be skipped.
    float quietEnvelope = fxdsp::dbToGain(softKnee ? compThresholdDb - knee / 2.0f : compThresholdDb);
    float blockMaxReduction = 0.0f;
    float env = compEnvelope;
    float makeup = compMakeup, onOff = compOnOff, mixCurrent = compMixCurrent;
    float mixTarget = std::clamp(compMix, 0.0f, 1.0f);
    int historyNext = compHistoryNext.load(std::memory_order_relaxed);

    for (int n = 0; n < numSamples; ++n)
    {
        float l = left[n];
        float r = right != nullptr ? right[n] : l;
        float p = std::max(std::abs(l), std::abs(r));
        // The detector sees what a running stage before it could write: a non-finite sample
        // counts as silence and a wild one as the chain's full range, so one bad sample can
        // neither freeze the envelope nor mute the channel for seconds.
        p = p <= 3.4e38f ? std::min(p, fxdsp::sampleLimit) : 0.0f;
        inputPeak = std::max(inputPeak, p);
        if (p > env)
            env += (p - env) * compAttackCoeff;
        else
            env = p + compReleaseCoeff * (env - p);

        float reduction = 0.0f;
        if (reduces && env > quietEnvelope)
        {
            float level = std::max(dbPerLog2 * fxdsp::fastLog2(std::max(env, 1e-8f)), -100.0f);
            float over = level - compThresholdDb;
            // The quadratic meets both straight parts without a step. With a 6 dB knee and slope
            // 0.75, a level at the threshold loses 0.56 dB, and one 3 dB above loses 2.25 dB, just
            // as slope * over gives.
            if (softKnee)
            {
                if (over <= -knee / 2.0f)
                    reduction = 0.0f;
                else if (over < knee / 2.0f)
                    reduction = slope * (over + knee / 2.0f) * (over + knee / 2.0f) / (2.0f * knee);
                else
                    reduction = slope * over;
            }
            else if (over > 0.0f)
                reduction = slope * over;
        }
        blockMaxReduction = std::max(blockMaxReduction, reduction);
        float gain = reduction >= 100.0f ? 0.0f : (reduction > 0.0f ? fxdsp::fastExp2(-reduction / dbPerLog2) : 1.0f);

        makeup += (compMakeupTarget - makeup) * c;
        onOff += (compOnOffTarget - onOff) * c;
        mixCurrent += (mixTarget - mixCurrent) * c;
        float wet = onOff * mixCurrent;
        // Makeup acts on the wet share only, so at wet 0 the gain is exactly 1 and the input level
        // is kept.
        float wetGain = gain * makeup * wet + (1.0f - wet);
        float outL = fxdsp::cleanSample(l * wetGain);
        left[n] = outL;
        float outMax = std::abs(outL);
        if (right != nullptr)
        {
            float outR = fxdsp::cleanSample(r * wetGain);
            right[n] = outR;
            outMax = std::max(outMax, std::abs(outR));
        }
        outputPeak = std::max(outputPeak, outMax);

        // The counter lives across blocks, so entries stay evenly spaced when blocks are shorter
        // than a step.
        if (++compHistoryCounter >= historyStep)
        {
            compHistoryCounter = 0;
            compHistory[static_cast<size_t>(historyNext)].store(reduction, std::memory_order_relaxed);
            historyNext = (historyNext + 1) % fxHistoryLength;
        }
    }

    compEnvelope = std::isfinite(env) ? env : 0.0f;
    compMakeup = makeup;
    compOnOff = onOff;
    compMixCurrent = mixCurrent;
    compHistoryNext.store(historyNext, std::memory_order_relaxed);
    // A new maximum shows at once; otherwise the held dB value shrinks by 15% per block.
    compHeldGainReduction = std::max(compHeldGainReduction * 0.85f, blockMaxReduction);
    compGainReductionDb.store(compHeldGainReduction, std::memory_order_relaxed);
    compHeldInput = inputPeak;
    compHeldOutput = outputPeak;
    compInputDb.store(fxdsp::levelToDb(inputPeak), std::memory_order_relaxed);
    compOutputDb.store(fxdsp::levelToDb(outputPeak), std::memory_order_relaxed);
}
