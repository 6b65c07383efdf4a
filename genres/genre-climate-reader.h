#pragma once

#include "song/chart-climate.h"

#include <juce_core/juce_core.h>

/**
    The climate that the genre's genre.json records once a learning tool has written learned
    values into it ("learningSchema" 2, "learnCount" at least 1, a "climate" object); the
    default, invalid climate otherwise. Reads one file, takes no lock.
*/
ChartClimate readGenreClimate(const juce::String& genre);

/** The 32-bit FNV-1a hash of the text's characters, each taken modulo 256. */
uint32_t fnv1aOfCharacters(const juce::String& text);
