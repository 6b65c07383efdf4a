/*
 * Finds the audio file that belongs to a lane or to one of its parts, using the stem paths in the
 * take record. The part's own stem is tried first, then a default that depends on the lane, but
 * only if the lane has at most one part. Whichever path is chosen passes through usableStem, which
 * checks the folder and that the file exists. Nothing is stored or written, and an empty string is
 * the answer whenever a step finds nothing.
 */
#include "neural/lane-stems.h"

#include "neural/drum-components.h"
#include "neural/take-files.h"

#include <array>

namespace
{
// The names other drum splits give their components, looked for after the studio's own.
constexpr std::array<const char*, 3> kTitledDrumComponentNames { "Kick", "Snare-Clap", "Hi-Hats" };
constexpr std::array<const char*, 4> kMelodyStems { "other", "vocals", "piano", "guitar" };

juce::String usableStem(const juce::File& takeFolder, const juce::String& path)
{
    const auto file = takefiles::fileInsideTakeFolder(takeFolder, path);
    return file.existsAsFile() ? file.getFullPathName() : juce::String();
}

juce::String stemPath(const juce::var& stems, const juce::String& name)
{
    // A part may have no instId, and JUCE does not accept an empty Identifier.
    if (name.isEmpty())
        return {};
    const auto& value = stems.getProperty(juce::Identifier(name), {});
    return value.isString() ? value.toString() : juce::String();
}

juce::String melodyStemName(const PatternPart& part)
{
    // "transcribed" names no stem, so such a part is placed by its role, like a part without an
    // id.
    if (part.instId.isNotEmpty() && part.instId != "transcribed")
        return part.instId;
    return part.role == "counter" ? "vocals" : "other";
}

juce::String laneDefault(const juce::var& stems, const std::vector<PatternPart>& parts, int lane, int index,
                         const juce::File& takeFolder)
{
    switch (static_cast<TrackId>(lane))
    {
        case TrackId::Kick:
        case TrackId::Snare:
        case TrackId::Hats:
        {
            const auto drums = stemPath(stems, "drums");
            // JUCE expects absolute paths in File, so a relative or missing entry stops here. Only
            // the folder of this path is used; the drums file itself is not checked.
            if (! juce::File::isAbsolutePath(drums))
                return {};
            // The lane number doubles as the index into both name arrays, so the three drum lanes
            // must stay 0, 1 and 2.
            for (const char* name : { kDrumComponentNames[static_cast<size_t>(lane)],
                                      kTitledDrumComponentNames[static_cast<size_t>(lane)] })
            {
                const auto component = juce::File(drums).getSiblingFile(juce::String(name) + kDrumComponentSuffix);
                if (auto found = usableStem(takeFolder, component.getFullPathName()); found.isNotEmpty())
                    return found;
            }
            return {};
        }
        case TrackId::Eight08s:
        case TrackId::Bass:
            return usableStem(takeFolder, stemPath(stems, "bass"));
        case TrackId::Melody:
        {
            // An empty lane asked for as a whole arrives with index -1; drums and bass still have
            // a default then, melody has none.
            if (index < 0 || index >= static_cast<int>(parts.size()))
                return {};
            const auto name = melodyStemName(parts[static_cast<size_t>(index)]);
            for (const char* allowed : kMelodyStems)
                if (name == allowed)
                    return usableStem(takeFolder, stemPath(stems, name));
            return {};
        }
        case TrackId::Perc:
        case TrackId::FxSamples:
            break;
    }
    return {};
}
} // namespace

juce::String stemFileForLane(const juce::var& takeRecord, const Arrangement& song, int lane, int part,
                             const juce::File& takeFolder)
{
    if (lane < 0 || lane >= kTrackCount)
        return {};
    const auto& stems = takeRecord["transcription"]["stems"];
    const auto& parts = song.trackParts[static_cast<size_t>(lane)];
    const bool singlePart = parts.size() == 1;
    // With one part, the whole lane and that part mean the same: part -1 becomes index 0. With
    // several parts, -1 stays and is refused below.
    const int index = singlePart && part < 0 ? 0 : part;

    if (index >= 0 && index < static_cast<int>(parts.size()))
    {
        if (auto own = usableStem(takeFolder, stemPath(stems, parts[static_cast<size_t>(index)].instId)); own.isNotEmpty())
            return own;
        // Among several parts a lane default could belong to another part, so the search ends
        // without one.
        if (! singlePart)
            return {};
    }
    else if (index >= 0 || ! parts.empty())
    {
        return {};
    }
    // Reached by a lane's single part whose own stem was not found, or by a lane without parts
    // when part is negative.
    return laneDefault(stems, parts, lane, index, takeFolder);
}
