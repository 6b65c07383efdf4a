#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <limits>
#include <memory>

// The one way the studio opens an audio file that the user or another program controls.
// The file's header is checked (see audioheader::inspect) before a decoder sees it; the
// decoder is given only the format and the samples the file really holds; the reader it
// makes is checked again against the caller's caps before any sample is read; and
// decoding is bounded in time.
namespace audiofile
{
struct Limits
{
    juce::int64 largestFileBytes = 0;
    double longestSeconds = std::numeric_limits<double>::infinity(); // a file of exactly this length is accepted
    juce::int64 mostFrames = std::numeric_limits<int>::max();
    int mostChannels = 8;
    double highestSampleRate = 768000.0;
};

struct OpenedFile
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null when the file was refused
    juce::String problem;                            // why it was refused
};

/** Opens a regular file of at most limits.largestFileBytes whose contents are the format
    its extension names (.wav/.bwf, .aif/.aiff, .flac, .ogg, .mp3, in any letter case). */
OpenedFile open(const juce::File& file, const Limits& limits);

/** Opens audio of any of those formats from a seekable stream of known length. */
OpenedFile open(std::unique_ptr<juce::InputStream> input, const Limits& limits);

/** Longer than any sound file of the studio's caps takes to decode. */
inline constexpr std::chrono::milliseconds kDecodingTimeBudget{10000};

/** What decoding does with a sample that is not finite (NaN or infinite). */
enum class NonFiniteSamples
{
    silence, // it becomes 0
    refuse,  // the whole decode fails
};

/** Decodes the reader's first destination.getNumSamples() frames into `destination` (one
    channel of the file per channel of the buffer) in blocks, giving up once decoding has
    taken longer than `budget`. Samples that are not finite become silence, or fail it. */
bool decode(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& destination,
            std::chrono::milliseconds budget = kDecodingTimeBudget,
            NonFiniteSamples nonFinite = NonFiniteSamples::silence);
} // namespace audiofile
