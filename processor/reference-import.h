#pragma once

#include "neural/reference-features.h"

#include <juce_core/juce_core.h>

// Reference audio the user drops into Downloads/VELTOR Tromz References/<genre> is copied
// into the studio's learning folder before each learning run. The user's files are never
// moved or deleted: the learning clean-up may later remove the studio's copies only.

/** Files considered per genre and run, skipped ones included. */
inline constexpr int kReferenceImportBudget = 32;
/** A WAV header alone is 44 bytes; anything smaller cannot hold audio. */
inline constexpr juce::int64 kSmallestReferenceBytes = 44;

/** A genre id usable as one folder name: no separators and no dots. */
bool isPlainGenreFolderName(const juce::String& genreId);

/** The WAV files of the folder (any case of ".wav", hidden ones too), newest first; equal
    times by name. */
juce::Array<juce::File> referenceWavsNewestFirst(const juce::File& sourceFolder);

/** Copies the newest reference WAVs of sourceFolder that destinationFolder does not hold yet
    (by name), that its learning archive has not learned already (the clean-up removed their
    copies) and whose size is within the limits (up to kLargestReferenceBytes). Each copy is
    complete before it appears and keeps its original's modification time. Returns how many
    were copied. */
int importReferenceWavs(const juce::File& sourceFolder, const juce::File& destinationFolder);
