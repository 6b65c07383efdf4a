/*
 * Compares plug-in identities, builds the stock chain's starting settings with its stages
 * bypassed, and searches a saved rack for the first effect that would be missing from an export.
 */
#include "fx/effect-rack-slots.h"

#include <algorithm>

bool PluginIdentity::isSamePlugin(const PluginIdentity& other) const
{
    return format == other.format && identifier == other.identifier && uniqueId == other.uniqueId
           && deprecatedUid == other.deprecatedUid;
}

bool catalogueHolds(const PluginCatalogue& catalogue, const PluginIdentity& plugin)
{
    return std::any_of(catalogue.begin(), catalogue.end(),
                       [&plugin](const PluginIdentity& scanned) { return scanned.isSamePlugin(plugin); });
}

StemFxParams stockChainDefaults()
{
    StemFxParams params;
    params.eq.bypass = true;
    params.compBypass = true;
    params.delayBypass = true;
    params.reverbBypass = true;
    params.limitBypass = true;
    params.limitLookahead = 0.0f;
    return params;
}

StockChainSettings defaultStockChain()
{
    return { stockChainDefaults(), 0.0f };
}

juce::String firstUnplayableEffect(const EffectRackContents& rack)
{
    // The map visits its keys in sorted order, track before part, so the master bus at (-1, -1)
    // comes first. An empty message counts as playable.
    for (const auto& [key, channel] : rack.hosted)
        for (const auto& slot : channel)
            if (slot.isUsed() && !slot.bypass && slot.message.isNotEmpty())
                return slot.plugin.name + ": " + slot.message;
    return {};
}
