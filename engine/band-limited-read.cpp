#include "engine/band-limited-read.h"

#include "common/float-lanes.h"
#include "common/math-constants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bandlimited
{
namespace
{
// Twelve frames either side at the sample's own rate; the Kaiser window keeps the side
// lobes near -80 dB, and the cut-off sits at 0.9 of half the rate so that the images of
// everything up to about 20 kHz fall in the stop band.
constexpr int kHalfWidth = 12;
constexpr int kTableStepsPerFrame = 128;
constexpr int kTableSize = kHalfWidth * kTableStepsPerFrame + 2;
constexpr double kCutoff = 0.9;
constexpr double kKaiserBeta = 8.0;

using KernelTable = std::array<float, kTableSize>;

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

KernelTable buildKernel()
{
    KernelTable table {};
    const double windowNorm = besselI0(kKaiserBeta);
    for (int i = 0; i < kTableSize; ++i)
    {
        const double x = (double) i / kTableStepsPerFrame;
        if (x >= kHalfWidth)
            continue;
        const double t = kCutoff * x;
        const double sinc = t == 0.0 ? 1.0 : std::sin(maths::kPi * t) / (maths::kPi * t);
        const double edge = x / kHalfWidth;
        const double window = besselI0(kKaiserBeta * std::sqrt(1.0 - edge * edge)) / windowNorm;
        table[(size_t) i] = (float) (kCutoff * sinc * window);
    }
    return table;
}

const KernelTable& kernel()
{
    static const KernelTable table = buildKernel();
    return table;
}

// Played faster, the kernel widens so that its cut-off follows half the output rate.
double kernelScale(double rate)
{
    return rate > 1.0 ? 1.0 / rate : 1.0;
}

// The weight frameAt gives a tap at distance (in frames) from the position.
float tapWeight(const KernelTable& table, double distance, double scale)
{
    const double x = std::abs(distance) * (scale * kTableStepsPerFrame);
    const int whole = std::min((int) x, kTableSize - 2);
    const float t = (float) (x - whole);
    return table[(size_t) whole] + t * (table[(size_t) whole + 1] - table[(size_t) whole]);
}
} // namespace

void prepareKernel()
{
    kernel();
}

Frame frameAt(const float* first, const float* second, int frames, double position, double rate)
{
    const KernelTable& table = kernel();
    const double scale = kernelScale(rate);
    const double reach = kHalfWidth / scale;
    const int from = std::max(0, (int) std::floor(position - reach) + 1);
    const int to = std::min(frames - 1, (int) std::floor(position + reach));
    float left = 0.0f;
    float right = 0.0f;
    for (int k = from; k <= to; ++k)
    {
        const float w = tapWeight(table, k - position, scale);
        left += w * first[k];
        right += w * second[k];
    }
    return { (float) scale * left, (float) scale * right };
}

namespace
{
// What a read needs of a kernel, handed to the per-width reads.
struct KernelRows
{
    const float* rows;
    int rowStride;
    int firstOffset;
    int taps;
    int phases;
    float scale;
};

namespace portable
{
using Lanes = floatlanes::Floats;
constexpr int kLanes = floatlanes::kWidth;
#include "engine/polyphase-dot-body.inc"
} // namespace portable

#if defined(__x86_64__) && defined(__GNUC__)
#define VELTOR_AVX2_TAPS 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2
{
using Lanes = float __attribute__((vector_size(32)));
constexpr int kLanes = 8;
#include "engine/polyphase-dot-body.inc"
} // namespace avx2
#pragma GCC pop_options
#endif

// Rows are padded to whole eight-lane steps, so either width reads them whole.
constexpr int kRowAlignment = 8;
} // namespace

PolyphaseKernel::PolyphaseKernel()
    : rows((size_t) kMostPhases * 2 * kMostTaps, 0.0f)
{
}

bool PolyphaseKernel::build(double rate)
{
    builtRate = 0.0;
    const double kernelScaleHere = kernelScale(rate);
    const double reach = kHalfWidth / kernelScaleHere;
    // Taps from the first that any fraction of a frame reaches to the last; a tap beyond the
    // kernel at some fraction weighs nothing there. A tap reach away from the position weighs
    // nothing, so where the reach is whole frames the row ends a tap short of the next.
    firstOffset = (int) std::floor(-reach) + 1;
    const int lastOffset = (int) std::ceil(reach);
    const int needed = lastOffset - firstOffset + 1;
    rowStride = (needed + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    if (!(rate > 0.0) || rowStride > kMostTaps)
        return false;
    taps = needed;
    scale = (float) kernelScaleHere;
    // At the sample's own width every fraction of a step of the table lies on one straight
    // piece of it for every tap, so rows at the table's own steps blend to its weights exactly;
    // a widened kernel's pieces fall between rows and need the finer steps.
    phases = kernelScaleHere == 1.0 ? kTableStepsPerFrame : kMostPhases;
    const KernelTable& table = kernel();
    const auto weightAt = [&](int tap, int phase) {
        const double distance = firstOffset + tap - (double) phase / phases;
        return tap < taps && std::abs(distance) < reach ? tapWeight(table, distance, kernelScaleHere) : 0.0f;
    };
    // Each phase holds its weights, then the step to the next phase's weights.
    for (int phase = 0; phase < phases; ++phase)
    {
        float* weights = rows.data() + (size_t) phase * 2 * (size_t) rowStride;
        float* steps = weights + rowStride;
        for (int tap = 0; tap < rowStride; ++tap)
        {
            weights[tap] = weightAt(tap, phase);
            steps[tap] = weightAt(tap, phase + 1) - weights[tap];
        }
    }
    builtRate = rate;
    return true;
}

Frame PolyphaseKernel::frameAt(const float* first, const float* second, int frames, double position) const
{
    const KernelRows view { rows.data(), rowStride, firstOffset, taps, phases, scale };
#if VELTOR_AVX2_TAPS
    if (floatlanes::processorRunsAvx2())
        return avx2::readFrame(view, first, second, frames, position);
#endif
    return portable::readFrame(view, first, second, frames, position);
}

void PolyphaseKernel::addFrames(const float* first, const float* second, int frames, const double* positions,
                                int count, float gainLeft, float gainRight, float* left, float* right) const
{
    const KernelRows view { rows.data(), rowStride, firstOffset, taps, phases, scale };
#if VELTOR_AVX2_TAPS
    if (floatlanes::processorRunsAvx2())
    {
        avx2::addFrames(view, first, second, frames, positions, count, gainLeft, gainRight, left, right);
        return;
    }
#endif
    portable::addFrames(view, first, second, frames, positions, count, gainLeft, gainRight, left, right);
}

const PolyphaseKernel* KernelCache::forRate(double rate)
{
    if (!(rate > 0.0))
        return nullptr;
    for (const auto& slot : slots)
        if (slot.rate() == rate)
            return &slot;
    auto& slot = slots[(size_t) nextSlot];
    nextSlot = (nextSlot + 1) % kSlots;
    return slot.build(rate) ? &slot : nullptr;
}
} // namespace bandlimited
