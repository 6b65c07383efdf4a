#pragma once

#include "instruments/sf2-file.h"

#include <memory>

// The playable form of a font: presets as flat lists of regions whose generators are
// already merged (instrument defaults, instrument zone, plus the preset's offsets).
// Built once per file and shared read-only by every synthesiser copy.
namespace sf2
{
// How generator 48 (initial attenuation, centibels) becomes decibels. The bank's fonts
// were voiced for a synthesiser that reads it at one tenth of the usual scale.
enum class AttenuationRule
{
    standard,   // 0.1 dB per centibel, 0..144 dB
    tenthScale, // 0.01 dB per centibel, 0..14.4 dB
};

struct EnvelopeTimes
{
    int delay = -12000;  // timecents
    int attack = -12000;
    int hold = -12000;
    int decay = -12000;
    int sustain = 0;     // centibels of attenuation (volume) or 0.1 % below full (modulation)
    int release = -12000;
    int keyToHold = 0;   // timecents per key below 60
    int keyToDecay = 0;
};

enum class LoopMode
{
    none,
    continuous,
    untilRelease,
};

struct Region
{
    int lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
    int fixedKey = -1, fixedVelocity = -1;
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0; // indices into FontData::sampleData
    LoopMode loopMode = LoopMode::none;
    double sampleRate = 44100.0;
    int rootKey = 60;
    int scaleTuning = 100;    // cents per key
    int tuneCents = 0;        // coarse, fine and the sample's pitch correction
    float attenuationDb = 0.0f;
    float pan = 0.0f;         // -0.5 (left) .. 0.5 (right)
    int filterCutoffCents = 13500;
    int filterQCentibels = 0;
    int modLfoToPitch = 0, vibLfoToPitch = 0, modEnvToPitch = 0; // cents
    int modLfoToFilterCutoff = 0, modEnvToFilterCutoff = 0;      // cents
    int modLfoToVolume = 0;                                      // centibels
    int modLfoDelay = -12000, modLfoFrequency = 0;               // timecents, absolute cents
    int vibLfoDelay = -12000, vibLfoFrequency = 0;
    EnvelopeTimes volumeEnvelope, modulationEnvelope;
    int exclusiveClass = 0;
    // The largest sample, as a fraction of full scale: of start..end, and of loopStart..end,
    // which is all that a voice still reads once it has reached the loop start.
    float peakLevel = 1.0f;
    float tailPeakLevel = 1.0f;

    double initialFilterCutoffHz() const;
    bool hasFilterModulation() const { return modEnvToFilterCutoff != 0 || modLfoToFilterCutoff != 0; }
};

struct Preset
{
    juce::String name;
    int bank = 0;
    int program = 0;
    int firstRegion = 0;
    int regionCount = 0;
};

struct FontData
{
    juce::String name;
    std::vector<Preset> presets; // ordered by bank, then program: the preset index order
    std::vector<Region> regions;
    std::vector<int16_t> sampleData;
};

/** Merges the zones of a parsed file into regions. Fails when no preset can play, or when the
    presets multiply into more zones than a font may have (a bounded amount of work and memory). */
bool buildFontData(FontFile&& file, AttenuationRule rule, FontData& font, juce::String& error);

/** Reads, parses and builds a font; null with a one-line reason on failure. */
std::shared_ptr<const FontData> loadFontData(const juce::File& file, AttenuationRule rule, juce::String& error);

/** The same from a file image in memory. */
std::shared_ptr<const FontData> loadFontData(const void* data, size_t size, AttenuationRule rule,
                                             juce::String& error);
} // namespace sf2
