/*
 * Builds a font in memory from a few options: one sine sample, one instrument zone that loops it,
 * and the asked number of presets, all pointing at that instrument. The records refer to each
 * other by index, so the lists must be filled in step with those indices. The same font can also
 * be written straight to disk.
 */
#pragma once

#include "instruments/sf2-file.h"

#include <cmath>

// Small SoundFonts made on the spot: every preset plays one looped sine sample.
namespace test_fonts
{
inline constexpr int kSampleRate = 44100;
inline constexpr int kPeriodFrames = 100; // 441 Hz at the sample's rate
// Key 69 is A4 at 440 Hz, so the 441 Hz sine is about 4 cents sharp of its root key.
inline constexpr int kRootKey = 69;

struct Options
{
    int presetCount = 1;
    int lengthFrames = 44100;
    int releaseTimecents = -2084; // about 0.3 s
    int filterCutoffCents = 13500;
    int attenuationCentibels = 0;
    int sustainCentibels = 0; // of attenuation
    int pan = 0;              // -500 (left) .. 500 (right)
};

// The step through int16_t keeps a negative amount's bits: -2084 is stored as 63452.
inline sf2::GeneratorRecord generator(int oper, int amount) { return { (uint16_t) oper, (uint16_t) (int16_t) amount }; }

inline sf2::FontFile sineFont(const Options& options)
{
    sf2::FontFile font;
    font.name = "Test Sine";
    for (int i = 0; i < options.lengthFrames; ++i)
        font.sampleData.push_back((int16_t) std::lround(16000.0 * std::sin(2.0 * 3.14159265358979 * i / kPeriodFrames)));
    font.sampleData.insert(font.sampleData.end(), 46, 0);

    sf2::SampleHeader sample;
    sample.name = "sine";
    sample.start = 0;
    sample.end = (uint32_t) options.lengthFrames;
    sample.loopStart = kPeriodFrames;
    // Integer division ends the loop on a whole period, 1234 frames giving 1200, so the jump back
    // to frame 100 meets the same phase. Below 200 frames the loop would have no length.
    sample.loopEnd = (uint32_t) (options.lengthFrames / kPeriodFrames * kPeriodFrames);
    sample.sampleRate = kSampleRate;
    sample.originalPitch = kRootKey;
    font.samples.push_back(sample);

    font.instruments.push_back({ "sine", 0 });
    font.instrumentBags.push_back({ 0, 0 });
    for (const auto& record : { generator(sf2::releaseVolEnv, options.releaseTimecents),
                                generator(sf2::initialFilterFc, options.filterCutoffCents),
                                generator(sf2::initialAttenuation, options.attenuationCentibels),
                                generator(sf2::sampleModes, 1), generator(sf2::sampleID, 0) })
        font.instrumentGenerators.push_back(record);
    // sampleID has to close the zone's generators, so the optional ones go in just before it; with
    // both set the tail is pan, sustain, sampleID.
    if (options.pan != 0)
        font.instrumentGenerators.insert(font.instrumentGenerators.end() - 1, generator(sf2::pan, options.pan));
    if (options.sustainCentibels != 0)
        font.instrumentGenerators.insert(font.instrumentGenerators.end() - 1,
                                         generator(sf2::sustainVolEnv, options.sustainCentibels));

    for (int p = 0; p < options.presetCount; ++p)
    {
        sf2::PresetHeader preset;
        preset.name = "sine " + juce::String(p);
        preset.program = (uint16_t) p;
        // Taken before this preset's bag is added, so preset 2 points at bag 2; the bag takes its
        // generator index the same way.
        preset.firstBag = (uint16_t) font.presetBags.size();
        font.presets.push_back(preset);
        font.presetBags.push_back({ (uint16_t) font.presetGenerators.size(), 0 });
        font.presetGenerators.push_back(generator(sf2::instrument, 0));
    }
    return font;
}

inline bool writeSineFont(const juce::File& file, const Options& options = {})
{
    juce::String error;
    file.getParentDirectory().createDirectory();
    return sf2::writeFontFile(sineFont(options), file, error);
}
} // namespace test_fonts
