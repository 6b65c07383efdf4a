#pragma once

#include "fx/compressor-stage.h"
#include "fx/delay-stage.h"
#include "fx/eq-design.h"
#include "fx/eq-settings.h"
#include "fx/equaliser-stage.h"
#include "fx/fx-bypass-mask.h"
#include "fx/fx-history.h"
#include "fx/fx-settings.h"
#include "fx/limiter-stage.h"
#include "fx/reverb-stage.h"
#include "song/tempo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** The insert chain: equaliser, compressor, delay, reverb and lookahead limiter, always in
    that order, processed in place. Every stage fades in and out so that switching never
    clicks, and a stage at rest costs only its run check. Settings are clamped by the setters;
    the stages never see out-of-range values. */
class MixFx
{
    // The stages come first: the readings below refer to theirs.
    EqualiserStage equaliser;
    CompressorStage compressor;
    DelayStage delay;
    ReverbStage reverb;
    LimiterStage limiter;

public:
    MixFx();
    ~MixFx();
    MixFx(const MixFx&) = delete;
    MixFx& operator=(const MixFx&) = delete;

    void prepare(int newBlockSize, double newSampleRate);
    void reset();
    void resetDelay() { delay.reset(); }
    void resetReverb() { reverb.reset(); }
    void resetLimiter() { limiter.reset(); }
    /** Callable from any thread: the running state of the stages (fxstage bits) is cleared at
        the start of the next block, so a block being processed is never disturbed. */
    void requestClear(int stages) { pendingClears.fetch_or(stages & fxstage::all, std::memory_order_release); }

    /** Derives the synced delay and pre-delay times again at the tempo, held to 20..400 BPM. */
    void setTempo(Tempo tempo);
    void process(juce::AudioBuffer<float>& buffer);
    /** Whole samples by which process delays its input with the current settings: the
        limiter's lookahead while the limiter runs, else 0. */
    int latencySamples() const;

    /** Callable from any thread: the bands take effect at the start of the next block. */
    void setEqBands(const EqBand* newBands, int count) { equaliser.setBands(newBands, count); }
    void setEq(const ParametricEqState& state) { equaliser.set(state); }

    void setCompressor(bool bypass, float thresholdDb, float ratio, float attackMs, float releaseMs,
                       float makeupDb, float kneeDb, float mix);
    void setDelay(const DelaySettings& settings) { delay.set(settings); }
    void setReverb(const ReverbSettings& settings) { reverb.set(settings); }
    void setLimiter(const LimiterSettings& settings) { limiter.set(settings); }

    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }
    int getBypassMask() const { return bypassMask; }
    /** Stages whose bits are set are passed over (fxstage bits). */
    void setBypassMask(int mask) { bypassMask = mask & fxstage::all; }
    Tempo getTempo() const { return Tempo(bpm); }
    ParametricEqState activeEq() const { return equaliser.active(); }
    DelaySettings delaySettings() const { return delay.settings(); }
    const ReverbSettings& reverbSettings() const { return reverb.settings(); }
    const LimiterSettings& limiterSettings() const { return limiter.settings(); }
    float getCompThresholdDb() const { return compressor.settings().thresholdDb; }
    float getCompRatio() const { return compressor.settings().ratio; }
    float getCompAttackMs() const { return compressor.settings().attackMs; }
    float getCompReleaseMs() const { return compressor.settings().releaseMs; }
    float getCompMakeupDb() const { return compressor.settings().makeupDb; }
    float getCompKneeDb() const { return compressor.settings().kneeDb; }
    float getCompMix() const { return compressor.settings().mix; }
    bool getCompBypass() const { return compressor.settings().bypass; }
    float getCompAmount() const { return compressor.amount(); }

    /** An owner that turns a channel's effects off clears this; process then leaves audio untouched. */
    bool enabled = true;

    // Readings, written by process and read by the meter providers without a lock.
    std::atomic<float>& compGainReductionDb = compressor.readings.gainReductionDb;
    std::atomic<float>& compInputDb = compressor.readings.inputDb;
    std::atomic<float>& compOutputDb = compressor.readings.outputDb;
    FxHistory& compHistory = compressor.readings.history;
    std::atomic<int>& compHistoryNext = compressor.readings.historyNext;

    std::atomic<float>& delayLevelLeft = delay.readings.levelLeft;
    std::atomic<float>& delayLevelRight = delay.readings.levelRight;
    std::atomic<float>& delayEffectiveMs = delay.readings.effectiveMs;

    std::atomic<float>& reverbTailLeft = reverb.readings.tailLeft;
    std::atomic<float>& reverbTailRight = reverb.readings.tailRight;
    std::atomic<float>& reverbEffectivePreDelayMs = reverb.readings.effectivePreDelayMs;

    std::atomic<float>& limiterGainReductionDb = limiter.readings.gainReductionDb;
    std::atomic<float>& limiterInputLeftDb = limiter.readings.inputLeftDb;
    std::atomic<float>& limiterInputRightDb = limiter.readings.inputRightDb;
    std::atomic<float>& limiterOutputLeftDb = limiter.readings.outputLeftDb;
    std::atomic<float>& limiterOutputRightDb = limiter.readings.outputRightDb;
    std::atomic<bool>& limiterOver = limiter.readings.over;
    FxHistory& limiterHistory = limiter.readings.history;
    std::atomic<int>& limiterHistoryNext = limiter.readings.historyNext;

private:
    double sampleRate = 44100.0;
    int blockSize = 512;
    int bypassMask = 0;
    float bpm = 140.0f;
    std::atomic<int> pendingClears { 0 };
};
