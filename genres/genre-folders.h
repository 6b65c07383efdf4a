#pragma once

#include <juce_core/juce_core.h>

// The per-genre folders in the studio's documents folder: Genres/<folder> with its Kits and
// Charts folders, their README texts, genre.json and topsongs.json. A genre text becomes a
// folder name here, so every name is reduced to one safe path component inside Genres.

inline constexpr const char* kGenresFolderName = "Genres";
inline constexpr const char* kKitsFolderName = "Kits";
inline constexpr const char* kChartsFolderName = "Charts";
inline constexpr const char* kReadmeFileName = "README.txt";
inline constexpr const char* kGenreJsonFileName = "genre.json";
inline constexpr const char* kTopSongsFileName = "topsongs.json";

/** Documents/VELTOR Tromz/Genres; not created. */
juce::File genresFolder();

/**
    The genre's folder name: the table row's folder when the text is a table id; otherwise the
    trimmed text with every character outside letters, digits and a few harmless marks turned
    into "-"; "Trap" when that is empty or would not be a safe folder name (starts with "." or "~").
    Never empty.
*/
juce::String genreFolderName(const juce::String& genre);

/** The genre name of a text: its genre id, else its short canonical form; empty when it has neither. */
juce::String genreNameOf(const juce::String& text);

/**
    Genres/<genreFolderName of the text's genre name, or of the text itself when it has none>.
    Only the path is built. An unusable name gives the Trap folder, so the result always lies
    inside the genres folder.
*/
juce::File genreFolder(const juce::String& genre);

/** The folder of a genre name, or an empty File when the name cannot be a safe folder name ("..", "~x", blank). */
juce::File safeGenreFolderFor(const juce::String& genreName);

/** The process-wide recursive lock that guards every write into the genre folders. */
juce::CriticalSection& genreFolderLock();

/** Makes whatever is missing of the genre's folder; never overwrites. Callers hold genreFolderLock(). */
void createGenreFolder(const juce::String& genre);

/** Once per process: the genres folder and the folders of all 22 table genres. */
void ensureGenreFolders();

/** ensureGenreFolders, then the folder of the text's genre name (nothing when it has none). */
void ensureGenreFolder(const juce::String& genre);

/** The existing Kits folders of all genre folders, sorted by genre folder name. Takes no lock. */
juce::Array<juce::File> listKitFolders();
