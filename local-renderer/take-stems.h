#pragma once

#include <array>

// The separated stems a rendered take carries, and the stem each lane's parts play from. The
// stems object of the take's transcription names them by key. "drums", "bass" and "other",
// with the "kick", "snare" and "hats" components beside "drums", are the stems every take
// carries; the lanes that have no component of their own there get one too, so that every
// lane of a take plays its own exact audio.
namespace takestems
{
struct Stem
{
    const char* key;
    const char* fileName;
    /** The lanes (KICK .. FX SAMPLES) this stem sums. */
    std::array<bool, 8> lanes;
};

inline constexpr const char* kFolderName = "stems";

inline constexpr std::array<Stem, 10> kStems { {
    { "drums", "drums.wav", { true, true, true, true, false, false, false, false } },
    { "bass", "bass.wav", { false, false, false, false, true, true, false, false } },
    { "other", "other.wav", { false, false, false, false, false, false, true, true } },
    { "kick", "kick (approximate).wav", { true, false, false, false, false, false, false, false } },
    { "snare", "snare (approximate).wav", { false, true, false, false, false, false, false, false } },
    { "hats", "hats (approximate).wav", { false, false, true, false, false, false, false, false } },
    { "perc", "perc.wav", { false, false, false, true, false, false, false, false } },
    { "808s", "808s.wav", { false, false, false, false, true, false, false, false } },
    { "bass line", "bass line.wav", { false, false, false, false, false, true, false, false } },
    { "fx", "fx.wav", { false, false, false, false, false, false, false, true } },
} };

/** The stem key a lane's first part plays from. The MELODY lane's is "other": the studio gives
    that part whatever the take holds beyond the other lanes. */
inline constexpr std::array<const char*, 8> kLaneStem { "kick", "snare", "hats", "perc", "808s", "bass line", "other", "fx" };
} // namespace takestems
