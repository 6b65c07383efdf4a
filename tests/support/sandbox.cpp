/*
 * Gives a test program a throwaway home folder and an environment that neither reads the user's
 * settings nor reaches the web. enter() must run before anything else here: it stores the folder's
 * path, from which root() and freshFolder() build theirs and which leave() deletes.
 */
#include "support/sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace sandbox
{
namespace
{
std::string& rootPath()
{
    // A static local is built on first use, so the path is ready even for a caller that runs
    // during static initialisation.
    static std::string path;
    return path;
}
} // namespace

void enter()
{
    const char* baseTemp = std::getenv("TMPDIR");
    std::string pattern = std::string(baseTemp != nullptr && *baseTemp != 0 ? baseTemp : "/tmp") + "/veltor-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so after this call pattern holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
    {
        std::fputs("could not create the test sandbox\n", stderr);
        std::abort();
    }
    rootPath() = pattern;

    const std::string temp = pattern + "/tmp";
    juce::File(juce::String(temp)).createDirectory();

    setenv("HOME", pattern.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    // Values set in the shell that starts the tests would otherwise carry over into them.
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR",
                              "XDG_DOWNLOAD_DIR", "VELTOR_LOCAL_RENDERER", "VELTOR_DRUM_KITS",
                              "VELTOR_DEV_BYPASS_FX", "VELTOR_DEV_BYPASS_STEM_FX", "VELTOR_DEV_BYPASS_MASTER_FX" })
        unsetenv(name);
    // The web sources stay on this machine: a closed loopback port refuses every request.
    for (const char* name : { "VELTOR_SONGBPM_URL", "VELTOR_BPM_DATABASE_URL", "VELTOR_TUNEBAT_API_URL",
                              "VELTOR_TUNEBAT_SITE_URL", "VELTOR_DEEZER_API_URL", "VELTOR_CHART_MIRROR_A_URL",
                              "VELTOR_CHART_MIRROR_B_URL", "VELTOR_MOST_PLAYED_FEEDS_URL",
                              "VELTOR_ACCOUNT_API_URL", "VELTOR_ADS_PUSH_URL", "VELTOR_GENERATION_URL" })
        setenv(name, kClosedLoopbackUrl, 1);
}

void leave()
{
    // Without a path from enter() there is nothing to delete.
    if (!rootPath().empty())
        juce::File(juce::String(rootPath())).deleteRecursively();
}

juce::File root()
{
    return juce::File(juce::String(rootPath()));
}

juce::File freshFolder(const juce::String& name)
{
    // A name already taken gets a number, so two cases can both ask for "small-disk".
    auto folder = root().getChildFile("cases").getNonexistentChildFile(name, {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace sandbox
