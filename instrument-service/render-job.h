#pragma once

#include <juce_core/juce_core.h>

// The render job folder: the caller writes job.json (and the part's MIDI file) into a
// fresh folder; the service writes its results into that same folder and nowhere else.
struct RenderJob
{
    juce::File jobFile;
    juce::File outputFile;
    juce::File midiFile;
    double rate = 0.0;
    juce::int64 samples = 0;
    double bpm = 120.0;
    int font = -1;
    juce::String pluginXml;
    juce::String pluginState;
    bool testAutoApply = false;

    bool isBuiltIn() const { return pluginXml.isEmpty(); }
    juce::File resultFolder() const { return jobFile.getParentDirectory(); }
};

namespace renderlimits
{
inline constexpr double kMinRate = 8000.0;
inline constexpr double kMaxRate = 192000.0;
inline constexpr juce::int64 kMaxSamples = 172800000;
inline constexpr double kDefaultBpm = 120.0;
} // namespace renderlimits

/** The messages the service fails with, as error.json carries them. */
namespace servicemessage
{
inline constexpr const char* kUnreadableJob = "Could not read render job";
inline constexpr const char* kInvalidOutputPath = "Invalid render output path";
inline constexpr const char* kInvalidLengthOrRate = "Invalid render length or rate";
inline constexpr const char* kInvalidPluginDescription = "Invalid plugin description";
inline constexpr const char* kNotAnInstrument = "Choose an instrument that accepts MIDI and produces audio";
inline constexpr const char* kUnreadableMidi = "Could not read melody MIDI";
inline constexpr const char* kUnknownBuiltIn = "Unknown built-in instrument";
inline constexpr const char* kBuiltInNotInstalled = "This built-in instrument is not installed";
inline constexpr const char* kInvalidAudio = "Instrument produced invalid audio";
inline constexpr const char* kSilence = "Instrument produced silence. Select a loaded preset and try again.";
inline constexpr const char* kStalled = "The instrument stopped responding while it rendered. Original sound retained.";
inline constexpr const char* kCannotSaveAudio = "Cannot save replacement audio";
inline constexpr const char* kCannotSavePluginState = "Cannot save plugin state";
inline constexpr const char* kCannotSaveScan = "Cannot save plugin scan results";
} // namespace servicemessage

/** File names of the results, all in the job's folder. */
namespace resultfile
{
inline constexpr const char* kError = "error.json";
inline constexpr const char* kDone = "done";
inline constexpr const char* kPluginState = "plugin-state.txt";
} // namespace resultfile

/** Reads and checks the job file. Returns the failure message, empty when the job can run.
    Relative "output" and "midi" paths are taken from the job's folder; an "output" that
    would put results anywhere but the job's own folder, or that names the job file, its MIDI
    file or one of the result files, is refused. */
juce::String readRenderJob(const juce::File& jobFile, RenderJob& job);

/** Writes {"error": message} to error.json in folder (multi-line JSON, CRLF line ends). */
bool writeErrorFile(const juce::File& folder, const juce::String& message);

/** Writes "done" with the text "ok"; the caller's sign that every result is in place. */
bool writeDoneFile(const juce::File& folder);

/** Writes plugin-state.txt: the state in the framework's memory-block text encoding. */
bool writePluginStateFile(const juce::File& folder, const juce::MemoryBlock& state);

