/*
 * Takes a write lock on a per-user file through fcntl and keeps the descriptor open for as long as
 * the lock is held.
 */
#include "common/user-process-lock.h"

#include "common/paths.h"

#include <fcntl.h>
#include <unistd.h>

UserProcessLock::UserProcessLock(const juce::String& name) : file(fileFor(name)) {}

UserProcessLock::~UserProcessLock()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

juce::File UserProcessLock::fileFor(const juce::String& name)
{
    const auto user = juce::File::createLegalFileName(juce::SystemStats::getLogonName());
    return paths::temporaryFolder().getChildFile(name + "-" + user + ".lock");
}

bool UserProcessLock::tryEnter()
{
    // Repeat calls return before opening the file again: fcntl locks belong to the process, and
    // closing a second descriptor of the file would drop the lock.
    if (descriptor >= 0)
        return true;

    // Never follow a link planted in the shared temporary folder.
    const int opened = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (opened < 0)
        return false;

    // Start and length stay zero, which covers the whole file.
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    if (::fcntl(opened, F_SETLK, &request) != 0)
    {
        ::close(opened);
        return false;
    }
    descriptor = opened;
    return true;
}
