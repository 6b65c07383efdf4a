#pragma once

#include "song/chart-climate.h"

#include <juce_core/juce_core.h>

// A genre the user has taught with reference audio is composed from what the learning pass
// measured: the profile it leaves in the genre's learning folder becomes the genre's climate.
namespace learnedprofile
{
/** The learning folder's genre/profile.json, strictly checked: a valid climate (family, summary
    line, energy from the rhythmic density, darkness from the brightness) or the untouched
    default, not valid. Reads one file; creates, changes and deletes nothing. */
ChartClimate readLearnedGenreProfile(const juce::String& genreId);
} // namespace learnedprofile
