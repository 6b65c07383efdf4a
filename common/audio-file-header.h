#pragma once

#include <juce_core/juce_core.h>

// What an audio file's own header says, checked against the file's real size before any
// decoder sees it. A header may lie about every number it holds (chunk lengths, frame
// counts, channels, bits per sample); each is bounded here, so a damaged or hostile file
// costs no more than it actually holds.
namespace audioheader
{
enum class Container
{
    wav,
    aiff,
    flac,
    oggVorbis,
    mp3,
};

/** The most channels any decoder is ever asked for: the WAV and AIFF readers convert frames
    through a buffer of 5,760 bytes and stop making progress on larger frames. */
inline constexpr int kMostChannelsEver = 64;

struct HeaderCheck
{
    juce::String problem; // empty when the header is sound
    Container container = Container::wav;
    int channels = 0;        // 0 when only the decoder can tell (Ogg Vorbis, MP3)
    int bitsPerSample = 0;   // 0 likewise
    juce::int64 frames = 0;  // held by the file (WAV, AIFF) or declared (FLAC); 0 for Ogg Vorbis and MP3

    // WAV and AIFF only: a header holding nothing but the format and the sample chunk's own
    // header, for exactly `frames` frames, and where those frames' bytes lie in the file. A
    // decoder given this header followed by those bytes never sees a metadata chunk.
    juce::MemoryBlock cleanHeader;
    juce::int64 sampleBytesStart = 0;
    juce::int64 sampleBytes = 0;

    bool isSound() const { return problem.isEmpty(); }
};

/** Reads the header of the audio file in `input` (seekable, of known length) and checks it:
    a known container; for WAV and AIFF a format chunk of plain or floating-point PCM with
    8, 16, 24 or 32 bits and a sample chunk, with the frame count cut to what the file holds;
    for FLAC a stream header with a stated length. Channels must be 1..mostChannels. */
HeaderCheck inspect(juce::InputStream& input, int mostChannels);
} // namespace audioheader
