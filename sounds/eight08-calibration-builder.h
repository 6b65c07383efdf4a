#pragma once

#include "sounds/eight08-calibration.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The shipped 808 calibration: every 808 file of the built-in kits, measured once when the
// kits are built, so the studio plays them in key without guessing from their file names.

/** How far a built-in 808 may be moved from its measured root: an octave either way. */
inline constexpr int kEight08UsableSpan = 12;

/** The calibration of one 808 sound measured with the studio's sample-pitch rule in two
    windows of its body (after the attack's pitch bend), or in the loaders' windows when it
    is too short for those: its root note and fine tune, and the octave either side of the
    root as its usable range. Empty when no steady pitch is found. */
std::optional<Eight08Profile> measureEight08Calibration(const juce::AudioBuffer<float>& audio, double sampleRate);

/** The measured profiles of the 808 files of every kit folder in kitsFolder, in folder and
    file order. Each profile's path is the file's path relative to relativeTo. Files whose
    pitch cannot be measured are left out and named in unmeasured. */
std::vector<Eight08Profile> measureBuiltInEight08s(const juce::File& kitsFolder, const juce::File& relativeTo,
                                                   juce::StringArray& unmeasured);

/** Writes the profiles as a calibration file (an object whose "samples" array holds one
    entry per profile) as a whole write. False when it could not be written. */
bool writeEight08CalibrationFile(const juce::File& target, const std::vector<Eight08Profile>& profiles);
