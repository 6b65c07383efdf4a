#pragma once

#include <array>
#include <vector>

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
    frames per output sample. Frames outside 0 .. frames - 1 count as silence. Works out
    every tap's weight from the kernel table: the reference that the polyphase read keeps to. */
Frame frameAt(const float* first, const float* second, int frames, double position, double rate);

/** The kernel of one rate laid out by phase: for each step of the position's fraction (the
    kernel table's own 128 at the sample's width, kMostPhases where the rate widens it), the
    weight of every tap around it and the step to the next phase's. A frame then costs one
    blend of the two and a dot product in vector lanes (eight with AVX2), and comes out as
    frameAt's within -100 dB of full scale (exactly its weights, up to rounding, where the rate
    does not widen the kernel). */
class PolyphaseKernel
{
public:
    static constexpr int kMostPhases = 512;
    /** The most taps a row holds: enough for rates up to about 2.5. */
    static constexpr int kMostTaps = 64;

    /** Reserves the rows of the widest kernel (not on the audio thread). */
    PolyphaseKernel();

    /** Lays the rows out for rate; false (and nothing usable) when the rate would widen the
        kernel past kMostTaps. Never allocates. */
    bool build(double rate);

    double rate() const { return builtRate; }

    /** As frameAt at the rate built for. */
    Frame frameAt(const float* first, const float* second, int frames, double position) const;

    /** left[i] += gainLeft × the left of frameAt(positions[i]), right[i] likewise, for count
        frames in one call. */
    void addFrames(const float* first, const float* second, int frames, const double* positions, int count,
                   float gainLeft, float gainRight, float* left, float* right) const;

private:
    double builtRate = 0.0;
    float scale = 1.0f;
    int firstOffset = 0;
    int taps = 0;
    int rowStride = 0;
    int phases = 0;
    std::vector<float> rows;
};

/** A few kernels of the rates played lately, so that every hit of a drum at the same rate
    shares one. Belongs to one render engine; the thread that renders it uses it alone. */
class KernelCache
{
public:
    static constexpr int kSlots = 8;

    /** The kernel of rate, laid out now when no slot holds it (in the slot laid out longest
        ago); null when the rate is too fast for a polyphase kernel. Never allocates. */
    const PolyphaseKernel* forRate(double rate);

private:
    std::array<PolyphaseKernel, kSlots> slots;
    int nextSlot = 0;
};
} // namespace bandlimited
