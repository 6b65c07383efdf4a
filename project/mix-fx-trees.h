#pragma once

#include "fx/stem-fx-params.h"

#include <juce_data_structures/juce_data_structures.h>

/** out becomes a "StemMixFx" tree with one "Stem" child per channel, every setting as it is. */
void writeStemMixFx(juce::ValueTree& out, const StemFxParams params[stemChannelCount]);

/** Replaces the channels a "StemMixFx" tree holds; other channels and other trees are left
    alone. Older trees with only the knobs and hand-made trees read leniently. */
void readStemMixFx(StemFxParams params[stemChannelCount], const juce::ValueTree& tree);

/** out becomes an equaliser tree of the given type ("MasterEq", "ParametricEq"). */
void writeEqTree(juce::ValueTree& out, const ParametricEqState& state, const juce::Identifier& typeName);

/** Reads an equaliser tree of any type; an invalid tree leaves the state unchanged. */
void readEqTree(ParametricEqState& state, const juce::ValueTree& tree);
