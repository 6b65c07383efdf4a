#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Reading the properties of stored trees. An in-memory tree holds typed values; a tree loaded
// from XML holds every value as text. Both read alike here, and every reader of the studio's
// trees goes through these, so a damaged or hand-made value is judged the same way in each.
namespace treevalues
{
/** A typed number (a flag counts as none), or text that holds exactly one number. Missing
    values, NaN, and anything else give nothing; infinity is kept for the caller's range. */
std::optional<double> number(const juce::ValueTree& tree, const juce::Identifier& name);

/** The number held into [low, high] (infinity takes the nearer bound); the fallback when
    there is no number. */
double held(const juce::ValueTree& tree, const juce::Identifier& name, double fallback, double low, double high);

/** As held, narrowed to float. */
float heldFloat(const juce::ValueTree& tree, const juce::Identifier& name, float fallback, float low, float high);

/** The number cut toward zero and held into [low, high]; the fallback when there is none. */
int heldWhole(const juce::ValueTree& tree, const juce::Identifier& name, int fallback, int low, int high);

/** A finite number within the float range; the fallback for anything else. */
float finiteFloat(const juce::ValueTree& tree, const juce::Identifier& name, float fallback);

/** A flag, a number (non-zero is true) or the text "true", "false" or a number; the fallback
    for anything else. */
bool flag(const juce::ValueTree& tree, const juce::Identifier& name, bool fallback);

/** A number as a tree may hold it: the framework cannot write NaN as XML text, so a NaN is
    stored as the fallback. */
double storable(double value, double fallback);

/** The value as text when it is present, the fallback when it is missing. */
juce::String text(const juce::ValueTree& tree, const juce::Identifier& name, const juce::String& fallback = {});
} // namespace treevalues
