#pragma once

#include "sounds/loaded-sample.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// The tuning the kit loader measures in each sample of a built-in kit, kept beside the kit's
// files when the kit is built. Measuring the pitch of every built-in hit is most of what
// loading the kits costs, and the files never change after the build, so the loader reads
// the measurement instead of repeating it.
inline constexpr const char* kKitTuningsFileName = "kit-tunings.json";

/** One sample's tuning as the loader's pitch rule left it, with the size of the file it was
    measured in. */
struct StoredTuning
{
    juce::int64 bytes = 0;
    bool tuned = false;
    int rootNote = 0;
    float fineTuneCents = 0.0f;
};

/** The stored tunings of one kit folder, by sample file name. */
struct KitTunings
{
    std::map<juce::String, StoredTuning> byFileName;
    juce::int64 writtenAtMilliseconds = 0;

    /** The tuning measured in this very file: its name is listed with its current size and the
        file has not changed since the tunings were written. Null otherwise (measure again). */
    const StoredTuning* find(const juce::File& sampleFile) const;
};

/** Reads a kit folder's tunings; empty when there are none or the file is not a valid store. */
KitTunings readKitTunings(const juce::File& kitFolder);

/** Writes the tunings of these loaded samples (as the loader tuned them) into their kit folder
    as a whole write. False when it could not be written. */
bool writeKitTunings(const juce::File& kitFolder, const std::vector<LoadedSample>& samples);

/** Sets the sample's tuning to the stored one. */
void applyStoredTuning(LoadedSample& sample, const StoredTuning& stored);
