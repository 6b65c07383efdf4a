#pragma once

#include <juce_core/juce_core.h>

// audio-references.json in the renderer folder: one reference audio path per genre id, or
// the empty text once the genre's reference was cleared. Only paths are kept; the audio
// never leaves the user's disk.
namespace referenceaudio
{
inline constexpr const char* kReferencesFile = "audio-references.json";
inline constexpr juce::int64 kLargestReferenceBytes = 268435456;
inline constexpr const char* kPatterns = "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg";

/** A file of this size may guide a beat (up to 256 MiB, inclusive). */
constexpr bool sizeAccepted(juce::int64 bytes)
{
    return bytes >= 0 && bytes <= kLargestReferenceBytes;
}

/** The stored path for the genre as an absolute path; empty when the file, the member or its
    value is missing or empty, or the value is not an absolute path. No existence check. */
juce::String readAudioReferences(const juce::File& rendererFolder, const juce::String& genreId);

/** Stores the path (empty: clears) for the genre, keeping the other genres; a file that holds
    no JSON object is replaced. False for an empty genre, a path that is missing, a folder or
    too large, or a write that failed. */
bool writeAudioReference(const juce::File& rendererFolder, const juce::String& genreId, const juce::String& path);
} // namespace referenceaudio
