/*
 * Supplies ready-made songs and styles, so generator tests don't have to run the style parser. A
 * family name is looked up in a fixed table and the matching row is copied into an otherwise
 * default style; tests then change the few fields they care about.
 */
#pragma once

#include "song/arrangement.h"
#include "song/parsed-style.h"

// Songs and styles for the generator tests: a labelled eight-bar song and the style
// defaults of a few families, as the style parser gives them.
namespace composertest
{
// Returns a reference into the song, so the song must outlive it; a song built inside the call
// expression would leave the reference dangling.
inline const std::vector<NoteEvent>& trackNotes(const Arrangement& song, TrackId track)
{
    return song.tracks[static_cast<size_t>(trackIndex(track))].notes;
}

// The tracks get their labels but hold no notes, so whatever a generator adds is easy to tell.
inline Arrangement emptySong(int bars = 8)
{
    Arrangement song;
    song.bars = bars;
    labelTracks(song);
    return song;
}

// Rows are filled by position, so the field order is part of the table. Swapping two neighbours of
// one type, such as swing and density, would still compile and silently mix up the values.
struct FamilyDefaults
{
    const char* family;
    float swing;
    float density;
    int scaleIndex;
    int bassPattern;
    int drumPattern;
    int hatGrid;
    bool hatRolls;
    bool hatRide;
    bool hatTicks;
    float openRate;
    float hatLevel;
    float ghostRate;
    int hatPattern;
};

// Read a row in field order: trap has swing 0.12, density 0.85, scale 1, bass pattern 1, drum
// pattern 1 and a hat grid of 16.
inline constexpr FamilyDefaults kFamilyDefaults[] = {
    { "trap", 0.12f, 0.85f, 1, 1, 1, 16, true, false, true, 0.08f, 0.42f, 0.22f, 0 },
    { "drill", 0.08f, 0.9f, 3, 1, 2, 16, true, false, true, 0.05f, 0.42f, 0.22f, 0 },
    { "boombap", 0.32f, 0.46f, 2, 2, 3, 8, false, false, false, 0.08f, 0.42f, 0.16f, 0 },
    { "hiphop", 0.14f, 0.58f, 2, 2, 1, 16, false, false, true, 0.14f, 0.48f, 0.12f, 2 },
    { "rnb", 0.28f, 0.46f, 2, 3, 3, 8, false, false, true, 0.16f, 0.4f, 0.26f, 1 },
    { "house", 0.0f, 0.72f, 6, 4, 4, 16, false, false, false, 0.85f, 0.5f, 0.06f, 0 },
    { "edm", 0.0f, 0.84f, 1, 4, 4, 16, false, false, false, 0.85f, 0.5f, 0.06f, 0 },
    { "pop", 0.06f, 0.58f, 0, 2, 0, 16, false, false, false, 0.22f, 0.46f, 0.1f, 0 },
    { "jersey", 0.04f, 0.95f, 5, 1, 8, 32, true, false, true, 0.1f, 0.42f, 0.22f, 0 },
    { "ukg", 0.22f, 0.8f, 2, 5, 9, 16, false, false, true, 0.38f, 0.5f, 0.14f, 0 },
    { "funk", 0.18f, 0.74f, 6, 7, 10, 16, false, false, true, 0.2f, 0.46f, 0.22f, 2 },
    { "rock", 0.0f, 0.52f, 1, 2, 11, 8, false, true, false, 0.42f, 0.48f, 0.08f, 0 },
    { "afrobeats", 0.08f, 0.72f, 6, 6, 6, 16, false, false, true, 0.2f, 0.44f, 0.18f, 0 },
    { "amapiano", 0.05f, 0.62f, 2, 6, 6, 16, false, false, true, 0.12f, 0.44f, 0.18f, 0 },
    { "phonk", 0.14f, 0.78f, 3, 1, 1, 16, true, false, true, 0.08f, 0.42f, 0.22f, 0 },
    { "jazz", 0.42f, 0.42f, 2, 7, 3, 8, false, true, false, 0.1f, 0.38f, 0.3f, 0 },
    { "gospel", 0.2f, 0.48f, 0, 2, 3, 8, false, true, false, 0.16f, 0.5f, 0.14f, 0 },
    { "dnb", 0.06f, 0.95f, 1, 5, 5, 16, true, false, false, 0.22f, 0.5f, 0.06f, 0 },
    { "reggaeton", 0.03f, 0.68f, 3, 6, 7, 16, false, false, false, 0.18f, 0.46f, 0.1f, 0 },
    { "country", 0.1f, 0.44f, 0, 2, 0, 8, false, false, false, 0.28f, 0.44f, 0.08f, 0 },
    { "generic", 0.18f, 0.7f, 1, 0, 0, 16, false, false, false, 0.14f, 0.5f, 0.14f, 0 },
};

// The match is exact, including case. An unknown name raises no error: the style keeps that name
// with the default values, and the generic row is not used as a fallback.
inline ParsedStyle styleFor(const char* family)
{
    ParsedStyle style;
    style.family = family;
    // The row's name is wrapped in a String because comparing two char pointers would compare
    // addresses, not text. Family names are unique in the table, so at most one row applies.
    for (const auto& row : kFamilyDefaults)
        if (juce::String(row.family) == family)
        {
            style.swing = row.swing;
            style.density = row.density;
            style.scaleIndex = row.scaleIndex;
            style.bassPattern = row.bassPattern;
            style.drumPattern = row.drumPattern;
            style.hatGrid = row.hatGrid;
            style.hatRolls = row.hatRolls;
            style.hatRide = row.hatRide;
            style.hatTicks = row.hatTicks;
            style.hatOpenRate = row.openRate;
            style.hatLevel = row.hatLevel;
            style.hatGhostRate = row.ghostRate;
            style.hatPattern = row.hatPattern;
        }
    return style;
}
} // namespace composertest
