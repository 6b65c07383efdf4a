#include "common/trace-sink.h"

#include <cstdio>

namespace trace
{
namespace
{
constexpr size_t kAppendBufferBytes = 16384;
}

juce::String formatLine(juce::int64 epochMilliseconds, const juce::String& eventText)
{
    return juce::String(epochMilliseconds) + " | " + eventText + "\n";
}

void appendLine(const juce::File& file, const juce::String& eventText)
{
    file.getParentDirectory().createDirectory();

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
