#pragma once

#include "genres/genre-profile.h"

#include <juce_core/juce_core.h>

// Genre profile files, GenreProfiles/<profile id>.json, read over the built-in profile of that
// id field by field. The studio never writes them; the user's copy in the documents folder
// wins over the copy in the program's Resources folder.

inline constexpr const char* kGenreProfilesFolderName = "GenreProfiles";

// A profile is a few KiB; anything far larger is not a profile and is not read.
inline constexpr juce::int64 kMaxGenreProfileFileBytes = 512 * 1024;

/** The folders searched, in order: Documents/VELTOR Tromz/GenreProfiles, then Resources/GenreProfiles. */
juce::Array<juce::File> genreProfileFolders();

/** The profile file for the genre text in the given folders: the first candidate that is a file, or an empty File. */
juce::File findGenreProfileFile(const juce::String& genre, const juce::Array<juce::File>& folders);

/** The built-in profile of the text's profile id with its profile file read over it; never fails. */
GenreProfile loadGenreProfile(const juce::String& genre);

/** loadGenreProfile searching the given folders instead of genreProfileFolders(). */
GenreProfile loadGenreProfileFrom(const juce::String& genre, const juce::Array<juce::File>& folders);

/** Applies a parsed profile file to the profile; false (and a partly changed profile) when it is not an object with a non-empty "id". */
bool readGenreProfileJson(const juce::var& json, GenreProfile& profile);
