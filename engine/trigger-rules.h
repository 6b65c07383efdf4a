#pragma once

#include "song/tempo.h"
#include "sounds/loaded-sample.h"

#include <juce_core/juce_core.h>

/** The rules by which a note becomes a voice's pitch, level, pan, times and sample role.
    Pure functions, safe on the audio thread. */
namespace trigger_rules
{
/** Equal-tempered frequency of a (possibly fractional) MIDI note, A4 = 440 Hz. */
double noteFrequency(double midiNote);

/** A note's length in seconds, never shorter than minimum; tempos below 60 count as 60. */
double noteSeconds(int durationTicks, Tempo tempo, double minimum);

/** velocity / 127 × note gain (0.12..1) × level, kept within 0..0.92. */
double voiceGain(double velocity, float noteGain, double level);

/** Melodic parts spread across the field by channel; drums lean only slightly. */
double voicePan(int kind, int channel);

/** The pitch a sample sounds at unshifted, as a fractional MIDI note. */
double samplePitch(const LoadedSample& sample);

/** Frames of the sample's audio, 0 without audio. */
int sampleFrames(const LoadedSample& sample);

/** Playback ratio of a drum sample: a tuned one moves to the song's key note in the octave
    nearest its own pitch; an untuned one plays as recorded. */
double drumSampleRatio(const LoadedSample& sample, int songRootNote);

/** The 808 sample ratio for a target frequency, kept within two octaves either way. */
double eight08SampleRatio(double targetFrequency, const LoadedSample& sample);

/** Seconds a sample lasts at the ratio (slowed no further than a quarter). */
double sampleSeconds(const LoadedSample& sample, double ratio);

/** The drum role a note asks for: its patch id when that names a role, else the track's
    role for its pitch; nullptr on a track without drum roles. */
const char* drumRoleFor(int track, int pitch, const juce::String& patchId, const juce::String& kitId);

/** Whether a hat note chokes the hats that sound (any of the five hat roles, or no patch). */
bool hatNoteChokes(const juce::String& patchId);

/** Whether a sample comes from a known kit folder, which was levelled for louder playback. */
bool isKitFolderSample(const juce::String& path);

/** The decay of a synthesised hat by its role or pitch. */
double synthHatSeconds(const juce::String& patchId, int pitch, float hatTone);

} // namespace trigger_rules
