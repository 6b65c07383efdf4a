#pragma once

#include "fx/fx-history.h"

#include <atomic>

/** The chain's stereo-linked feed-forward compressor with a soft knee, makeup gain and a
    dry/wet mix. A block runs in chunks pass by pass: the envelope sample by sample, then the
    gain computer and the gain in vector lanes. */
class CompressorStage
{
public:
    struct Settings
    {
        bool bypass = false;
        float thresholdDb = -13.2f;
        float ratio = 3.8f;
        float attackMs = 8.0f;
        float releaseMs = 152.0f;
        float makeupDb = 1.6f;
        float kneeDb = 6.0f;
        float mix = 1.0f;
    };

    /** Written by process and read by the meter providers without a lock. */
    struct Readings
    {
        std::atomic<float> gainReductionDb { 0.0f };
        std::atomic<float> inputDb { -100.0f };
        std::atomic<float> outputDb { -100.0f };
        FxHistory history {};
        std::atomic<int> historyNext { 0 };
    };

    CompressorStage();

    /** Sizes the stage for a rate and starts it from silence; settings are kept. */
    void prepare(double newSampleRate);
    void reset();

    /** Clamps every value; a setting equal to the current one changes nothing. */
    void set(Settings newSettings);
    const Settings& settings() const { return current; }
    /** A 0..1 summary of how hard the compressor works; it gates the stage. */
    float amount() const { return workAmount; }

    bool shouldRun() const;
    void process(float* left, float* right, int numSamples);
    /** While the stage does not run its gain-reduction reading falls away. */
    void rest();

    Readings readings;

private:
    void updateCoefficients();

    double sampleRate = 44100.0;
    float smooth5ms = 0.0f;
    Settings current;
    float workAmount = 0.0f;

    float envelopeLevel = 0.0f;
    float attackCoeff = 0.1f, releaseCoeff = 0.999f;
    float makeupGain = 1.0f, makeupGainTarget = 1.0f;
    float onOffAmount = 1.0f, onOffAmountTarget = 1.0f;
    float mixAmount = 1.0f;
    float heldGainReduction = 0.0f, heldInput = 0.0f, heldOutput = 0.0f;
    int historyPhase = 0;
};
