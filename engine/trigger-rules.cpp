/*
 * Turns a note's numbers and names into the values a voice starts from: frequency, length, gain,
 * pan, sample ratio and drum role. Nothing is kept between calls, so the functions may run in any
 * order. The sample rules meet in samplePitch, which gives the drum and 808 ratios their reference
 * pitch; sampleSeconds then takes such a ratio to find how long the audio lasts. The drum rules
 * look at the patch id, and most of them fall back on pitch, track or kit.
 */
#include "engine/trigger-rules.h"

#include "common/gm-drum-notes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace trigger_rules
{
namespace
{
constexpr double kTicksPerQuarterNote = 960.0;
constexpr double kLowestCountedBpm = 60.0;
constexpr double kMaxVoiceGain = 0.92;
constexpr float kLowestNoteGain = 0.12f;

// Entries are handed out through data() as plain C strings, so each must stay a null-terminated
// literal.
constexpr std::array<std::string_view, 5> kHatRoles { "hat_closed", "hat_tick", "hat_roll", "hat_open", "hat_ride" };

// Patch ids that name a drum role outright (besides every "hat_" role).
constexpr std::array<std::string_view, 9> kNamedRoles { "kick",   "snare", "clap",  "rim", "cowbell",
                                                         "shaker", "clave", "conga", "808" };

// Snares turn into claps on these kits.
constexpr std::array<const char*, 5> kClapKits { "house", "edm", "pop", "ukg", "jersey" };

// Where sample kits keep their files; samples from these were levelled for louder playback.
// "Drum Kits/" is the folder that kit packs usually unpack into in producers' libraries.
constexpr std::array<const char*, 6> kKitFolderMarkers { "Drum Samples",       "/DrumKits/",         "\\DrumKits\\",
                                                          "VELTOR Tromz/Kits", "VELTOR Tromz\\Kits", "Drum Kits/" };

struct PitchRole
{
    int pitch;
    const char* role;
};

// Pitches missing from these tables get the fallback passed to roleForPitch: "hat_closed" for
// hats, "shaker" for percussion.
constexpr std::array<PitchRole, 3> kHatPitchRoles { { { gmdrum::kRide, "hat_ride" },
                                                     { gmdrum::kOpenHat, "hat_open" },
                                                     { gmdrum::kPedalHat, "hat_tick" } } };
constexpr std::array<PitchRole, 3> kPercPitchRoles { { { 56, "cowbell" }, { 75, "clave" }, { 63, "rim" } } };

template <size_t N>
bool isOneOf(const juce::String& text, const std::array<std::string_view, N>& words)
{
    for (auto word : words)
        if (text == juce::CharPointer_UTF8(word.data()))
            return true;
    return false;
}

template <size_t N>
const char* roleForPitch(int pitch, const std::array<PitchRole, N>& table, const char* otherwise)
{
    for (const auto& row : table)
        if (row.pitch == pitch)
            return row.role;
    return otherwise;
}
} // namespace

double noteFrequency(double midiNote)
{
    // Twelve semitones double the frequency: note 57 gives 440 × 2^-1 = 220 Hz.
    return 440.0 * std::exp2((midiNote - 69.0) / 12.0);
}

double noteSeconds(int durationTicks, Tempo tempo, double minimum)
{
    // 480 ticks at 120 BPM last 480 / 960 × 60 / 120 = 0.25 s. The tempo floor also keeps the
    // divisor away from zero.
    return std::max(durationTicks / kTicksPerQuarterNote * 60.0 / std::max(tempo.bpm(), kLowestCountedBpm), minimum);
}

double voiceGain(double velocity, float noteGain, double level)
{
    // The note gain is clamped before it is multiplied, so a note gain of 0 still sounds: velocity
    // 127 at level 1 gives 0.12. Full values would give 1.0 and are cut to 0.92.
    const double gain = velocity / 127.0 * std::clamp(noteGain, kLowestNoteGain, 1.0f) * level;
    return std::clamp(gain, 0.0, kMaxVoiceGain);
}

double voicePan(int kind, int channel)
{
    constexpr int kMelodicKind = 6;
    // Melodic channels 0 to 9 run from -0.5 to 0.5; for the other kinds channel 0 gives -0.132 and
    // channel 4 gives 0.108. Nothing is clamped here.
    return kind == kMelodicKind ? (channel - 4.5) / 9.0 : (channel - 2.2) * 0.06;
}

double samplePitch(const LoadedSample& sample)
{
    return sample.rootNote + sample.fineTuneCents / 100.0;
}

int sampleFrames(const LoadedSample& sample)
{
    return sample.audio != nullptr ? sample.audio->getNumSamples() : 0;
}

double drumSampleRatio(const LoadedSample& sample, int songRootNote)
{
    if (!sample.tuned)
        return 1.0;
    const double pitch = samplePitch(sample);
    // Rounding to whole octaves keeps the shift within six semitones. A sample at pitch 50 with
    // song root 36 is 14 semitones up, which rounds to one octave: target 48, ratio 2^(-2/12),
    // about 0.89.
    const double target = songRootNote + 12.0 * std::round((pitch - songRootNote) / 12.0);
    return std::exp2((target - pitch) / 12.0);
}

double eight08SampleRatio(double targetFrequency, const LoadedSample& sample)
{
    return std::clamp(targetFrequency / noteFrequency(samplePitch(sample)), 0.25, 4.0);
}

double sampleSeconds(const LoadedSample& sample, double ratio)
{
    // The outer floor of 1 prevents a division by zero when the sample rate is 0. 44100 frames at
    // 44100 Hz and ratio 2 last 0.5 s.
    return sampleFrames(sample) / std::max(sample.sampleRate * std::max(ratio, 0.25), 1.0);
}

// The returned pointers refer to string literals, so they stay valid and must not be freed. A
// patch id that names no role falls through to the track's rule, except one starting with "hat_".
const char* drumRoleFor(int track, int pitch, const juce::String& patchId, const juce::String& kitId)
{
    if (patchId.isNotEmpty())
    {
        if (patchId.startsWith("hat_"))
        {
            for (auto role : kHatRoles)
                if (patchId == juce::CharPointer_UTF8(role.data()))
                    return role.data();
            // An unknown hat role still plays as one; the kit choosers treat it by name.
            return nullptr;
        }
        for (auto role : kNamedRoles)
            if (patchId == juce::CharPointer_UTF8(role.data()))
                return role.data();
    }
    switch (track)
    {
        case 0: return "kick";
        case 1:
            // The pitch tests precede the kit test, so note 37 stays a rim on a clap kit too. Kit
            // names match anywhere within the id.
            if (pitch == 37)
                return "rim";
            if (pitch == 39)
                return "clap";
            for (auto* kit : kClapKits)
                if (kitId.contains(kit))
                    return "clap";
            return "snare";
        case 2: return roleForPitch(pitch, kHatPitchRoles, "hat_closed");
        // Pitches 70 to 74 are settled before the table is searched; 75 is just outside and
        // becomes a clave.
        case 3: return pitch >= 70 && pitch <= 74 ? "conga" : roleForPitch(pitch, kPercPitchRoles, "shaker");
        case 4: return "808";
        default: return nullptr;
    }
}

bool hatNoteChokes(const juce::String& patchId)
{
    return patchId.isEmpty() || isOneOf(patchId, kHatRoles);
}

bool isKitFolderSample(const juce::String& path)
{
    // Markers match anywhere in the path and with exact case, hence the variants for both kinds of
    // slash.
    for (auto* marker : kKitFolderMarkers)
        if (path.contains(marker))
            return true;
    return false;
}

double synthHatSeconds(const juce::String& patchId, int pitch, float hatTone)
{
    // The first match wins, by patch or by pitch: an open hat pitch gives 0.28 s even with the
    // patch "hat_tick".
    if (patchId == "hat_open" || pitch == gmdrum::kOpenHat)
        return 0.28;
    if (patchId == "hat_ride" || pitch == gmdrum::kRide)
        return 0.52;
    if (patchId == "hat_tick" || pitch == gmdrum::kPedalHat)
        return 0.028;
    if (patchId == "hat_roll")
        return 0.036;
    // A higher tone shortens the decay: tone 1 gives 0.055 s, tone 0 is capped from 0.11 to 0.07,
    // and tone 2 is raised from 0 to 0.028.
    return std::clamp((2.0 - hatTone) * 0.055, 0.028, 0.07);
}

} // namespace trigger_rules
