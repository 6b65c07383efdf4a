#include "account-ui/web-links.h"

#include "common/desktop-open.h"
#include "online/web-fetch.h"

namespace
{
bool holdsSpaceOrControl(const juce::String& text)
{
    for (const auto character : text)
        if (character <= 0x20 || character == 0x7f)
            return true;
    return false;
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
    return [](const juce::String& link) { return openWithDesktop(link); };
}
