/*
 * Wraps the framework's LV2 format so that its file reading happens one world at a time, and puts
 * together the formats the studio hosts. The constructor decides once whether the framework's host
 * exists; the methods that depend on it then forward to it, under the shared mutex where files may
 * be read, or fall back when it is absent. Listing bypasses that host and builds a short-lived
 * lilv world under the same mutex. The mutex is not recursive, so code holding it must not call a
 * method that takes it.
 */
#include "plugins/lv2-format.h"

#include "common/lv2-manifests.h"
#include "plugins/vst3-format.h"

#include <lilv/lilv.h>

#include <mutex>

namespace pluginlibrary
{
namespace
{
// Lets unique_ptr give lilv's C objects back through lilv's own functions, since delete would not
// match how they were allocated.
struct FreeWorld
{
    void operator()(LilvWorld* world) const noexcept { lilv_world_free(world); }
};
struct FreeNode
{
    void operator()(LilvNode* node) const noexcept { lilv_node_free(node); }
};

std::mutex& lv2WorldLock()
{
    // A function-local static is built on first use, once even when several threads arrive
    // together, so every caller gets the same finished mutex.
    static std::mutex lock;
    return lock;
}
using Hold = std::lock_guard<std::mutex>;
} // namespace

juce::StringArray lv2PluginUris(const juce::FileSearchPath& folders)
{
    juce::StringArray uris;
    // Comes before the world is made, because loading would read the very manifest that stalls; a
    // default File means that no such bundle was found.
    if (lv2manifests::findUnreadableBundle(folders) != juce::File())
        return uris;
    const Hold hold(lv2WorldLock());
    // Declared after the hold and so destroyed before it: the world is freed while the lock is
    // still held, on every return.
    const std::unique_ptr<LilvWorld, FreeWorld> world { lilv_world_new() };
    if (world == nullptr)
        return uris;
    {
        const std::unique_ptr<LilvNode, FreeNode> path {
            lilv_new_string(world.get(), folders.toStringWithSeparator(":").toRawUTF8())
        };
        // Has to be set before the load, which looks for bundles in the folders this option names.
        lilv_world_set_option(world.get(), LILV_OPTION_LV2_PATH, path.get());
    }
    lilv_world_load_all(world.get());

    const auto* plugins = lilv_world_get_all_plugins(world.get());
    // The list and its URI nodes belong to the world, so the text is copied into juce strings
    // before the world goes.
    LILV_FOREACH(plugins, it, plugins)
        uris.add(juce::String::fromUTF8(lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(plugins, it)))));
    return uris;
}

Lv2Format::Lv2Format()
{
    const auto unreadable = lv2manifests::findUnreadableBundle(lv2manifests::frameworkFolders());
    if (unreadable != juce::File())
    {
        // The host stays null for this object's whole life, so a bundle repaired later is noticed
        // only by a new Lv2Format. The message waits for createPluginInstance.
        unavailable = lv2manifests::unavailableMessage(unreadable);
        return;
    }
    const Hold hold(lv2WorldLock());
    framework = std::make_unique<juce::LV2PluginFormat>();
}

Lv2Format::~Lv2Format()
{
    const Hold hold(lv2WorldLock());
    // Reset by hand because members are destroyed after the destructor's body, when the hold has
    // already been released.
    framework.reset();
}

juce::String Lv2Format::getName() const
{
    return juce::LV2PluginFormat::getFormatName();
}

void Lv2Format::findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results,
                                    const juce::String& fileOrIdentifier)
{
    // The pointer is set only in the constructor and cleared only in the destructor, so this test
    // needs no lock.
    if (framework == nullptr)
        return;
    const Hold hold(lv2WorldLock());
    framework->findAllTypesForFile(results, fileOrIdentifier);
}

bool Lv2Format::fileMightContainThisPluginType(const juce::String& fileOrIdentifier)
{
    if (framework != nullptr)
        return framework->fileMightContainThisPluginType(fileOrIdentifier);
    // The framework's own test, a URI scheme ("letter, then letters, digits, + - ." and a colon),
    // so that a load without the framework reaches createPluginInstance and says why it fails.
    const auto scheme = fileOrIdentifier.upToFirstOccurrenceOf(":", false, false);
    // With no colon the scheme is the whole text and the length test fails, as for "/x.lv2";
    // "urn:x" passes with the scheme "urn"; ":x" has an empty scheme and fails the letter test.
    return scheme.length() < fileOrIdentifier.length() && juce::CharacterFunctions::isLetter(scheme[0])
           && scheme.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
}

juce::String Lv2Format::getNameOfPluginFromIdentifier(const juce::String& fileOrIdentifier)
{
    if (framework == nullptr)
        return fileOrIdentifier;
    const Hold hold(lv2WorldLock());
    return framework->getNameOfPluginFromIdentifier(fileOrIdentifier);
}

bool Lv2Format::pluginNeedsRescanning(const juce::PluginDescription& description)
{
    if (framework == nullptr)
        return false;
    const Hold hold(lv2WorldLock());
    return framework->pluginNeedsRescanning(description);
}

bool Lv2Format::doesPluginStillExist(const juce::PluginDescription& description)
{
    if (framework == nullptr)
        return false;
    const Hold hold(lv2WorldLock());
    return framework->doesPluginStillExist(description);
}

bool Lv2Format::canScanForPlugins() const
{
    return true;
}

bool Lv2Format::isTrivialToScan() const
{
    return true;
}

juce::StringArray Lv2Format::searchPathsForPlugins(const juce::FileSearchPath& folders, bool, bool)
{
    // Both flags are ignored: the listing is complete when this returns, so nothing is left to run
    // asynchronously.
    return lv2PluginUris(folders);
}

juce::FileSearchPath Lv2Format::getDefaultLocationsToSearch()
{
    return framework != nullptr ? framework->getDefaultLocationsToSearch() : lv2manifests::frameworkFolders();
}

bool Lv2Format::requiresUnblockedMessageThreadDuringCreation(const juce::PluginDescription&) const
{
    return false;
}

void Lv2Format::createPluginInstance(const juce::PluginDescription& description, double sampleRate, int blockSize,
                                     PluginCreationCallback callback)
{
    // The framework makes its instances on the message thread, which is where this runs:
    // asked from there, its synchronous creation runs at once, under the lock.
    if (framework == nullptr)
    {
        callback(nullptr, unavailable);
        return;
    }
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    {
        const Hold hold(lv2WorldLock());
        instance = framework->createInstanceFromDescription(description, sampleRate, blockSize, error);
    }
    // Called after the block has released the mutex, so a callback that uses an LV2 format again
    // does not deadlock on it.
    callback(std::move(instance), error);
}

std::vector<std::unique_ptr<juce::AudioPluginFormat>> makeStudioFormats()
{
    std::vector<std::unique_ptr<juce::AudioPluginFormat>> formats;
    formats.push_back(std::make_unique<Vst3Format>());
    formats.push_back(std::make_unique<Lv2Format>());
    return formats;
}

void addStudioFormats(juce::AudioPluginFormatManager& formats)
{
    // The manager takes ownership of a raw pointer, so each unique_ptr is released into it and the
    // temporary vector ends up holding only nulls.
    for (auto& format : makeStudioFormats())
        formats.addFormat(format.release());
}
} // namespace pluginlibrary
