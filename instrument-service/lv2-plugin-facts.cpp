/*
 * Loads the installed LV2 bundles with lilv, finds one plug-in by URI and reduces its class and
 * ports to plain values. A failed world or an unlisted URI gives no facts. Plug-ins and classes
 * belong to the world and are used as bare pointers while it lives; the returned facts hold none
 * of them.
 */
#include "instrument-service/lv2-plugin-facts.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/event/event.h>

#include <memory>

namespace
{
struct WorldFree
{
    void operator()(LilvWorld* world) const noexcept { lilv_world_free(world); }
};

struct NodeFree
{
    void operator()(LilvNode* node) const noexcept { lilv_node_free(node); }
};

using World = std::unique_ptr<LilvWorld, WorldFree>;
using Node = std::unique_ptr<LilvNode, NodeFree>;

// Class trees come from files that plug-ins ship; the bound keeps a cycle in one from
// being walked for ever.
constexpr int kMaxClassDepth = 64;

// Climbs from the class to its parents, testing the class itself first, so a direct generator
// matches at depth 0. The climb ends without a match at a class with no parent, at a parent the
// world does not list, or at the depth bound.
bool isGeneratorOrBelow(const LilvWorld* world, const LilvPluginClass* pluginClass, const LilvNode* generator)
{
    const auto* classes = lilv_world_get_plugin_classes(world);
    for (int depth = 0; pluginClass != nullptr && depth < kMaxClassDepth; ++depth)
    {
        if (lilv_node_equals(lilv_plugin_class_get_uri(pluginClass), generator))
            return true;
        const auto* parent = lilv_plugin_class_get_parent_uri(pluginClass);
        pluginClass = parent == nullptr ? nullptr : lilv_plugin_classes_get_by_uri(classes, parent);
    }
    return false;
}

// A port must have both classes to count, such as input and audio. The closing nullptr ends lilv's
// variable argument list.
int countPorts(const LilvPlugin* plugin, const LilvNode* direction, const LilvNode* kind)
{
    return (int) lilv_plugin_get_num_ports_of_class(plugin, direction, kind, nullptr);
}
} // namespace

std::optional<Lv2PluginFacts> readLv2PluginFacts(const juce::String& uri)
{
    // Declared before the nodes so that it is destroyed after them; lilv nodes must be freed while
    // their world still exists.
    const World world { lilv_world_new() };
    if (world == nullptr)
        return std::nullopt;
    // Without a path option the world follows LV2_PATH, else the platform's usual folders.
    lilv_world_load_all(world.get());

    // The URI may fail to parse into a node, and the null is caught before the lookup.
    const Node pluginUri { lilv_new_uri(world.get(), uri.toRawUTF8()) };
    const auto* plugin = pluginUri == nullptr
                             ? nullptr
                             : lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world.get()), pluginUri.get());
    if (plugin == nullptr)
        return std::nullopt;

    const Node plainPlugin { lilv_new_uri(world.get(), LV2_CORE__Plugin) };
    const Node generator { lilv_new_uri(world.get(), LV2_CORE__GeneratorPlugin) };
    const Node input { lilv_new_uri(world.get(), LV2_CORE__InputPort) };
    const Node output { lilv_new_uri(world.get(), LV2_CORE__OutputPort) };
    const Node audio { lilv_new_uri(world.get(), LV2_CORE__AudioPort) };
    const Node atom { lilv_new_uri(world.get(), LV2_ATOM__AtomPort) };
    const Node event { lilv_new_uri(world.get(), LV2_EVENT__EventPort) };

    const auto* pluginClass = lilv_plugin_get_class(plugin);
    Lv2PluginFacts facts;
    // The plain "Plugin" class says nothing about the kind, so it counts as unresolved just like a
    // missing class.
    facts.classResolved = pluginClass != nullptr
                          && !lilv_node_equals(lilv_plugin_class_get_uri(pluginClass), plainPlugin.get());
    // An unresolved class is not walked, so this flag is never true while classResolved is false.
    facts.classIsGenerator = facts.classResolved && isGeneratorOrBelow(world.get(), pluginClass, generator.get());
    facts.audioInputs = countPorts(plugin, input.get(), audio.get());
    facts.audioOutputs = countPorts(plugin, output.get(), audio.get());
    // One input port of either kind is enough, since plug-ins may take events through atom ports
    // or the older event ports.
    facts.takesEvents = countPorts(plugin, input.get(), atom.get()) + countPorts(plugin, input.get(), event.get()) > 0;
    return facts;
}
