#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Addresses that the sign-in panel and the ad banner hand to the default browser. An ad's
// link comes from a downloaded catalog, so only web addresses are opened: never a local
// file, a script or another program's scheme.
using LinkOpener = std::function<bool(const juce::String& link)>;

/** An https address with a host (plain http only for a loopback host), without white space or
    control characters. */
bool isOpenableLink(const juce::String& link);

/** Opens an openable link with the opener; false (and nothing opened) for any other text. */
bool openLink(const juce::String& link, const LinkOpener& opener);

/** The default browser. */
LinkOpener defaultBrowser();
