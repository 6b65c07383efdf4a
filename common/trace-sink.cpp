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

juce::String lineEndingWith(juce::int64 epochMilliseconds, const juce::String& eventText, const char* ending)
{
    return juce::String(epochMilliseconds) + " | " + withoutControlCharacters(eventText) + ending;
}
} // namespace

juce::String withoutControlCharacters(const juce::String& text)
{
    // Most lines hold no control character: they are shared as they are.
    const auto noControlCharacter = [&text] {
        for (auto character : text)
            if (isControlCharacter(character))
                return false;
        return true;
    };
    if (noControlCharacter())
        return text;

    juce::String cleaned;
    cleaned.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto character : text)
        cleaned += isControlCharacter(character) ? static_cast<juce::juce_wchar>(' ') : character;
    return cleaned;
}

juce::String formatLine(juce::int64 epochMilliseconds, const juce::String& eventText)
{
    return lineEndingWith(epochMilliseconds, eventText, "\n");
}

namespace
{
thread_local LineBatch* currentBatch = nullptr;

// One write with O_APPEND lands the whole text at the end of the file, after every line
// written before it, whichever thread or process wrote those. Nothing is synced to disk:
// composing never waits for the disk because of its log. O_NONBLOCK keeps open() from
// waiting on a FIFO, which only a regular file passes after that. The folder is made only
// when the file cannot be opened without it.
void appendToFile(const juce::File& file, const juce::String& lines)
{
    const auto path = file.getFullPathName();
    const auto openForAppending = [&path] {
        return ::open(path.toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, kNewLogFileMode);
    };
    int descriptor = openForAppending();
    if (descriptor < 0 && errno == ENOENT && file.getParentDirectory().createDirectory())
        descriptor = openForAppending();
    if (descriptor < 0)
        return;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        writeWhole(descriptor, lines.toRawUTF8(), lines.getNumBytesAsUTF8());
    ::close(descriptor);
}
} // namespace

void appendLine(const juce::File& file, const juce::String& eventText)
{
    // The text holds no line break any more: users cannot forge extra lines.
    const auto line = lineEndingWith(juce::Time::currentTimeMillis(), eventText, "\r\n");
    if (currentBatch != nullptr)
        currentBatch->keep(file, line);
    else
        appendToFile(file, line);
}

LineBatch::LineBatch()
    : outer(currentBatch)
{
    if (outer == nullptr)
        currentBatch = this;
}

LineBatch::~LineBatch()
{
    if (outer != nullptr)
        return;
    currentBatch = nullptr;
    for (const auto& file : pending)
        appendToFile(file.file, file.lines);
}

void LineBatch::keep(const juce::File& file, const juce::String& line)
{
    for (auto& kept : pending)
        if (kept.file == file)
        {
            kept.lines += line;
            return;
        }
    pending.push_back({ file, line });
}

void printEvent(const juce::String& eventText)
{
    std::fputs((eventText + "\n").toRawUTF8(), stdout);
    std::fflush(stdout);
}
} // namespace trace
