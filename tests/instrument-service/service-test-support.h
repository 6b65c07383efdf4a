#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>
#include <vector>

// Fixtures for the instrument service tests: MIDI files, job folders, the built program
// run as a child process, and the test plug-ins built beside the tests.
namespace servicetest
{
struct Note
{
    double startSeconds = 0.0;
    double lengthSeconds = 0.5;
    int noteNumber = 69;
    int velocity = 127;
    int channel = 1;
};

/** Writes a one-track MIDI file at 120 BPM (960 ticks per quarter note). */
void writeMidiFile(const juce::File& file, const std::vector<Note>& notes);

/** Writes job.json into folder with the usual fields ("output" is out.wav there, "midi"
    notes.mid there) overridden by the given properties. Returns the job file. */
juce::File writeJob(const juce::File& folder, const juce::NamedValueSet& overrides);

struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

enum class ChildLeakCheck
{
    on,
    off,
};

/** Runs the built service with the arguments (an argument array, never one string). */
RunResult runService(const juce::StringArray& arguments, ChildLeakCheck leakCheck = ChildLeakCheck::on);

/** The "error" text of error.json in folder, empty when there is none. */
juce::String errorMessage(const juce::File& folder);

struct WavFile
{
    bool read = false;
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    int bitsPerSample = 0;
};

/** Reads a WAV file; read is false when it cannot be read. */
WavFile readWav(const juce::File& file);

/** The test plug-in bundles. */
juce::File sineInstrumentBundle();
juce::File latencyEffectBundle();

/** The description of the only plug-in in a VST3 bundle, found in this process. */
juce::PluginDescription describeVst3(const juce::File& bundle);

/** The description in the framework's XML text form, as a job's "pluginXml". */
juce::String descriptionXml(const juce::PluginDescription& description);

/** The system's LV2 folder and whether it holds the core LV2 definition bundle. */
juce::File systemLv2Folder();
bool systemHasLv2Specification();

/** For its lifetime, points LV2_PATH (of this program and the services it starts) at a
    new sandbox folder that holds links to the named bundles of the system's LV2 folder
    and nothing else. */
class ScopedLv2Path
{
public:
    ScopedLv2Path(const juce::String& folderName, const juce::StringArray& bundles);
    ~ScopedLv2Path();
    ScopedLv2Path(const ScopedLv2Path&) = delete;
    ScopedLv2Path& operator=(const ScopedLv2Path&) = delete;

private:
    std::optional<std::string> previous;
};
} // namespace servicetest
