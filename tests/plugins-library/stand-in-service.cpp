/*
 * Writes executable shell scripts that append their arguments to a file in their own folder, and
 * reads that file back by polling, so a test and its script share nothing but the file.
 */
#include "stand-in-service.h"

#include "common/paths.h"
#include "support/sandbox.h"

namespace standin
{
namespace
{
constexpr const char* kRunsFile = "runs.txt";
constexpr int kRunsLimitMs = 120000;
constexpr int kRunsPollMs = 10;
}

juce::File writeService(const juce::String& folderName, const juce::String& body)
{
    const auto folder = sandbox::freshFolder(folderName);
    const auto script = folder.getChildFile("stand-in service");
    const auto runsFile = folder.getChildFile(kRunsFile).getFullPathName().quoted('\'');
    // Appending with >> keeps the earlier runs, and $* puts the arguments of one run on one line,
    // which is what runs counts.
    script.replaceWithText("#!/bin/sh\nulimit -c 0\nprintf '%s\\n' \"$*\" >> " + runsFile + "\n" + body + "\n", false, false, "\n");
    script.setExecutePermission(true);
    return script;
}

juce::String realServiceBody()
{
    // With exec the service takes over the shell's process, so its exit status and signals are its
    // own.
    return "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" exec "
           + paths::instrumentServiceExecutable().getFullPathName().quoted('\'') + " \"$@\"";
}

juce::StringArray runs(const juce::File& service)
{
    juce::StringArray lines;
    lines.addLines(service.getSiblingFile(kRunsFile).loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

bool waitForRuns(const juce::File& service, int count)
{
    const auto deadline = juce::Time::getMillisecondCounter() + kRunsLimitMs;
    while (runs(service).size() < count)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep(kRunsPollMs);
    }
    return true;
}
} // namespace standin
