#pragma once

#include "engine/dc-blocker.h"

#include <vector>

/** A Karplus-Strong plucked string: a fixed 4096-sample delay line with an averaging loop
    filter. The line is allocated once by prepare; excite and next never allocate. */
struct PluckString
{
    static constexpr int kLineLength = 4096;
    static constexpr double kMinimumSampleRate = 8000.0;

    double sampleRate = 44100.0;
    double period = 100.0;     // delay in samples
    std::vector<float> line;   // empty until prepare
    int writeIndex = 0;
    int counter = 0;           // samples rendered since the last excitation
    float decay = 0.98f;       // loop gain per pass
    float prev = 0.0f;         // previous interpolated read
    float energy = 0.0f;       // running level estimate
    DcBlocker offsetFilter;    // on the output, set by prepare
    bool active = false;
    // Whether the line may hold anything but zeros: only excite writes to it, so a string
    // that was never plucked since it was last zeroed is silenced without touching its line.
    bool lineWritten = false;

    /** Gives the line its storage (zeroed) and the rate max(8000, rate). Not real-time safe. */
    void prepare(double rate);
    /** Zeroes the line and clears the read/write state, keeping the storage and the rate. */
    void silence();
    /** Fills the line with a seeded noise burst tuned to freq. Does nothing without storage. */
    void excite(double freq, float velocity, float brightness);
    /** One output sample, without the loop's offset; 0 once the string has gone quiet. */
    float next();
};
