#pragma once

#include "online/web-sources.h"

#include <juce_core/juce_core.h>

// Finding a well-known song of an artist: the credit rule and the chart-mirror reader are
// pure; the fetches ask the chart mirrors and the streaming service's API.

/** A song found for an artist; `found` false means nothing (empty texts, rank 0). */
struct ArtistSongMatch
{
    bool found = false;
    juce::String title;
    juce::String artist;
    juce::String source; // "billboard" (chart mirror) or "deezer" (streaming service)
    int rank = 0;
};


/** How well a normalised artist query matches a normalised credit: 1000 equal, 800 the
    leading credited name, 600 or 500 (after " featuring ", " feat ", " with ") another
    credited name, 0 when the credit does not name the artist. */
int artistCreditScore(const juce::String& query, const juce::String& credit);

/** The row of one chart-mirror document whose artist credit scores highest for the
    normalised query, the better chart position winning ties; not found when nothing scores
    or the text does not parse. */
ArtistSongMatch findArtistInChartMirror(const juce::String& json, const juce::String& query);

/** The body of chart-mirror document 0 or 1, in the order chart study reads them; empty on
    any failure. */
juce::String fetchChartMirrorDocument(int index);

/** The artist's best-known track from the streaming service: the best-matching artist (an
    exact name first, then more fans), then the first of its top tracks credited to the artist,
    else its first top track. Not found on any failure; an artist of fewer than 2 characters
    makes no request. Blocks on the network; never on the message thread. */
ArtistSongMatch fetchArtistTopSongs(const juce::String& artist);
