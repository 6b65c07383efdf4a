#pragma once

#include "song/arrangement.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

// A part render job as files: the caller writes notes.mid and job.json into a fresh folder
// and starts the instrument service with "render"; the service writes its results into that
// folder. Each job has a folder of its own, so a late answer never overwrites another job's.
namespace renderjob
{
inline constexpr const char* kJobFile = "job.json";
inline constexpr const char* kMidiFile = "notes.mid";
inline constexpr const char* kAudioFile = "audio.wav";
inline constexpr const char* kDoneFile = "done";
inline constexpr const char* kErrorFile = "error.json";
inline constexpr const char* kPluginStateFile = "plugin-state.txt";
inline constexpr const char* kTakeInstrumentsFolderName = "Instruments";
inline constexpr const char* kRenderCommand = "render";
inline constexpr double kComposedSampleRate = 44100.0;
inline constexpr int kNoBuiltInSlot = -1;

inline constexpr const char* kUnavailableTitle = "Instrument unavailable";
inline constexpr const char* kCannotStartMessage = "Could not start the instrument helper.";
inline constexpr const char* kCouldNotFinishMessage = "The plugin could not finish. Original sound retained.";

/** Frames of a composed beat's render: ceil(bars * 4 * 60 / bpm * 44,100). */
juce::int64 composedSampleCount(int bars, int bpm);

/** The display name of a built-in instrument slot; empty for a slot that is not offered. */
juce::String builtInInstrumentName(int slot);

/** The notes of the part to render, as notes.mid carries them. */
struct PartNotes
{
    int track = 0;
    juce::String name;
    std::vector<NoteEvent> notes;
    int ticksPerQuarter = kTicksPerQuarter;
    int bpm = 120;
};

/** The part as a type-0 MIDI file: tempo and track name at tick 0, then each note's on and
    off. Drum tracks play on channel 10, every other track on channel 1. */
juce::MemoryBlock notesMidi(const PartNotes& part);

/** Writes notesMidi through a buffered stream; false when the file could not be written. */
bool writeNotesMidi(const juce::File& file, const PartNotes& part);

/** job.json: what the service is to render and where to put it. */
struct InstrumentRenderJob
{
    juce::File output;
    juce::File midi;
    double rate = kComposedSampleRate;
    juce::int64 samples = 0;
    int bpm = 120;
    int font = kNoBuiltInSlot;
    juce::String pluginXml;
    /** Written only when a plug-in render starts from the sound the part had last time. */
    std::optional<juce::String> pluginState;
};

juce::var jobObject(const InstrumentRenderJob& job);
bool writeJob(const juce::File& file, const InstrumentRenderJob& job);

/** The "bpm" a written job.json holds; 0 when it cannot be read. */
double readJobTempo(const juce::File& jobFile);

/** A plug-in description as the job and a rendered instrument keep it. */
juce::String descriptionXmlText(const juce::PluginDescription& description);

/** The stored state of the part's last replacement, when that replacement came from the chosen
    plug-in (its stored description reads back as a duplicate of it); nothing otherwise. */
std::optional<juce::String> carriedPluginState(const juce::String& storedPluginXml, const juce::String& storedState,
                                               const juce::PluginDescription& chosen);

/** [service program, "render", job file]. */
juce::StringArray renderCommandLine(const juce::File& service, const juce::File& jobFile);

/** How the service's child process ended. */
struct ChildEnding
{
    bool signalled = false; // killed by a signal: a crash, or someone else's kill
    int exitCode = 0;
};

/** What a finished job left in its folder. */
struct JobOutcome
{
    enum class Kind
    {
        rendered, // "done": the audio and the plug-in state are in place
        cancelled, // the user closed the service's window
        failed,    // alert with `message`
    };
    Kind kind = Kind::cancelled;
    juce::String message;
};

/** A crash (a signal) or a non-zero exit without error.json is a failure like any other:
    only a clean exit 0 without results is the user's cancel. */
JobOutcome readOutcome(const juce::File& jobFolder, const ChildEnding& ending);
} // namespace renderjob
