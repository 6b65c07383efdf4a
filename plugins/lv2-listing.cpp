/*
 * Lists LV2 plug-ins by loading the given folders into a lilv world that lives for one call, and
 * lets the discovery format answer its search from that list while the rest of its behaviour stays
 * the framework's.
 */
#include "plugins/lv2-listing.h"

#include <lilv/lilv.h>

#include <memory>

namespace pluginlibrary
{
namespace
{
struct FreeWorld
{
    void operator()(LilvWorld* world) const noexcept { lilv_world_free(world); }
};
struct FreeNode
{
    void operator()(LilvNode* node) const noexcept { lilv_node_free(node); }
};
} // namespace

juce::StringArray lv2PluginUris(const juce::FileSearchPath& folders)
{
    juce::StringArray uris;
    const std::unique_ptr<LilvWorld, FreeWorld> world { lilv_world_new() };
    if (world == nullptr)
        return uris;
    {
        const std::unique_ptr<LilvNode, FreeNode> path {
            lilv_new_string(world.get(), folders.toStringWithSeparator(":").toRawUTF8())
        };
        // Set before the load, which takes its bundles from this path.
        lilv_world_set_option(world.get(), LILV_OPTION_LV2_PATH, path.get());
    }
    lilv_world_load_all(world.get());

    const auto* plugins = lilv_world_get_all_plugins(world.get());
    // Copies each URI, since the text belongs to the world freed on return.
    LILV_FOREACH(plugins, it, plugins)
        uris.add(juce::String::fromUTF8(lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(plugins, it)))));
    return uris;
}

juce::StringArray Lv2DiscoveryFormat::searchPathsForPlugins(const juce::FileSearchPath& folders, bool, bool)
{
    return lv2PluginUris(folders);
}
} // namespace pluginlibrary
