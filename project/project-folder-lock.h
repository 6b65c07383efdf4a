#pragma once

#include <juce_core/juce_core.h>

// One project folder saved or opened by one studio at a time, across processes: the lock is
// the system's advisory lock on the folder itself, so nothing is added to the folder and a
// studio that dies lets go at once. Held from construction to destruction.
class ProjectFolderLock
{
public:
    enum class State
    {
        held,
        busy,       // another studio kept it for the whole wait
        unsupported // the folder's file system keeps no such locks: go on as before
    };

    /** Waits up to waitMs for the folder (which must exist) to be free. */
    ProjectFolderLock(const juce::File& folder, int waitMs);
    ~ProjectFolderLock();

    ProjectFolderLock(const ProjectFolderLock&) = delete;
    ProjectFolderLock& operator=(const ProjectFolderLock&) = delete;

    State state() const { return current; }

    /** Long enough for another studio to write every vocal take of a project. */
    static constexpr int kStandardWaitMs = 15000;

private:
    int descriptor = -1;
    State current = State::unsupported;
};
