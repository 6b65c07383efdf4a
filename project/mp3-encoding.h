#pragma once

#include <juce_core/juce_core.h>

// MP3 files are made by the system's ffmpeg, started as a child process: the studio renders a
// WAV file first and hands it over.
namespace mp3encoding
{
/** True when the destination asks for an MP3 file (extension ".mp3", any case). */
bool isMp3Destination(const juce::File& destination);

/** The ffmpeg to run: the user's Tools folder first, then the usual install places and PATH;
    a missing one gives a file that does not exist. */
juce::File findEncoder();

/** A new hidden WAV file name beside destination for the audio to be encoded. */
juce::File temporaryWavBeside(const juce::File& destination);

/** Encodes wav into destination as a stereo MP3: the encoder writes a hidden file beside
    destination, which then replaces it, so destination never holds half a file. Empty on
    success, else the message for the user. Waits for the encoder (at most a few minutes). */
juce::String encodeWavToMp3(const juce::File& wav, const juce::File& destination);
} // namespace mp3encoding
