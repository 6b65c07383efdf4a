#pragma once

#include "engine/vocal-bank-mix-inputs.h"
#include "song/arrangement.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** Take audio is published once and never written afterwards: copies of a result share it. */
using SharedTakeAudio = std::shared_ptr<const juce::AudioBuffer<float>>;

/** One editable part of a neural take: a transcribed part, or a whole track's stem. */
struct InstrumentPart
{
    int track = 0;
    int part = -1; // -1 = the whole track
    juce::String name;
    juce::String id;
    SharedTakeAudio audio;
    float db = 0.0f;
    float smoothedGain = 1.0f;
    bool mute = false;
    float groupDb = 0.0f;
    bool groupMute = false;
    std::vector<NoteEvent> notes;
    SharedTakeAudio originalAudio; // the generated audio while a replacement plays
    juce::String replacement;
    juce::String instrument;
    juce::String pluginXml;
    juce::String pluginState;
    bool soloSilenced = false;
};

/** The current neural take: its mix, its parts and the stem mixer's working buffers. */
struct NeuralResult
{
    static constexpr int kScratchSamples = 8192;

    std::vector<InstrumentPart> parts;
    SoloState solo;
    SharedTakeAudio mix;
    double sampleRate = 48000.0;
    int bpm = 120;
    int ppq = 960;
    juce::AudioBuffer<float> partScratch { 2, kScratchSamples };
    juce::AudioBuffer<float> busScratch { 2, kScratchSamples };

    /** Replaces one part's audio with a file of exactly the mix's length and rate, every
        sample finite; an empty path restores the generated audio. False (the part left as
        it was) when there is no such part, no mix, or the file does not fit. */
    bool replacePartAudio(int track, int part, const juce::String& audioPath, const juce::String& instrument,
                          const juce::String& pluginXml, const juce::String& pluginState);
};

/** Below this summed level a part counts as silent. */
inline constexpr float kSilentPartDb = -100.0f;

/** The linear gain the stem mixer aims for: 0 when muted, silenced by a solo or at or
    below kSilentPartDb, else the part's and its track's levels together. */
float partTargetGain(const InstrumentPart& part);

/** Whether a part may be heard under the solo flags. */
bool isPartAudibleUnderSolo(const SoloState& solo, int track, int part);

/** Stores the solo flags and marks every part that a solo elsewhere silences. */
void applySolo(NeuralResult& result, const SoloState& solo);
