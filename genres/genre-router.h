#pragma once

#include "song/listening-switches.h"
#include "song/parsed-style.h"

#include <juce_core/juce_core.h>

// The genre router names, for a style's genre, the composition strategy, the performer or
// legacy path and the harmony, instrument and groove approaches, and says whether the
// genre's melodic layers go through the genre performers.

struct GenreRoute
{
    juce::String genre;
    juce::String sub;
    juce::String composition;
    juce::String performance;
    juce::String harmony;
    juce::String instrument;
    juce::String groove;
    bool pe = false;
    bool countryLegacy = false;
    juce::String description;
};

/** Routes a style's sub-style (a profile id), family and dark pocket flag; also replaces
    lastRoute, the studio's most recent route (message thread only). */
GenreRoute routeGenre(const juce::String& subStyle, const juce::String& family, bool darkPocket, GenreRoute& lastRoute);

/** The route's one-line trace text, "[GenreRouter] genre=... | description". */
juce::String genreRouteLine(const GenreRoute& route);

/** Copies the route into lastRoute, prints its line and appends it to the composition trace. */
void traceGenreRoute(const GenreRoute& route, GenreRoute& lastRoute);

/** Whether the style's melodic layers go through the genre performers, under the studio's
    listening switches; routes the style, so it replaces lastRoute. */
bool performanceEngineEnabled(const ParsedStyle& style, const ListeningSwitches& switches, GenreRoute& lastRoute);
