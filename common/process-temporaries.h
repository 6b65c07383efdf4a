#pragma once

#include <juce_core/juce_core.h>

// Hidden temporary files that belong to one process: "." + the target's name + "." + the
// process id + "-" + a unique part + ".tmp". A write that is killed leaves one behind; the
// process id in the name tells the next writer into that folder that its owner is gone, so
// it can be removed without touching what a running process (this one or another studio on
// the same folder) is still writing.
namespace processtemporaries
{
/** The hidden temporary name for targetName, owned by this process. uniquePart holds no '.'. */
juce::String nameFor(const juce::String& targetName, const juce::String& uniquePart);

/** The process id a temporary name carries; 0 when the name is not such a temporary. */
int ownerOf(const juce::String& fileName);

/** Removes the temporaries directly in folder whose process no longer runs: files, and folders
    with what they hold (a link is removed, never followed). Other names and the temporaries of
    running processes are left alone. */
void removeLeftoversIn(const juce::File& folder);
} // namespace processtemporaries
