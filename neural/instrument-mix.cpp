#include "neural/instrument-mix.h"

#include "neural/take-files.h"

namespace instrumentmix
{
juce::var writeInstrumentMix(const std::vector<InstrumentPart>& parts)
{
    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    juce::DynamicObject::Ptr groups = new juce::DynamicObject();
    for (const auto& part : parts)
    {
        // A part without an id could not be looked up again, so it gets no entry.
        if (part.id.isNotEmpty())
        {
            juce::DynamicObject::Ptr entry = new juce::DynamicObject();
            entry->setProperty("db", static_cast<double>(part.db));
            entry->setProperty("mute", part.mute);
            entry->setProperty("replacement", part.replacement);
            entry->setProperty("instrument", part.instrument);
            entry->setProperty("pluginXml", part.pluginXml);
            entry->setProperty("pluginState", part.pluginState);
            root->setProperty(part.id, juce::var(entry.get()));
        }

        juce::DynamicObject::Ptr group = new juce::DynamicObject();
        group->setProperty("db", static_cast<double>(part.groupDb));
        group->setProperty("mute", part.groupMute);
        groups->setProperty(juce::String(part.track), juce::var(group.get()));
    }
    root->setProperty("groups", juce::var(groups.get()));
    return juce::var(root.get());
}

bool saveInstrumentMix(const juce::File& takeFolder, const juce::var& mix)
{
    return takefiles::writeObject(takeFolder.getChildFile(kFileName), mix);
}
} // namespace instrumentmix
