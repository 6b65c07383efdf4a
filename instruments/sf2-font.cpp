/*
 * Turns the parsed records of a font into presets that own flat, contiguous runs of ready-to-play
 * regions. Loading reads or parses the input, then buildFontData takes the presets in bank and
 * program order and walks preset zones and, inside them, the zones of the linked instrument. A
 * pair of zones is merged into one generator table, which makeRegion checks, clamps and converts
 * to a Region or rejects. One MergeBudget is shared by both levels of the walk and by the whole
 * font, so running out anywhere ends the build. Sample data is moved into the result after
 * merging, and the peak scan runs last because it needs both regions and samples.
 */
#include "instruments/sf2-font.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sf2
{
namespace
{
using GeneratorValues = std::array<int, kGeneratorCount>;

constexpr int kRangeAll = 127 << 8; // low byte 0, high byte 127
// Unpacks to 255..255. Should two stored ranges really intersect to that value, nothing is lost:
// makeRegion would reject it too, since 255 lies above the highest key 127.
constexpr int kEmptyRange = 0xffff;   // where preset and instrument ranges do not overlap
constexpr int kLargestSampleRate = 384000;
constexpr int kSmallestSampleRate = 400;

// Every preset zone multiplies the zones of its instrument, so a few kilobytes of bags can
// ask for billions of regions. These bounds lie far beyond real fonts (the General MIDI font
// the slots are cut from has about 17,000 regions) and keep building a font within
// milliseconds and tens of megabytes.
constexpr size_t kMostRegions = size_t { 1 } << 17;
// A visited zone costs at least kGeneratorCount steps, so 16,777,216 steps allow at most about
// 275,000 visits, including zones that yield no region.
constexpr size_t kMostMergeSteps = size_t { 1 } << 24;
// Distinct sample stretches are scanned for their peak; past this many frames per frame of
// sample data (plus a fixed allowance) the remaining regions keep the full-scale bound.
constexpr size_t kPeakScanFramesPerFrame = 4;
constexpr size_t kPeakScanAllowance = size_t { 1 } << 22;

// The work of merging zones into regions: each zone visited costs its generators plus
// one merge of the whole generator table.
struct MergeBudget
{
    size_t stepsLeft = kMostMergeSteps;
    // Sticky: once set, further spending fails, which is how an inner walk also stops the outer
    // one.
    bool exceeded = false;

    bool spend(size_t steps)
    {
        // Compared before subtracting, because stepsLeft is unsigned and would wrap to a huge
        // allowance.
        if (exceeded || steps > stepsLeft)
        {
            exceeded = true;
            return false;
        }
        stepsLeft -= steps;
        return true;
    }
};

// Starting table for an instrument's zones; generators not named here start at 0. Times of -12000
// timecents are 2^-10 s, about 1 ms, and a cutoff of 13500 cents is about 19.9 kHz. The -1 entries
// mean "not set", since 0 is a valid key.
GeneratorValues instrumentDefaults()
{
    GeneratorValues values {};
    for (auto g : { delayModLFO, delayVibLFO, delayModEnv, attackModEnv, holdModEnv, decayModEnv, releaseModEnv,
                    delayVolEnv, attackVolEnv, holdVolEnv, decayVolEnv, releaseVolEnv })
        values[(size_t) g] = -12000;
    values[initialFilterFc] = 13500;
    values[keyRange] = kRangeAll;
    values[velRange] = kRangeAll;
    values[keynum] = -1;
    values[velocity] = -1;
    values[scaleTuning] = 100;
    values[overridingRootKey] = -1;
    return values;
}

// Neutral values for the merge: adding 0 or intersecting with 0..127 leaves the instrument's
// setting unchanged.
GeneratorValues presetDefaults()
{
    GeneratorValues values {};
    values[keyRange] = kRangeAll;
    values[velRange] = kRangeAll;
    return values;
}

// These two amounts are packed byte pairs, so they must be read unsigned and intersected; adding
// them would carry between the bytes.
bool isRange(int oper) { return oper == keyRange || oper == velRange; }

// Generators that only an instrument zone may set; a preset zone's value is ignored.
bool isInstrumentOnly(int oper)
{
    switch (oper)
    {
        case startAddrsOffset: case endAddrsOffset: case startloopAddrsOffset: case endloopAddrsOffset:
        case startAddrsCoarseOffset: case endAddrsCoarseOffset: case startloopAddrsCoarseOffset:
        case endloopAddrsCoarseOffset: case keynum: case velocity: case sampleModes: case exclusiveClass:
        case overridingRootKey: case sampleID:
            return true;
        default:
            return false;
    }
}

// Example: 0x3C24 holds the range 36 (0x24) to 60 (0x3C).
int rangeLow(int range) { return range & 0xff; }
int rangeHigh(int range) { return (range >> 8) & 0xff; }

// Overwrites values with the records in [first, end). Records are applied in order, so the last of
// several with the same operator wins.
void applyZone(GeneratorValues& values, const std::vector<GeneratorRecord>& generators, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
    {
        const auto& record = generators[i];
        // Operators come straight from the file and index a fixed array, so a number of 61 or more
        // has to be skipped.
        if (record.oper >= kGeneratorCount)
            continue;
        // The cast through int16_t restores the sign: 0xFF9C becomes -100, where a plain widening
        // would give 65436.
        values[record.oper] = isRange(record.oper) ? (int) record.amount : (int) (int16_t) record.amount;
    }
}

bool zoneHas(const std::vector<GeneratorRecord>& generators, size_t first, size_t end, int oper)
{
    for (size_t i = first; i < end; ++i)
        if (generators[i].oper == oper)
            return true;
    return false;
}

// Reads a link index unsigned, unlike applyZone, which would turn index 40000 into -25536. The
// last match wins here as well. A missing generator gives 0, which is also a valid index, so
// callers check zoneHas first.
int zoneValue(const std::vector<GeneratorRecord>& generators, size_t first, size_t end, int oper)
{
    int value = 0;
    for (size_t i = first; i < end; ++i)
        if (generators[i].oper == oper)
            value = generators[i].amount;
    return value;
}

struct ZoneSpan
{
    size_t firstGenerator = 0, endGenerator = 0;
};

// A zone ends where the next bag's generators begin; the last bag runs to the end of the generator
// table.
ZoneSpan zoneSpan(const std::vector<Bag>& bags, size_t generatorCount, size_t bag)
{
    return { bags[bag].firstGenerator, bag + 1 < bags.size() ? bags[bag + 1].firstGenerator : generatorCount };
}

// Calls visit(values, linked index) for every local zone of a preset or an instrument:
// the defaults, overridden by the global zone (a first zone without the linking
// generator), overridden by the zone's own generators.
template <typename Visit>
void forEachLocalZone(const std::vector<Bag>& bags, const std::vector<GeneratorRecord>& generators, size_t firstBag,
                      size_t endBag, int linkOperator, const GeneratorValues& defaults, MergeBudget& budget,
                      Visit&& visit)
{
    // Kept across the loop, so settings of a global zone reach the zones that follow it.
    auto global = defaults;
    for (size_t bag = firstBag; bag < endBag && bag < bags.size(); ++bag)
    {
        const auto span = zoneSpan(bags, generators.size(), bag);
        // Charged before the zone is searched, so zones that are then skipped also count. The
        // early return reports nothing itself; the caller has to look at budget.exceeded.
        if (! budget.spend(span.endGenerator - span.firstGenerator + kGeneratorCount))
            return;
        if (! zoneHas(generators, span.firstGenerator, span.endGenerator, linkOperator))
        {
            // Just the first zone can be global. A later zone without the linking generator is
            // ignored, which also passes over a terminal bag that carries no link.
            if (bag == firstBag)
                applyZone(global, generators, span.firstGenerator, span.endGenerator);
            continue;
        }
        // A fresh copy per zone keeps one zone's settings from leaking into the next.
        auto values = global;
        applyZone(values, generators, span.firstGenerator, span.endGenerator);
        visit(values, (size_t) zoneValue(generators, span.firstGenerator, span.endGenerator, linkOperator));
    }
}

// Fixes the arithmetic at 64 bits for mixed arguments. std::clamp needs low <= high, which the
// callers ensure by settling start before end, and both before the loop points.
int64_t clampIndex(int64_t value, int64_t low, int64_t high) { return std::clamp(value, low, high); }

// Converts one merged table to a region. False means this zone pair is left out, not that the font
// fails; region may then be partly filled and must be discarded. Clamping happens here, after the
// preset's offsets are added, so a cutoff of 13500 with a preset offset of -500 gives 13000, while
// +500 stays at 13500.
bool makeRegion(const GeneratorValues& g, const SampleHeader& sample, size_t sampleCount, AttenuationRule rule,
                Region& region)
{
    if ((sample.sampleType & kRomSampleFlag) != 0 || sample.sampleRate < (uint32_t) kSmallestSampleRate
        || sample.sampleRate > (uint32_t) kLargestSampleRate)
        return false;

    // The low end is left unclamped on purpose of the test below: a range of 200..255 becomes
    // 200..127 and is rejected.
    region.lowKey = rangeLow(g[keyRange]);
    region.highKey = std::min(127, rangeHigh(g[keyRange]));
    region.lowVelocity = rangeLow(g[velRange]);
    region.highVelocity = std::min(127, rangeHigh(g[velRange]));
    if (region.lowKey > region.highKey || region.lowVelocity > region.highVelocity)
        return false;
    region.fixedKey = g[keynum] >= 0 && g[keynum] <= 127 ? g[keynum] : -1;
    // Velocity 0 counts as not set, unlike key 0 above.
    region.fixedVelocity = g[velocity] >= 1 && g[velocity] <= 127 ? g[velocity] : -1;

    const auto total = (int64_t) sampleCount;
    // Offsets have a fine part in samples and a coarse part in units of 32768: start 1000, fine
    // 100 and coarse 2 give 66636. The sum can be negative or exceed 32 bits before it is clamped.
    const auto start = clampIndex((int64_t) sample.start + g[startAddrsOffset] + 32768 * (int64_t) g[startAddrsCoarseOffset], 0, total);
    const auto end = clampIndex((int64_t) sample.end + g[endAddrsOffset] + 32768 * (int64_t) g[endAddrsCoarseOffset], start, total);
    if (end - start < 2)
        return false;
    // Loop points are confined to the trimmed stretch, not to the whole sample pool, so a
    // shortened end also pulls in the loop.
    const auto loopStart = clampIndex((int64_t) sample.loopStart + g[startloopAddrsOffset] + 32768 * (int64_t) g[startloopAddrsCoarseOffset], start, end);
    const auto loopEnd = clampIndex((int64_t) sample.loopEnd + g[endloopAddrsOffset] + 32768 * (int64_t) g[endloopAddrsCoarseOffset], start, end);
    region.start = (uint32_t) start;
    region.end = (uint32_t) end;
    region.loopStart = (uint32_t) loopStart;
    region.loopEnd = (uint32_t) loopEnd;
    // The low two bits choose the mode; 0 and 2 both mean no loop.
    const auto mode = g[sampleModes] & 3;
    region.loopMode = mode == 1 ? LoopMode::continuous : mode == 3 ? LoopMode::untilRelease : LoopMode::none;
    // Clamping can leave the loop empty or reversed, and a voice could not advance through such a
    // loop.
    if (loopEnd - loopStart < 1)
        region.loopMode = LoopMode::none;

    region.sampleRate = (double) sample.sampleRate;
    // Stored pitches above 127 are not keys, so middle C stands in for them.
    const int originalPitch = sample.originalPitch <= 127 ? sample.originalPitch : 60;
    region.rootKey = g[overridingRootKey] >= 0 && g[overridingRootKey] <= 127 ? g[overridingRootKey] : originalPitch;
    region.scaleTuning = std::clamp(g[scaleTuning], 0, 1200);
    // Example: coarse -1, fine 30 and correction -5 give -75 cents.
    region.tuneCents = std::clamp(g[coarseTune], -120, 120) * 100 + std::clamp(g[fineTune], -99, 99) + sample.pitchCorrection;

    const auto attenuationScale = rule == AttenuationRule::standard ? 0.1f : 0.01f;
    // Example: 200 becomes 20 dB under the standard rule and 2 dB under tenthScale. Negative sums
    // become 0, so a region is not boosted.
    region.attenuationDb = std::clamp((float) g[initialAttenuation] * attenuationScale, 0.0f, 1440.0f * attenuationScale);
    region.pan = std::clamp(g[pan], -500, 500) / 1000.0f;
    region.filterCutoffCents = std::clamp(g[initialFilterFc], 1500, 13500);
    region.filterQCentibels = std::clamp(g[initialFilterQ], 0, 960);
    region.modLfoToPitch = std::clamp(g[modLfoToPitch], -12000, 12000);
    region.vibLfoToPitch = std::clamp(g[vibLfoToPitch], -12000, 12000);
    region.modEnvToPitch = std::clamp(g[modEnvToPitch], -12000, 12000);
    region.modLfoToFilterCutoff = std::clamp(g[modLfoToFilterFc], -12000, 12000);
    region.modEnvToFilterCutoff = std::clamp(g[modEnvToFilterFc], -12000, 12000);
    region.modLfoToVolume = std::clamp(g[modLfoToVolume], -960, 960);
    region.modLfoDelay = std::clamp(g[delayModLFO], -12000, 5000);
    region.modLfoFrequency = std::clamp(g[freqModLFO], -16000, 4500);
    region.vibLfoDelay = std::clamp(g[delayVibLFO], -12000, 5000);
    region.vibLfoFrequency = std::clamp(g[freqVibLFO], -16000, 4500);

    // Relies on the eight generators of an envelope being numbered consecutively in this order: 25
    // to 32 for modulation, 33 to 40 for volume.
    auto envelope = [&](int first) {
        EnvelopeTimes times;
        times.delay = std::clamp(g[(size_t) first], -12000, 5000);
        times.attack = std::clamp(g[(size_t) first + 1], -12000, 8000);
        times.hold = std::clamp(g[(size_t) first + 2], -12000, 5000);
        times.decay = std::clamp(g[(size_t) first + 3], -12000, 8000);
        times.sustain = std::clamp(g[(size_t) first + 4], 0, 1440);
        times.release = std::clamp(g[(size_t) first + 5], -12000, 8000);
        times.keyToHold = std::clamp(g[(size_t) first + 6], -1200, 1200);
        times.keyToDecay = std::clamp(g[(size_t) first + 7], -1200, 1200);
        return times;
    };
    region.modulationEnvelope = envelope(delayModEnv);
    // Modulation sustain is in tenths of a percent, so 1000 is already a full drop, below the 1440
    // the shared helper permits.
    region.modulationEnvelope.sustain = std::clamp(region.modulationEnvelope.sustain, 0, 1000);
    region.volumeEnvelope = envelope(delayVolEnv);
    region.exclusiveClass = std::clamp(g[exclusiveClass], 0, 127);
    return true;
}

// Worked out once per font so that a voice knows how loud its sample can get without
// scanning it while it plays. Regions that play the same stretch share one scan.
void findPeakLevels(std::vector<Region>& regions, const std::vector<int16_t>& sampleData)
{
    std::map<std::pair<uint32_t, uint32_t>, float> peaks;
    size_t scanFramesLeft = kPeakScanFramesPerFrame * sampleData.size() + kPeakScanAllowance;
    const auto peakOf = [&](uint32_t start, uint32_t end) {
        // The 1.0 placeholder remains if the scan is skipped, and later regions with the same
        // stretch reuse it without trying again.
        const auto [entry, added] = peaks.try_emplace({ start, end }, 1.0f);
        // A stretch too long for the remaining allowance does not end scanning; a shorter one may
        // still fit.
        if (added && end - start <= scanFramesLeft)
        {
            scanFramesLeft -= end - start;
            // The lowest and highest sample, kept in the samples' own width, so the scan of a
            // whole font runs eight samples at a time; -32768 is only widened at the end.
            int16_t lowest = 0;
            int16_t highest = 0;
            for (auto index = start; index < end; ++index)
            {
                lowest = std::min(lowest, sampleData[index]);
                highest = std::max(highest, sampleData[index]);
            }
            // Negated as int because 32768 does not fit in int16_t. A lowest sample of -32768
            // gives exactly 1.0, and 16384 as the largest gives 0.5.
            const int largest = std::max((int) highest, -(int) lowest);
            entry->second = (float) largest / 32768.0f;
        }
        return entry->second;
    };
    for (auto& region : regions)
    {
        region.peakLevel = peakOf(region.start, region.end);
        // When the loop starts at the region's start, this finds the entry just made. An empty
        // stretch gives 0.
        region.tailPeakLevel = peakOf(region.loopStart, region.end);
    }
}
} // namespace

// Absolute cents count from 8.176 Hz, so 6900 gives about 440 Hz.
double Region::initialFilterCutoffHz() const { return 8.176 * std::pow(2.0, filterCutoffCents / 1200.0); }

bool buildFontData(FontFile&& file, AttenuationRule rule, FontData& font, juce::String& error)
{
    font = FontData {};
    font.name = file.name;
    const auto defaults = instrumentDefaults();

    // Indices are sorted rather than the headers, because a preset's last bag is found from its
    // neighbour in file order.
    std::vector<size_t> order(file.presets.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so presets sharing a bank and program keep their file order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const auto& pa = file.presets[a];
        const auto& pb = file.presets[b];
        return pa.bank != pb.bank ? pa.bank < pb.bank : pa.program < pb.program;
    });

    MergeBudget budget;
    for (auto presetIndex : order)
    {
        const auto& header = file.presets[presetIndex];
        // Regions are appended preset by preset, so the current size is where this preset's run
        // begins.
        Preset preset { header.name, header.bank, header.program, (int) font.regions.size(), 0 };
        const size_t bagsEnd = presetIndex + 1 < file.presets.size() ? file.presets[presetIndex + 1].firstBag
                                                                     : file.presetBags.size();
        forEachLocalZone(file.presetBags, file.presetGenerators, header.firstBag, bagsEnd, instrument, presetDefaults(),
                         budget, [&](const GeneratorValues& presetZone, size_t instrumentIndex) {
            const size_t instrumentBagsEnd = instrumentIndex + 1 < file.instruments.size()
                                                 ? file.instruments[instrumentIndex + 1].firstBag
                                                 : file.instrumentBags.size();
            // The table is taken by value because the merge below changes it.
            forEachLocalZone(file.instrumentBags, file.instrumentGenerators, file.instruments[instrumentIndex].firstBag,
                             instrumentBagsEnd, sampleID, defaults, budget, [&](GeneratorValues merged, size_t sampleIndex) {
                if (font.regions.size() >= kMostRegions)
                {
                    // Marking the budget as spent makes the next spend fail at both levels, so the
                    // walk ends soon after the region limit is hit.
                    budget.exceeded = true;
                    return;
                }
                // Ranges are intersected and other permitted generators added. Preset keys 0..60
                // and instrument keys 48..127 give 48..60, repacked as 48 | (60 << 8) = 15408. The
                // two link generators are left alone, since their sums would mean nothing.
                for (int oper = 0; oper < kGeneratorCount; ++oper)
                {
                    if (isRange(oper))
                    {
                        const auto low = std::max(rangeLow(merged[(size_t) oper]), rangeLow(presetZone[(size_t) oper]));
                        const auto high = std::min(rangeHigh(merged[(size_t) oper]), rangeHigh(presetZone[(size_t) oper]));
                        merged[(size_t) oper] = low > high ? kEmptyRange : (low | (high << 8));
                    }
                    else if (! isInstrumentOnly(oper) && oper != instrument)
                        merged[(size_t) oper] += presetZone[(size_t) oper];
                }
                Region region;
                if (merged[keyRange] != kEmptyRange && merged[velRange] != kEmptyRange
                    && makeRegion(merged, file.samples[sampleIndex], file.sampleData.size(), rule, region))
                {
                    font.regions.push_back(region);
                    ++preset.regionCount;
                }
            });
        });
        // A preset that yielded no region is still listed, with a count of 0.
        font.presets.push_back(preset);
        if (budget.exceeded)
        {
            // Drops the partial result, so a caller does not see a font with some presets missing.
            font = FontData {};
            error = "the font's presets make more zones than an instrument may have";
            return false;
        }
    }
    // Must follow the merging loop, which passes file.sampleData.size() to makeRegion as the bound
    // for sample points.
    font.sampleData = std::move(file.sampleData);
    findPeakLevels(font.regions, font.sampleData);
    if (font.regions.empty())
    {
        error = "no preset of the font can play a sample";
        return false;
    }
    return true;
}

namespace
{
// The font is filled in while still mutable and becomes const on return; a failed build gives
// null, with error set by buildFontData.
std::shared_ptr<const FontData> build(FontFile&& file, AttenuationRule rule, juce::String& error)
{
    auto font = std::make_shared<FontData>();
    if (! buildFontData(std::move(file), rule, *font, error))
        return {};
    return font;
}
} // namespace

std::shared_ptr<const FontData> loadFontData(const juce::File& path, AttenuationRule rule, juce::String& error)
{
    FontFile file;
    // A failed read leaves file unspecified, so it is abandoned here and the reader's reason is
    // passed on.
    if (! readFontFile(path, file, error))
        return {};
    return build(std::move(file), rule, error);
}

std::shared_ptr<const FontData> loadFontData(const void* data, size_t size, AttenuationRule rule, juce::String& error)
{
    FontFile file;
    if (! parseFont(data, size, file, error))
        return {};
    return build(std::move(file), rule, error);
}
} // namespace sf2
