#pragma once

// The General MIDI drum keys that the drum generators write and the kits and synth drums
// read: one note number for each drum sound, on every layer alike.
namespace gmdrum
{
inline constexpr int kAcousticKick = 35;
inline constexpr int kKick = 36;
inline constexpr int kSideStick = 37;
inline constexpr int kSnare = 38;
inline constexpr int kClap = 39;
inline constexpr int kElectricSnare = 40;
inline constexpr int kClosedHat = 42;
inline constexpr int kPedalHat = 44;
inline constexpr int kOpenHat = 46;
inline constexpr int kRide = 51;
} // namespace gmdrum
