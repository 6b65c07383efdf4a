#include "fx/mix-fx.h"

#include "fx/fx-bypass-mask.h"
#include "fx/fx-dsp.h"
#include "fx/fx-sync.h"

#include <algorithm>
#include <cmath>

namespace
{
// Line lengths: the longest setting in seconds, then a small margin for interpolation.
int lineLength(double sampleRate, double seconds, int shortLength, int shortLimit, bool inclusive, int margin)
{
    int n = static_cast<int>(std::ceil(sampleRate * seconds));
    bool isShort = inclusive ? n <= shortLimit : n < shortLimit;
    return isShort ? shortLength : n + margin;
}

constexpr double maxDelaySeconds = 2.05;
constexpr double maxPreDelaySeconds = 0.28;
constexpr double maxCombSeconds = 0.18;
constexpr double maxAllpassSeconds = 0.04;
constexpr double maxLookaheadSeconds = 0.012;
constexpr double crossfadeSeconds = 0.008;
constexpr double jumpLimitSeconds = 0.005;
} // namespace

void FxLine::allocate(int samples)
{
    data.reset(new float[static_cast<size_t>(samples)]());
    length = samples;
}

void FxLine::clear()
{
    if (data != nullptr)
        std::fill(data.get(), data.get() + length, 0.0f);
}

MixFx::MixFx()
{
    const EqBand defaults[3] = { { eqtype::lowShelf, 180.0f, 0.8f, 0.7f, 0, false },
                                 { eqtype::bell, 1200.0f, -0.24f, 0.8f, 0, false },
                                 { eqtype::highShelf, 3200.0f, 1.12f, 0.7f, 0, false } };
    std::copy(std::begin(defaults), std::end(defaults), bands);
    for (auto& value : compHistory)
        value.store(0.0f, std::memory_order_relaxed);
    for (auto& value : limiterHistory)
        value.store(0.0f, std::memory_order_relaxed);
    limReleaseCoeff = static_cast<float>(std::exp(-1.0 / std::max(sampleRate * limiter.releaseMs / 1000.0, 1.0)));
}

MixFx::~MixFx() = default;

ParametricEqState MixFx::activeEq() const
{
    ParametricEqState state;
    state.bypass = eqBypass;
    state.numBands = numBands;
    std::copy(std::begin(bands), std::end(bands), state.bands);
    return state;
}

void MixFx::prepare(int newBlockSize, double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = newBlockSize < 2 ? 1 : newBlockSize;

    delayLeft.allocate(lineLength(sampleRate, maxDelaySeconds, 64, 57, false, 8));
    delayRight.allocate(delayLeft.length);
    preDelayLine.allocate(lineLength(sampleRate, maxPreDelaySeconds, 64, 57, false, 8));
    int combLineLength = lineLength(sampleRate, maxCombSeconds, 128, 112, true, 16);
    int allpassLineLength = lineLength(sampleRate, maxAllpassSeconds, 32, 25, false, 8);
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < reverbCombCount; ++i)
        {
            combs[side][i].allocate(combLineLength);
            combLength[side][i] = combLineLength;
            combIndex[side][i] = 0;
        }
        for (int j = 0; j < reverbAllpassCount; ++j)
        {
            allpasses[side][j].allocate(allpassLineLength);
            allpassLength[side][j] = allpassLineLength;
            allpassIndex[side][j] = 0;
        }
    }
    lookaheadLeft.allocate(lineLength(sampleRate, maxLookaheadSeconds, 64, 48, true, 16));
    lookaheadRight.allocate(lookaheadLeft.length);
    delayWrite = preDelayWrite = lookaheadWrite = 0;

    smooth5ms = fxdsp::smoothingCoefficient(sampleRate, 0.005);
    smooth12ms = fxdsp::smoothingCoefficient(sampleRate, 0.012);
    crossfadeStep = static_cast<float>(1.0 / std::max(sampleRate * crossfadeSeconds, 1.0));

    double delayMs = delay.sync ? syncedDelayMs(bpm, delay.division) : delay.timeMs;
    applyDelayTime(delayMs, false);
    updateDelayCutFilters();

    if (eqDirty.exchange(false))
    {
        takePendingEq();
        updateEqBlendTarget();
    }
    else
    {
        pendingEqBypass = eqBypass;
        pendingNumBands = numBands;
        std::copy(std::begin(bands), std::end(bands), pendingBands);
    }
    rebuildEqCoefficients();

    updateCompressorCoefficients();

    voicedType = -1;
    updateReverbVoicing();
    updateReverbCutFilters();
    reverbOnOffTarget = (!reverb.bypass && reverb.mix > 0.0005f) ? 1.0f : 0.0f;
    updatePreDelayTarget();

    updateLimiterCoefficients();

    int environmentMask = fxBypassMaskFromEnvironment();
    if (environmentMask != 0)
        bypassMask = environmentMask;

    reset();
}

void MixFx::reset()
{
    resetEqState();
    resetDelay();
    resetReverb();
    resetLimiter();
    eqBlend = eqBlendTarget;
    resetCompressor();
}

void MixFx::applyDelayTime(double ms, bool allowCrossfade)
{
    int length = delayLeft.length;
    double upper = length < 6 ? 1.0 : static_cast<double>(length - 4);
    double samples = std::clamp(sampleRate * ms / 1000.0, 1.0, std::max(upper, 1.0));
    delayEffectiveMs.store(static_cast<float>(ms), std::memory_order_relaxed);
    bool bigJump = std::abs(samples - delayTarget) > sampleRate * jumpLimitSeconds;
    if (allowCrossfade && (bigJump || crossfade < 0.999f))
    {
        delayPrevious = delayCurrent;
        delayCurrent = delayTarget = samples;
        crossfade = 0.0f;
    }
    else
    {
        delayCurrent = delayTarget = samples;
    }
}

void MixFx::setTempo(float newBpm)
{
    float clamped = clampSetting(newBpm, 20.0f, 400.0f);
    if (std::abs(clamped - bpm) <= 0.001f)
        return;
    bpm = clamped;
    if (delay.sync)
        applyDelayTime(syncedDelayMs(bpm, delay.division), true);
    if (reverb.sync)
        updatePreDelayTarget();
}

void MixFx::process(juce::AudioBuffer<float>& buffer)
{
    int numSamples = buffer.getNumSamples();
    int numChannels = buffer.getNumChannels();
    if (!enabled || numChannels < 1 || numSamples < 1 || (bypassMask & fxstage::all) == fxstage::all)
        return;

    juce::ScopedNoDenormals noDenormals;
    float* left = buffer.getWritePointer(0);
    float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    if (eqDirty.exchange(false))
    {
        takePendingEq();
        rebuildEqCoefficients();
        updateEqBlendTarget();
    }

    if ((bypassMask & fxstage::eq) == 0 && (eqBlendTarget > 0.001f || eqBlend > 0.001f))
        processEq(left, right, numSamples);

    if ((bypassMask & fxstage::comp) == 0)
    {
        if (compressorShouldRun())
            processCompressor(left, right, numSamples);
        else
        {
            compHeldGainReduction *= 0.9f;
            compGainReductionDb.store(compHeldGainReduction, std::memory_order_relaxed);
        }
    }

    if ((bypassMask & fxstage::delay) == 0)
    {
        if (delayShouldRun())
            processDelay(left, right, numSamples);
        else if (delayHoldsSignal)
        {
            delayFollower[0] *= 0.9f;
            delayFollower[1] *= 0.9f;
            if (delayFollower[0] < 1e-8f && delayFollower[1] < 1e-8f)
                resetDelay();
        }
    }

    if ((bypassMask & fxstage::reverb) == 0)
    {
        if (reverbShouldRun())
            processReverb(left, right, numSamples);
        else if (reverbHoldsSignal)
        {
            reverbFollower[0] *= 0.9f;
            reverbFollower[1] *= 0.9f;
            if (reverbFollower[0] < 1e-9f && reverbFollower[1] < 1e-9f)
                resetReverb();
        }
    }

    if ((bypassMask & fxstage::limiter) == 0)
    {
        if (limiterShouldRun())
            processLimiter(left, right, numSamples);
        else
        {
            limHeldGainReduction *= 0.9f;
            limiterGainReductionDb.store(limHeldGainReduction, std::memory_order_relaxed);
        }
    }
}

bool MixFx::compressorShouldRun() const
{
    bool wanted = !compBypass && compMix > 0.001f && (compAmount > 0.01f || compRatio > 1.01f);
    return wanted || compOnOff > 0.001f || std::abs(compOnOff - compOnOffTarget) > 0.0001f;
}

bool MixFx::delayShouldRun() const
{
    if (!delayLeft.exists() || delayLeft.length <= 1)
        return false;
    bool wanted = !delay.bypass && delay.mix > 0.0005f;
    return wanted || delayOnOff > 0.001f || std::abs(delayOnOff - delayOnOffTarget) > 0.0001f
           || delayMixCurrent > 0.001f;
}

bool MixFx::reverbShouldRun() const
{
    if (!preDelayLine.exists() || preDelayLine.length <= 1)
        return false;
    bool wanted = !reverb.bypass && reverb.mix > 0.0005f;
    return wanted || reverbOnOff > 0.001f || std::abs(reverbOnOff - reverbOnOffTarget) > 0.0001f
           || reverbMixCurrent > 0.001f || reverbFollower[0] > 1e-7f || reverbFollower[1] > 1e-7f;
}

bool MixFx::limiterShouldRun() const
{
    if (!lookaheadLeft.exists())
        return false;
    return !limiter.bypass || limOnOff > 0.001f || std::abs(limOnOff - limOnOffTarget) > 0.0001f;
}
