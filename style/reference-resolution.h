#pragma once

#include <juce_core/juce_core.h>

class ChartStore;

// Turning a SONG / ARTIST text into a title and an artist: split when both were typed, matched
// against the stored charts, or looked up as an artist in the artist cache, the charts, the
// genres' top-song files and (when allowed) the web. The charts are the studio's own store.

struct ResolvedReference
{
    juce::String query;
    juce::String title;
    juce::String artist;
    juce::String display;
    juce::String source { "none" };
    bool verified = false;
    bool hasDisplay = false;
};

inline constexpr const char* kArtistTopSongsFileName = "artist_top_songs.json";

/** The record of a query, title and artist (all trimmed): `display` is "title - artist",
    the title alone, or the query when there is no title. */
ResolvedReference makeResolvedReference(const juce::String& query, const juce::String& title,
                                        const juce::String& artist, const juce::String& source, bool verified);

/** Splits at the first occurrence of the separator when both trimmed sides have at least two
    characters and the separator does not open the text. */
bool splitReferenceAt(const juce::String& text, const juce::String& separator, juce::String& left,
                      juce::String& right);

/** A normalised text that reads as a song title: two or more words and six characters, or one
    of the well-known one-word titles. */
bool isSongLikeTitle(const juce::String& normalised);

/** A normalised text that names an artist of the built-in list or of the stored charts. */
bool isKnownArtist(const juce::String& normalised, ChartStore& charts);

/** A normalised text that names an artist of a stored chart hit or of the US number one. */
bool isChartArtist(const juce::String& normalised, ChartStore& charts);

/** The user application data folder's VELTOR Tromz/artist_top_songs.json. */
juce::File artistTopSongsFile();

/** Remembers the song found for a normalised artist key; the file is rewritten whole. */
void storeArtistTopSong(const juce::String& key, const juce::String& title, const juce::String& artist,
                        const juce::String& source);

/** Resolves the typed text; the web is asked only when allowNetwork is set. */
ResolvedReference resolveReference(const juce::String& text, bool allowNetwork, ChartStore& charts);

/** The artist lookup behind resolveReference. */
ResolvedReference resolveArtistReference(const juce::String& query, bool allowNetwork, ChartStore& charts);
