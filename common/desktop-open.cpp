/*
 * Starts a program and reports whether it really started, and opens links and folders that way. A
 * reveal first finds an existing folder, then goes through openWithDesktop to launchDetached.
 * There the result passes from grandchild to child by pipe, and from child to caller as an exit
 * status.
 */
#include "common/desktop-open.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr const char* kDesktopOpener = "xdg-open";
} // namespace

bool launchDetached(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // execvp needs the closing null. The list is built before the fork so that no child has to
    // allocate memory for it.
    argv.push_back(nullptr);

    // The grandchild tells the child through a close-on-exec pipe whether its exec failed:
    // the pipe closes empty when the program started.
    int startReport[2];
    if (::pipe2(startReport, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(startReport[0]);
        ::close(startReport[1]);
        return false;
    }
    if (child == 0)
    {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            ::close(startReport[0]);
            ::execvp(argv[0], argv.data());
            const char failed = 1;
            [[maybe_unused]] const auto written = ::write(startReport[1], &failed, 1);
            ::_exit(127);
        }
        ::close(startReport[1]);
        char failed = 0;
        ssize_t got = 0;
        // No byte means the exec closed the last write end. A failed second fork also gives none,
        // hence the test of grandchild below.
        do
            got = ::read(startReport[0], &failed, 1);
        while (got < 0 && errno == EINTR);
        ::_exit(grandchild > 0 && got == 0 ? 0 : 1);
    }
    ::close(startReport[0]);
    ::close(startReport[1]);
    // The parent's write end must be closed before this wait, or the child's read might never end.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool openWithDesktop(const juce::String& target)
{
    return launchDetached({ kDesktopOpener, target.toStdString() });
}

juce::File folderToReveal(const juce::File& target)
{
    for (auto folder = target; folder != juce::File(); folder = folder.getParentDirectory())
    {
        if (folder.isDirectory())
            return folder;
        // The root is its own parent, so without this the walk would not end there.
        if (folder.getParentDirectory() == folder)
            break;
    }
    return {};
}

bool revealInFileManager(const juce::File& target)
{
    const auto folder = folderToReveal(target);
    if (folder == juce::File())
        return false;
    return openWithDesktop(folder.getFullPathName());
}
