#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// The desktop's opener (xdg-open) for links and folders. It is started with the target as an
// argument of its own, never through a shell: the framework's launches put the target into a
// shell command, where a quote, "$(...)" or a backquote in a folder's name or a downloaded
// address would run as a command of its own.

/** Runs arguments[0] (looked up on PATH) with the rest as its arguments, detached: a
    grandchild in a session of its own that nobody waits for, so no finished opener stays
    behind. False when the program could not be started. */
bool launchDetached(const std::vector<std::string>& arguments);

/** Hands a link or a path to the desktop's opener; false when the opener could not start. */
bool openWithDesktop(const juce::String& target);

/** The folder a reveal opens: the target itself when it is a folder, else the nearest folder
    above it that exists (none for a target with no existing folder above it). */
juce::File folderToReveal(const juce::File& target);

/** Opens the folder that holds target (or target, when it is a folder) in the file manager. */
bool revealInFileManager(const juce::File& target);
