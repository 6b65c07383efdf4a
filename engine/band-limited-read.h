#pragma once

// Reading a sample at a fractional position while it plays faster or slower than its own
// rate. A straight line between neighbouring frames leaves mirror images of every partial
// in the top octaves, and a faster rate folds what it pushes past half the output rate back
// down; a windowed-sinc kernel, widened by the rate when the sample plays faster, keeps
// both out of hearing.

namespace bandlimited
{
/** Builds the kernel table shared by every voice. Call it before an audio thread reads
    (the engine does in prepare); later calls do nothing. */
void prepareKernel();

struct Frame
{
    float left;
    float right;
};

/** The frame at a position (in frames of the sample) of a sample that advances by rate
    frames per output sample. Frames outside 0 .. frames - 1 count as silence. */
Frame frameAt(const float* first, const float* second, int frames, double position, double rate);
} // namespace bandlimited
