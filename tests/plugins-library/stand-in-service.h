#pragma once

#include <juce_core/juce_core.h>

// A stand-in for the instrument service: a shell script that notes each run's arguments in
// runs.txt beside itself and then does what the test wrote (hang, crash, write files, or
// hand the run on to the real service).
namespace standin
{
/** Writes the script into a new sandbox folder; `body` runs with the service's arguments. */
juce::File writeService(const juce::String& folderName, const juce::String& body);

/** A body that hands every run to the built service (without its leak check, which the test
    plug-ins' own copies of the framework would trip at exit). */
juce::String realServiceBody();

/** The arguments of each run so far, one line per run. */
juce::StringArray runs(const juce::File& service);

/** Waits until at least `count` runs have been noted (a running stand-in notes its run before
    anything else), for at most a generous limit; false when they never were. */
bool waitForRuns(const juce::File& service, int count);

/** A body line that ends the script by a signal, as a crashing plug-in would. */
inline constexpr const char* kCrash = "kill -SEGV $$";

/** A body line that never ends by itself. */
inline constexpr const char* kHang = "exec sleep 600";
} // namespace standin
