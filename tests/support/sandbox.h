#pragma once

#include <juce_core/juce_core.h>

// Every test program runs with HOME and TMPDIR pointing at one fresh temporary folder,
// so nothing a test writes leaves that folder. The folder is removed at exit. Every web
// source points at a closed loopback port, so no test reaches beyond this machine.
namespace sandbox
{
/** Where every web source points inside the sandbox: a loopback port nothing listens on. */
inline constexpr const char* kClosedLoopbackUrl = "http://127.0.0.1:1";

/** Creates the folder and points HOME, TMPDIR and the XDG variables into it, and the web
    sources at the closed loopback port. */
void enter();

/** Removes the folder. */
void leave();

/** The sandbox's root folder (the HOME of the test program). */
juce::File root();

/** A new empty folder inside the sandbox, for one test. */
juce::File freshFolder(const juce::String& name);
} // namespace sandbox
