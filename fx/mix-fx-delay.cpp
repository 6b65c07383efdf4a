/*
 * Produces filtered stereo echoes from two circular lines and mixes them with the dry signal in
 * place. setDelay stores clamped settings, and processDelay glides the gains towards them while
 * carrying the write position, filter memories and level followers from block to block. An echo is
 * read, cut and only then fed back, so a repeat passes the cuts again on its next trip. A block
 * with nothing moving takes a chunked path, any other a per-sample loop; both do the same
 * arithmetic, so a change to one belongs in the other.
 */
#include "fx/fx-dsp.h"
#include "fx/fx-sync.h"
#include "fx/mix-fx.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.28318530717958648;

// Each cut becomes a one-pole coefficient, 1 - exp(-2 pi f / rate): a 200 Hz low cut at 48000 Hz
// gives about 0.026. A low cut under 20 Hz and a high cut at 0 or from 19999 Hz up count as off.
// In between, the frequency is held to a range, so a high cut of 500 Hz acts as 1000 Hz.
void cutCoefficients(double sampleRate, float lowCutHz, float highCutHz, bool& lowOn, float& lowK, bool& highOn, float& highK)
{
    lowOn = lowCutHz >= 20.0f;
    lowK = lowOn ? static_cast<float>(1.0 - std::exp(-twoPi * std::min(lowCutHz, 2000.0f) / sampleRate)) : 0.0f;
    highOn = highCutHz > 0.0f && highCutHz < 19999.0f;
    highK = highOn ? static_cast<float>(1.0 - std::exp(-twoPi * std::clamp(highCutHz, 1000.0f, 20000.0f) / sampleRate)) : 1.0f;
}
} // namespace

// The coefficients depend on sampleRate as well as on the settings, so they hold only for the rate
// at which they were worked out.
void MixFx::updateDelayCutFilters()
{
    cutCoefficients(sampleRate, delay.lowCutHz, delay.highCutHz, delayLowCutOn, delayLowCutK, delayHighCutOn, delayHighCutK);
}

void MixFx::updateReverbCutFilters()
{
    cutCoefficients(sampleRate, reverb.lowCutHz, reverb.highCutHz, reverbLowCutOn, reverbLowCutK, reverbHighCutOn, reverbHighCutK);
}

void MixFx::setDelay(const DelaySettings& settings)
{
    DelaySettings s = clampedDelaySettings(settings);
    // Both comparisons need the old settings, so they come before the assignment to delay; the
    // filter update reads the new ones and comes after it.
    bool timeChanged = std::abs(s.timeMs - delay.timeMs) > 1e-5f || s.sync != delay.sync || s.division != delay.division;
    bool cutsChanged = std::abs(s.lowCutHz - delay.lowCutHz) > 1e-5f || std::abs(s.highCutHz - delay.highCutHz) > 1e-5f;
    delay = s;
    // Switching off or turning the mix to nothing fades the echoes out over the stage's 5 ms
    // on/off ramp rather than cutting them mid-wave.
    delayOnOffTarget = (!s.bypass && s.mix > 0.0005f) ? 1.0f : 0.0f;
    if (timeChanged)
        applyDelayTime(s.sync ? syncedDelayMs(bpm, s.division) : s.timeMs, true);
    if (cutsChanged)
        updateDelayCutFilters();
}

void MixFx::resetDelay()
{
    delayLeft.clear();
    delayRight.clear();
    delayHoldsSignal = false;
    delayWrite = 0;
    delayFollower[0] = delayFollower[1] = 0.0f;
    delayLowState[0] = delayLowState[1] = delayHighState[0] = delayHighState[1] = 0.0f;
    delayLevelLeft.store(0.0f, std::memory_order_relaxed);
    delayLevelRight.store(0.0f, std::memory_order_relaxed);
    // A finished crossfade with both delay times equal leaves no fade from the old time pending.
    // The gliding values below start on their targets, so the first block after a reset has no
    // ramp.
    crossfade = 1.0f;
    delayPrevious = delayCurrent;
    delayMixCurrent = delay.bypass ? 0.0f : delay.mix;
    delayFeedbackCurrent = delay.feedback;
    delayWidthCurrent = delay.width;
    delayOutputCurrent = fxdsp::dbToGain(delay.outputDb);
    delayOnOff = delayOnOffTarget;
}

void MixFx::processDelay(float* left, float* right, int numSamples)
{
    const float c = smooth5ms;
    const int length = delayLeft.length;
    float* lineL = delayLeft.data.get();
    float* lineR = delayRight.data.get();
    const float mixTarget = delay.bypass ? 0.0f : delay.mix;
    const float outputTarget = fxdsp::dbToGain(delay.outputDb);
    const bool pingPong = delay.pingPong;
    const bool lowOn = delayLowCutOn, highOn = delayHighCutOn;
    const float lowK = delayLowCutK, highK = delayHighCutK;

    // With mix and on/off at rest the equal-power angle is the same for the whole block.
    bool angleSettled = std::abs(delayMixCurrent - mixTarget) < fxdsp::settledGap && std::abs(delayOnOff - delayOnOffTarget) < fxdsp::settledGap;
    // Snapping the last tiny gap to the target lets one pair of gains serve the whole block
    // without a per-sample sine and cosine.
    if (angleSettled)
    {
        delayMixCurrent = mixTarget;
        delayOnOff = delayOnOffTarget;
    }
    // Cosine and sine of one angle keep the squared gains summing to 1. A mix of 0.5 with on/off
    // at 1 gives a quarter of pi, so dry and wet are both about 0.707; on/off at 0 gives dry 1 and
    // wet 0.
    float settledAngle = std::clamp(delayMixCurrent, 0.0f, 1.0f) * delayOnOff * fxdsp::halfPi;
    float dryGain = std::cos(settledAngle), wetGain = std::sin(settledAngle);

    float mixCurrent = delayMixCurrent, feedback = delayFeedbackCurrent, width = delayWidthCurrent;
    float outputGain = delayOutputCurrent, onOff = delayOnOff;
    float lowL = delayLowState[0], lowR = delayLowState[1], highL = delayHighState[0], highR = delayHighState[1];
    float followL = delayFollower[0], followR = delayFollower[1];
    int w = delayWrite;
    const fxdsp::FixedRead echoRead = fxdsp::FixedRead::of(delayCurrent);
    // The echoes' low and high cut, one sample.
    auto cutEchoes = [&](float& yL, float& yR)
    {
        // The low cut subtracts a running low-pass from the echo, while the high cut keeps the
        // low-pass itself. The states are captured by reference, so calls must follow sample
        // order.
        if (lowOn)
        {
            lowL += (yL - lowL) * lowK;
            yL -= lowL;
            lowR += (yR - lowR) * lowK;
            yR -= lowR;
        }
        if (highOn)
        {
            highL += (yL - highL) * highK;
            yL = highL;
            highR += (yR - highR) * highK;
            yR = highR;
        }
    };

    // Once every follower has stalled at its value and no crossfade runs, each sample sees the
    // same gains; with echoes at least a block old no read sees this block's writes either. The
    // block then runs pass by pass and only the filters and level followers, which depend on
    // the sample before, stay sample by sample.
    auto stalled = [c](float value, float target) { return value + (target - value) * c == value; };
    const bool steady = angleSettled && crossfade >= 1.0f && stalled(mixCurrent, mixTarget) && stalled(feedback, delay.feedback)
                        && stalled(width, delay.width) && stalled(outputGain, outputTarget) && stalled(onOff, delayOnOffTarget)
                        && echoRead.whole >= numSamples && echoRead.whole + 1 + numSamples <= length;
    const int loopSamples = steady ? 0 : numSamples;
    if (steady)
    {
        // Feedback stays below 1 so that repeats die away: at the 0.95 cap, ten passes leave about
        // 0.6 of an echo before the cuts.
        const float fb = std::clamp(feedback, 0.0f, 0.95f);
        constexpr int chunkLength = 256;
        alignas(16) float echoL[chunkLength];
        alignas(16) float echoR[chunkLength];
        alignas(16) float monoRight[chunkLength];
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int count = std::min(chunkLength, numSamples - start);
            // Wraps the read position into the line: with length 1000, w at 100 and 300 whole
            // samples of delay, -200 becomes 800.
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
            for (int n = 0; n < count;)
            {
                // Splits the write at the end of the line so the inner loop needs no wrap test.
                // With 256 samples, length 1000 and w at 900, it writes 100, then 156 from the
                // start.
                const int run = std::min(count - n, length - w);
                float* const writeL = lineL + w;
                float* const writeR = lineR + w;
                // Ping-pong feeds each line from the other side's echo, so repeats swap sides on
                // every pass.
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
            // Mono input still computes a right side, into a scratch array that is not handed
            // back, which keeps the loop free of a channel test.
            float* const outR = right != nullptr ? right + start : monoRight;
            for (int n = 0; n < count; ++n)
            {
                const float yL = echoL[n], yR = echoR[n];
                float mid = (yL + yR) * 0.5f;
                // Width scales only the difference between the sides: echoes of 0.8 and 0.2 both
                // become 0.5 at width 0 and stay as they are at width 1.
                float side = (yL - yR) * 0.5f * width;
                float wetL = (mid + side) * outputGain;
                float wetR = (mid - side) * outputGain;
                // In mono r is the same memory as l, so the left result waits in outL until the
                // right side has read its dry sample.
                float outL = fxdsp::cleanSample(l[n] * dryGain + wetL * wetGain);
                outR[n] = fxdsp::cleanSample(r[n] * dryGain + wetR * wetGain);
                l[n] = outL;
                // The echoes are spent by now, so their arrays are reused to hold the wet levels
                // for the followers.
                echoL[n] = std::abs(wetL) * wetGain;
                echoR[n] = std::abs(wetR) * wetGain;
            }
            for (int n = 0; n < count; ++n)
            {
                // Peaks are taken at once and fall by 0.5 percent a sample, halving in about 138
                // samples whatever the sample rate.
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
        feedback += (delay.feedback - feedback) * c;
        width += (delay.width - width) * c;
        outputGain += (outputTarget - outputGain) * c;
        onOff += (delayOnOffTarget - onOff) * c;

        // Both inputs are copied before anything is stored, since the outputs overwrite the same
        // buffers.
        float xL = left[n];
        float xR = right != nullptr ? right[n] : xL;
        float yL = echoRead.read(lineL, length, w);
        float yR = echoRead.read(lineR, length, w);
        if (crossfade < 0.999f)
        {
            float oL = fxdsp::readLine(lineL, length, w, delayPrevious);
            float oR = fxdsp::readLine(lineR, length, w, delayPrevious);
            // The new delay time fades in on a sine while the old one fades out on a cosine;
            // halfway, both gains are about 0.707. Both reads come before this sample's write to
            // the lines.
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

    delayWrite = w;
    // Raised even after a silent block; within these functions only resetDelay lowers it.
    delayHoldsSignal = true;
    delayMixCurrent = mixCurrent;
    delayFeedbackCurrent = feedback;
    delayWidthCurrent = width;
    delayOutputCurrent = outputGain;
    delayOnOff = onOff;
    fxdsp::keepFiniteStates(delayLowState, { lowL, lowR });
    fxdsp::keepFiniteStates(delayHighState, { highL, highR });
    fxdsp::keepFiniteStates(delayFollower, { followL, followR });
    // Only the published levels are held to 0 to 1; the followers keep their full value, so a loud
    // echo takes longer to fall from the top of the meter.
    delayLevelLeft.store(std::clamp(delayFollower[0], 0.0f, 1.0f), std::memory_order_relaxed);
    delayLevelRight.store(std::clamp(delayFollower[1], 0.0f, 1.0f), std::memory_order_relaxed);
    delayEffectiveMs.store(static_cast<float>(delay.sync ? syncedDelayMs(bpm, delay.division) : delay.timeMs),
                           std::memory_order_relaxed);
}
