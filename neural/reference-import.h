#pragma once

#include "neural/reference-features.h"

#include <juce_core/juce_core.h>

// Reference audio that the user drops into the references folder is copied, never moved,
// into the family's learning folder, so the learning pass's clean-up only ever deletes a
// copy and the user's own file stays where they put it.
namespace referenceimport
{
inline constexpr int kMostFilesLookedAtPerFolder = 32;
inline constexpr juce::int64 kSmallestReferenceBytes = 44;

/** Copies the 32 most recently modified "*.wav" files of originalsFolder (44 bytes to 64 MiB)
    into familyFolder, keeping their modification times, unless a file of that name is
    already there or the family's learning archive already learned that very file. Creates
    familyFolder when there is something to copy. shouldStop is asked before every file.
    Returns the number of files copied. */
int copyNewReferences(const juce::File& originalsFolder, const juce::File& familyFolder, const ShouldStop& shouldStop);
} // namespace referenceimport
