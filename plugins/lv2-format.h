#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace pluginlibrary
{
/** The URIs of every LV2 plug-in in the folders, read by a world of its own that loads them
    once and is freed at once; none while a bundle there has a manifest that would stall it. */
juce::StringArray lv2PluginUris(const juce::FileSearchPath& folders);

/** The framework's LV2 format, safe to use from several threads of one process.

    The LV2 library names the blank nodes of every file it reads from one buffer shared by
    all its worlds, so two worlds reading files at once (the two plug-in libraries scanning
    while the effect rack loads an effect) corrupt each other's names and read past them.
    Every call of this format that can make a world read files holds one process-wide lock.
    An instance it makes reads its world again only for the plug-in's programs (choosing,
    naming or renaming one), outside that lock: the studio's effect rack never calls those.

    Plug-ins are listed through `lv2PluginUris`: the framework's own listing loads its
    already loaded world a second time, which leaks inside the LV2 library on every pass. */
class Lv2Format : public juce::AudioPluginFormat
{
public:
    Lv2Format();
    ~Lv2Format() override;

    juce::String getName() const override;
    void findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;
    bool fileMightContainThisPluginType(const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier(const juce::String& fileOrIdentifier) override;
    bool pluginNeedsRescanning(const juce::PluginDescription& description) override;
    bool doesPluginStillExist(const juce::PluginDescription& description) override;
    bool canScanForPlugins() const override;
    bool isTrivialToScan() const override;
    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath& folders, bool recursive,
                                            bool allowAsync) override;
    juce::FileSearchPath getDefaultLocationsToSearch() override;
    bool requiresUnblockedMessageThreadDuringCreation(const juce::PluginDescription& description) const override;

private:
    void createPluginInstance(const juce::PluginDescription& description, double sampleRate, int blockSize,
                              PluginCreationCallback callback) override;

    /** None while an installed bundle's manifest would stall the framework's host (see
        lv2manifests): the format then lists nothing and refuses to load with `unavailable`. */
    std::unique_ptr<juce::LV2PluginFormat> framework;
    juce::String unavailable;
};

/** The plug-in formats the studio hosts, in the framework's default order: VST3, then LV2
    where Audio Units would stand on a Mac. */
std::vector<std::unique_ptr<juce::AudioPluginFormat>> makeStudioFormats();

/** Adds `makeStudioFormats` to a format manager. */
void addStudioFormats(juce::AudioPluginFormatManager& formats);
} // namespace pluginlibrary
