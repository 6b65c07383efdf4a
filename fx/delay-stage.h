#pragma once

#include "fx/cut-filter.h"
#include "fx/fx-line.h"
#include "fx/fx-settings.h"

#include <atomic>

/** The chain's stereo delay: tempo sync, ping-pong feedback, cut filters in the loop, width,
    and a crossfade instead of a jump when the time changes far. While nothing glides and the
    echoes are at least a block old, a block runs pass by pass in chunks; otherwise it runs
    sample by sample. */
class DelayStage
{
public:
    /** Written by process and read by the meter providers without a lock. */
    struct Readings
    {
        std::atomic<float> levelLeft { 0.0f };
        std::atomic<float> levelRight { 0.0f };
        std::atomic<float> effectiveMs { 375.0f };
    };

    /** Sizes the stage for a rate and starts it from silence; settings are kept. */
    void prepare(double newSampleRate);
    void reset();

    void set(const DelaySettings& settings);
    const DelaySettings& settings() const { return current; }
    /** A clamped tempo that differs from the last one; a synced time follows it. */
    void setTempo(float newBpm);

    bool shouldRun() const;
    void process(float* left, float* right, int numSamples) { run(left, right, numSamples, true); }
    /** The same stage without its chunked path: the rule the chunked path must match. */
    void processSampleBySample(float* left, float* right, int numSamples) { run(left, right, numSamples, false); }
    /** While the stage does not run, echoes still in its lines fade from the meters and are
        then cleared, so that it restarts from silence. */
    void rest();

    Readings readings;

private:
    void run(float* left, float* right, int numSamples, bool mayRunInChunks);
    void applyTime(double ms, bool allowCrossfade);
    double timeMs() const;

    double sampleRate = 44100.0;
    float smooth5ms = 0.0f;
    float crossfadeStep = 1.0f;
    DelaySettings current;
    float bpm = 140.0f;

    FxLine lineLeft, lineRight;
    int writeIndex = 0;
    double readTarget = 1.0, readCurrent = 1.0, readPrevious = 1.0;
    float crossfade = 1.0f;
    float smoothedMix = 0.05f, smoothedFeedback = 0.26f, smoothedWidth = 1.0f, smoothedOutput = 1.0f;
    float onOffAmount = 1.0f, onOffAmountTarget = 1.0f;
    CutFilterCoefficients cuts;
    float lowState[2] {}, highState[2] {};
    float follower[2] {};
    // Set while the lines may hold audio: echoes still in flight are cleared with the rest
    // once the stage has gone quiet, even when none of them was heard yet.
    bool holdsSignal = false;
};
