#include "common/trace-sink.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trace
{
namespace
{
constexpr mode_t kNewLogFileMode = 0644;

bool isControlCharacter(juce::juce_wchar character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F) || character == 0x2028 || character == 0x2029;
}

void writeWhole(int descriptor, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}
} // namespace

juce::String withoutControlCharacters(const juce::String& text)
{
    juce::String cleaned;
    cleaned.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto character : text)
        cleaned += isControlCharacter(character) ? static_cast<juce::juce_wchar>(' ') : character;
    return cleaned;
}

juce::String formatLine(juce::int64 epochMilliseconds, const juce::String& eventText)
{
    return juce::String(epochMilliseconds) + " | " + withoutControlCharacters(eventText) + "\n";
}

void appendLine(const juce::File& file, const juce::String& eventText)
{
    file.getParentDirectory().createDirectory();

    // The only "\n" left is the line end: text from users cannot forge extra lines.
    auto line = formatLine(juce::Time::currentTimeMillis(), eventText).replace("\n", "\r\n");

    // One write with O_APPEND lands the whole line at the end of the file, after every line
    // written before it, whichever thread or process wrote those. The line is not synced to
    // disk: composing never waits for the disk because of its log. O_NONBLOCK keeps open()
    // from waiting on a FIFO, which only a regular file passes after that.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, kNewLogFileMode);
    if (descriptor < 0)
        return;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        writeWhole(descriptor, line.toRawUTF8(), line.getNumBytesAsUTF8());
    ::close(descriptor);
}

void printEvent(const juce::String& eventText)
{
    std::fputs((eventText + "\n").toRawUTF8(), stdout);
    std::fflush(stdout);
}
} // namespace trace
