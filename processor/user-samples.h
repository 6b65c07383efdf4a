#pragma once

#include "engine/sample-bank.h"
#include "neural/neural-beat-engine.h"
#include "sounds/eight08-calibration.h"
#include "sounds/loaded-sample.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// A sound of the user's own for a track or one of its parts. In a composed song the file is
// decoded into the sample bank, which the render engine plays instead of the kit sample. In
// a neural take it is played as a one-shot at every note of the matching take parts, and the
// result becomes those parts' replacement audio. Both run on the message thread.
namespace usersamples
{
/** The largest sample file the studio opens; only regular files are opened. */
inline constexpr juce::int64 kLargestSampleFileBytes = 128 * 1024 * 1024;
/** A neural take plays a sample at every note, so it takes one-shots only. */
inline constexpr double kLongestTakeSampleSeconds = 30.0;
/** The neural take's tracks that take a sample: KICK, SNARE and HATS. */
inline constexpr int kLastTakeSampleTrack = 2;
inline constexpr const char* kTakeSamplesFolderName = "Samples";
inline constexpr int kTakeSampleBits = 24;

/** The file decoded with its name and tuning: measured from the sound (two windows that
    agree within 0.45 semitone), and for the 808s and BASS tracks taken from a confident or
    manual 808 calibration instead. Nothing when it is not a readable audio file. */
std::optional<LoadedSample> loadUserSample(const juce::File& file, int track, Eight08CalibrationStore& calibration);

/** Decodes the file into the slot of (track, part); part below 0 is the whole track. False
    for a track outside 0..7 or a file that cannot be decoded: the slot keeps its sample. */
bool loadSlot(SampleBank& bank, Eight08CalibrationStore& calibration, int track, const juce::File& file, int part);

/** A one-shot for a neural take: two channels (a mono file fills both) and its rate. */
struct TakeSample
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    juce::String name; // the file name without its extension
};

/** Nothing unless the file is audio of at most 30 seconds. */
std::optional<TakeSample> decodeTakeSample(const juce::File& file);

/** Whether the take can play a sample on the track: KICK, SNARE or HATS, with mix audio, a
    rate, a tempo and ticks per quarter note. */
bool takeAcceptsSample(const NeuralResult& take, int track);

/** Output frames one hit lasts: ceil(sample frames / (sample rate / take rate)). */
int hitFrames(int sampleFrames, double sampleRate, double takeRate);

/** A take-length stereo buffer with the sample added at every note inside it, at velocity /
    127, resampled to the take's rate by linear interpolation; overlapping hits add up. */
juce::AudioBuffer<float> renderSampleHits(const std::vector<NoteEvent>& notes, const TakeSample& sample,
                                          const NeuralResult& take);

struct AssignResult
{
    bool applied = false;
    /** Set when the sample plays but something around it failed; for the status line. */
    juce::String problem;
};

inline constexpr const char* kInstrumentMixNotSaved =
    "The sample plays, but instrument-mix.json could not be saved: reloading the take will not keep it.";

/** The neural take's side of assigning a sample: refused while the engine runs a job, for a
    track the take does not give samples to, for a file that is not a short sound, or when
    no part of the track (or the given part) has notes. Each matching part gets a new WAV in
    the take's Samples folder as its replacement; the edits go back to the engine and the
    take's instrument-mix.json is rewritten whole. */
AssignResult assignTakeSample(NeuralBeatEngine& engine, int track, const juce::File& file, int part);
/** The name a lane shows for the user sound of (track, part) in a composed song: the slot's
    sample name, empty for an empty slot. */
juce::String bankSampleName(const SampleBank& bank, int track, int part);

/** The same in a neural take: the instrument name of the first part of the track (and of
    that part index when part >= 0) that plays a replacement. */
juce::String takeSampleName(const NeuralResult& take, int track, int part);
} // namespace usersamples
