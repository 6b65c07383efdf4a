/*
 * Looks up listen presets and their seeds, and builds take ids from the request's texts and seed.
 * The genre code is found first, since it also decides whether the id gets the engine suffix. The
 * genre tests run from specific to general and the first match wins, so their order is part of the
 * id format.
 */
#include "genres/take-request.h"

#include "genres/genre-vocabulary.h"

const ListenPreset* findListenPreset(const juce::String& text)
{
    const auto wanted = text.trim();
    if (wanted.isEmpty())
        return nullptr;
    for (const auto& preset : kListenPresets)
        if (wanted.equalsIgnoreCase(preset.id) || wanted.equalsIgnoreCase(preset.label))
            return &preset;
    return nullptr;
}

std::optional<int> listenPresetSeed(const ListenPreset& preset, int oneBasedIndex)
{
    if (oneBasedIndex < 1 || oneBasedIndex > kListenPresetSeedCount)
        return std::nullopt;
    return preset.seeds[static_cast<size_t>(oneBasedIndex - 1)];
}

namespace
{
constexpr uint32_t kTakeSeedModulus = 100000;
constexpr int kTakeSeedDigits = 5;

bool isHipHopCode(const juce::String& code)
{
    return code == "HH" || code == "DHH";
}

juce::String takeGenreCode(const juce::String& genre, const juce::String& emotion, const juce::String& reference)
{
    // Spaces, hyphens and ampersands go, so "UK Drill" is tested as "ukdrill" and "R&B" as "rb".
    const auto g = genre.toLowerCase().removeCharacters("- &");
    if (g.contains("ukdrill"))
        return "UKD";
    if (g.contains("drill"))
        return g.contains("uk") ? "UKD" : "DRL";
    if (g.contains("boom"))
        return "BB";
    // Stands before the hip-hop test, so "Trap Hip-Hop" gives TRP and gets no engine suffix.
    if (g.contains("trap"))
        return "TRP";
    if (g.contains("rnb") || g.contains("randb") || g == "rb")
        return "RNB";
    if (g.contains("country"))
        return "CTY";
    if (g.contains("house") || g.contains("edm"))
        return "HSE";
    if (g.contains("hiphop") || g.contains("hip") || g == "rap")
    {
        const auto e = emotion.toLowerCase();
        const auto r = reference.toLowerCase();
        const bool dark = e.contains("dark") || r.contains(kDarkHipHopArtist) || r.contains(kDarkHipHopLabel);
        return dark ? "DHH" : "HH";
    }
    // An unlisted genre lends its first three letters, "Jazz" giving JAZ; two characters or fewer
    // give GEN.
    if (g.length() > 2)
        return g.substring(0, 3).toUpperCase();
    return "GEN";
}
} // namespace

juce::String makeTakeId(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                        uint32_t seed, bool slotB, bool engineFlag)
{
    const auto code = takeGenreCode(genre, emotion, reference);
    // Seeds 100000 apart share a number: 12345678 gives 45678. Just seed 0 itself becomes 1, so
    // 100000 still gives 00000.
    const uint32_t number = seed == 0 ? 1 : seed % kTakeSeedModulus;
    auto id = code + "-" + juce::String(number).paddedLeft('0', kTakeSeedDigits) + "-" + (slotB ? "B" : "A");
    if (isHipHopCode(code))
        id += engineFlag ? "-P" : "-C";
    return id;
}
