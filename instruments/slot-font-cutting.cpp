/*
 * Builds small SoundFonts out of a large one by following references downwards: a preset's zones
 * lead to instruments, and their zones lead to samples. Whatever is reached for the first time is
 * appended to the result and its new index remembered, so later references share that copy. Stereo
 * links are settled last, once the full set of copied samples is known. For the slot files the
 * source is read once, then each slot's table rows are gathered, cut and written in turn, stopping
 * at the first failure.
 */
#include "instruments/slot-font-cutting.h"

#include "instruments/instrument-slots.h"

#include <algorithm>
#include <map>

namespace slot_font_cutting
{
namespace
{
constexpr size_t kSamplePadding = 46; // zero frames the format asks for after every sample

struct Cutter
{
    const sf2::FontFile& source;
    sf2::FontFile& result;
    // Source index to result index. One Cutter serves all presets of a result, so an instrument or
    // sample shared between presets is stored once.
    std::map<size_t, uint16_t> instrumentMap, sampleMap;

    uint16_t sample(size_t index)
    {
        if (const auto found = sampleMap.find(index); found != sampleMap.end())
            return found->second;
        auto header = source.samples[index];
        const auto newIndex = (uint16_t) result.samples.size();
        sampleMap[index] = newIndex;
        // A ROM sample brings no frames along, so its header keeps its positions unchanged.
        if ((header.sampleType & sf2::kRomSampleFlag) == 0)
        {
            const auto newStart = (int64_t) result.sampleData.size();
            result.sampleData.insert(result.sampleData.end(), source.sampleData.begin() + header.start,
                                     source.sampleData.begin() + header.end);
            result.sampleData.insert(result.sampleData.end(), kSamplePadding, 0);
            // For example, frames 1000 to 1500 appended at 200 give a shift of -800: a loop of
            // 1100 to 1400 becomes 300 to 600 and the end 700. The next sample then starts at 746,
            // after the padding. The shift is signed because samples often move towards the front.
            const auto shift = newStart - (int64_t) header.start;
            const auto newEnd = newStart + (int64_t) (header.end - header.start);
            // Clamping keeps a loop point that lay outside its sample from landing in the padding
            // or in a neighbour's frames.
            auto moved = [&](uint32_t point) {
                return (uint32_t) std::clamp((int64_t) point + shift, newStart, newEnd);
            };
            header.loopStart = moved(header.loopStart);
            header.loopEnd = moved(header.loopEnd);
            header.start = (uint32_t) newStart;
            header.end = (uint32_t) newEnd;
        }
        result.samples.push_back(header);
        return newIndex;
    }

    uint16_t instrument(size_t index)
    {
        if (const auto found = instrumentMap.find(index); found != instrumentMap.end())
            return found->second;
        const auto newIndex = (uint16_t) result.instruments.size();
        instrumentMap[index] = newIndex;
        // The first bag is noted before the zones are copied. Copying them adds samples but no
        // other instrument's bags, so this instrument's zones stay in one unbroken run.
        result.instruments.push_back({ source.instruments[index].name, (uint16_t) result.instrumentBags.size() });
        // Zones have no stored count: they run up to the next instrument's first bag, or to the
        // end of the list for the last instrument.
        const size_t end = index + 1 < source.instruments.size() ? source.instruments[index + 1].firstBag
                                                                 : source.instrumentBags.size();
        copyZones(source.instruments[index].firstBag, end, source.instrumentBags, source.instrumentGenerators,
                  source.instrumentModulators, result.instrumentBags, result.instrumentGenerators,
                  result.instrumentModulators, sf2::sampleID);
        return newIndex;
    }

    // Serves both levels. With preset lists the link operator is the instrument one, and each link
    // calls instrument(), which comes back here with the instrument lists and the sample operator.
    // The two levels append to separate lists, so the nested call cannot split the outer zone's
    // records.
    void copyZones(size_t firstBag, size_t endBag, const std::vector<sf2::Bag>& bags,
                   const std::vector<sf2::GeneratorRecord>& generators, const std::vector<sf2::ModulatorRecord>& modulators,
                   std::vector<sf2::Bag>& newBags, std::vector<sf2::GeneratorRecord>& newGenerators,
                   std::vector<sf2::ModulatorRecord>& newModulators, int linkOperator)
    {
        for (size_t bag = firstBag; bag < endBag; ++bag)
        {
            // The new bag must take the list sizes before its own records are added, since they
            // mark where the zone begins.
            newBags.push_back({ (uint16_t) newGenerators.size(), (uint16_t) newModulators.size() });
            const size_t generatorEnd = bag + 1 < bags.size() ? bags[bag + 1].firstGenerator : generators.size();
            const size_t modulatorEnd = bag + 1 < bags.size() ? bags[bag + 1].firstModulator : modulators.size();
            for (size_t g = bags[bag].firstGenerator; g < generatorEnd; ++g)
            {
                auto record = generators[g];
                // A link's amount is an index into the source, so it is replaced by the index of
                // the copy; other generators keep their amounts.
                if (record.oper == linkOperator)
                    record.amount = linkOperator == sf2::sampleID ? sample(record.amount) : instrument(record.amount);
                newGenerators.push_back(record);
            }
            for (size_t m = bags[bag].firstModulator; m < modulatorEnd; ++m)
                newModulators.push_back(modulators[m]);
        }
    }

    // Stereo partners that were not copied would point at unrelated samples.
    void fixSampleLinks()
    {
        for (const auto& [oldIndex, newIndex] : sampleMap)
        {
            auto& header = result.samples[newIndex];
            const auto partner = sampleMap.find(source.samples[oldIndex].sampleLink);
            // The mask covers the right, left and linked type bits. A sample with none of them, or
            // whose partner was left behind, becomes mono with link 0, keeping its ROM flag.
            if (partner != sampleMap.end() && (header.sampleType & 0x0e) != 0)
                header.sampleLink = partner->second;
            else
            {
                header.sampleLink = 0;
                header.sampleType = (uint16_t) ((header.sampleType & sf2::kRomSampleFlag) | 1);
            }
        }
    }
};
} // namespace

// On failure the result may already hold the presets before the missing one, so callers should use
// it only when this returns true.
bool cutPresets(const sf2::FontFile& source, const std::vector<std::pair<int, int>>& bankAndProgram,
                const juce::String& name, sf2::FontFile& result, juce::String& error)
{
    result = sf2::FontFile {};
    result.name = name;
    Cutter cutter { source, result, {}, {} };
    for (size_t wanted = 0; wanted < bankAndProgram.size(); ++wanted)
    {
        const auto [bank, program] = bankAndProgram[wanted];
        const auto found = std::find_if(source.presets.begin(), source.presets.end(), [bank = bank, program = program](const sf2::PresetHeader& p) {
            return p.bank == bank && p.program == program;
        });
        if (found == source.presets.end())
        {
            error = "the source font has no preset " + juce::String(bank) + ":" + juce::String(program);
            return false;
        }
        const auto index = (size_t) (found - source.presets.begin());
        auto header = *found;
        header.bank = 0;
        header.program = (uint16_t) wanted;
        header.firstBag = (uint16_t) result.presetBags.size();
        result.presets.push_back(header);
        const size_t end = index + 1 < source.presets.size() ? source.presets[index + 1].firstBag : source.presetBags.size();
        // The range starts from the source's first bag, as the copied header's already refers to
        // the result.
        cutter.copyZones(found->firstBag, end, source.presetBags, source.presetGenerators, source.presetModulators,
                         result.presetBags, result.presetGenerators, result.presetModulators, sf2::instrument);
    }
    // Has to wait until every preset is copied, because a later one may bring in the partner of an
    // earlier sample.
    cutter.fixSampleLinks();
    return true;
}

bool cutSlotFiles(const juce::File& generalMidiFont, const juce::File& folder, juce::String& error)
{
    sf2::FontFile source;
    if (! sf2::readFontFile(generalMidiFont, source, error))
        return false;
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }
    for (int slot = 0; slot < instrument_slots::kSlotCount; ++slot)
    {
        std::vector<std::pair<int, int>> wanted;
        for (const auto& row : kSlotPresets)
            if (row.slot == slot)
            {
                // Rows may come in any order: index 2 arriving first makes three entries. An index
                // without a row stays at -1, -1 and is looked up as such.
                if ((size_t) row.presetIndex >= wanted.size())
                    wanted.resize((size_t) row.presetIndex + 1, { -1, -1 });
                wanted[(size_t) row.presetIndex] = { row.sourceBank, row.sourceProgram };
            }
        const juce::String fileName = instrument_slots::kSlots[(size_t) slot].fileName;
        sf2::FontFile cut;
        // The file is written only if the cut succeeded. Slots finished before a failure keep
        // their files.
        if (! cutPresets(source, wanted, fileName.upToLastOccurrenceOf(".", false, false), cut, error)
            || ! sf2::writeFontFile(cut, folder.getChildFile(fileName), error))
        {
            error = fileName + ": " + error;
            return false;
        }
    }
    return true;
}
} // namespace slot_font_cutting
