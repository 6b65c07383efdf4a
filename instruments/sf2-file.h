#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// The records of a SoundFont 2 file exactly as they are stored, without the terminal
// records. The reader checks every index and count before it fills them in, so code
// that walks these tables may trust that bag, generator, instrument and sample indices
// are in range and that every sample's points lie inside sampleData.
namespace sf2
{
inline constexpr int kGeneratorCount = 61;

enum Generator : int
{
    startAddrsOffset = 0,
    endAddrsOffset = 1,
    startloopAddrsOffset = 2,
    endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4,
    modLfoToPitch = 5,
    vibLfoToPitch = 6,
    modEnvToPitch = 7,
    initialFilterFc = 8,
    initialFilterQ = 9,
    modLfoToFilterFc = 10,
    modEnvToFilterFc = 11,
    endAddrsCoarseOffset = 12,
    modLfoToVolume = 13,
    pan = 17,
    delayModLFO = 21,
    freqModLFO = 22,
    delayVibLFO = 23,
    freqVibLFO = 24,
    delayModEnv = 25,
    attackModEnv = 26,
    holdModEnv = 27,
    decayModEnv = 28,
    sustainModEnv = 29,
    releaseModEnv = 30,
    keynumToModEnvHold = 31,
    keynumToModEnvDecay = 32,
    delayVolEnv = 33,
    attackVolEnv = 34,
    holdVolEnv = 35,
    decayVolEnv = 36,
    sustainVolEnv = 37,
    releaseVolEnv = 38,
    keynumToVolEnvHold = 39,
    keynumToVolEnvDecay = 40,
    instrument = 41,
    keyRange = 43,
    velRange = 44,
    startloopAddrsCoarseOffset = 45,
    keynum = 46,
    velocity = 47,
    initialAttenuation = 48,
    endloopAddrsCoarseOffset = 50,
    coarseTune = 51,
    fineTune = 52,
    sampleID = 53,
    sampleModes = 54,
    scaleTuning = 56,
    exclusiveClass = 57,
    overridingRootKey = 58,
};

struct GeneratorRecord
{
    uint16_t oper = 0;
    uint16_t amount = 0; // a signed word, or a low/high byte range, by generator
};

struct ModulatorRecord
{
    uint16_t source = 0;
    uint16_t destination = 0;
    int16_t amount = 0;
    uint16_t amountSource = 0;
    uint16_t transform = 0;
};

struct Bag
{
    uint16_t firstGenerator = 0;
    uint16_t firstModulator = 0;
};

struct PresetHeader
{
    juce::String name;
    uint16_t program = 0;
    uint16_t bank = 0;
    uint16_t firstBag = 0;
    uint32_t library = 0;
    uint32_t genre = 0;
    uint32_t morphology = 0;
};

struct InstrumentHeader
{
    juce::String name;
    uint16_t firstBag = 0;
};

struct SampleHeader
{
    juce::String name;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t sampleRate = 44100;
    uint8_t originalPitch = 60;
    int8_t pitchCorrection = 0;
    uint16_t sampleLink = 0;
    uint16_t sampleType = 1;
};

inline constexpr uint16_t kRomSampleFlag = 0x8000;

/** A whole font. Bag and header tables keep their terminal record so that zone i runs
    from bags[i].first to bags[i + 1].first; the terminal preset, instrument and sample
    headers are dropped. */
struct FontFile
{
    juce::String name;
    std::vector<PresetHeader> presets;            // terminal ("EOP") record dropped
    uint16_t presetBagsEnd = 0;                   // first bag of the terminal preset
    std::vector<Bag> presetBags;                  // with terminal record
    std::vector<ModulatorRecord> presetModulators;
    std::vector<GeneratorRecord> presetGenerators;
    std::vector<InstrumentHeader> instruments;    // terminal ("EOI") record dropped
    uint16_t instrumentBagsEnd = 0;
    std::vector<Bag> instrumentBags;              // with terminal record
    std::vector<ModulatorRecord> instrumentModulators;
    std::vector<GeneratorRecord> instrumentGenerators;
    std::vector<SampleHeader> samples;            // terminal ("EOS") record dropped
    std::vector<int16_t> sampleData;
};

/** Parses a SoundFont 2 image. On failure returns false and a one-line reason; `font`
    is then unspecified. Never reads outside [data, data + size). */
bool parseFont(const void* data, size_t size, FontFile& font, juce::String& error);

/** The largest SoundFont file that is read: RIFF sizes are 32-bit, and a larger file
    would only cost memory. */
inline constexpr int64_t kLargestFontFileBytes = (int64_t { 1 } << 31) - 1;

/** Reads and parses a file. Only a regular file of at most kLargestFontFileBytes is read:
    a pipe or a device named like a font would block or never end. */
bool readFontFile(const juce::File& file, FontFile& font, juce::String& error);

/** The file image of a font: a RIFF "sfbk" with INFO, sdta and pdta. */
juce::MemoryBlock writeFont(const FontFile& font);

/** Writes the image as a whole write (see common/atomic-file.h); the old file stays when it fails. */
bool writeFontFile(const FontFile& font, const juce::File& file, juce::String& error);
} // namespace sf2
