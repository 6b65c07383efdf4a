#pragma once

#include "fx/fx-history.h"
#include "fx/fx-line.h"
#include "fx/fx-settings.h"

#include <atomic>

/** The chain's lookahead limiter with an optional true-peak detector, stereo link, automatic
    release and a soft ceiling. With the channels linked and the on/off amount at rest a block
    runs in chunks pass by pass, the detector and the delayed output in vector lanes;
    otherwise it runs sample by sample. */
class LimiterStage
{
public:
    /** Written by process and read by the meter providers without a lock. */
    struct Readings
    {
        std::atomic<float> gainReductionDb { 0.0f };
        std::atomic<float> inputLeftDb { -100.0f };
        std::atomic<float> inputRightDb { -100.0f };
        std::atomic<float> outputLeftDb { -100.0f };
        std::atomic<float> outputRightDb { -100.0f };
        std::atomic<bool> over { false };
        FxHistory history {};
        std::atomic<int> historyNext { 0 };
    };

    LimiterStage();

    /** Sizes the stage for a rate and starts it from silence; settings are kept. */
    void prepare(double newSampleRate);
    void reset();

    void set(const LimiterSettings& settings);
    const LimiterSettings& settings() const { return current; }

    bool shouldRun() const;
    /** Whole samples by which the stage, switched on, delays its input: its lookahead. */
    int delaySamples() const;
    void process(float* left, float* right, int numSamples) { run(left, right, numSamples, true); }
    /** The same stage without its chunked path: the rule the chunked path must match. */
    void processSampleBySample(float* left, float* right, int numSamples) { run(left, right, numSamples, false); }
    /** While the stage does not run its gain-reduction reading falls away. */
    void rest();

    Readings readings;

private:
    void run(float* left, float* right, int numSamples, bool mayRunInChunks);
    void updateCoefficients();
    void takeGains();

    double sampleRate = 44100.0;
    float smooth5ms = 0.0f;
    LimiterSettings current;

    float linkedEnvelope = 1.0f, leftEnvelope = 1.0f, rightEnvelope = 1.0f;
    float releaseCoeff = 0.0f;
    float inputGainFactor = 1.0f, outputGainFactor = 1.0f, ceilingGain = 0.89125094f, linkAmount = 1.0f;
    float lookaheadTarget = 0.0f, lookaheadCurrent = 0.0f;
    float onOffAmount = 1.0f, onOffAmountTarget = 1.0f;
    FxLine lookaheadLeft, lookaheadRight;
    int lookaheadWrite = 0;
    float truePeakLeft[4] {}, truePeakRight[4] {};
    float lastPeakLeft = 0.0f, lastPeakRight = 0.0f;
    float heldGainReduction = 0.0f;
    float heldLevels[4] {};
    int historyPhase = 0;
    int overHold = 0;
    // Samples of +0 written to the lookahead lines since anything else was, up to their length:
    // at the length the lines hold nothing but +0.
    int silenceWritten = 0;
};
