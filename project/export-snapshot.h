#pragma once

#include "engine/sample-bank.h"
#include "fx/mix-fx.h"
#include "fx/stem-fx-bank.h"
#include "project/export-effect-rack.h"
#include "song/arrangement.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class DrumKitLibrary;

/** One recorded vocal take as an export mixes it: its own copy of the samples (channel 0). */
struct VocalTakeCopy
{
    int slot = 0;
    /** Where the take starts in the song. */
    double startSeconds = 0.0;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> audio;
};

/** Everything the full export renders, copied from the processor before the job is posted,
    so the job never reads live state. */
struct SongExportSnapshot
{
    Arrangement arrangement;
    /** A "PartMixFx" tree of the part chains and gains. */
    juce::ValueTree partMixFx;
    std::shared_ptr<SampleBank> samples;
    /** The master chain, prepared for 512 samples at 44,100 Hz and configured. */
    std::shared_ptr<MixFx> master;
    /** The rack's copy; may be empty. */
    std::shared_ptr<ExportEffectRack> rack;
    StemFxChannels stemFx;
    /** Linear gain per track; 0 silences the track. */
    std::array<float, kTrackCount> stemGain { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    /** Mutes with the solos already folded in. */
    bool trackMuted[kTrackCount] {};
    bool trackSoloed[kTrackCount] {};
    bool partMuted[kTrackCount][kTrackCount] {};
    std::vector<VocalTakeCopy> vocals;
    float hatMix = 0.7f;
    float gain = 1.0f;
    /** The studio's drum kits (they outlive the job); without them drums play their synth sounds. */
    DrumKitLibrary* drumKits = nullptr;
    /** Where the render finds its SoundFonts; none: the user's and the program's Instruments. */
    std::optional<juce::Array<juce::File>> instrumentFolders;
};

/** A copy of the bank whose slots share their decoded audio, taken under its lock. */
std::shared_ptr<SampleBank> copySampleBank(const SampleBank& bank);
