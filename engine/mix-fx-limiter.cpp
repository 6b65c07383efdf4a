/*
 * Limits peaks with look-ahead: each sample enters a delay line with the input gain applied, and
 * the gain found from it already acts on the older sample leaving the line, so the level drops
 * before the peak comes out. Output gain, a soft ceiling and the bypass crossfade follow.
 * setLimiter stores clamped settings and derives the working values, and resetLimiter clears all
 * running state and jumps to the targets. Envelopes, write position and detector history run on
 * from block to block; held levels are published at the end of each.
 */
#include "engine/fx-dsp.h"
#include "engine/mix-fx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float overMargin = 1.0115795f; // 0.1 dB above the ceiling
// The soft ceiling lets through at most this multiple of the ceiling, about 0.17 dB. That is more
// than overMargin, so a signal pressed hard into it still counts as over.
constexpr float softCeilingLimit = 1.02f;
constexpr double overHoldSeconds = 0.25;
constexpr double autoReleaseSeconds = 0.035;

// Catmull-Rom weights of P0..P3 for the points between P1 and P2 at t = 0.25, 0.5, 0.75.
struct CatmullRomWeights
{
    float w0, w1, w2, w3;
};

// The weights sum to 1, so a constant signal keeps its level.
constexpr CatmullRomWeights catmullRom(float t)
{
    return { 0.5f * (-t + 2.0f * t * t - t * t * t), 0.5f * (2.0f - 5.0f * t * t + 3.0f * t * t * t),
             0.5f * (t + 4.0f * t * t - 3.0f * t * t * t), 0.5f * (-t * t + t * t * t) };
}

constexpr CatmullRomWeights quarter = catmullRom(0.25f);
// At the midpoint the weights are -0.0625, 0.5625, 0.5625 and -0.0625: samples 0, 1, 1, 0 give
// 1.125, a peak 1 dB above any of them.
constexpr CatmullRomWeights half = catmullRom(0.5f);
constexpr CatmullRomWeights threeQuarters = catmullRom(0.75f);

inline float interpolate(const CatmullRomWeights& c, const float* p)
{
    return c.w0 * p[0] + c.w1 * p[1] + c.w2 * p[2] + c.w3 * p[3];
}

/** Detector peak of one channel: the newest sample, and with true peak also the sample before
    it and three points on the curve between the two before that. */
inline float detectorPeak(float sample, float* history, bool truePeak)
{
    float peak = std::abs(sample);
    if (!truePeak)
        return peak;
    // Oldest first. The curve runs between history[1] and history[2] and needs history[3] as its
    // outer point, so a peak between samples is found only after the sample that follows it.
    history[0] = history[1];
    history[1] = history[2];
    history[2] = history[3];
    history[3] = sample;
    peak = std::max(peak, std::abs(history[2]));
    peak = std::max(peak, std::abs(interpolate(quarter, history)));
    peak = std::max(peak, std::abs(interpolate(half, history)));
    peak = std::max(peak, std::abs(interpolate(threeQuarters, history)));
    return peak;
}

// Falls to a lower gain at once and rises slowly: from 0.5 towards 1 with a release of 0.999, the
// next value is 0.5005. Vanishing or non-finite results become 0, which keeps denormals and NaN
// out of the state.
inline float envelopeStep(float envelope, float gain, float release)
{
    float next = gain < envelope ? gain : gain + release * (envelope - gain);
    return (std::abs(next) >= 1e-20f && std::isfinite(next)) ? next : 0.0f;
}

inline float softCeiling(float y, float c)
{
    float magnitude = std::abs(y);
    if (!(magnitude > c))
        return y;
    float excess = magnitude - c;
    // Just above c the curve bends gently, 1.01 becoming about 1.0099 for a ceiling of 1; from an
    // excess of about 2% it is flat at the cap.
    float limited = std::min(c + c * excess / (c + excess + 1e-12f), softCeilingLimit * c);
    return y < 0.0f ? -limited : limited;
}
} // namespace

void MixFx::setLimiter(const LimiterSettings& settings)
{
    limiter = clampedLimiterSettings(settings);
    // Has to come before the next line, which copies the look-ahead target computed there. These
    // values take effect without a glide; only the bypass fades, through limOnOff.
    updateLimiterCoefficients();
    limLookahead = limLookaheadTarget;
    limInputGain = fxdsp::dbToGain(limiter.inputDb);
    limOutputGain = fxdsp::dbToGain(limiter.outputDb);
    limCeiling = fxdsp::dbToGain(limiter.ceilingDb);
    limLink = limiter.stereoLink;
}

void MixFx::updateLimiterCoefficients()
{
    // Share of the gap kept per sample: 100 ms at 48 kHz is 4800 samples, about 0.9998.
    limReleaseCoeff = static_cast<float>(std::exp(-1.0 / std::max(sampleRate * std::max(limiter.releaseMs, 20.0f) / 1000.0, 1.0)));
    int length = lookaheadLeft.length;
    // The delay in samples, 240 for 5 ms at 48 kHz, stays four short of the line's length; a line
    // under five samples gets no look-ahead.
    limLookaheadTarget = length < 5 ? 0.0f
                                    : std::clamp(static_cast<float>(sampleRate * limiter.lookaheadMs / 1000.0), 0.0f,
                                                 static_cast<float>(length - 4));
    limOnOffTarget = limiter.bypass ? 0.0f : 1.0f;
}

void MixFx::resetLimiter()
{
    lookaheadLeft.clear();
    lookaheadRight.clear();
    lookaheadWrite = 0;
    // An envelope of 1 means no reduction.
    limEnvLinked = limEnvLeft = limEnvRight = 1.0f;
    std::fill(std::begin(truePeakLeft), std::end(truePeakLeft), 0.0f);
    std::fill(std::begin(truePeakRight), std::end(truePeakRight), 0.0f);
    limPeakLeft = limPeakRight = 0.0f;
    limHeldGainReduction = 0.0f;
    std::fill(std::begin(limHeldLevels), std::end(limHeldLevels), 0.0f);
    limHistoryCounter = 0;
    limOverHold = 0;
    limInputGain = fxdsp::dbToGain(limiter.inputDb);
    limOutputGain = fxdsp::dbToGain(limiter.outputDb);
    limCeiling = fxdsp::dbToGain(limiter.ceilingDb);
    limLink = limiter.stereoLink;
    limLookahead = limLookaheadTarget;
    limOnOff = limOnOffTarget;
    limiterGainReductionDb.store(0.0f, std::memory_order_relaxed);
    limiterInputLeftDb.store(-100.0f, std::memory_order_relaxed);
    limiterInputRightDb.store(-100.0f, std::memory_order_relaxed);
    limiterOutputLeftDb.store(-100.0f, std::memory_order_relaxed);
    limiterOutputRightDb.store(-100.0f, std::memory_order_relaxed);
    limiterOver.store(false, std::memory_order_relaxed);
    for (auto& value : limiterHistory)
        value.store(0.0f, std::memory_order_relaxed);
    limiterHistoryNext.store(0, std::memory_order_relaxed);
}

void MixFx::processLimiter(float* left, float* right, int numSamples)
{
    // The left line's length serves both, so the two lines must be allocated, equally long and at
    // least two samples.
    const int length = lookaheadLeft.length;
    float* lineL = lookaheadLeft.data.get();
    float* lineR = lookaheadRight.data.get();
    const float inputGain = limInputGain, outputGain = limOutputGain, link = limLink;
    const float c = std::max(limCeiling, 1e-8f);
    const float overLevel = c * overMargin;
    const bool truePeak = limiter.truePeak;
    const bool linked = link > 0.5f;
    const float release = limReleaseCoeff;
    const float fastRelease = static_cast<float>(std::exp(-1.0 / std::max(sampleRate * autoReleaseSeconds, 1.0)));
    const bool autoRelease = limiter.autoRelease;
    const fxdsp::FixedRead lookaheadRead = fxdsp::FixedRead::of(std::clamp(static_cast<double>(limLookahead), 0.0, static_cast<double>(length - 2)));
    // About eight history entries per block: 512 samples give a step of 64.
    const int historyStep = std::max(1, numSamples / 8);

    float peakInL = 0.0f, peakInR = 0.0f, peakOutL = 0.0f, peakOutR = 0.0f;
    float lowestEnvelope = 1.0f;
    bool over = false;
    float onOff = limOnOff;
    float envLinked = limEnvLinked, envL = limEnvLeft, envR = limEnvRight;
    int w = lookaheadWrite;
    int historyNext = limiterHistoryNext.load(std::memory_order_relaxed);

    for (int n = 0; n < numSamples; ++n)
    {
        onOff += (limOnOffTarget - onOff) * smooth5ms;
        float xL = left[n];
        float xR = right != nullptr ? right[n] : xL;
        float sL = xL * inputGain;
        float sR = xR * inputGain;
        // Written before the read below, so the line already holds the current sample when the
        // look-ahead is very short.
        lineL[w] = sL;
        lineR[w] = sR;

        float pL = detectorPeak(sL, truePeakLeft, truePeak);
        float pR = detectorPeak(sR, truePeakRight, truePeak);
        float m = std::max(pL, pR);
        // The link pulls each peak towards the louder one: 1.0 and 0.4 at a link of 0.5 become 1.0
        // and 0.7. Above 0.5 the channels also share one envelope, driven by the lower gain.
        pL += (m - pL) * link;
        pR += (m - pR) * link;
        // The gain that brings the peak down to the ceiling: a peak of 1.8 under a ceiling of 0.9
        // gives 0.5.
        float gL = pL > c ? c / std::max(pL, 1e-12f) : 1.0f;
        float gR = pR > c ? c / std::max(pR, 1e-12f) : 1.0f;

        float metered;
        if (linked)
        {
            float g = std::min(gL, gR);
            // Auto release leans towards the fast coefficient by the reduction now asked for:
            // halfway at a gain of 0.5, and the plain release at 1.
            float r = autoRelease ? release + (fastRelease - release) * std::clamp(1.0f - g, 0.0f, 1.0f) : release;
            envLinked = envelopeStep(envLinked, g, r);
            // The single envelopes follow along, so a link lowered to 0.5 or less carries on from
            // the same gain.
            envL = envR = metered = envLinked;
        }
        else
        {
            float rL = autoRelease ? release + (fastRelease - release) * std::clamp(1.0f - gL, 0.0f, 1.0f) : release;
            float rR = autoRelease ? release + (fastRelease - release) * std::clamp(1.0f - gR, 0.0f, 1.0f) : release;
            envL = envelopeStep(envL, gL, rL);
            envR = envelopeStep(envR, gR, rR);
            metered = std::min(envL, envR);
        }

        // The newest envelope meets the delayed sample here; this offset is what gives the
        // look-ahead.
        float yL = lookaheadRead.read(lineL, length, w) * envL * outputGain;
        float yR = lookaheadRead.read(lineR, length, w) * envR * outputGain;
        yL = softCeiling(yL, c);
        yR = softCeiling(yR, c);
        // The dry side is the input as it came, with neither delay nor input gain.
        float outL = fxdsp::cleanSample(yL * onOff + xL * (1.0f - onOff));
        left[n] = outL;
        float outR = outL;
        if (right != nullptr)
        {
            outR = fxdsp::cleanSample(yR * onOff + xR * (1.0f - onOff));
            right[n] = outR;
        }
        if (++w >= length)
            w = 0;

        lowestEnvelope = std::min(lowestEnvelope, metered);
        if (++limHistoryCounter >= historyStep)
        {
            limHistoryCounter = 0;
            limiterHistory[static_cast<size_t>(historyNext)].store(-20.0f * std::log10(std::max(metered, 1e-8f)),
                                                                   std::memory_order_relaxed);
            historyNext = (historyNext + 1) % fxHistoryLength;
        }
        // An infinite peak would never decay out of limHeldLevels, so non-finite inputs are left
        // out.
        if (std::isfinite(sL))
            peakInL = std::max(peakInL, std::abs(sL));
        if (std::isfinite(sR))
            peakInR = std::max(peakInR, std::abs(sR));
        peakOutL = std::max(peakOutL, std::abs(outL));
        peakOutR = std::max(peakOutR, std::abs(outR));
        over = over || std::max(std::abs(outL), std::abs(outR)) > overLevel;
    }

    lookaheadWrite = w;
    limOnOff = onOff;
    limEnvLinked = envLinked;
    limEnvLeft = envL;
    limEnvRight = envR;
    limPeakLeft = peakInL;
    limPeakRight = peakInR;
    limiterHistoryNext.store(historyNext, std::memory_order_relaxed);

    const float blockPeaks[4] = { peakInL, peakInR, peakOutL, peakOutR };
    // Levels rise at once and close 8% of the gap per block when falling: held 1.0 over a block
    // peak of 0.5 gives 0.96.
    for (int k = 0; k < 4; ++k)
        limHeldLevels[k] = blockPeaks[k] > limHeldLevels[k] ? blockPeaks[k]
                                                            : blockPeaks[k] + (limHeldLevels[k] - blockPeaks[k]) * 0.92f;
    // Taken from the deepest point of the block: an envelope of 0.5 reads as about 6 dB.
    float blockReduction = -20.0f * std::log10(std::max(lowestEnvelope, 1e-8f));
    limHeldGainReduction = std::max(limHeldGainReduction * 0.88f, blockReduction);
    limiterGainReductionDb.store(limHeldGainReduction, std::memory_order_relaxed);

    // Each over restarts the hold of a quarter second, 12000 samples at 48 kHz; blocks without one
    // count it down by their length.
    if (over)
        limOverHold = static_cast<int>(sampleRate * overHoldSeconds);
    else if (limOverHold > 0)
        limOverHold = std::max(0, limOverHold - numSamples);
    limiterOver.store(limOverHold > 0, std::memory_order_relaxed);

    limiterInputLeftDb.store(fxdsp::levelToDb(limHeldLevels[0]), std::memory_order_relaxed);
    limiterInputRightDb.store(fxdsp::levelToDb(limHeldLevels[1]), std::memory_order_relaxed);
    limiterOutputLeftDb.store(fxdsp::levelToDb(limHeldLevels[2]), std::memory_order_relaxed);
    limiterOutputRightDb.store(fxdsp::levelToDb(limHeldLevels[3]), std::memory_order_relaxed);
}
