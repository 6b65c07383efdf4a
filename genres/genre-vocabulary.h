#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The 22 genres the studio knows and the pure text rules that turn free genre text into
// its canonical keys: the genre id (folders, selector, kits, charts), the genre-profile id
// (profiles, router, performers), labels and a few predicates. Nothing here keeps state.

/** One row of the genre table. */
struct GenreEntry
{
    const char* id;
    const char* label;
    const char* folder;
};

inline constexpr int kGenreCount = 22;

// The row order is the search order of every lookup and the item order of the genre selector.
inline constexpr std::array<GenreEntry, kGenreCount> GenreTable { {
    { "hiphop", "Hip Hop/Trap/Rap", "Hip-Hop" },
    { "boombap", "Boom-Bap", "Boom-Bap" },
    { "trap", "Hip Hop/Trap/Rap", "Trap" },
    { "drill", "Drill", "Drill" },
    { "rnb", "R&B", "RnB" },
    { "pop", "Pop", "Pop" },
    { "country", "Country", "Country" },
    { "rock", "Rock", "Rock" },
    { "edm", "EDM", "EDM" },
    { "house", "House", "House" },
    { "funk", "Funk", "Funk" },
    { "afrobeats", "Afrobeats", "Afrobeats" },
    { "amapiano", "Amapiano", "Amapiano" },
    { "reggaeton", "Reggaeton", "Reggaeton" },
    { "lofi", "Lo-Fi", "Lo-Fi" },
    { "jazz", "Jazz", "Jazz" },
    { "gospel", "Gospel", "Gospel" },
    { "phonk", "Phonk", "Phonk" },
    { "jersey", "Jersey Club", "Jersey-Club" },
    { "ukg", "UK Garage", "UK-Garage" },
    { "dnb", "Drum & Bass", "Drum-and-Bass" },
    { "dancehall", "Dancehall", "Dancehall" },
} };

// The dark hip-hop artist words: the artist's name and the label's name. A text naming
// them asks for the sparse, dark hip-hop sound.
inline constexpr const char* kDarkHipHopArtist = "westside gunn";
inline constexpr const char* kDarkHipHopLabel = "griselda";

/** Long-form canonical text, for style words: spellings folded, "&", "+", "/" to spaces, collapsed, trimmed. */
juce::String canonicaliseGenreAliases(const juce::String& text);

/** Short-form canonical text: lower-cased, trimmed, then genre spellings folded (no collapsing). */
juce::String canonicaliseGenreAliasesShort(const juce::String& text);

/** One of the 22 table ids for free genre text, or an empty String when it names none. */
juce::String normaliseGenreId(const juce::String& text);

/** The row whose short-canonicalised id equals the short-canonicalised text; null when none. */
const GenreEntry* findGenreEntry(const juce::String& text);

/** The row's label; otherwise "Trap" for empty text, else the text with its first character upper-cased. */
juce::String genreLabel(const juce::String& text);

/** The genre-profile id for genre or style text: "generic", "hiphop", "boombap", "ukdrill", "drill", "trap", "rnb", "country" or "house". */
juce::String genreProfileId(const juce::String& text);

/** True when the long-form canonical text is a built-in profile id (or "nydrill", "chicagodrill"). */
bool isKnownProfileId(const juce::String& text);

/** True for the genres with a performer of their own (lower-cased, not trimmed). */
bool isPerformerGenre(const juce::String& text);

/** True for "country", "folk" and "americana" (lower-cased, not trimmed). */
bool isCountryFamily(const juce::String& text);

/** Comparison form of song and artist texts: ASCII letters, digits and single spaces only. */
juce::String normaliseSongQuery(const juce::String& text);

/** Every run of two or more spaces becomes one space. */
juce::String collapseSpaces(const juce::String& text);
