#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The one way the studio walks a folder that the user controls (kits, groove and phrase
// MIDI, genre folders). Such folders can hold links that loop back, whole sample
// libraries, pipes and devices, so every walk is bounded and only regular files come back.
namespace folderlisting
{
/** How far a walk may go. */
struct WalkLimits
{
    int maxDepth = 16;       // folder levels below the root
    int maxFiles = 50000;    // matching files returned
    int maxEntries = 400000; // directory entries looked at
};

/** Every regular file below root (recursively, following links to folders but never into a
    folder already visited) whose extension, compared without regard to case, is one of
    extensions (lower-case, with the dot: ".wav"). Files come grouped by extension in the
    order given, each group sorted by full path, so the result does not depend on the
    order in which the file system lists a folder. */
juce::Array<juce::File> filesBelow(const juce::File& root, const juce::StringArray& extensions,
                                   const WalkLimits& limits = {});

/** The regular files directly inside folder whose extension matches (without regard to
    case), sorted by full path. */
juce::Array<juce::File> filesIn(const juce::File& folder, const juce::StringArray& extensions);

/** Sorts files by full path text (code-point order, letter case counts). */
void sortByFullPath(juce::Array<juce::File>& files);

/** Every file directly inside folder (hidden ones and links included, folders not), most
    recently modified first; equal times by name in code-point order. */
juce::Array<juce::File> filesNewestFirst(const juce::File& folder);

/** The sub-folders directly inside folder, sorted by full path. */
juce::Array<juce::File> subFoldersOf(const juce::File& folder);

/** The number of entries directly inside folder, hidden ones included, counted up to the
    walk's entry limit; 0 when unreadable. */
int64_t countEntries(const juce::File& folder);

/** The modification time of a file or folder in milliseconds since 1970 (seconds and
    nanoseconds); 0 when it cannot be read. */
int64_t modificationTimeMilliseconds(const juce::File& file);
} // namespace folderlisting
