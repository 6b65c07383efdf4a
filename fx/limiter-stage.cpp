#include "fx/limiter-stage.h"

#include "fx/fx-dsp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float overMargin = 1.0115795f; // 0.1 dB above the ceiling
constexpr float softCeilingLimit = 1.02f;
constexpr double overHoldSeconds = 0.25;
constexpr double autoReleaseSeconds = 0.035;
constexpr double maxLookaheadSeconds = 0.012;

// Catmull-Rom weights of P0..P3 for the points between P1 and P2 at t = 0.25, 0.5, 0.75.
struct CatmullRomWeights
{
    float w0, w1, w2, w3;
};

constexpr CatmullRomWeights catmullRom(float t)
{
    return { 0.5f * (-t + 2.0f * t * t - t * t * t), 0.5f * (2.0f - 5.0f * t * t + 3.0f * t * t * t),
             0.5f * (t + 4.0f * t * t - 3.0f * t * t * t), 0.5f * (-t * t + t * t * t) };
}

constexpr CatmullRomWeights quarter = catmullRom(0.25f);
constexpr CatmullRomWeights half = catmullRom(0.5f);
constexpr CatmullRomWeights threeQuarters = catmullRom(0.75f);

// The same rules on one sample or on four in vector lanes.
inline float magnitude(float value)
{
    return std::abs(value);
}

inline fxdsp::Lanes magnitude(fxdsp::Lanes value)
{
    return std::bit_cast<fxdsp::Lanes>(std::bit_cast<fxdsp::LaneBits>(value) & 0x7fffffffu);
}

inline float larger(float a, float b)
{
    return std::max(a, b);
}

inline fxdsp::Lanes larger(fxdsp::Lanes a, fxdsp::Lanes b)
{
    return fxdsp::lanesMax(a, b);
}

/** True-peak detector of one channel: the four newest samples and three points on the
    Catmull-Rom curve between the middle two. The quarter and three-quarter weights are
    mirror images and the half-way weights are symmetric, so the three points share sums
    and differences of the outer and inner pairs. */
struct TruePeakHistory
{
    float p0 = 0.0f, p1 = 0.0f, p2 = 0.0f, p3 = 0.0f;

    float push(float sample)
    {
        p0 = p1;
        p1 = p2;
        p2 = p3;
        p3 = sample;
        return peakOf(p0, p1, p2, p3);
    }

    template <typename T>
    static T peakOf(T p0, T p1, T p2, T p3)
    {
        const T sample = p3;
        T outerSum = p0 + p3, innerSum = p1 + p2;
        T outerDiff = p0 - p3, innerDiff = p1 - p2;
        T even = 0.5f * ((quarter.w0 + quarter.w3) * outerSum + (quarter.w1 + quarter.w2) * innerSum);
        T odd = 0.5f * ((quarter.w0 - quarter.w3) * outerDiff + (quarter.w1 - quarter.w2) * innerDiff);
        T middle = half.w0 * outerSum + half.w1 * innerSum;
        T peak = larger(magnitude(sample), magnitude(p2));
        peak = larger(peak, larger(magnitude(even + odd), magnitude(even - odd)));
        return larger(peak, magnitude(middle));
    }
};

static_assert(quarter.w0 == threeQuarters.w3 && quarter.w1 == threeQuarters.w2 && half.w0 == half.w3 && half.w1 == half.w2);

/** The input meter's peak of a block after the input gain; a sample that is not finite there
    reads as silence. Four lanes at a time: with no NaN left the order of comparison cannot
    change the largest value. */
inline float largestMeteredInput(const float* samples, int count, float inputGain)
{
    using fxdsp::Lanes;
    Lanes largest {};
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        const Lanes size = magnitude(fxdsp::loadLanes(samples + n) * inputGain);
        largest = fxdsp::lanesMax(largest, size <= 3.4028235e38f ? size : Lanes {});
    }
    float result = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
    for (; n < count; ++n)
    {
        const float size = std::abs(samples[n] * inputGain);
        result = std::max(result, size <= 3.4028235e38f ? size : 0.0f);
    }
    return result;
}

/** A release step that also zeroes anything not finite or too small to matter. */
inline float envelopeStep(float envelope, float gain, float release)
{
    return fxdsp::flush(gain < envelope ? gain : gain + release * (envelope - gain));
}

/** softCeiling on four samples at once, without a branch; the same values. */
inline fxdsp::Lanes softCeiling(fxdsp::Lanes y, float c)
{
    using fxdsp::Lanes;
    const Lanes size = magnitude(y);
    const Lanes excess = size - c;
    const Lanes limited = fxdsp::lanesMin(c + c * excess / (c + excess + 1e-12f), fxdsp::splat(softCeilingLimit * c));
    const Lanes signedLimited = y < 0.0f ? -limited : limited;
    return size > c ? signedLimited : y;
}

inline float softCeiling(float y, float c)
{
    float magnitude = std::abs(y);
    // Past the lookahead the envelope has already pulled nearly every sample under the
    // ceiling, so this branch is almost never taken and predicts well.
    if (!(magnitude > c))
        return y;
    float excess = magnitude - c;
    float limited = std::min(c + c * excess / (c + excess + 1e-12f), softCeilingLimit * c);
    return y < 0.0f ? -limited : limited;
}
} // namespace

LimiterStage::LimiterStage()
{
    clearHistory(readings.history, readings.historyNext);
    updateCoefficients();
}

void LimiterStage::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    lookaheadLeft.allocate(fxLineLength(sampleRate, maxLookaheadSeconds, 64, 48, true, 16));
    lookaheadRight.allocate(lookaheadLeft.length);
    lookaheadWrite = 0;
    smooth5ms = fxdsp::smoothingCoefficient(sampleRate, 0.005);
    updateCoefficients();
    reset();
}

bool LimiterStage::shouldRun() const
{
    if (!lookaheadLeft.exists())
        return false;
    return !current.bypass || onOffAmount > 0.001f || std::abs(onOffAmount - onOffAmountTarget) > 0.0001f;
}

int LimiterStage::delaySamples() const
{
    if (current.bypass || !lookaheadLeft.exists())
        return 0;
    return static_cast<int>(std::lround(lookaheadTarget));
}

void LimiterStage::rest()
{
    heldGainReduction *= 0.9f;
    readings.gainReductionDb.store(heldGainReduction, std::memory_order_relaxed);
}

void LimiterStage::set(const LimiterSettings& settings)
{
    current = clampedLimiterSettings(settings);
    updateCoefficients();
    lookaheadCurrent = lookaheadTarget;
    takeGains();
}

void LimiterStage::takeGains()
{
    inputGainFactor = fxdsp::dbToGain(current.inputDb);
    outputGainFactor = fxdsp::dbToGain(current.outputDb);
    ceilingGain = fxdsp::dbToGain(current.ceilingDb);
    linkAmount = current.stereoLink;
}

void LimiterStage::updateCoefficients()
{
    releaseCoeff = static_cast<float>(std::exp(-1.0 / std::max(sampleRate * std::max(current.releaseMs, 20.0f) / 1000.0, 1.0)));
    int length = lookaheadLeft.length;
    lookaheadTarget = length < 5 ? 0.0f
                                 : std::clamp(static_cast<float>(sampleRate * current.lookaheadMs / 1000.0), 0.0f,
                                              static_cast<float>(length - 4));
    onOffAmountTarget = current.bypass ? 0.0f : 1.0f;
}

void LimiterStage::reset()
{
    lookaheadLeft.clear();
    lookaheadRight.clear();
    lookaheadWrite = 0;
    silenceWritten = lookaheadLeft.length;
    linkedEnvelope = leftEnvelope = rightEnvelope = 1.0f;
    std::fill(std::begin(truePeakLeft), std::end(truePeakLeft), 0.0f);
    std::fill(std::begin(truePeakRight), std::end(truePeakRight), 0.0f);
    lastPeakLeft = lastPeakRight = 0.0f;
    heldGainReduction = 0.0f;
    std::fill(std::begin(heldLevels), std::end(heldLevels), 0.0f);
    historyPhase = 0;
    overHold = 0;
    takeGains();
    lookaheadCurrent = lookaheadTarget;
    onOffAmount = onOffAmountTarget;
    readings.gainReductionDb.store(0.0f, std::memory_order_relaxed);
    readings.inputLeftDb.store(-100.0f, std::memory_order_relaxed);
    readings.inputRightDb.store(-100.0f, std::memory_order_relaxed);
    readings.outputLeftDb.store(-100.0f, std::memory_order_relaxed);
    readings.outputRightDb.store(-100.0f, std::memory_order_relaxed);
    readings.over.store(false, std::memory_order_relaxed);
    clearHistory(readings.history, readings.historyNext);
}

void LimiterStage::run(float* left, float* right, int numSamples, bool mayRunInChunks)
{
    const int length = lookaheadLeft.length;
    float* lineL = lookaheadLeft.data.get();
    float* lineR = lookaheadRight.data.get();
    const float inputGain = inputGainFactor, outputGain = outputGainFactor, link = linkAmount;
    const float c = std::max(ceilingGain, 1e-8f);
    const float overLevel = c * overMargin;
    const bool truePeak = current.truePeak;
    const bool linked = link > 0.5f;
    const float release = releaseCoeff;
    const float fastRelease = static_cast<float>(std::exp(-1.0 / std::max(sampleRate * autoReleaseSeconds, 1.0)));
    const bool autoRelease = current.autoRelease;
    const fxdsp::FixedRead lookaheadRead = fxdsp::FixedRead::of(std::clamp(static_cast<double>(lookaheadCurrent), 0.0, static_cast<double>(length - 2)));
    const int historyStep = std::max(1, numSamples / 8);

    // Everything the loop reads lives in locals: the output stores go through float pointers
    // the compiler must otherwise assume could overwrite our own members.
    const float onOffTarget = onOffAmountTarget, onOffStep = smooth5ms;
    float peakInL = 0.0f, peakInR = 0.0f, peakOutL = 0.0f, peakOutR = 0.0f;
    float lowestEnvelope = 1.0f;
    float onOff = onOffAmount;
    float envLinked = linkedEnvelope, envL = leftEnvelope, envR = rightEnvelope;
    int w = lookaheadWrite;
    int historyNext = readings.historyNext.load(std::memory_order_relaxed);
    int historyCounter = historyPhase;
    TruePeakHistory historyL { truePeakLeft[0], truePeakLeft[1], truePeakLeft[2], truePeakLeft[3] };
    TruePeakHistory historyR { truePeakRight[0], truePeakRight[1], truePeakRight[2], truePeakRight[3] };
    const bool stereo = right != nullptr;
    float* const rightOut = stereo ? right : left;

    const bool silentInput = fxdsp::allPositiveZero(left, numSamples) && fxdsp::allPositiveZero(rightOut, numSamples);
    // The input meters read the block before it is overwritten, in a loop of their own.
    peakInL = largestMeteredInput(left, numSamples, inputGain);
    peakInR = largestMeteredInput(rightOut, numSamples, inputGain);

    // With the stereo link on and the on/off follower stalled, the block runs in chunks pass
    // by pass: the detector and the gain it asks for in vector lanes, then the envelope, which
    // depends on the sample before, then the delayed output in vector lanes again. A chunk is
    // never longer than the distance from the lookahead read to the write, so every read
    // sees the line as it was at its own sample.
    const bool steady = mayRunInChunks && linked && onOff + (onOffTarget - onOff) * onOffStep == onOff;
    const int loopSamples = steady ? 0 : numSamples;
    // Silence into lines that hold only silence, with the envelope at rest, comes out as the
    // same +0 samples: every read is 0, every gain 1 and every reduction 0 dB. Only the write
    // position and the history move on.
    const bool restsInSilence = steady && silentInput && silenceWritten >= length && envLinked == 1.0f;
    if (restsInSilence)
    {
        const float restingReduction = -20.0f * std::log10(std::max(envLinked, 1e-8f));
        int n = std::max(historyStep - 1 - historyCounter, 0);
        for (; n < numSamples; n += historyStep)
        {
            readings.history[static_cast<size_t>(historyNext)].store(restingReduction, std::memory_order_relaxed);
            historyNext = (historyNext + 1) % fxHistoryLength;
        }
        historyCounter = numSamples - (n - historyStep) - 1;
        w = (w + numSamples) % length;
        envL = envR = envLinked;
    }
    else if (steady)
    {
        constexpr int chunkLength = 256;
        constexpr int kept = 3;
        alignas(16) float scaledL[chunkLength + kept + 4];
        alignas(16) float scaledR[chunkLength + kept + 4];
        alignas(16) float gains[chunkLength + 4];
        alignas(16) float releases[chunkLength + 4];
        alignas(16) float envelopes[chunkLength];
        const int chunkCap = std::clamp(length - lookaheadRead.whole - 2, 1, chunkLength);
        const float dryWeight = 1.0f - onOff;
        for (int start = 0; start < numSamples;)
        {
            const int count = std::min(chunkCap, numSamples - start);
            float* const l = left + start;
            float* const r = rightOut + start;
            const int chunkWrite = w;
            scaledL[0] = historyL.p1;
            scaledL[1] = historyL.p2;
            scaledL[2] = historyL.p3;
            scaledR[0] = historyR.p1;
            scaledR[1] = historyR.p2;
            scaledR[2] = historyR.p3;
            for (int n = 0; n < count; ++n)
            {
                scaledL[n + kept] = l[n] * inputGain;
                scaledR[n + kept] = r[n] * inputGain;
            }
            for (int n = 0; n < count;)
            {
                const int run = std::min(count - n, length - w);
                std::copy(scaledL + kept + n, scaledL + kept + n + run, lineL + w);
                std::copy(scaledR + kept + n, scaledR + kept + n + run, lineR + w);
                n += run;
                w += run;
                if (w >= length)
                    w = 0;
            }
            // Four samples at a time; the scaled input is padded so the last group reads whole lanes.
            std::fill(scaledL + kept + count, scaledL + kept + count + 4, 0.0f);
            std::fill(scaledR + kept + count, scaledR + kept + count + 4, 0.0f);
            fxdsp::Lanes lowestGain = fxdsp::splat(1.0f);
            for (int n = 0; n < count; n += 4)
            {
                using fxdsp::Lanes;
                const Lanes l0 = fxdsp::loadLanes(scaledL + n), l1 = fxdsp::loadLanes(scaledL + n + 1), l2 = fxdsp::loadLanes(scaledL + n + 2), l3 = fxdsp::loadLanes(scaledL + n + 3);
                const Lanes r0 = fxdsp::loadLanes(scaledR + n), r1 = fxdsp::loadLanes(scaledR + n + 1), r2 = fxdsp::loadLanes(scaledR + n + 2), r3 = fxdsp::loadLanes(scaledR + n + 3);
                const Lanes pL = truePeak ? TruePeakHistory::peakOf(l0, l1, l2, l3) : magnitude(l3);
                const Lanes pR = truePeak ? TruePeakHistory::peakOf(r0, r1, r2, r3) : magnitude(r3);
                const Lanes m = fxdsp::lanesMax(pL, pR);
                const Lanes g = m > c ? c / fxdsp::lanesMax(m, fxdsp::splat(1e-12f)) : fxdsp::splat(1.0f);
                const Lanes opened = 1.0f - g;
                const Lanes towardFast = opened < 0.0f ? fxdsp::splat(0.0f) : (1.0f < opened ? fxdsp::splat(1.0f) : opened);
                lowestGain = fxdsp::lanesMin(lowestGain, g);
                fxdsp::storeLanes(gains + n, g);
                fxdsp::storeLanes(releases + n, autoRelease ? release + (fastRelease - release) * towardFast : fxdsp::splat(release));
            }
            if (truePeak)
            {
                historyL = { scaledL[count - 1], scaledL[count], scaledL[count + 1], scaledL[count + 2] };
                historyR = { scaledR[count - 1], scaledR[count], scaledR[count + 1], scaledR[count + 2] };
            }
            // An envelope at rest under a chunk that asks for no reduction stays exactly at 1
            // (each step gives 1 + release * 0), so the step is taken only while it can move.
            const bool atRest = envLinked == 1.0f && lowestGain[0] == 1.0f && lowestGain[1] == 1.0f
                                && lowestGain[2] == 1.0f && lowestGain[3] == 1.0f;
            if (atRest)
                std::fill(envelopes, envelopes + count, 1.0f);
            for (int n = 0; n < (atRest ? 0 : count); ++n)
            {
                // The release step never falls below the gain and never rises above it while
                // the gain is the larger, so the step's choice is the smaller of the two: no branch.
                const float g = gains[n];
                envLinked = fxdsp::flushFinite(std::min(g, g + releases[n] * (envLinked - g)));
                envelopes[n] = envLinked;
            }
            const int newer = chunkWrite - lookaheadRead.whole < 0 ? chunkWrite - lookaheadRead.whole + length : chunkWrite - lookaheadRead.whole;
            fxdsp::forFixedRead(lineL, length, newer, lookaheadRead, count, [&](int n, float value) { gains[n] = value; });
            fxdsp::forFixedRead(lineR, length, newer, lookaheadRead, count, [&](int n, float value) { releases[n] = value; });
            int n = 0;
            for (; n + 4 <= count; n += 4)
            {
                using fxdsp::Lanes;
                const Lanes envelope = fxdsp::loadLanes(envelopes + n);
                const Lanes yL = softCeiling(fxdsp::loadLanes(gains + n) * envelope * outputGain, c);
                const Lanes yR = softCeiling(fxdsp::loadLanes(releases + n) * envelope * outputGain, c);
                const Lanes outL = fxdsp::cleanSample(yL * onOff + fxdsp::loadLanes(l + n) * dryWeight);
                const Lanes outR = fxdsp::cleanSample(yR * onOff + fxdsp::loadLanes(r + n) * dryWeight);
                fxdsp::storeLanes(l + n, outL);
                fxdsp::storeLanes(r + n, stereo ? outR : outL);
            }
            for (; n < count; ++n)
            {
                float yL = softCeiling(gains[n] * envelopes[n] * outputGain, c);
                float yR = softCeiling(releases[n] * envelopes[n] * outputGain, c);
                float outL = fxdsp::cleanSample(yL * onOff + l[n] * dryWeight);
                float outR = fxdsp::cleanSample(yR * onOff + r[n] * dryWeight);
                l[n] = outL;
                r[n] = stereo ? outR : outL;
            }
            for (int n = 0; n < count; ++n)
                lowestEnvelope = std::min(lowestEnvelope, envelopes[n]);
            // The history takes every historyStep-th reading, counted on across chunks.
            n = std::max(historyStep - 1 - historyCounter, 0);
            for (; n < count; n += historyStep)
            {
                readings.history[static_cast<size_t>(historyNext)].store(-20.0f * std::log10(std::max(envelopes[n], 1e-8f)),
                                                                       std::memory_order_relaxed);
                historyNext = (historyNext + 1) % fxHistoryLength;
            }
            historyCounter = count - (n - historyStep) - 1;
            start += count;
        }
        envL = envR = envLinked;
    }

    for (int n = 0; n < loopSamples; ++n)
    {
        onOff += (onOffTarget - onOff) * onOffStep;
        float xL = left[n];
        float xR = rightOut[n];
        float sL = xL * inputGain;
        float sR = xR * inputGain;
        lineL[w] = sL;
        lineR[w] = sR;

        float pL = truePeak ? historyL.push(sL) : std::abs(sL);
        float pR = truePeak ? historyR.push(sR) : std::abs(sR);
        float m = std::max(pL, pR);
        float metered;
        if (linked)
        {
            // The louder channel's linked detector value is m itself and the gain falls as the
            // level rises, so the smaller of the two channel gains is the ceiling over m.
            float g = m > c ? c / std::max(m, 1e-12f) : 1.0f;
            float r = autoRelease ? release + (fastRelease - release) * std::clamp(1.0f - g, 0.0f, 1.0f) : release;
            envLinked = envelopeStep(envLinked, g, r);
            envL = envR = metered = envLinked;
        }
        else
        {
            pL += (m - pL) * link;
            pR += (m - pR) * link;
            float gL = pL > c ? c / std::max(pL, 1e-12f) : 1.0f;
            float gR = pR > c ? c / std::max(pR, 1e-12f) : 1.0f;
            float rL = autoRelease ? release + (fastRelease - release) * std::clamp(1.0f - gL, 0.0f, 1.0f) : release;
            float rR = autoRelease ? release + (fastRelease - release) * std::clamp(1.0f - gR, 0.0f, 1.0f) : release;
            envL = envelopeStep(envL, gL, rL);
            envR = envelopeStep(envR, gR, rR);
            metered = std::min(envL, envR);
        }

        float yL = lookaheadRead.read(lineL, length, w) * envL * outputGain;
        float yR = lookaheadRead.read(lineR, length, w) * envR * outputGain;
        yL = softCeiling(yL, c);
        yR = softCeiling(yR, c);
        float outL = fxdsp::cleanSample(yL * onOff + xL * (1.0f - onOff));
        float outR = stereo ? fxdsp::cleanSample(yR * onOff + xR * (1.0f - onOff)) : outL;
        left[n] = outL;
        rightOut[n] = outR;
        w = w + 1 >= length ? 0 : w + 1;

        lowestEnvelope = std::min(lowestEnvelope, metered);
        if (++historyCounter >= historyStep)
        {
            historyCounter = 0;
            readings.history[static_cast<size_t>(historyNext)].store(-20.0f * std::log10(std::max(metered, 1e-8f)),
                                                                   std::memory_order_relaxed);
            historyNext = (historyNext + 1) % fxHistoryLength;
        }
    }

    // The written samples are clean, so no NaN can make the order of comparison matter.
    peakOutL = fxdsp::largestMagnitude(left, numSamples, peakOutL);
    peakOutR = fxdsp::largestMagnitude(rightOut, numSamples, peakOutR);
    const bool over = std::max(peakOutL, peakOutR) > overLevel;

    historyPhase = historyCounter;
    silenceWritten = silentInput ? std::min(silenceWritten + numSamples, length) : 0;
    const float keptLeft[4] = { historyL.p0, historyL.p1, historyL.p2, historyL.p3 };
    const float keptRight[4] = { historyR.p0, historyR.p1, historyR.p2, historyR.p3 };
    std::copy(std::begin(keptLeft), std::end(keptLeft), truePeakLeft);
    std::copy(std::begin(keptRight), std::end(keptRight), truePeakRight);
    lookaheadWrite = w;
    onOffAmount = onOff;
    linkedEnvelope = envLinked;
    leftEnvelope = envL;
    rightEnvelope = envR;
    lastPeakLeft = peakInL;
    lastPeakRight = peakInR;
    readings.historyNext.store(historyNext, std::memory_order_relaxed);

    const float blockPeaks[4] = { peakInL, peakInR, peakOutL, peakOutR };
    for (int k = 0; k < 4; ++k)
        heldLevels[k] = blockPeaks[k] > heldLevels[k] ? blockPeaks[k]
                                                            : blockPeaks[k] + (heldLevels[k] - blockPeaks[k]) * 0.92f;
    float blockReduction = -20.0f * std::log10(std::max(lowestEnvelope, 1e-8f));
    heldGainReduction = std::max(heldGainReduction * 0.88f, blockReduction);
    readings.gainReductionDb.store(heldGainReduction, std::memory_order_relaxed);

    if (over)
        overHold = static_cast<int>(sampleRate * overHoldSeconds);
    else if (overHold > 0)
        overHold = std::max(0, overHold - numSamples);
    readings.over.store(overHold > 0, std::memory_order_relaxed);

    readings.inputLeftDb.store(fxdsp::levelToDb(heldLevels[0]), std::memory_order_relaxed);
    readings.inputRightDb.store(fxdsp::levelToDb(heldLevels[1]), std::memory_order_relaxed);
    readings.outputLeftDb.store(fxdsp::levelToDb(heldLevels[2]), std::memory_order_relaxed);
    readings.outputRightDb.store(fxdsp::levelToDb(heldLevels[3]), std::memory_order_relaxed);
}
