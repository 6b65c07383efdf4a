/*
 * Carries out one scan in four steps that share no state: scanPlugins asks the matching format for
 * descriptions, keepScannedPlugin filters them by target, makePluginsDocument turns the kept ones
 * into XML, and writePluginsDocument puts that on disk. The caller passes each result on to the
 * next step.
 */
#include "instrument-service/plugin-scan.h"

#include "common/atomic-file.h"
#include "instrument-service/lv2-plugin-facts.h"

namespace
{
constexpr const char* kOwnBuildMarker = "veltor";
constexpr const char* kDocumentTag = "plugins";
constexpr const char* kLv2FormatName = "LV2";

// The framework's LV2 host resolves a plug-in's class only where the LV2 core definitions
// bundles are installed, and otherwise takes every LV2 instrument for an effect.
void decideLv2InstrumentFlag(juce::PluginDescription& description)
{
    // When no facts can be read, the flag keeps the value the format gave it.
    if (const auto facts = readLv2PluginFacts(description.fileOrIdentifier))
        description.isInstrument = isLv2Instrument(*facts);
}
} // namespace

bool keepScannedPlugin(const juce::PluginDescription& description, ScanTarget target)
{
    if (description.name.containsIgnoreCase(kOwnBuildMarker))
        return false;
    // One comparison serves both targets: an effect scanned for effects gives false == false and
    // is kept, while an instrument gives true == false and is dropped.
    return description.isInstrument == (target == ScanTarget::instruments);
}

juce::Array<juce::PluginDescription> scanPlugins(juce::AudioPluginFormatManager& formats,
                                                 const juce::String& formatName,
                                                 const juce::String& fileOrIdentifier,
                                                 ScanTarget target)
{
    juce::Array<juce::PluginDescription> kept;
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != formatName)
            continue;

        // Owns the descriptions for this format's turn only, so kept takes copies.
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, fileOrIdentifier);
        for (auto* description : found)
        {
            // Has to come before the filter, which decides on isInstrument.
            if (formatName == kLv2FormatName)
                decideLv2InstrumentFlag(*description);
            if (keepScannedPlugin(*description, target))
                kept.add(*description);
        }
    }
    return kept;
}

std::unique_ptr<juce::XmlElement> makePluginsDocument(const juce::Array<juce::PluginDescription>& plugins)
{
    auto document = std::make_unique<juce::XmlElement>(kDocumentTag);
    // addChildElement takes ownership of the new element, hence the release().
    for (const auto& description : plugins)
        document->addChildElement(description.createXml().release());
    return document;
}

bool writePluginsDocument(const juce::XmlElement& document, const juce::File& file)
{
    return atomicfile::replaceWith(file, [&document](juce::OutputStream& stream) {
        document.writeTo(stream);
        return true;
    });
}
