#pragma once

#include "fx/layer-fx-bank.h"

#include <juce_data_structures/juce_data_structures.h>

/** out becomes a "PartMixFx" tree: one "StemMixFx" tree per part index 0..7 with its "layer",
    each "Stem" child carrying the part gain of that track in "partGainDb". Holds the bank's
    lock throughout. */
void writePartMixFx(juce::ValueTree& out, LayerFxBank& bank);

/** Resets the bank to its defaults, then takes every part index and part gain the tree names
    (gains held to -24..+12 dB) and applies the settings. Holds the bank's lock throughout. */
void readPartMixFx(LayerFxBank& bank, const juce::ValueTree& tree);
