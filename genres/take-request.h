#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

// What the current take was asked for, and what the composer made of it. One record per
// studio, written by the generate action and the composer and read by the editor, all on
// the message thread. A studio starts with every text empty, every number 0, the flag false.
struct TakeRequest
{
    juce::String genre;
    juce::String emotion;
    juce::String reference;
    juce::String refRaw;
    juce::String refSong;
    juce::String refArtist;
    juce::String refSrc;
    bool artistOnly = false;
    uint32_t seed = 0;
    uint32_t lastSeed = 0;
    juce::String lastTakeId;
    /** Set by the first generation and never cleared: the prompt and seed above can be composed again. */
    bool locked = false;
};

inline constexpr int kListenPresetSeedCount = 5;

/** One genre set-up of the listen strip, with its fixed seeds. */
struct ListenPreset
{
    const char* id;
    const char* label;
    const char* genre;
    const char* emotion;
    const char* reference;
    // 0 leaves the tempo alone; the editor applies it only above 59.
    int bpm;
    std::array<int, kListenPresetSeedCount> seeds;
};

inline constexpr std::array<int, kListenPresetSeedCount> kListenPresetSeeds { 42, 99, 1001, 31415, 7777 };

inline constexpr std::array<ListenPreset, 8> kListenPresets { {
    { "hiphop", "Hip-Hop", "Hip-Hop", "", "", 0, kListenPresetSeeds },
    { "dark_hiphop", "Dark Hip-Hop", "Hip-Hop", "dark", "", 0, kListenPresetSeeds },
    { "trap", "Trap", "Trap", "", "", 0, kListenPresetSeeds },
    { "ukdrill", "UK Drill", "UK Drill", "", "", 0, kListenPresetSeeds },
    { "boombap", "Boom Bap", "Boom-Bap", "", "", 0, kListenPresetSeeds },
    { "rnb", "R&B", "R&B", "romantic", "", 0, kListenPresetSeeds },
    { "country", "Country", "Country", "", "", 0, kListenPresetSeeds },
    { "house", "House", "House", "euphoric", "", 0, kListenPresetSeeds },
} };

/** The preset whose id or label equals the trimmed text, ignoring case; none for blank text. */
const ListenPreset* findListenPreset(const juce::String& text);

/** The preset's seed for a 1-based index 1..5; none for any other index. */
std::optional<int> listenPresetSeed(const ListenPreset& preset, int oneBasedIndex);

/**
    The take id, such as "TRP-00042-A": a genre code, the seed modulo 100000 in five digits
    (seed 0 counts as 1), the A/B slot, and for hip-hop codes "-P" (engine flag) or "-C".
*/
juce::String makeTakeId(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                        uint32_t seed, bool slotB, bool engineFlag);
