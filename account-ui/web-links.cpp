#include "account-ui/web-links.h"

#include "online/web-fetch.h"

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* kDesktopOpener = "xdg-open";

bool holdsSpaceOrControl(const juce::String& text)
{
    for (const auto character : text)
        if (character <= 0x20 || character == 0x7f)
            return true;
    return false;
}
// The framework's browser launch passes the address through a shell, where "$(...)" in a
// downloaded link would run. The opener gets the address as its own argument instead, from a
// grandchild that is nobody's to wait for, so no finished opener stays behind as a zombie.
bool launchDetached(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        ::setsid();
        if (::fork() == 0)
        {
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

// A downloaded link opens a page only over https, where the page the user sees is the one the
// address names; plain http is left to the user's own machine.
bool isOpenableLink(const juce::String& link)
{
    if (link.isEmpty() || holdsSpaceOrControl(link))
        return false;
    return isPermittedUrl(link);
}

bool openLink(const juce::String& link, const LinkOpener& opener)
{
    if (!isOpenableLink(link) || !opener)
        return false;
    return opener(link);
}

LinkOpener defaultBrowser()
{
    return [](const juce::String& link) { return launchDetached({ kDesktopOpener, link.toStdString() }); };
}
