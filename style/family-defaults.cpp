/*
 * Gives a style the starting values of its family from one table. The family is looked up by its
 * exact id, and its row supplies tempo, swing, density, key, scale and drums. A family without a
 * row gets a common set of drum values and keeps the rest. The scale name is derived last, from
 * whichever scale index the style then holds.
 */
#include "style/family-defaults.h"

#include "song/parsed-style.h"

#include <array>

namespace
{
// The table fills these fields by position, so their order must match the inner braces of each
// row. The open rate, level and ghost rate are neighbours of the same type, and a swap would still
// compile.
struct DrumDefaults
{
    int bassPattern, styleVariant, drumPattern;
    int hatGrid;
    bool hatRolls, hatRide, hatTicks;
    float hatOpenRate, hatLevel, hatGhostRate;
    int hatPattern;
};

// Key and scale are stored separately, so a row has to give a pair that belongs together.
struct FamilyDefaults
{
    const char* family;
    float bpm, swing, density;
    bool isMinor;
    int scaleIndex;
    DrumDefaults drums;
};

constexpr std::array<FamilyDefaults, 22> kFamilyDefaults { {
    { "trap", 140, 0.12f, 0.85f, true, 1, { 1, 0, 1, 16, true, false, true, 0.08f, 0.42f, 0.22f, 0 } },
    { "drill", 144, 0.08f, 0.9f, true, 3, { 1, 1, 2, 16, true, false, true, 0.05f, 0.42f, 0.22f, 0 } },
    { "boombap", 90, 0.32f, 0.46f, true, 2, { 2, 2, 3, 8, false, false, false, 0.08f, 0.42f, 0.16f, 0 } },
    { "hiphop", 98, 0.14f, 0.58f, true, 2, { 2, 0, 1, 16, false, false, true, 0.14f, 0.48f, 0.12f, 2 } },
    { "rnb", 84, 0.28f, 0.46f, true, 2, { 3, 3, 3, 8, false, false, true, 0.16f, 0.4f, 0.26f, 1 } },
    { "house", 124, 0.0f, 0.72f, false, 6, { 4, 4, 4, 16, false, false, false, 0.85f, 0.5f, 0.06f, 0 } },
    { "edm", 128, 0.0f, 0.84f, true, 1, { 4, 4, 4, 16, false, false, false, 0.85f, 0.5f, 0.06f, 0 } },
    { "dnb", 174, 0.06f, 0.95f, true, 1, { 5, 1, 5, 16, true, false, false, 0.22f, 0.5f, 0.06f, 0 } },
    { "pop", 112, 0.06f, 0.58f, false, 0, { 2, 0, 0, 16, false, false, false, 0.22f, 0.46f, 0.1f, 0 } },
    { "afrobeats", 106, 0.08f, 0.72f, false, 6, { 6, 5, 6, 16, false, false, true, 0.2f, 0.44f, 0.18f, 0 } },
    { "amapiano", 113, 0.05f, 0.62f, true, 2, { 6, 5, 6, 16, false, false, true, 0.12f, 0.44f, 0.18f, 0 } },
    { "reggaeton", 95, 0.03f, 0.68f, true, 3, { 6, 5, 7, 16, false, false, false, 0.18f, 0.46f, 0.1f, 0 } },
    { "dancehall", 102, 0.03f, 0.68f, true, 3, { 6, 5, 7, 16, false, false, false, 0.18f, 0.46f, 0.1f, 0 } },
    { "phonk", 138, 0.14f, 0.78f, true, 3, { 1, 1, 1, 16, true, false, true, 0.08f, 0.42f, 0.22f, 0 } },
    { "jersey", 135, 0.04f, 0.95f, true, 5, { 1, 1, 8, 32, true, false, true, 0.1f, 0.42f, 0.22f, 0 } },
    { "ukg", 132, 0.22f, 0.8f, true, 2, { 5, 4, 9, 16, false, false, true, 0.38f, 0.5f, 0.14f, 0 } },
    { "lofi", 78, 0.36f, 0.36f, true, 2, { 2, 2, 3, 8, false, false, false, 0.1f, 0.38f, 0.3f, 0 } },
    { "funk", 110, 0.18f, 0.74f, false, 6, { 7, 5, 10, 16, false, false, true, 0.2f, 0.46f, 0.22f, 2 } },
    { "rock", 128, 0.0f, 0.52f, true, 1, { 2, 0, 11, 8, false, true, false, 0.42f, 0.48f, 0.08f, 0 } },
    { "jazz", 96, 0.42f, 0.42f, false, 2, { 7, 2, 3, 8, false, false, false, 0.1f, 0.38f, 0.3f, 0 } },
    { "gospel", 88, 0.2f, 0.48f, false, 0, { 2, 3, 3, 8, false, true, false, 0.16f, 0.5f, 0.14f, 0 } },
    { "country", 116, 0.1f, 0.44f, false, 0, { 2, 0, 0, 8, false, false, false, 0.28f, 0.44f, 0.08f, 0 } },
} };

constexpr DrumDefaults kOtherFamilyDrums { 0, 0, 0, 16, false, false, false, 0.14f, 0.5f, 0.14f, 0 };

// Overwrites all eleven drum fields, so nothing of a previous family is left in them.
void applyDrums(ParsedStyle& style, const DrumDefaults& drums)
{
    style.bassPattern = drums.bassPattern;
    style.styleVariant = drums.styleVariant;
    style.drumPattern = drums.drumPattern;
    style.hatGrid = drums.hatGrid;
    style.hatRolls = drums.hatRolls;
    style.hatRide = drums.hatRide;
    style.hatTicks = drums.hatTicks;
    style.hatOpenRate = drums.hatOpenRate;
    style.hatLevel = drums.hatLevel;
    style.hatGhostRate = drums.hatGhostRate;
    style.hatPattern = drums.hatPattern;
}
} // namespace

void applyFamilyDefaults(ParsedStyle& style)
{
    style.bassPattern = 0;
    style.styleVariant = 0;
    style.drumPattern = 0;
    // The table has no column for this one, so it is reset here for known and unknown families
    // alike.
    style.seedVariant = 0;

    const FamilyDefaults* row = nullptr;
    // The loop runs on after a match, which means a repeated id would let the last row win; the
    // ids are unique at present.
    for (const auto& candidate : kFamilyDefaults)
        if (style.family == candidate.family)
            row = &candidate;

    if (row == nullptr)
    {
        applyDrums(style, kOtherFamilyDrums);
    }
    else
    {
        // For "rnb" this gives 84 bpm, swing 0.28, density 0.46, minor and scale 2, then an 8-step
        // hat grid from the drums.
        style.bpm = row->bpm;
        style.swing = row->swing;
        style.density = row->density;
        style.isMinor = row->isMinor;
        style.scaleIndex = row->scaleIndex;
        applyDrums(style, row->drums);
    }
    // Placed after both branches so that name and index agree even when the style kept its own
    // scale.
    style.scaleName = modeInfo(style.scaleIndex).name;
}
