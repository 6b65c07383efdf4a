#pragma once

#include <juce_core/juce_core.h>

#include <span>

/** A well-known song and the beat it stands for. */
struct ReferenceSong
{
    const char* aliases; // "|"-separated title and artist spellings; the first is the display title
    const char* genre;   // a style family id, or "indie"
    const char* mood;    // one emotion word
    float bpm;
    int rootNote;        // 0..11, -1 = not given
    bool isMinor;
    int scaleIndex;
    float swing;
};

/** The built-in reference songs, in search order. */
std::span<const ReferenceSong> referenceSongs();

/** The row whose title or artist spelling best matches the text, or nullptr. Texts shorter
    than three characters never match. */
const ReferenceSong* findReferenceSong(const juce::String& text);

/** How well one normalised alias matches a normalised query: an equal alias scores above
    1000, an alias inside the query above 600, all of the alias's longer words inside the
    query above 400, the query inside the alias above 300; 0 is no match. */
int referenceAliasScore(const juce::String& alias, const juce::String& query);

/** The display title of a row: its first alias. */
juce::String referenceSongTitle(const ReferenceSong& song);

/** A tempo for a reference without any network: the matched song's tempo, else the first
    number 60..200 in the text, else 0. */
int localSongBpm(const juce::String& text);
