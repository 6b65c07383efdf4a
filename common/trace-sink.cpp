#include "common/trace-sink.h"

#include <cstdio>

namespace trace
{
namespace
{
constexpr size_t kAppendBufferBytes = 16384;

bool isControlCharacter(juce::juce_wchar character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F) || character == 0x2028 || character == 0x2029;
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

    juce::FileOutputStream stream(file, kAppendBufferBytes);
    if (!stream.openedOk())
        return;
    stream.writeText(line, false, false, nullptr);
    stream.flush();
}

void printEvent(const juce::String& eventText)
{
    std::fputs((eventText + "\n").toRawUTF8(), stdout);
    std::fflush(stdout);
}
} // namespace trace
