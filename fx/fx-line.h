#pragma once

#include <memory>

/** A float line owned by a stage, allocated zeroed by prepare only. */
struct FxLine
{
    std::unique_ptr<float[]> data;
    int length = 0;

    void allocate(int samples);
    void clear();
    bool exists() const { return data != nullptr && length > 0; }
};

/** The length of a line that must hold the given seconds at a rate: the samples plus a small
    margin for interpolation, or shortLength when the samples stay below shortLimit (at or
    below it when inclusive). */
int fxLineLength(double sampleRate, double seconds, int shortLength, int shortLimit, bool inclusive, int margin);
