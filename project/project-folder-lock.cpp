/*
 * Polls for an exclusive flock on the folder's own descriptor; the lock lives as long as that
 * descriptor, which stays open past construction only in the held state.
 */
#include "project/project-folder-lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
constexpr int kRetryMs = 10;
}

ProjectFolderLock::ProjectFolderLock(const juce::File& folder, int waitMs)
{
    descriptor = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax(0, waitMs);
    for (;;)
    {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            current = State::held;
            return;
        }
        if (errno == EINTR)
            continue;
        // Any other error ends the wait with the state still unsupported, as a failed open does.
        if (errno != EWOULDBLOCK)
            break;
        // Checked after a try, so a waitMs of 0 still makes one attempt.
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            current = State::busy;
            break;
        }
        juce::Thread::sleep(kRetryMs);
    }
    ::close(descriptor);
    descriptor = -1;
}

ProjectFolderLock::~ProjectFolderLock()
{
    // Closing the folder lets go of the lock.
    if (descriptor >= 0)
        ::close(descriptor);
}
