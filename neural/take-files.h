#pragma once

#include "common/paths.h"

#include <juce_core/juce_core.h>

// The renderer folder and the files through which the studio and the renderer's scripts
// exchange a take. Every file is read as untrusted input: a missing, oversized or damaged
// file reads as absent.
namespace takefiles
{
inline constexpr const char* kRendererFolderName = paths::kNeuralRendererFolderName;
inline constexpr const char* kTakesFolderName = paths::kTakesFolderName;
inline constexpr const char* kRuntimeFile = "runtime.json";
inline constexpr const char* kRenderScript = "render.py";
inline constexpr const char* kAdjustScript = "adjust_audio.py";
inline constexpr const char* kTranscribeScript = "transcribe.py";
inline constexpr const char* kPendingCloudTakeFile = "pending-cloud-take.txt";
inline constexpr const char* kRequestFile = "request.json";
inline constexpr const char* kEditJobFile = "edit-job.json";
inline constexpr const char* kEditErrorFile = "edit-error.json";
inline constexpr const char* kStatusFile = "status.json";
inline constexpr const char* kRenderLogFile = "render.log";
inline constexpr const char* kResultFile = "result.json";
inline constexpr const char* kTranscriptionFile = "transcription.json";

/** A status message is one line of progress; anything longer is not one. */
inline constexpr juce::int64 kLargestStatusFileBytes = 64 * 1024;

/** The renderer folder: the application support folder's NeuralRenderer. */
juce::File rendererFolder();

/** Creates <renderer>/Takes/<32 lowercase hex digits of a random UUID>; an invalid File
    when it cannot be created. */
juce::File createTakeFolder(const juce::File& renderer);

/** The JSON object the file holds, or void when it is missing, unreadable, too large
    (maxBytes) or not an object. */
juce::var readObject(const juce::File& file, juce::int64 maxBytes = 16 * 1024 * 1024);

/** Writes the value as the framework's multi-line JSON with CRLF line ends, replacing the
    whole file at once. */
bool writeObject(const juce::File& file, const juce::var& value);

/** status.json "message" of the take folder; empty when missing or unreadable. */
juce::String readStatusMessage(const juce::File& takeFolder);

/** The take folder of the last cloud generation, as pending-cloud-take.txt keeps it. */
bool writePendingCloudTake(const juce::File& renderer, const juce::File& takeFolder);
juce::File readPendingCloudTake(const juce::File& renderer);

/** result.json "success" is the value true. */
bool resultSucceeded(const juce::var& result);

/** "Render failed: " with the result's "error", else where the render log lies. */
juce::String renderFailureText(const juce::var& result, const juce::File& takeFolder);

/** The program a path from runtime.json names: only an absolute path that, after following
    links, is a regular executable file; an invalid File otherwise. The resolved file is
    what runs, so what was checked is what starts. */
juce::File resolveRunnableFile(const juce::String& path);

/** A script of the renderer folder, resolved as resolveRunnableFile does but without the
    executable bit (the interpreter reads it); invalid when it is not a regular file. */
juce::File resolveScript(const juce::File& renderer, const juce::String& scriptName);

/** The file a path read from a take's own files names, only when it is absolute ("~" counts)
    and, with every link followed, lies inside the take folder; an invalid File otherwise.
    A take's files may have been edited or come from elsewhere, so they never reach beyond
    their folder. */
juce::File fileInsideTakeFolder(const juce::File& takeFolder, const juce::String& path);

/** runtime.json "python" and "transcription_python", each resolved (invalid when unusable). */
struct RendererRuntime
{
    juce::File python;
    juce::File transcriptionPython;
};

RendererRuntime readRuntime(const juce::File& renderer);
} // namespace takefiles
