#include "engine/band-limited-read.h"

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
} // namespace

void prepareKernel()
{
    kernel();
}

Frame frameAt(const float* first, const float* second, int frames, double position, double rate)
{
    const KernelTable& table = kernel();
    // Played faster, the kernel widens so that its cut-off follows half the output rate.
    const double scale = rate > 1.0 ? 1.0 / rate : 1.0;
    const double reach = kHalfWidth / scale;
    const int from = std::max(0, (int) std::floor(position - reach) + 1);
    const int to = std::min(frames - 1, (int) std::floor(position + reach));
    const double step = scale * kTableStepsPerFrame;
    float left = 0.0f;
    float right = 0.0f;
    for (int k = from; k <= to; ++k)
    {
        const double x = std::abs(k - position) * step;
        const int whole = std::min((int) x, kTableSize - 2);
        const float t = (float) (x - whole);
        const float w = table[(size_t) whole] + t * (table[(size_t) whole + 1] - table[(size_t) whole]);
        left += w * first[k];
        right += w * second[k];
    }
    return { (float) scale * left, (float) scale * right };
}
} // namespace bandlimited
