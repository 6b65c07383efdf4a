#pragma once

#include <juce_core/juce_core.h>

/** How far a walk through a user's folders may go. User folders can hold symbolic links
    that loop back, or whole sample libraries, so every walk is bounded. */
struct FolderWalkLimits
{
    int maxDepth = 16;     // folder levels below the root
    int maxFiles = 50000;  // matching files returned
    int maxEntries = 400000; // directory entries looked at
};

/** Every regular file below root (recursively, following links to folders but never into a
    folder already visited) whose extension, compared without regard to case, is one of
    extensions (lower-case, with the dot: ".wav"). Files come grouped by extension in the
    order given, each group sorted by full path, so the result does not depend on the
    order in which the file system lists a folder. */
juce::Array<juce::File> findAudioFilesBelow(const juce::File& root, const juce::StringArray& extensions,
                                            const FolderWalkLimits& limits = {});

/** The regular files directly inside folder whose extension matches (without regard to
    case), sorted by full path. */
juce::Array<juce::File> findAudioFilesIn(const juce::File& folder, const juce::StringArray& extensions);

/** The sub-folders directly inside folder, sorted by full path. */
juce::Array<juce::File> subFoldersOf(const juce::File& folder);

/** True for an existing regular file (after following links): never a folder, a device or a pipe. */
bool isRegularFile(const juce::File& file);

/** The number of entries directly inside folder, hidden ones included; 0 when unreadable. */
int64_t countFolderEntries(const juce::File& folder);

/** The modification time of a file or folder in milliseconds since 1970 (seconds and
    nanoseconds); 0 when it cannot be read. */
int64_t modificationTimeMilliseconds(const juce::File& file);
