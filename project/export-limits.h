#pragma once

// Fixed figures that every file export of the studio shares.
namespace exportlimits
{
/** The longest export, in seconds: longer material is refused rather than filling memory or disk. */
inline constexpr double kLongestSeconds = 1800.0;
/** WAV exports carry 24-bit samples. */
inline constexpr int kBitsPerSample = 24;
inline constexpr int kChannels = 2;
} // namespace exportlimits
