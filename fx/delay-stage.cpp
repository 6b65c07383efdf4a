/*
 * Delays a stereo signal through two circular lines, feeds the filtered echoes back and blends
 * them with the dry input at equal power. set and setTempo move the targets, the read distance and
 * the cuts; run glides its smoothed values towards them and stores its state back for the next
 * block. shouldRun stays true while a fade is still under way, and rest lets the level followers
 * sink before it clears the lines. prepare has to come before run, since it allocates the lines
 * and works out the smoothing rates.
 */
#include "fx/delay-stage.h"

#include "fx/fx-dsp.h"
#include "fx/fx-sync.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double maxDelaySeconds = 2.05;
constexpr double crossfadeSeconds = 0.008;
constexpr double jumpLimitSeconds = 0.005;
} // namespace

void DelayStage::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    lineLeft.allocate(fxLineLength(sampleRate, maxDelaySeconds, 64, 57, false, 8));
    lineRight.allocate(lineLeft.length);
    writeIndex = 0;
    smooth5ms = fxdsp::smoothingCoefficient(sampleRate, 0.005);
    // At 48000 Hz the fade takes 384 samples, a step of 1/384; the lower bound of one sample keeps
    // the step from exceeding 1.
    crossfadeStep = static_cast<float>(1.0 / std::max(sampleRate * crossfadeSeconds, 1.0));
    // Needs the allocated length to clamp against, and has to precede reset, which copies the read
    // distance.
    applyTime(timeMs(), false);
    cuts = cutFilterCoefficients(sampleRate, current.lowCutHz, current.highCutHz);
    reset();
}

double DelayStage::timeMs() const
{
    return current.sync ? syncedDelayMs(bpm, current.division) : current.timeMs;
}

void DelayStage::applyTime(double ms, bool allowCrossfade)
{
    int length = lineLeft.length;
    // From a length of 6 on, the read stays at least four samples short of the line's length. 375
    // ms at 48000 Hz is 18000 samples; a time longer than the line holds is cut to the limit.
    double upper = length < 6 ? 1.0 : static_cast<double>(length - 4);
    double samples = std::clamp(sampleRate * ms / 1000.0, 1.0, std::max(upper, 1.0));
    readings.effectiveMs.store(static_cast<float>(ms), std::memory_order_relaxed);
    // 5 ms is 240 samples at 48000 Hz. A shorter move shifts the read at once, unless a crossfade
    // is still running, in which case it starts a new one.
    bool bigJump = std::abs(samples - readTarget) > sampleRate * jumpLimitSeconds;
    if (allowCrossfade && (bigJump || crossfade < 0.999f))
    {
        // The old distance has to be saved before it is overwritten, as run fades out the echo
        // read there.
        readPrevious = readCurrent;
        readCurrent = readTarget = samples;
        crossfade = 0.0f;
    }
    else
    {
        readCurrent = readTarget = samples;
    }
}

void DelayStage::setTempo(float newBpm)
{
    bpm = newBpm;
    if (current.sync)
        applyTime(syncedDelayMs(bpm, current.division), true);
}

void DelayStage::set(const DelaySettings& settings)
{
    DelaySettings s = clampedDelaySettings(settings);
    // Both comparisons need the old settings, so they come before current is replaced; timeMs
    // below needs the new ones.
    bool timeChanged = std::abs(s.timeMs - current.timeMs) > 1e-5f || s.sync != current.sync || s.division != current.division;
    bool cutsChanged = std::abs(s.lowCutHz - current.lowCutHz) > 1e-5f || std::abs(s.highCutHz - current.highCutHz) > 1e-5f;
    current = s;
    // Switching off or turning the mix to nothing fades the echoes out over the stage's 5 ms
    // on/off ramp rather than cutting them mid-wave.
    onOffAmountTarget = (!s.bypass && s.mix > 0.0005f) ? 1.0f : 0.0f;
    if (timeChanged)
        applyTime(timeMs(), true);
    if (cutsChanged)
        cuts = cutFilterCoefficients(sampleRate, current.lowCutHz, current.highCutHz);
}

void DelayStage::reset()
{
    // Only run writes the lines, which are zero from their allocation or their last clearing
    // on, so a stage that has not run since has nothing to clear.
    if (holdsSignal)
    {
        lineLeft.clear();
        lineRight.clear();
    }
    holdsSignal = false;
    writeIndex = 0;
    follower[0] = follower[1] = 0.0f;
    lowState[0] = lowState[1] = highState[0] = highState[1] = 0.0f;
    readings.levelLeft.store(0.0f, std::memory_order_relaxed);
    readings.levelRight.store(0.0f, std::memory_order_relaxed);
    crossfade = 1.0f;
    readPrevious = readCurrent;
    smoothedMix = current.bypass ? 0.0f : current.mix;
    smoothedFeedback = current.feedback;
    smoothedWidth = current.width;
    smoothedOutput = fxdsp::dbToGain(current.outputDb);
    onOffAmount = onOffAmountTarget;
}

bool DelayStage::shouldRun() const
{
    if (!lineLeft.exists() || lineLeft.length <= 1)
        return false;
    bool wanted = !current.bypass && current.mix > 0.0005f;
    // After switching off, the stage keeps running until the on/off amount is within 0.0001 of
    // zero and the smoothed mix has fallen to 0.001, so that the fade is heard to its end.
    return wanted || onOffAmount > 0.001f || std::abs(onOffAmount - onOffAmountTarget) > 0.0001f || smoothedMix > 0.001f;
}

void DelayStage::rest()
{
    if (!holdsSignal)
        return;
    // A follower at 1 needs about 175 calls at 0.9 each to fall below 1e-8; until then the lines
    // keep their echoes, and running again resumes with them.
    follower[0] *= 0.9f;
    follower[1] *= 0.9f;
    if (follower[0] < 1e-8f && follower[1] < 1e-8f)
        reset();
}

// Processes both channels in place. With right null, left feeds both lines and only left receives
// output. The steady path and the sample loop share the local copies of the state, which are
// written back after them.
void DelayStage::run(float* left, float* right, int numSamples, bool mayRunInChunks)
{
    const float c = smooth5ms;
    const int length = lineLeft.length;
    float* lineL = lineLeft.data.get();
    float* lineR = lineRight.data.get();
    const float mixTarget = current.bypass ? 0.0f : current.mix;
    const float outputTarget = fxdsp::dbToGain(current.outputDb);
    const bool pingPong = current.pingPong;
    const bool lowOn = cuts.lowOn, highOn = cuts.highOn;
    const float lowK = cuts.lowK, highK = cuts.highK;

    // With mix and on/off at rest the equal-power angle is the same for the whole block.
    bool angleSettled = std::abs(smoothedMix - mixTarget) < fxdsp::settledGap && std::abs(onOffAmount - onOffAmountTarget) < fxdsp::settledGap;
    // Snapping closes the last small gap, which lets the stalled test below succeed and lets the
    // sample loop keep the gains computed once here.
    if (angleSettled)
    {
        smoothedMix = mixTarget;
        onOffAmount = onOffAmountTarget;
    }
    // Mix 0.5 fully on gives an angle of pi/4 and both gains 0.707; mix 1 gives dry 0 and wet 1,
    // and an on/off amount of 0 leaves only the dry input.
    float settledAngle = std::clamp(smoothedMix, 0.0f, 1.0f) * onOffAmount * fxdsp::halfPi;
    float dryGain = std::cos(settledAngle), wetGain = std::sin(settledAngle);

    float mixCurrent = smoothedMix, feedback = smoothedFeedback, width = smoothedWidth;
    float outputGain = smoothedOutput, onOff = onOffAmount;
    float lowL = lowState[0], lowR = lowState[1], highL = highState[0], highR = highState[1];
    float followL = follower[0], followR = follower[1];
    int w = writeIndex;
    const fxdsp::FixedRead echoRead = fxdsp::FixedRead::of(readCurrent);
    const float lowKeep = 1.0f - lowK, highKeep = 1.0f - highK;
    // The echoes' low and high cut, one sample. Each filter is a weighted sum, so a sample
    // waits on one multiply and one add of the sample before instead of a subtraction as well.
    auto cutEchoes = [&](float& yL, float& yR)
    {
        // Subtracting the low-pass state from the echo leaves the highs; the high cut below takes
        // its state itself as the output.
        if (lowOn)
        {
            lowL = lowL * lowKeep + yL * lowK;
            yL -= lowL;
            lowR = lowR * lowKeep + yR * lowK;
            yR -= lowR;
        }
        if (highOn)
        {
            highL = highL * highKeep + yL * highK;
            yL = highL;
            highR = highR * highKeep + yR * highK;
            yR = highR;
        }
    };

    // Once every follower has stalled at its value and no crossfade runs, each sample sees the
    // same gains; with echoes at least a block old no read sees this block's writes either. The
    // block then runs pass by pass and only the filters and level followers, which depend on
    // the sample before, stay sample by sample.
    auto stalled = [c](float value, float target) { return value + (target - value) * c == value; };
    // The last two tests keep this block's writes away from its reads. With a distance of 18000
    // and 512 samples, 18000 >= 512 holds and the line needs a length of at least 18513.
    const bool steady = mayRunInChunks && angleSettled && crossfade >= 1.0f && stalled(mixCurrent, mixTarget)
                        && stalled(feedback, current.feedback) && stalled(width, current.width)
                        && stalled(outputGain, outputTarget) && stalled(onOff, onOffAmountTarget)
                        && echoRead.whole >= numSamples && echoRead.whole + 1 + numSamples <= length;
    const int loopSamples = steady ? 0 : numSamples;
    if (steady)
    {
        const float fb = std::clamp(feedback, 0.0f, 0.95f);
        constexpr int chunkLength = 256;
        alignas(16) float echoL[chunkLength];
        alignas(16) float echoR[chunkLength];
        alignas(16) float monoRight[chunkLength];
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int count = std::min(chunkLength, numSamples - start);
            const int newer = w - echoRead.whole < 0 ? w - echoRead.whole + length : w - echoRead.whole;
            fxdsp::forFixedRead(lineL, length, newer, echoRead, count, [&](int n, float value) { echoL[n] = value; });
            fxdsp::forFixedRead(lineR, length, newer, echoRead, count, [&](int n, float value) { echoR[n] = value; });
            if (lowOn || highOn)
            {
                for (int n = 0; n < count; ++n)
                {
                    float yL = echoL[n], yR = echoR[n];
                    cutEchoes(yL, yR);
                    echoL[n] = yL;
                    echoR[n] = yR;
                }
            }
            float* const l = left + start;
            const float* const r = right != nullptr ? right + start : l;
            // The lines take the dry input, so this pass has to finish before the output pass
            // overwrites the channels in place.
            for (int n = 0; n < count;)
            {
                // Splits the chunk where the line ends: with 100 places left and 256 samples, it
                // writes 100, wraps to 0 and writes 156.
                const int run = std::min(count - n, length - w);
                float* const writeL = lineL + w;
                float* const writeR = lineR + w;
                const float* const crossL = pingPong ? echoR + n : echoL + n;
                const float* const crossR = pingPong ? echoL + n : echoR + n;
                for (int k = 0; k < run; ++k)
                {
                    writeL[k] = fxdsp::cleanSample(l[n + k] + fb * crossL[k]);
                    writeR[k] = fxdsp::cleanSample(r[n + k] + fb * crossR[k]);
                }
                n += run;
                w += run;
                if (w >= length)
                    w = 0;
            }
            float* const outR = right != nullptr ? right + start : monoRight;
            for (int n = 0; n < count; ++n)
            {
                const float yL = echoL[n], yR = echoR[n];
                float mid = (yL + yR) * 0.5f;
                // Width scales the difference only: echoes 0.8 and 0.2 keep their values at width
                // 1 and both become 0.5 at width 0.
                float side = (yL - yR) * 0.5f * width;
                float wetL = (mid + side) * outputGain;
                float wetR = (mid - side) * outputGain;
                float outL = fxdsp::cleanSample(l[n] * dryGain + wetL * wetGain);
                outR[n] = fxdsp::cleanSample(r[n] * dryGain + wetR * wetGain);
                l[n] = outL;
                echoL[n] = std::abs(wetL) * wetGain;
                echoR[n] = std::abs(wetR) * wetGain;
            }
            for (int n = 0; n < count; ++n)
            {
                // Rises at once and halves in about 138 samples without new peaks.
                followL = std::max(followL * 0.995f, echoL[n]);
                followR = std::max(followR * 0.995f, echoR[n]);
            }
        }
    }

    for (int n = 0; n < loopSamples; ++n)
    {
        if (crossfade < 1.0f)
            crossfade = std::min(crossfade + crossfadeStep, 1.0f);
        mixCurrent += (mixTarget - mixCurrent) * c;
        feedback += (current.feedback - feedback) * c;
        width += (current.width - width) * c;
        outputGain += (outputTarget - outputGain) * c;
        onOff += (onOffAmountTarget - onOff) * c;

        float xL = left[n];
        float xR = right != nullptr ? right[n] : xL;
        float yL = echoRead.read(lineL, length, w);
        float yR = echoRead.read(lineR, length, w);
        // The old read is dropped from 0.999 on, the same limit by which applyTime judges whether
        // a crossfade is still running. Halfway through, both fade gains are 0.707.
        if (crossfade < 0.999f)
        {
            float oL = fxdsp::readLine(lineL, length, w, readPrevious);
            float oR = fxdsp::readLine(lineR, length, w, readPrevious);
            float fadeIn = std::sin(crossfade * fxdsp::halfPi);
            float fadeOut = std::cos(crossfade * fxdsp::halfPi);
            yL = yL * fadeIn + oL * fadeOut;
            yR = yR * fadeIn + oR * fadeOut;
        }
        cutEchoes(yL, yR);

        float fb = std::clamp(feedback, 0.0f, 0.95f);
        lineL[w] = fxdsp::cleanSample(xL + fb * (pingPong ? yR : yL));
        lineR[w] = fxdsp::cleanSample(xR + fb * (pingPong ? yL : yR));
        if (++w >= length)
            w = 0;

        float mid = (yL + yR) * 0.5f;
        float side = (yL - yR) * 0.5f * width;
        float wetL = (mid + side) * outputGain;
        float wetR = (mid - side) * outputGain;

        if (!angleSettled)
        {
            float angle = std::clamp(mixCurrent, 0.0f, 1.0f) * onOff * fxdsp::halfPi;
            dryGain = std::cos(angle);
            wetGain = std::sin(angle);
        }
        left[n] = fxdsp::cleanSample(xL * dryGain + wetL * wetGain);
        if (right != nullptr)
            right[n] = fxdsp::cleanSample(xR * dryGain + wetR * wetGain);
        followL = std::max(followL * 0.995f, std::abs(wetL) * wetGain);
        followR = std::max(followR * 0.995f, std::abs(wetR) * wetGain);
    }

    writeIndex = w;
    holdsSignal = true;
    smoothedMix = mixCurrent;
    smoothedFeedback = feedback;
    smoothedWidth = width;
    smoothedOutput = outputGain;
    onOffAmount = onOff;
    fxdsp::keepFiniteStates(lowState, { lowL, lowR });
    fxdsp::keepFiniteStates(highState, { highL, highR });
    fxdsp::keepFiniteStates(follower, { followL, followR });
    readings.levelLeft.store(std::clamp(follower[0], 0.0f, 1.0f), std::memory_order_relaxed);
    readings.levelRight.store(std::clamp(follower[1], 0.0f, 1.0f), std::memory_order_relaxed);
    readings.effectiveMs.store(static_cast<float>(timeMs()), std::memory_order_relaxed);
}
