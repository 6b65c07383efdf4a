#pragma once

#include "fx/eq-design.h"
#include "fx/eq-settings.h"
#include "fx/fx-bypass-mask.h"
#include "fx/fx-settings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

constexpr int fxHistoryLength = 96;
constexpr int reverbCombCount = 8;
constexpr int reverbAllpassCount = 4;
constexpr int reverbMaxEarlyTaps = 8;

/** A float line owned by the chain, allocated zeroed by prepare only. */
struct FxLine
{
    std::unique_ptr<float[]> data;
    int length = 0;

    void allocate(int samples);
    void clear();
    bool exists() const { return data != nullptr && length > 0; }
};

/** The insert chain: equaliser, compressor, delay, reverb and lookahead limiter, always in
    that order, processed in place. Every stage fades in and out so that switching never
    clicks, and a stage at rest costs only its run check. Settings are clamped by the setters;
    the stages never see out-of-range values. */
class MixFx
{
public:
    MixFx();
    ~MixFx();
    MixFx(const MixFx&) = delete;
    MixFx& operator=(const MixFx&) = delete;

    void prepare(int newBlockSize, double newSampleRate);
    void reset();
    void resetDelay();
    void resetReverb();
    void resetLimiter();

    void setTempo(float newBpm);
    void process(juce::AudioBuffer<float>& buffer);

    /** Callable from any thread: the bands take effect at the start of the next block. */
    void setEqBands(const EqBand* newBands, int count);
    void setEq(const ParametricEqState& state);

    void setCompressor(bool bypass, float thresholdDb, float ratio, float attackMs, float releaseMs,
                       float makeupDb, float kneeDb, float mix);
    void setDelay(const DelaySettings& settings);
    void setReverb(const ReverbSettings& settings);
    void setLimiter(const LimiterSettings& settings);

    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }
    int getBypassMask() const { return bypassMask; }
    float getTempo() const { return bpm; }
    ParametricEqState activeEq() const;
    DelaySettings delaySettings() const { return delay; }
    const ReverbSettings& reverbSettings() const { return reverb; }
    const LimiterSettings& limiterSettings() const { return limiter; }
    float getCompThresholdDb() const { return compThresholdDb; }
    float getCompRatio() const { return compRatio; }
    float getCompAttackMs() const { return compAttackMs; }
    float getCompReleaseMs() const { return compReleaseMs; }
    float getCompMakeupDb() const { return compMakeupDb; }
    float getCompKneeDb() const { return compKneeDb; }
    float getCompMix() const { return compMix; }
    bool getCompBypass() const { return compBypass; }
    float getCompAmount() const { return compAmount; }

    /** An owner that turns a channel's effects off clears this; process then leaves audio untouched. */
    bool enabled = true;

    // Readings, written by process and read by the meter providers without a lock.
    std::atomic<float> compGainReductionDb { 0.0f };
    std::atomic<float> compInputDb { -100.0f };
    std::atomic<float> compOutputDb { -100.0f };
    std::array<std::atomic<float>, fxHistoryLength> compHistory {};
    std::atomic<int> compHistoryNext { 0 };

    std::atomic<float> delayLevelLeft { 0.0f };
    std::atomic<float> delayLevelRight { 0.0f };
    std::atomic<float> delayEffectiveMs { 375.0f };

    std::atomic<float> reverbTailLeft { 0.0f };
    std::atomic<float> reverbTailRight { 0.0f };
    std::atomic<float> reverbEffectivePreDelayMs { 12.0f };

    std::atomic<float> limiterGainReductionDb { 0.0f };
    std::atomic<float> limiterInputLeftDb { -100.0f };
    std::atomic<float> limiterInputRightDb { -100.0f };
    std::atomic<float> limiterOutputLeftDb { -100.0f };
    std::atomic<float> limiterOutputRightDb { -100.0f };
    std::atomic<bool> limiterOver { false };
    std::array<std::atomic<float>, fxHistoryLength> limiterHistory {};
    std::atomic<int> limiterHistoryNext { 0 };

private:
    struct StereoFrame;

    void takePendingEq();
    void rebuildEqCoefficients();
    void updateEqBlendTarget();
    bool eqHasActiveBand() const;
    void updateCompressorCoefficients();
    void applyDelayTime(double ms, bool allowCrossfade);
    void updateDelayCutFilters();
    void updateReverbVoicing();
    void updateReverbCutFilters();
    void updatePreDelayTarget();
    void updateLimiterCoefficients();
    void resetEqState();
    void resetCompressor();

    void processEq(float* left, float* right, int numSamples);
    void processCompressor(float* left, float* right, int numSamples);
    void processDelay(float* left, float* right, int numSamples);
    void processReverb(float* left, float* right, int numSamples);
    void processLimiter(float* left, float* right, int numSamples);

    bool compressorShouldRun() const;
    bool delayShouldRun() const;
    bool reverbShouldRun() const;
    bool limiterShouldRun() const;

    double sampleRate = 44100.0;
    int blockSize = 512;
    int bypassMask = 0;

    float compAmount = 0.0f;

    // Equaliser: the active copy belongs to the audio thread; other threads write the pending
    // copy under a spin flag that the audio thread only ever tries.
    bool eqBypass = false;
    int numBands = 3;
    EqBand bands[maxEqBands];
    EqBand pendingBands[maxEqBands];
    int pendingNumBands = 3;
    bool pendingEqBypass = false;
    std::atomic<bool> eqDirty { false };
    std::atomic_flag pendingEqBusy = ATOMIC_FLAG_INIT;
    float eqBlend = 1.0f;
    float eqBlendTarget = 1.0f;

    float compThresholdDb = -13.2f;
    float compRatio = 3.8f;
    float compAttackMs = 8.0f;
    float compReleaseMs = 152.0f;
    float compMakeupDb = 1.6f;
    float compKneeDb = 6.0f;
    float compMix = 1.0f;
    bool compBypass = false;

    DelaySettings delay;
    float bpm = 140.0f;
    ReverbSettings reverb;
    LimiterSettings limiter;

    // Limiter working state.
    float limEnvLinked = 1.0f, limEnvLeft = 1.0f, limEnvRight = 1.0f;
    float limReleaseCoeff = 0.0f;
    float limInputGain = 1.0f, limOutputGain = 1.0f, limCeiling = 0.89125094f, limLink = 1.0f;
    float limLookaheadTarget = 0.0f, limLookahead = 0.0f;
    float limOnOff = 1.0f, limOnOffTarget = 1.0f;
    float smooth5ms = 0.0f;
    FxLine lookaheadLeft, lookaheadRight;
    int lookaheadWrite = 0;
    float truePeakLeft[4] {}, truePeakRight[4] {};
    float limPeakLeft = 0.0f, limPeakRight = 0.0f;
    float limHeldGainReduction = 0.0f;
    float limHeldLevels[4] {};
    int limHistoryCounter = 0;
    int limOverHold = 0;

    // Compressor working state.
    float compEnvelope = 0.0f;
    float compAttackCoeff = 0.1f, compReleaseCoeff = 0.999f;
    float compMakeup = 1.0f, compMakeupTarget = 1.0f;
    float compOnOff = 1.0f, compOnOffTarget = 1.0f;
    float compMixCurrent = 1.0f;
    float compHeldGainReduction = 0.0f, compHeldInput = 0.0f, compHeldOutput = 0.0f;
    int compHistoryCounter = 0;

    // Equaliser sections: coefficients per band and section, one state pair per channel.
    struct EqSection
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1[2] {}, s2[2] {};
    };
    EqSection eqSections[maxEqBands * maxStagesPerBand];
    int eqRunOrder[maxEqBands * maxStagesPerBand] {};
    int eqRunCount = 0;

    // Delay working state.
    FxLine delayLeft, delayRight;
    int delayWrite = 0;
    double delayTarget = 1.0, delayCurrent = 1.0, delayPrevious = 1.0;
    float crossfade = 1.0f, crossfadeStep = 1.0f;
    float delayMixCurrent = 0.05f, delayFeedbackCurrent = 0.26f, delayWidthCurrent = 1.0f, delayOutputCurrent = 1.0f;
    float delayOnOff = 1.0f, delayOnOffTarget = 1.0f;
    bool delayLowCutOn = false, delayHighCutOn = false;
    float delayLowCutK = 0.0f, delayHighCutK = 1.0f;
    float delayLowState[2] {}, delayHighState[2] {};
    float delayFollower[2] {};
    // Set while the lines may hold audio: echoes still in flight are cleared with the rest
    // once the stage has gone quiet, even when none of them was heard yet.
    bool delayHoldsSignal = false;

    // Reverb working state.
    FxLine preDelayLine;
    int preDelayWrite = 0;
    float preDelayTarget = 0.0f, preDelayCurrent = 0.0f;
    FxLine combs[2][reverbCombCount];
    int combLength[2][reverbCombCount] {};
    int combIndex[2][reverbCombCount] {};
    float combDamp[2][reverbCombCount] {};
    float combFeedback[reverbCombCount] {};
    FxLine allpasses[2][reverbAllpassCount];
    int allpassLength[2][reverbAllpassCount] {};
    int allpassIndex[2][reverbAllpassCount] {};
    float earlyTime[reverbMaxEarlyTaps] {}, earlyLeft[reverbMaxEarlyTaps] {}, earlyRight[reverbMaxEarlyTaps] {};
    int earlyCount = 0;
    float voiceEarlyLevel = 1.0f, voiceCombGain = 1.0f, voiceAllpassGain = 0.5f, roomScale = 1.0f;
    float voiceDampingOffset = 0.0f, voiceDecayFactor = 1.0f;
    float reverbMixCurrent = 0.0f, reverbWidthCurrent = 1.0f, reverbOutputCurrent = 1.0f;
    float reverbDampingCurrent = 0.45f, reverbEarlyCurrent = 0.55f;
    float reverbOnOff = 1.0f, reverbOnOffTarget = 1.0f;
    float smooth12ms = 0.0f;
    bool reverbLowCutOn = false, reverbHighCutOn = false;
    float reverbLowCutK = 0.0f, reverbHighCutK = 1.0f;
    float reverbLowState[2] {}, reverbHighState[2] {};
    float reverbFollower[2] {};
    bool reverbHoldsSignal = false;
    int voicedType = -1;
    float voicedSize = -1.0f, voicedDecay = -1.0f;
};
