#pragma once

#include "neural/transcription-midi.h"

#include <juce_core/juce_core.h>

#include <functional>

// transcription.json of a cloud take, built from the job's MIDI file and its stems.
namespace cloudtranscription
{
/** Where a MIDI track of the given name goes: the lane, the stem it belongs to and its role. */
struct TrackPlace
{
    int track = 6;
    const char* source = "other";
    const char* role = "lead";
};

/** The first row whose words occur in the lower-cased name: kick; snare or clap; hat; bass
    or 808; piano; guitar; residual or vocal; anything else. */
TrackPlace placeForTrackName(const juce::String& name);

/** One tempo range for every take's tempo. */
inline constexpr double kSlowestBpm = 40.0;
inline constexpr double kFastestBpm = 240.0;

/** A tempo within the take range; 120 when it is not a finite number. */
double takeTempo(double bpm);
} // namespace cloudtranscription

/** The transcription object of a MIDI file, or void and a one-line reason for the status. */
struct TranscriptionFromMidi
{
    juce::var transcription;
    juce::String problem;
};

/** The transcription object of a MIDI file and the stems object (name -> path): every MIDI
    track with notes, then a note-less track for each stem that no MIDI track stands for.
    Void when the MIDI file cannot be read, holds more than the limits allow, takes too long
    or shouldStop says so. The caller writes the file. */
TranscriptionFromMidi transcriptionFromMidi(const juce::File& midiFile, const juce::var& stems,
                                            const transcriptionmidi::ReadLimits& limits,
                                            const std::function<bool()>& shouldStop);

/** transcriptionFromMidi with the standard limits and no way to stop; only the object. */
juce::var writeTranscriptionJson(const juce::File& midiFile, const juce::var& stems);
