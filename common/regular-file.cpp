#include "common/regular-file.h"

#include "common/text-decoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile
{
namespace
{
bool statSaysRegularWithin(const struct stat& status, juce::int64 maxBytes)
{
    return S_ISREG(status.st_mode) && maxBytes >= 0 && static_cast<juce::int64>(status.st_size) <= maxBytes;
}
} // namespace

bool isRegularFileWithin(const juce::File& file, juce::int64 maxBytes)
{
    struct stat status {};
    if (file == juce::File() || ::stat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return false;
    return statSaysRegularWithin(status, maxBytes);
}

std::optional<juce::MemoryBlock> readBytes(const juce::File& file, juce::int64 maxBytes)
{
    if (file == juce::File())
        return std::nullopt;

    // O_NONBLOCK keeps open() itself from waiting for a writer when the path is a FIFO.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;

    struct stat status {};
    std::optional<juce::MemoryBlock> result;
    if (::fstat(descriptor, &status) == 0 && statSaysRegularWithin(status, maxBytes))
    {
        juce::MemoryBlock bytes;
        bytes.setSize(static_cast<size_t>(status.st_size));
        size_t filled = 0;
        bool failed = false;
        while (filled < bytes.getSize())
        {
            const auto got = ::read(descriptor, static_cast<char*>(bytes.getData()) + filled, bytes.getSize() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                failed = got < 0;
                break;
            }
            filled += static_cast<size_t>(got);
        }
        // A file that shrank while being read gives what it held; one that grew is cut at
        // the size it had when opened, which the cap allowed.
        if (!failed)
        {
            bytes.setSize(filled);
            result = std::move(bytes);
        }
    }
    ::close(descriptor);
    return result;
}

std::optional<juce::String> readText(const juce::File& file, juce::int64 maxBytes)
{
    const auto bytes = readBytes(file, maxBytes);
    if (!bytes)
        return std::nullopt;
    return textdecoding::decode(bytes->getData(), bytes->getSize());
}
} // namespace regularfile
