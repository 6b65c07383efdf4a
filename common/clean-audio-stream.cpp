/*
 * Joins a header held in memory and a range of bytes in a file into one seekable stream. The
 * shared position counts across both parts; setPosition and read move it, and read turns it into a
 * place in the file. The file's own position carries nothing between calls.
 */
#include "common/clean-audio-stream.h"

#include <algorithm>
#include <cstring>

CleanAudioStream::CleanAudioStream(juce::MemoryBlock headerToUse, std::unique_ptr<juce::InputStream> fileToRead,
                                   juce::int64 start, juce::int64 bytes)
    : header(std::move(headerToUse)), file(std::move(fileToRead)), sampleBytesStart(start), sampleBytes(bytes)
{
}

juce::int64 CleanAudioStream::getTotalLength()
{
    return static_cast<juce::int64>(header.getSize()) + sampleBytes;
}

bool CleanAudioStream::isExhausted()
{
    return position >= getTotalLength();
}

juce::int64 CleanAudioStream::getPosition()
{
    return position;
}

bool CleanAudioStream::setPosition(juce::int64 newPosition)
{
    // A seek out of range lands on the nearest end, so read never meets a negative offset.
    position = std::clamp<juce::int64>(newPosition, 0, getTotalLength());
    return true;
}

int CleanAudioStream::read(void* destination, int bytes)
{
    auto* out = static_cast<char*>(destination);
    int done = 0;
    const auto headerBytes = static_cast<juce::int64>(header.getSize());

    if (bytes > 0 && position < headerBytes)
    {
        const int fromHeader = static_cast<int>(std::min<juce::int64>(bytes, headerBytes - position));
        std::memcpy(out, static_cast<const char*>(header.getData()) + position, static_cast<size_t>(fromHeader));
        done += fromHeader;
        position += fromHeader;
    }

    const int wanted = static_cast<int>(std::min<juce::int64>(bytes - done, getTotalLength() - position));
    // One call can cross from header to samples, since position and done have already moved past
    // the header part. With a 44-byte header and samples starting at 1000, position 50 reads the
    // file at 1006.
    if (wanted > 0 && file->setPosition(sampleBytesStart + position - headerBytes))
    {
        // A file that shrank since its header was checked gives fewer bytes; the decoders
        // take a short read as silence.
        const int got = std::max(0, file->read(out + done, wanted));
        done += got;
        position += got;
    }
    return done;
}
