#pragma once

#include "fx/cut-filter.h"
#include "fx/fx-line.h"
#include "fx/fx-settings.h"
#include "fx/reverb-tank.h"

#include <atomic>

constexpr int reverbMaxEarlyTaps = 8;

/** The chain's algorithmic reverb: a mono pre-delay, early-reflection taps, two four-stage
    allpass diffusers and two banks of eight damped combs, voiced per reverb type. A block runs
    in chunks; while no parameter glides, each chunk reads its pre-delay and reflections for
    all of its samples at once and blends in vector lanes, otherwise sample by sample. */
class ReverbStage
{
public:
    /** Written by process and read by the meter providers without a lock. */
    struct Readings
    {
        std::atomic<float> tailLeft { 0.0f };
        std::atomic<float> tailRight { 0.0f };
        std::atomic<float> effectivePreDelayMs { 12.0f };
    };

    /** Sizes the stage for a rate and starts it from silence; settings are kept. */
    void prepare(double newSampleRate);
    void reset();

    void set(const ReverbSettings& settings);
    const ReverbSettings& settings() const { return current; }
    /** A clamped tempo that differs from the last one; a synced pre-delay follows it. */
    void setTempo(float newBpm);

    bool shouldRun() const;
    void process(float* left, float* right, int numSamples) { run(left, right, numSamples, true); }
    /** The same stage without its chunked reads and blend: the rule they must match. */
    void processSampleBySample(float* left, float* right, int numSamples) { run(left, right, numSamples, false); }
    /** While the stage does not run, a tail still in its lines fades from the meters and is
        then cleared, so that it restarts from silence. */
    void rest();

    Readings readings;

private:
    void run(float* left, float* right, int numSamples, bool mayRunInChunks);
    void updateVoicing();
    void updatePreDelayTarget();
    double preDelayMs() const;

    double sampleRate = 44100.0;
    float smooth5ms = 0.0f, smooth12ms = 0.0f;
    ReverbSettings current;
    float bpm = 140.0f;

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
    float voiceEarlyLevel = 1.0f, voiceCombGain = 1.0f, voiceAllpassGain = 0.5f, voiceDampingOffset = 0.0f;
    float smoothedMix = 0.0f, smoothedWidth = 1.0f, smoothedOutput = 1.0f;
    float smoothedDamping = 0.45f, smoothedEarly = 0.55f;
    float onOffAmount = 1.0f, onOffAmountTarget = 1.0f;
    CutFilterCoefficients cuts;
    float lowState[2] {}, highState[2] {};
    float follower[2] {};
    bool holdsSignal = false;
};
