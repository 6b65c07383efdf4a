#include "plugins/lv2-format.h"
#include "support/sandbox.h"
#include "support/unreadable-lv2-bundle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr int kBundles = 24;
// Enough listings that unguarded worlds read past their names in every run here.
constexpr int kListingsPerThread = 300;

juce::String pluginUri(int index)
{
    return "urn:veltor:test:lv2-listing:" + juce::String(index);
}

// Bundles whose manifests are full of blank nodes: each world names those from its count of
// files read, and the counts of worlds listing at once cross from one digit to two apart.
juce::File bundleFolder()
{
    const auto folder = sandbox::freshFolder("lv2-bundles");
    for (int index = 0; index < kBundles; ++index)
    {
        const auto bundle = folder.getChildFile("plugin-" + juce::String(index) + ".lv2");
        EXPECT_TRUE(bundle.createDirectory());
        juce::String ports;
        for (int port = 0; port < 4; ++port)
            ports << "  lv2:port [ a lv2:InputPort , lv2:ControlPort ; lv2:index " << port << " ; lv2:symbol \"p"
                  << port << "\" ; lv2:name \"P" << port << "\" ] ;\n";
        EXPECT_TRUE(bundle.getChildFile("manifest.ttl")
                        .replaceWithText("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<" + pluginUri(index)
                                         + "> a lv2:Plugin ;\n" + ports + "  lv2:binary <missing.so> .\n"));
    }
    return folder;
}

juce::StringArray sorted(juce::StringArray uris)
{
    uris.sort(false);
    return uris;
}
} // namespace

// Every world of the process names its blank nodes through one buffer of the LV2 library:
// listings and formats made on several threads at once must not read each other's names.
TEST(Lv2Format, worldsOnSeveralThreadsAtOnceListTheirOwnPlugins)
{
    const auto folder = bundleFolder();
    const juce::FileSearchPath path(folder.getFullPathName());
    juce::StringArray expected;
    for (int index = 0; index < kBundles; ++index)
        expected.add(pluginUri(index));
    expected = sorted(expected);

    std::atomic<bool> formatMade { false };
    std::atomic<int> wrongListings { 0 };
    std::vector<std::thread> listers;
    for (int thread = 0; thread < 3; ++thread)
        listers.emplace_back([&] {
            // Each lister keeps listing at least until the format has read the installed
            // bundles, so it overlaps with the format and the other listers whatever the order.
            for (int round = 0; round < kListingsPerThread || !formatMade.load(); ++round)
                if (sorted(pluginlibrary::lv2PluginUris(path)) != expected)
                    ++wrongListings;
        });
    {
        pluginlibrary::Lv2Format format;
        formatMade = true;
        EXPECT_EQ(sorted(format.searchPathsForPlugins(path, true, false)), expected);
    }
    for (auto& lister : listers)
        lister.join();
    EXPECT_EQ(wrongListings.load(), 0);
}

// The framework's host reads every installed manifest to its end when the format is made:
// one that never ends would hold the discovery pass, and the window that loads an effect,
// for ever. LV2 is then unavailable, saying which bundle to remove, and comes back with it gone.
TEST(Lv2Format, aBundleWhoseManifestNeverEndsLeavesLv2UnavailableAndNamesIt)
{
    const auto installed = juce::FileSearchPath("/usr/lib/lv2");
    const auto mdaDelay = "http://drobilla.net/plugins/mda/Delay";
    juce::PluginDescription delay;
    delay.pluginFormatName = "LV2";
    delay.fileOrIdentifier = mdaDelay;
    for (const auto kind : UnreadableLv2Bundle::kAllKinds)
    {
        {
            const UnreadableLv2Bundle hostile(kind);
            const juce::FileSearchPath folders(hostile.folder.getParentDirectory().getFullPathName() + ";"
                                               + installed.toString());
            EXPECT_TRUE(pluginlibrary::lv2PluginUris(folders).isEmpty());

            pluginlibrary::Lv2Format format;
            EXPECT_TRUE(format.searchPathsForPlugins(folders, true, false).isEmpty());
            juce::String error;
            EXPECT_EQ(format.createInstanceFromDescription(delay, 44100.0, 512, error), nullptr);
            EXPECT_TRUE(error.contains(hostile.folder.getFullPathName())) << error;
        }
        pluginlibrary::Lv2Format format;
        EXPECT_TRUE(format.searchPathsForPlugins(installed, true, false).contains(mdaDelay));
        juce::String error;
        EXPECT_NE(format.createInstanceFromDescription(delay, 44100.0, 512, error), nullptr) << error;
    }
}
