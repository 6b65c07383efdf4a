#pragma once

#include <juce_core/juce_core.h>

/** The studio's own FX pack: risers and impacts made at build time in the Resources folder's
    "FX Samples", with a catalogue in the format of the user's FX catalogue. */
namespace builtinfx
{
/** The name of the pack's folder inside the user's FX Samples folder. */
inline constexpr const char* kPackFolderName = "VELTOR Tromz FX";

/** The built-in pack of the Resources folder. */
juce::File resourcesPackFolder();

struct InstallResult
{
    bool ok = false;
    juce::String message;
};

/** Puts the pack at packFolder into the user's FX Samples folder and writes the user's
    catalogue naming its copies, so that songs get risers and impacts. A user who already has
    a catalogue keeps it untouched, and nothing is copied (a success). The message is one line
    for the person installing: what was done, or what went wrong. */
InstallResult installForUser(const juce::File& packFolder);
} // namespace builtinfx
