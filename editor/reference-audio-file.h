#pragma once

#include <juce_core/juce_core.h>

// The per-genre reference audio choices kept in the renderer folder: one JSON object whose
// members are genre ids and whose values are absolute paths (empty once cleared).
namespace referenceaudio
{
inline constexpr const char* kReferencesFile = "audio-references.json";

/** The stored path for the genre as an absolute path; empty when the file, the member or
    its value is missing, empty or not an absolute path. Never checks that the file exists. */
juce::String readAudioReferences(const juce::File& rendererFolder, const juce::String& genreId);
} // namespace referenceaudio
