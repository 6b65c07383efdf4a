/*
 * Builds the log paths from the studio's documents folder and hands each line, with its path, to
 * trace::appendLine. A take id passes two guards on the way: takeFileStem turns it into a usable
 * name, and childInside checks the joined path.
 */
#include "genres/take-logs.h"

#include "common/paths.h"
#include "common/trace-sink.h"
#include "genres/safe-file-names.h"

namespace
{
constexpr const char* kUnknownTakeName = "unknown";
// Besides letters and digits, the marks a take id keeps in its file name.
constexpr const char* kTakeIdMarks = "-_";
constexpr const char* kLogExtension = ".log";

juce::String takeFileStem(const juce::String& takeId)
{
    const auto trimmed = takeId.trim();
    // Tested on the typed text, because the replacement below would already have turned a leading
    // "." into "-".
    if (trimmed.startsWithChar('.') || trimmed.startsWithChar('~'))
        return kUnknownTakeName;
    auto stem = safenames::keepSafeCharacters(trimmed, kTakeIdMarks);
    return safenames::isUsableComponent(stem) ? stem : juce::String(kUnknownTakeName);
}
} // namespace

juce::File logsFolder()
{
    return paths::studioDocumentsFolder().getChildFile(kLogsFolderName);
}

juce::File compositionTraceFile()
{
    return logsFolder().getChildFile(kCompositionTraceFileName);
}

juce::File takeLogFile(const juce::String& takeId)
{
    auto takes = logsFolder().getChildFile(kTakeLogsFolderName);
    auto file = safenames::childInside(takes, takeFileStem(takeId) + kLogExtension);
    // An empty File here means childInside gave no path, so the take shares unknown.log.
    return file == juce::File() ? takes.getChildFile(juce::String(kUnknownTakeName) + kLogExtension) : file;
}

void appendCompositionTraceLine(const juce::String& eventText)
{
    trace::appendLine(compositionTraceFile(), eventText);
}

void appendTakeLogLine(const juce::String& takeId, const juce::String& eventText)
{
    trace::appendLine(takeLogFile(takeId), eventText);
}
