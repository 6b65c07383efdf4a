#pragma once

#include <juce_core/juce_core.h>

// The service's command line. It arrives as the argument array the caller started the
// process with and is never joined and split again, so a blank or a quote inside a path
// cannot change where one argument ends.
enum class ServiceCommandKind
{
    invalid,
    scanInstruments,
    scanEffects,
    render,
};

struct ServiceCommand
{
    ServiceCommandKind kind = ServiceCommandKind::invalid;
    juce::String formatName;
    juce::String pluginFileOrIdentifier;
    juce::String scanOutputPath;
    juce::String jobPath;
};

/** Exit codes of the service, as its caller reads them. */
namespace exitcode
{
inline constexpr int kDoneOrCancelled = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadCommandLine = 2;
} // namespace exitcode

/** Reads the arguments (without the program name); anything not recognised is invalid. */
ServiceCommand parseServiceCommand(const juce::StringArray& arguments);
