/*
 * Turns a file or stream into a checked reader, and later fills a caller's buffer from it. Both
 * open overloads inspect the header first, then hand stream and findings to openInspected, which
 * picks what the decoder may read, creates it and tests the resulting reader against the limits. A
 * refusal at any step comes back as a null reader with a reason, so callers must test the reader
 * before use. decode is a separate step that knows nothing of the limits.
 */
#include "common/audio-file-reader.h"

#include "common/audio-file-header.h"
#include "common/clean-audio-stream.h"
#include "common/regular-file.h"

#include <array>
#include <cmath>
#include <span>

namespace audiofile
{
namespace
{
using audioheader::Container;

constexpr int kDecodeBlockFrames = 65536;

struct ExtensionRow
{
    const char* extension;
    Container container;
};

constexpr std::array<ExtensionRow, 7> kExtensions{{
    {".wav", Container::wav},
    {".bwf", Container::wav},
    {".aif", Container::aiff},
    {".aiff", Container::aiff},
    {".flac", Container::flac},
    {".ogg", Container::oggVorbis},
    {".mp3", Container::mp3},
}};

bool extensionNames(const juce::File& file, Container container)
{
    const juce::String extension = file.getFileExtension();
    for (const auto& row : kExtensions)
        if (row.container == container && extension.equalsIgnoreCase(row.extension))
            return true;
    return false;
}

OpenedFile refuse(const juce::String& why)
{
    return {nullptr, why};
}

std::unique_ptr<juce::AudioFormat> decoderFor(Container container)
{
    switch (container)
    {
    case Container::wav:
        return std::make_unique<juce::WavAudioFormat>();
    case Container::aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    case Container::flac:
        return std::make_unique<juce::FlacAudioFormat>();
    case Container::oggVorbis:
        return std::make_unique<juce::OggVorbisAudioFormat>();
    case Container::mp3:
        return std::make_unique<juce::MP3AudioFormat>();
    }
    return nullptr;
}

juce::String readerProblem(const juce::AudioFormatReader& reader, const audioheader::HeaderCheck& header,
                           const Limits& limits)
{
    const double rate = reader.sampleRate;
    // Written as a negation so that a NaN rate, which fails every comparison, is refused too.
    if (!(rate > 0.0) || rate > limits.highestSampleRate)
        return "unsupported sample rate";
    if (reader.numChannels < 1 || reader.numChannels > static_cast<unsigned int>(limits.mostChannels)
        || (header.channels > 0 && reader.numChannels != static_cast<unsigned int>(header.channels)))
        return "unsupported channel count";
    const juce::int64 frames = reader.lengthInSamples;
    // The decoder may report fewer frames than the header check found, but not more; a header
    // count of 0 sets no bound.
    if (frames < 1 || (header.frames > 0 && frames > header.frames))
        return "no sample data";
    // At 48000 Hz with a limit of 10 seconds, 480000 frames pass and 480001 do not.
    if (frames > limits.mostFrames || static_cast<double>(frames) / rate > limits.longestSeconds)
        return "too long";
    return {};
}

OpenedFile openInspected(std::unique_ptr<juce::InputStream> input, audioheader::HeaderCheck header, const Limits& limits)
{
    if (!header.isSound())
        return refuse(header.problem);

    std::unique_ptr<juce::InputStream> decoderInput;
    // These two are read through the clean header; the others are read from their own bytes, which
    // needs a rewind because inspection has already read from this stream.
    if (header.container == Container::wav || header.container == Container::aiff)
        decoderInput = std::make_unique<CleanAudioStream>(std::move(header.cleanHeader), std::move(input),
                                                          header.sampleBytesStart, header.sampleBytes);
    else if (input->setPosition(0))
        decoderInput = std::move(input);
    else
        return refuse("cannot be read");

    const auto decoder = decoderFor(header.container);
    // The reader owns the stream once it is made; the true flag has the stream deleted if no
    // reader can be made, so the release leaks nothing.
    std::unique_ptr<juce::AudioFormatReader> reader(decoder->createReaderFor(decoderInput.release(), true));
    if (reader == nullptr)
        return refuse("no decoder accepts it");
    if (const auto problem = readerProblem(*reader, header, limits); problem.isNotEmpty())
        return refuse(problem);
    return {std::move(reader), {}};
}
} // namespace

OpenedFile open(std::unique_ptr<juce::InputStream> input, const Limits& limits)
{
    if (input == nullptr)
        return refuse("cannot be opened");
    // Inspection stays a statement of its own: as an argument beside the move, it could run after
    // input was emptied.
    auto header = audioheader::inspect(*input, limits.mostChannels);
    return openInspected(std::move(input), std::move(header), limits);
}

OpenedFile open(const juce::File& file, const Limits& limits)
{
    // A pipe or device would block the open or never end.
    if (!regularfile::isRegularFileWithin(file, limits.largestFileBytes))
        return refuse("not a regular file within the size limit");
    auto input = std::make_unique<juce::FileInputStream>(file);
    if (!input->openedOk())
        return refuse("cannot be opened");

    auto header = audioheader::inspect(*input, limits.mostChannels);
    // Only a sound header is held against the extension; an unsound one goes on, so that its own
    // problem is the one reported.
    if (header.isSound() && !extensionNames(file, header.container))
        return refuse("contents do not match the file extension");
    return openInspected(std::move(input), std::move(header), limits);
}

bool decode(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& destination, std::chrono::milliseconds budget,
            NonFiniteSamples nonFinite)
{
    const auto started = std::chrono::steady_clock::now();
    const int frames = destination.getNumSamples();
    for (int start = 0; start < frames; start += kDecodeBlockFrames)
    {
        // The first block is decoded whatever the budget, and a block under way is not
        // interrupted. 150000 frames make blocks of 65536, 65536 and 18928.
        if (start > 0 && std::chrono::steady_clock::now() - started >= budget)
            return false;
        const int blockFrames = std::min(kDecodeBlockFrames, frames - start);
        if (!reader.read(&destination, start, blockFrames, start, true, true))
            return false;
    }

    // Runs only after the last block has been read. A refusal here or above leaves the buffer
    // partly filled, so its contents count only when the result is true.
    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
        for (float& sample : std::span<float>(destination.getWritePointer(channel), static_cast<size_t>(frames)))
            if (!std::isfinite(sample))
            {
                if (nonFinite == NonFiniteSamples::refuse)
                    return false;
                sample = 0.0f;
            }
    return true;
}
} // namespace audiofile
