#pragma once

#include "fx/effect-rack-slots.h"

#include <juce_data_structures/juce_data_structures.h>

/** A "Stock" tree of one stock insert chain: "enabled" and "gain", then the "ParametricEq",
    "Compressor", "Delay", "Reverb" and "Limiter" children, every stage's values held to the
    ranges a chain can play. The caller adds the channel's "track" and "part". */
juce::ValueTree writeStockFxChain(const StockChainSettings& chain);

/** The chain a "Stock" tree describes, starting from the stock defaults: missing values take
    their defaults, every value is brought into the chain's ranges, NaN reads as missing, and
    the knob positions and the older limiter threshold are derived from what was read. Older
    trees' limiter "thresh" and "ceiling" are understood. */
StockChainSettings readStockFxChain(const juce::ValueTree& tree);
