#include "common/decimal-text.h"

#include <array>
#include <cmath>

namespace decimaltext
{
namespace
{
constexpr int kMaximumDecimals = 9;
constexpr std::array<juce::uint64, kMaximumDecimals + 1> kPowersOfTen {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL
};
// Scaling in extended precision keeps value * 10^decimals exact for any double and up to three
// decimals, so a value just below a half never rounds up. Below this bound the split is exact.
constexpr long double kLargestExactMagnitude = 9.0e15L;
} // namespace

juce::String halfUp(double value, int decimals)
{
    decimals = juce::jlimit(0, kMaximumDecimals, decimals);
    if (!std::isfinite(value))
        value = 0.0;

    const auto scale = kPowersOfTen[static_cast<size_t>(decimals)];
    const long double scaled = std::floor(std::fabs(static_cast<long double>(value)) * static_cast<long double>(scale) + 0.5L);
    if (scaled >= kLargestExactMagnitude)
        return juce::String(value, decimals);

    const auto magnitude = static_cast<juce::uint64>(scaled);
    juce::String text = value < 0.0 && magnitude != 0 ? "-" : "";
    text << juce::String(magnitude / scale);
    if (decimals > 0)
        text << "." << juce::String(magnitude % scale).paddedLeft('0', decimals);
    return text;
}
} // namespace decimaltext
