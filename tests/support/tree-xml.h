#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

namespace treexml
{
/** The tree as a project file would bring it back: written as XML text and read again, so
    every value becomes text. The framework cannot write a NaN number as text, so a NaN is
    stored as the text "nan", as a hand-edited file could hold it. */
inline juce::ValueTree throughXml(const juce::ValueTree& tree)
{
    juce::ValueTree copy = tree.createCopy();
    juce::Array<juce::ValueTree> pending { copy };
    while (!pending.isEmpty())
    {
        juce::ValueTree node = pending.removeAndReturn(pending.size() - 1);
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const juce::Identifier name = node.getPropertyName(i);
            const juce::var& value = node.getProperty(name);
            if (value.isDouble() && std::isnan(static_cast<double>(value)))
                node.setProperty(name, "nan", nullptr);
        }
        for (const auto& child : node)
            pending.add(child);
    }
    return juce::ValueTree::fromXml(copy.toXmlString());
}
} // namespace treexml
