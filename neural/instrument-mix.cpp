/*
 * Converts the edits of a take's parts to a JSON object and finds them again in one. Writing and
 * lookup both name a part through keyOf, whose answer depends on the parts before it, so the list
 * must keep its order between the two. Values that belong to a whole track sit apart under
 * "groups". Lookups return void when nothing fits, and clampDb turns such a void entry into 0 dB,
 * so the calls can be chained without checks.
 */
#include "neural/instrument-mix.h"

#include "common/json-values.h"
#include "fx/stem-fx-params.h"
#include "neural/take-files.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace instrumentmix
{
namespace
{
constexpr juce::int64 kLargestMixFileBytes = 4 * 1024 * 1024;

juce::var propertyOf(const juce::var& object, const juce::String& name)
{
    // The empty-name test comes before the Identifier is built, because JUCE does not accept an
    // empty one.
    if (! jsonvalues::isObject(object) || name.isEmpty() || ! object.hasProperty(name))
        return {};
    return object[juce::Identifier(name)];
}

juce::var groupObject(const InstrumentPart& part)
{
    juce::DynamicObject::Ptr group = new juce::DynamicObject();
    group->setProperty("db", static_cast<double>(part.groupDb));
    group->setProperty("mute", part.groupMute);
    return juce::var(group.get());
}

juce::var partObject(const InstrumentPart& part)
{
    juce::DynamicObject::Ptr entry = new juce::DynamicObject();
    entry->setProperty("db", static_cast<double>(part.db));
    entry->setProperty("mute", part.mute);
    entry->setProperty("replacement", part.replacement);
    entry->setProperty("instrument", part.instrument);
    entry->setProperty("pluginXml", part.pluginXml);
    entry->setProperty("pluginState", part.pluginState);
    return juce::var(entry.get());
}
} // namespace

juce::String keyOf(const std::vector<InstrumentPart>& parts, size_t index)
{
    const auto& part = parts[index];
    const bool idTakenEarlier = std::any_of(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(index),
                                            [&part](const InstrumentPart& earlier) { return earlier.id == part.id; });
    if (part.id.isEmpty() || ! idTakenEarlier)
        return part.id;
    return part.id + "@" + juce::String(part.track) + "." + juce::String(part.part);
}

juce::var writeInstrumentMix(const std::vector<InstrumentPart>& parts)
{
    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    juce::DynamicObject::Ptr groups = new juce::DynamicObject();
    for (size_t index = 0; index < parts.size(); ++index)
    {
        // A part without an id could not be looked up again, so it gets no entry.
        if (parts[index].id.isNotEmpty())
            root->setProperty(keyOf(parts, index), partObject(parts[index]));
        // Setting a name again replaces its value, so parts of one track must agree on their group
        // values or the last one decides.
        groups->setProperty(juce::String(parts[index].track), groupObject(parts[index]));
    }
    root->setProperty("groups", juce::var(groups.get()));
    return juce::var(root.get());
}

bool saveInstrumentMix(const juce::File& takeFolder, const juce::var& mix)
{
    return takefiles::writeObject(takeFolder.getChildFile(kFileName), mix);
}

juce::var readInstrumentMix(const juce::File& takeFolder)
{
    return takefiles::readObject(takeFolder.getChildFile(kFileName), kLargestMixFileBytes);
}

juce::var entryFor(const juce::var& settings, const std::vector<InstrumentPart>& parts, size_t index)
{
    // Falling back to the plain id means that a second "other" part without its own key takes the
    // settings stored for the first.
    for (const auto& name : { keyOf(parts, index), parts[index].id, stemName(parts[index].track) })
        if (auto entry = propertyOf(settings, name); jsonvalues::isObject(entry))
            return entry;
    return {};
}

juce::var groupFor(const juce::var& settings, int track)
{
    // A missing "groups" gives void, which the outer lookup accepts and passes on as void.
    return propertyOf(propertyOf(settings, "groups"), juce::String(track));
}
} // namespace instrumentmix

float clampDb(const juce::var& entry)
{
    const auto& level = entry["db"];
    // Text and missing levels count as 0. Examples: 20 becomes 12, -60 becomes -24, but 1e39 does
    // not fit a float and gives 0 instead of 12.
    const double db = jsonvalues::isNumber(level) ? static_cast<double>(level) : 0.0;
    // A level beyond the float range would be infinite as a float, and counts as no number.
    if (! std::isfinite(db) || std::abs(db) > std::numeric_limits<float>::max())
        return 0.0f;
    return std::clamp(static_cast<float>(db), instrumentmix::kLowestDb, instrumentmix::kHighestDb);
}
