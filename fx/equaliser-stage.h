#pragma once

#include "fx/eq-design.h"
#include "fx/eq-settings.h"

#include <atomic>

/** The chain's parametric equaliser: up to eight bands of one to four biquad sections, each
    section's coefficients shared by both channels. Other threads hand over new bands through
    a pending copy that the audio thread takes at the start of a block; switching the
    equaliser on or off blends between the filtered and the dry signal over 5 ms. */
class EqualiserStage
{
public:
    EqualiserStage();

    /** Sizes the stage for a rate and starts it from silence; settings are kept. */
    void prepare(double newSampleRate);
    void reset();

    /** Callable from any thread: the bands take effect at the start of the next block. */
    void setBands(const EqBand* newBands, int count);
    void set(const ParametricEqState& state);

    /** Audio thread, at the start of every block: takes the bands handed over since the last. */
    void takeHandOver();

    bool shouldRun() const { return wetBlendTarget > 0.001f || wetBlend > 0.001f; }
    /** True when the block is silence (every sample +0) and the filters hold nothing and the
        blend is at rest: process would then write +0 over +0 and leave every state at 0, so
        the block may pass untouched. */
    bool passesSilence(const float* left, const float* right, int numSamples) const;
    void process(float* left, float* right, int numSamples);
    /** The equaliser holds no reading that a rest would let decay. */
    void rest() {}

    ParametricEqState active() const;

private:
    void takePending();
    void rebuildCoefficients();
    void updateBlendTarget();
    bool hasActiveBand() const;
    void clearSections();

    double sampleRate = 44100.0;
    float smooth5ms = 0.0f;

    // The active copy belongs to the audio thread; other threads write the pending copy under
    // a spin flag that the audio thread only ever tries.
    bool bypass = false;
    int numBands = 3;
    EqBand bands[maxEqBands];
    EqBand pendingBands[maxEqBands];
    int pendingNumBands = 3;
    bool pendingBypass = false;
    std::atomic<bool> dirty { false };
    std::atomic_flag pendingBusy = ATOMIC_FLAG_INIT;
    float wetBlend = 1.0f;
    float wetBlendTarget = 1.0f;

    // Coefficients per band and section, one state pair per channel. Left unset by the
    // constructor: prepare() designs every section and clears its state before process() runs
    // one, and sixty-four chains' cascades would otherwise be filled at every start.
    struct Section
    {
        double b0, b1, b2, a1, a2;
        double s1[2], s2[2];
    };
    Section cascade[maxEqBands * maxStagesPerBand];
    int runOrder[maxEqBands * maxStagesPerBand];
    int runCount = 0;
    bool prepared = false;
};
