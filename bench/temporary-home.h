#pragma once

// Benchmarks that compose songs point HOME and TMPDIR at a fresh temporary folder first, so the
// composer's logs never reach the user's home and the user's own kits never change the songs,
// and keep the composer's console lines out of their figures. Every address the studio would
// reach on the internet (web look-ups, ad sync, account, generation) points at a closed
// loopback port, so a benchmark never waits on the network or sends anything out.

#include "account/account-service.h"
#include "account/ad-sync-settings.h"
#include "neural/generation-endpoint.h"
#include "online/web-sources.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace benchhome
{
/** A port on this machine where nothing listens: every request fails at once. */
inline constexpr const char* kClosedLoopbackUrl = "http://127.0.0.1:1";

inline void keepRequestsOnThisMachine()
{
    for (const auto& setting : webSourceSettings())
        setenv(setting.environmentVariable, kClosedLoopbackUrl, 1);
    for (const char* name : { adsyncsettings::kPushUrlVariable, accountservice::kApiBaseUrlVariable,
                              generationendpoint::kGenerationUrlVariable })
        setenv(name, kClosedLoopbackUrl, 1);
}

/** Makes the folder, points HOME, TMPDIR and the XDG folders into it and returns its path. */
inline std::string enterTemporaryHome()
{
    const char* baseTemp = std::getenv("TMPDIR");
    std::string home = std::string(baseTemp != nullptr && *baseTemp != 0 ? baseTemp : "/tmp") + "/veltor-bench-XXXXXX";
    if (mkdtemp(home.data()) == nullptr)
    {
        std::fputs("could not create a temporary home\n", stderr);
        std::exit(1);
    }
    const std::string temp = home + "/tmp";
    juce::File(juce::String(temp)).createDirectory();
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR" })
        unsetenv(name);
    keepRequestsOnThisMachine();
    return home;
}

/** Removes the folder when it goes. */
struct TemporaryHome
{
    std::string path = enterTemporaryHome();

    TemporaryHome() = default;
    ~TemporaryHome() { juce::File(juce::String(path)).deleteRecursively(); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
};
/** Sends standard output to /dev/null for the lifetime of the object: the composer's console lines. */
struct QuietStdout
{
    int saved = -1;

    QuietStdout()
    {
        std::cout.flush();
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int sink = open("/dev/null", O_WRONLY);
        if (sink >= 0)
        {
            dup2(sink, STDOUT_FILENO);
            close(sink);
        }
    }

    ~QuietStdout()
    {
        std::cout.flush();
        std::fflush(stdout);
        if (saved >= 0)
        {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
};
} // namespace benchhome
