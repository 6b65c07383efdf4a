/*
 * Stores the contents of an effect rack as one flat tree and rebuilds them from it. Each child
 * carries its own track and part, so the channels need no nesting: a used plug-in slot becomes one
 * child with its description, state and parameters, a stock chain another. Reading allows for a
 * damaged tree: indexes and values are bounded, the state text is checked before it is decoded,
 * and a slot without a usable description or index is left out.
 */
#include "project/plugin-fx-tree.h"

#include "common/guarded-xml.h"
#include "project/stock-fx-chain-tree.h"
#include "project/tree-values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
const juce::Identifier pluginFxType { "PluginFx" };
const juce::Identifier slotType { "Slot" };
const juce::Identifier stockType { "Stock" };
const juce::Identifier trackKey { "track" };
const juce::Identifier partKey { "part" };
const juce::Identifier indexKey { "index" };
const juce::Identifier bypassKey { "bypass" };
const juce::Identifier descriptionKey { "description" };
const juce::Identifier stateKey { "state" };
const juce::Identifier parameterType { "Parameter" };
const juce::Identifier idKey { "id" };
const juce::Identifier valueKey { "value" };

constexpr const char* descriptionTag = "PLUGIN";

// Channel keys are small numbers (vocal slots start at 100); anything beyond this is damage.
constexpr int largestChannelNumber = 1000;
// Marks an index the tree does not give; never a usable slot.
constexpr int noIndex = -1;
// More parameters than any plug-in offers: beyond this a slot's tree is damaged.
constexpr int mostParameters = 100000;

EffectChannelKey channelKeyOf(const juce::ValueTree& tree)
{
    return { treevalues::heldWhole(tree, trackKey, 0, -largestChannelNumber, largestChannelNumber),
             treevalues::heldWhole(tree, partKey, 0, -largestChannelNumber, largestChannelNumber) };
}

void setChannelKey(juce::ValueTree& tree, const EffectChannelKey& key)
{
    tree.setProperty(trackKey, key.track, nullptr);
    tree.setProperty(partKey, key.part, nullptr);
}

// The framework writes the ids as hexadecimal text and reads every hexadecimal digit of the
// text into a 32-bit value; this reads them the same way without its signed overflow.
int hexadecimalId(const juce::String& text)
{
    // Unsigned shifts drop the high bits, so only the last eight digits count: "123456789" gives
    // 0x23456789. Characters that aren't hexadecimal are skipped, and an empty text gives 0.
    uint32_t value = 0;
    for (const auto character : text)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue(character);
        if (digit >= 0)
            value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return static_cast<int>(value);
}

juce::ValueTree slotTree(const EffectChannelKey& key, int index, const SavedEffectSlot& slot)
{
    juce::ValueTree tree(slotType);
    setChannelKey(tree, key);
    tree.setProperty(indexKey, index, nullptr);
    tree.setProperty(bypassKey, slot.bypass, nullptr);
    tree.setProperty(descriptionKey, slot.descriptionXml, nullptr);
    tree.setProperty(stateKey, slot.state.toBase64Encoding(), nullptr);
    for (const auto& parameter : slot.parameters)
    {
        juce::ValueTree child(parameterType);
        child.setProperty(idKey, parameter.id, nullptr);
        child.setProperty(indexKey, parameter.index, nullptr);
        child.setProperty(valueKey, (double) parameter.value, nullptr);
        tree.appendChild(child, nullptr);
    }
    return tree;
}

std::vector<SavedEffectParameter> parametersOfSlot(const juce::ValueTree& tree)
{
    std::vector<SavedEffectParameter> parameters;
    for (const auto& child : tree)
    {
        if (!child.hasType(parameterType) || (int) parameters.size() >= mostParameters)
            continue;
        const auto value = treevalues::number(child, valueKey);
        // Must come before the clamp below, which would let a NaN through. A parameter without an
        // index is still kept, with noIndex beside its id.
        if (!value.has_value() || !std::isfinite(*value))
            continue;
        parameters.push_back({ treevalues::text(child, idKey),
                               treevalues::heldWhole(child, indexKey, noIndex, noIndex, mostParameters),
                               (float) std::clamp(*value, 0.0, 1.0) });
    }
    return parameters;
}

void readSlot(EffectRackContents& rack, const juce::ValueTree& tree, const PluginCatalogue& installed)
{
    const juce::String description = treevalues::text(tree, descriptionKey);
    const auto plugin = pluginIdentityOf(description);
    // Held to one beyond either end, so that a missing or oversized index fails the test below and
    // doesn't land in a real slot.
    const int index = treevalues::heldWhole(tree, indexKey, noIndex, noIndex, effectSlotsPerChannel);
    if (!plugin.has_value() || index < 0 || index >= effectSlotsPerChannel)
        return;

    SavedEffectSlot slot;
    slot.descriptionXml = description;
    slot.plugin = *plugin;
    slot.state = stateFromText(treevalues::text(tree, stateKey));
    slot.parameters = parametersOfSlot(tree);
    slot.bypass = treevalues::flag(tree, bypassKey, false);
    // A plug-in that isn't installed doesn't cost the slot its data: description, state and
    // parameters stay, and a message is added.
    if (!catalogueHolds(installed, slot.plugin))
        slot.message = pluginNotInstalledMessage;
    // Creates the channel on its first slot. A second child with the same channel and index
    // replaces the first.
    rack.hosted[channelKeyOf(tree)][static_cast<size_t>(index)] = std::move(slot);
}

bool isDecimalDigits(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789");
}
} // namespace

juce::ValueTree writePluginFx(const EffectRackContents& rack)
{
    juce::ValueTree tree(pluginFxType);
    for (const auto& [key, channel] : rack.hosted)
        for (int index = 0; index < effectSlotsPerChannel; ++index)
        {
            // Unused slots are left out; the index stored with each used one keeps its place, so
            // gaps survive.
            const SavedEffectSlot& slot = channel[static_cast<size_t>(index)];
            if (slot.isUsed())
                tree.appendChild(slotTree(key, index, slot), nullptr);
        }
    for (const auto& [key, chain] : rack.stock)
    {
        juce::ValueTree stock = writeStockFxChain(chain);
        setChannelKey(stock, key);
        tree.appendChild(stock, nullptr);
    }
    return tree;
}

EffectRackContents readPluginFx(const juce::ValueTree& tree, const PluginCatalogue& installed)
{
    EffectRackContents rack;
    for (const auto& child : tree)
    {
        // A child of any other type is tried as a slot, and readSlot drops it unless it has a
        // valid description and index.
        if (child.hasType(stockType))
            rack.stock[channelKeyOf(child)] = readStockFxChain(child);
        else
            readSlot(rack, child, installed);
    }
    return rack;
}

std::optional<PluginIdentity> pluginIdentityOf(const juce::String& descriptionXml)
{
    // Text that doesn't parse, or whose root has another tag, gives no identity, and readSlot then
    // drops the slot.
    const auto element = guardedxml::parse(descriptionXml);
    if (element == nullptr || !element->hasTagName(descriptionTag))
        return std::nullopt;
    PluginIdentity plugin;
    plugin.name = element->getStringAttribute("name");
    plugin.format = element->getStringAttribute("format");
    plugin.identifier = element->getStringAttribute("file");
    plugin.uniqueId = hexadecimalId(element->getStringAttribute("uniqueId", "0"));
    plugin.deprecatedUid = hexadecimalId(element->getStringAttribute("uid"));
    // Read as text to accept "true" in any case as well as "1"; anything else, a missing attribute
    // included, means no instrument.
    const juce::String instrument = element->getStringAttribute("isInstrument").trim();
    plugin.isInstrument = instrument.equalsIgnoreCase("true") || instrument == "1";
    return plugin;
}

juce::MemoryBlock stateFromText(const juce::String& text)
{
    // The text is a byte count, a dot and the characters. Four characters hold 4 * 6 / 8 = 3
    // bytes, so a count of 3 passes and a count of 5 gives an empty block.
    const int dot = text.indexOfChar('.');
    const juce::String count = text.substring(0, dot);
    const juce::String characters = text.substring(dot + 1);
    // Each character carries six bits; a count the characters cannot fill is damage, and the
    // framework would allocate whatever it promises.
    const juce::int64 bytesHeld = static_cast<juce::int64>(characters.length()) * 6 / 8;
    juce::MemoryBlock state;
    // The decoding stands last, so it runs only once the count has passed; at most eighteen digits
    // keep the count within 64 bits.
    if (dot < 0 || !isDecimalDigits(count) || count.length() > 18 || count.getLargeIntValue() > bytesHeld
        || !state.fromBase64Encoding(text))
        return {};
    return state;
}
