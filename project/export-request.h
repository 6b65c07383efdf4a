#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The export types the EXPORT menu passes. */
namespace exporttype
{
inline constexpr int kFullSong = 1;
inline constexpr int kCloudOriginals = 7;
inline constexpr int kCloudStemsAndMidi = 8;
/** The edited mix of a loaded neural take, else the full song. */
inline constexpr int kEditedMix = 9;
} // namespace exporttype

/** What the processor knows when a request arrives, read from its members (the atomics
    without a lock, the take's texts under the neural engine's status lock). */
struct ExportRequestContext
{
    bool neuralTakeActive = false;
    /** A vocal take is being recorded. */
    bool recordingVocal = false;
    /** The neural engine's thread generates, prepares, adjusts, reloads or recovers a take. */
    bool neuralThreadRunning = false;
    /** The signed-in account's token; empty when nobody is signed in. */
    juce::String accountToken;
    /** The take's cloud job (see cloudJobOf); empty for a take that did not come from the cloud. */
    juce::String cloudJob;
    /** The take's audio file; its folder is the take folder. */
    juce::File takeAudioFile;
};

/** The job an accepted request runs on the job pool. */
enum class ExportJob
{
    None,
    EditedMix,
    CloudCopy,
    FullExport
};

struct ExportDecision
{
    ExportJob job = ExportJob::None;
    /** The one message of a refused request, for its completion. */
    juce::String refusal;
    /** The files a cloud copy copies, in order. */
    juce::Array<juce::File> filesToCopy;

    bool accepted() const { return job != ExportJob::None; }
};

/** The cloud job named by a take's info ("render" object, "cloud_job"), as text. */
juce::String cloudJobOf(const juce::var& takeInfo);

/** Checks a request in the order the studio promises and, when every check passes, claims the
    one export (exportRunning goes from false to true) and says which job to post. A refusal
    carries its message and leaves exportRunning as it was. The caller snapshots the job's
    inputs after an acceptance and, should that fail (a rack that cannot be copied), sets
    exportRunning back to false itself. Message thread. */
ExportDecision decideExport(int type, const juce::File& destination, const ExportRequestContext& context,
                            std::atomic<bool>& exportRunning);
