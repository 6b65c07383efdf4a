/*
 * Holds the built-in drum styles in one constant table and looks rows up in it by id. findKitStyle
 * scans from the top and returns a pointer into the table or nullptr; kitStyleOrDefault builds on
 * it and falls back to the first row, so its callers need no null check. The table is fixed at
 * compile time, so the span, pointers and references handed out stay valid for the whole run and
 * can be read from several threads without a lock.
 */
#include "sounds/kit-styles.h"

#include <array>

namespace
{
// Each row fills KitStyle by position, so swapping two of the floats still compiles and gives both
// fields the wrong value. In the first row 52 is kickFreq in Hz, 0.38 kickDecay in seconds, 190
// snareFreq in Hz and 0.1 percDecay in seconds. The array size must follow the number of rows: too
// many rows do not compile, and too few leave entries at the end with a null id.
constexpr std::array<KitStyle, 25> kKitStyles{{
    {"trap-modern", "Trap Modern", "Modern", "trap|phonk", 52.0f, 1.15f, 0.38f, 0.42f, 1.6f, 190.0f, 0.72f, 0.18f, 0.55f, 0.85f, 0.28f, 890.0f, 0.1f, 0.35f},
    {"trap-retro", "Trap Retro", "Retro", "trap", 48.0f, 0.85f, 0.5f, 0.22f, 1.2f, 175.0f, 0.55f, 0.24f, 0.35f, 0.7f, 0.24f, 640.0f, 0.14f, 0.28f},
    {"drill-modern", "Drill Modern", "Modern", "drill", 50.0f, 1.25f, 0.32f, 0.5f, 1.8f, 205.0f, 0.8f, 0.16f, 0.62f, 0.9f, 0.26f, 980.0f, 0.08f, 0.4f},
    {"boom-retro", "Boom Bap Retro", "Retro", "boombap", 62.0f, 0.7f, 0.55f, 0.18f, 1.1f, 185.0f, 0.62f, 0.28f, 0.4f, 0.55f, 0.24f, 420.0f, 0.16f, 0.45f},
    {"boom-modern", "Boom Bap Modern", "Modern", "boombap", 58.0f, 0.95f, 0.42f, 0.3f, 1.35f, 195.0f, 0.68f, 0.2f, 0.48f, 0.68f, 0.26f, 520.0f, 0.12f, 0.38f},
    {"hiphop-modern", "Hip-Hop Modern", "Modern", "hiphop", 54.0f, 1.05f, 0.36f, 0.38f, 1.45f, 205.0f, 0.7f, 0.16f, 0.55f, 0.78f, 0.24f, 680.0f, 0.1f, 0.32f},
    {"hiphop-clean", "Hip-Hop Clean", "Modern", "hiphop", 52.0f, 1.12f, 0.34f, 0.4f, 1.5f, 210.0f, 0.72f, 0.14f, 0.58f, 0.82f, 0.26f, 760.0f, 0.09f, 0.3f},
    {"rnb-modern", "RnB Modern", "Modern", "rnb|pop", 56.0f, 0.9f, 0.44f, 0.28f, 1.25f, 188.0f, 0.58f, 0.22f, 0.42f, 0.62f, 0.22f, 710.0f, 0.13f, 0.32f},
    {"rnb-retro", "RnB Retro", "Retro", "rnb|gospel", 60.0f, 0.65f, 0.58f, 0.16f, 1.05f, 170.0f, 0.48f, 0.3f, 0.3f, 0.5f, 0.2f, 390.0f, 0.18f, 0.4f},
    {"house-modern", "House Modern", "Modern", "house|edm", 50.0f, 1.35f, 0.28f, 0.55f, 1.7f, 220.0f, 0.45f, 0.2f, 0.7f, 0.95f, 0.3f, 800.0f, 0.1f, 0.25f},
    {"house-retro", "House Retro 909", "Retro", "house", 48.0f, 1.1f, 0.34f, 0.6f, 1.4f, 210.0f, 0.4f, 0.22f, 0.75f, 0.88f, 0.28f, 760.0f, 0.11f, 0.22f},
    {"edm-modern", "EDM Modern", "Modern", "edm", 47.0f, 1.45f, 0.26f, 0.62f, 1.9f, 230.0f, 0.5f, 0.15f, 0.8f, 1.0f, 0.32f, 920.0f, 0.08f, 0.2f},
    {"dnb-modern", "DnB Modern", "Modern", "dnb", 55.0f, 1.3f, 0.22f, 0.58f, 1.75f, 240.0f, 0.85f, 0.12f, 0.7f, 1.1f, 0.3f, 1100.0f, 0.07f, 0.3f},
    {"afro-modern", "Afrobeats Modern", "Modern", "afrobeats|amapiano", 64.0f, 0.88f, 0.4f, 0.26f, 1.2f, 200.0f, 0.5f, 0.18f, 0.45f, 0.75f, 0.26f, 650.0f, 0.12f, 0.5f},
    {"amapiano", "Amapiano Log", "Modern", "amapiano", 60.0f, 0.8f, 0.46f, 0.2f, 1.15f, 180.0f, 0.42f, 0.2f, 0.38f, 0.7f, 0.24f, 240.0f, 0.22f, 0.55f},
    {"reggaeton", "Dembow Modern", "Modern", "reggaeton|dancehall", 54.0f, 1.05f, 0.36f, 0.34f, 1.4f, 198.0f, 0.6f, 0.18f, 0.52f, 0.8f, 0.26f, 700.0f, 0.11f, 0.35f},
    {"jersey", "Jersey Club", "Modern", "jersey", 58.0f, 1.2f, 0.24f, 0.48f, 1.65f, 250.0f, 0.75f, 0.1f, 0.85f, 1.05f, 0.3f, 1300.0f, 0.06f, 0.25f},
    {"ukg", "UKG Modern", "Modern", "ukg", 53.0f, 1.12f, 0.3f, 0.4f, 1.5f, 215.0f, 0.58f, 0.16f, 0.6f, 0.92f, 0.28f, 860.0f, 0.09f, 0.28f},
    {"funk-retro", "Funk Retro", "Retro", "funk", 68.0f, 0.75f, 0.48f, 0.2f, 1.15f, 178.0f, 0.52f, 0.26f, 0.38f, 0.58f, 0.24f, 480.0f, 0.15f, 0.42f},
    {"rock-retro", "Rock Retro", "Retro", "rock", 70.0f, 0.95f, 0.36f, 0.45f, 1.5f, 160.0f, 0.7f, 0.2f, 0.55f, 0.6f, 0.28f, 350.0f, 0.14f, 0.5f},
    {"rock-modern", "Rock Modern", "Modern", "rock", 66.0f, 1.1f, 0.3f, 0.5f, 1.65f, 155.0f, 0.78f, 0.16f, 0.62f, 0.72f, 0.3f, 400.0f, 0.12f, 0.48f},
    {"pop-modern", "Pop Modern", "Modern", "pop", 55.0f, 1.0f, 0.4f, 0.32f, 1.3f, 200.0f, 0.55f, 0.2f, 0.5f, 0.78f, 0.26f, 740.0f, 0.11f, 0.3f},
    {"country-kit", "Country Pocket", "Modern", "country|folk|americana", 58.0f, 0.92f, 0.42f, 0.28f, 1.2f, 185.0f, 0.52f, 0.22f, 0.42f, 0.65f, 0.24f, 520.0f, 0.14f, 0.38f},
    {"lofi-retro", "Lo-fi Retro", "Retro", "lofi|jazz", 64.0f, 0.55f, 0.62f, 0.1f, 0.9f, 165.0f, 0.4f, 0.36f, 0.22f, 0.42f, 0.18f, 310.0f, 0.2f, 0.55f},
    {"gospel-retro", "Gospel Retro", "Retro", "gospel", 61.0f, 0.68f, 0.52f, 0.14f, 1.0f, 172.0f, 0.46f, 0.28f, 0.32f, 0.48f, 0.2f, 360.0f, 0.17f, 0.38f},
}};
} // namespace

// A genre can stand in several rows, as "trap" does in trap-modern and trap-retro, so a search by
// genre has to expect more than one match.
std::span<const KitStyle> kitStyles()
{
    return kKitStyles;
}

// The match is exact, case included: "trap-modern" finds the first row, "Trap-Modern" finds none
// and gives nullptr.
const KitStyle* findKitStyle(const juce::String& id)
{
    for (const auto& style : kKitStyles)
        if (id == style.id)
            return &style;
    return nullptr;
}

const KitStyle& kitStyleOrDefault(const juce::String& id)
{
    if (const auto* style = findKitStyle(id))
        return *style;
    // Row order matters here: a row placed above trap-modern would become the style for every
    // unknown id.
    return kKitStyles.front();
}
