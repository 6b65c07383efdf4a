/*
 * Runs a block in place through equaliser, compressor, delay, reverb and limiter, in that order,
 * so the limiter acts on the sum of everything before it. Settings and tempo are passed on to the
 * stages, which keep their own state. process first carries out clears that were asked for, then
 * gives each stage the chance to run or rest unless the bypass mask skips it.
 */
#include "fx/mix-fx.h"

#include "fx/fx-bypass-mask.h"
#include "fx/fx-settings.h"

#include <cmath>

namespace
{
/** Runs one stage unless the developer mask switches it off; a stage that has nothing to do
    only lets its readings rest. */
template <typename Stage>
void runStage(Stage& stage, bool masked, float* left, float* right, int numSamples)
{
    // A masked stage is not rested either, so nothing here moves its readings while the mask is
    // set.
    if (masked)
        return;
    if (stage.shouldRun())
        stage.process(left, right, numSamples);
    else
        stage.rest();
}
} // namespace

MixFx::MixFx() = default;

MixFx::~MixFx() = default;

void MixFx::prepare(int newBlockSize, double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = newBlockSize < 2 ? 1 : newBlockSize;

    equaliser.prepare(sampleRate);
    compressor.prepare(sampleRate);
    delay.prepare(sampleRate);
    reverb.prepare(sampleRate);
    limiter.prepare(sampleRate);

    // A mask of 0 from the environment leaves the current bypassMask as it is; it does not clear
    // it.
    int environmentMask = fxBypassMaskFromEnvironment();
    if (environmentMask != 0)
        bypassMask = environmentMask;
}

void MixFx::reset()
{
    equaliser.reset();
    compressor.reset();
    delay.reset();
    reverb.reset();
    limiter.reset();
}

void MixFx::setCompressor(bool bypass, float thresholdDb, float ratio, float attackMs, float releaseMs,
                          float makeupDb, float kneeDb, float mix)
{
    compressor.set({ bypass, thresholdDb, ratio, attackMs, releaseMs, makeupDb, kneeDb, mix });
}

void MixFx::setTempo(Tempo tempo)
{
    float clamped = static_cast<float>(tempo.clampedTo(20.0, 400.0).bpm());
    // The comparison is with the last accepted tempo, so tiny steps that are ignored still add up
    // and get through once they total more than 0.001.
    if (std::abs(clamped - bpm) <= 0.001f)
        return;
    bpm = clamped;
    delay.setTempo(bpm);
    reverb.setTempo(bpm);
}

void MixFx::process(juce::AudioBuffer<float>& buffer)
{
    // Swapping in 0 takes the waiting requests in one step, so a bit set afterwards waits for the
    // next block. This comes before the early return below, so clears happen even while the chain
    // is disabled.
    if (const int clears = pendingClears.exchange(0, std::memory_order_acquire); clears != 0)
    {
        if ((clears & fxstage::delay) != 0)
            delay.reset();
        if ((clears & fxstage::reverb) != 0)
            reverb.reset();
        if ((clears & fxstage::limiter) != 0)
            limiter.reset();
    }
    int numSamples = buffer.getNumSamples();
    int numChannels = buffer.getNumChannels();
    if (!enabled || numChannels < 1 || numSamples < 1 || (bypassMask & fxstage::all) == fxstage::all)
        return;

    juce::ScopedNoDenormals noDenormals;
    float* left = buffer.getWritePointer(0);
    float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    equaliser.takeHandOver();
    // Silence into an equaliser that holds nothing comes out as the same silence.
    const bool eqPasses = equaliser.shouldRun() && equaliser.passesSilence(left, right, numSamples);
    // Passing silence is treated like a mask: the equaliser neither processes nor rests.
    runStage(equaliser, eqPasses || (bypassMask & fxstage::eq) != 0, left, right, numSamples);
    runStage(compressor, (bypassMask & fxstage::comp) != 0, left, right, numSamples);
    runStage(delay, (bypassMask & fxstage::delay) != 0, left, right, numSamples);
    runStage(reverb, (bypassMask & fxstage::reverb) != 0, left, right, numSamples);
    runStage(limiter, (bypassMask & fxstage::limiter) != 0, left, right, numSamples);
}

int MixFx::latencySamples() const
{
    // Only the limiter's lookahead is reported; a disabled chain or a masked limiter does not
    // delay the signal by it, so the answer is 0.
    if (!enabled || (bypassMask & fxstage::limiter) != 0)
        return 0;
    return limiter.delaySamples();
}
