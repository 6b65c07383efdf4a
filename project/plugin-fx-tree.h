#pragma once

#include "fx/effect-rack-slots.h"

#include <juce_data_structures/juce_data_structures.h>

/** The "PluginFx" tree of a rack: first one "Slot" per used hosted slot ("track", "part",
    "index", "bypass", "description", "state", and one "Parameter" child per parameter with
    its "id", "index" and normalised "value"), in channel and slot order, then one "Stock"
    tree per stock chain with its "track" and "part". */
juce::ValueTree writePluginFx(const EffectRackContents& rack);

/** The rack a "PluginFx" tree describes (an invalid tree gives an empty rack). A slot whose
    description does not parse or whose index is not 0..3 is skipped. A slot whose plug-in is
    not in the catalogue keeps its description, state and bypass and carries
    pluginNotInstalledMessage, so it is neither loaded nor lost; the others carry no message
    and may be loaded. A later slot or chain at the same place replaces an earlier one. */
EffectRackContents readPluginFx(const juce::ValueTree& tree, const PluginCatalogue& installed);

/** The plug-in a description text names, or nothing when the text is not a "PLUGIN" element. */
std::optional<PluginIdentity> pluginIdentityOf(const juce::String& descriptionXml);

/** The state block a saved state text holds (the framework's base-64 form: the byte count, ".",
    then the characters); an empty block when the text is not that form or promises more bytes
    than it holds. */
juce::MemoryBlock stateFromText(const juce::String& text);
