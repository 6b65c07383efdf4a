/*
 * Turns an export request into either a refusal with one message or an accepted job. Each path
 * runs its checks first and claims the shared running flag last, so a refusal has nothing to undo.
 * A cloud copy also collects and checks its files on the way, and the accepted decision carries
 * that list.
 */
#include "project/export-request.h"

#include "common/folder-listing.h"
#include "common/regular-file.h"

namespace
{
constexpr const char* kChooseOption = "Choose an export option from the Export menu.";
constexpr const char* kSignIn = "Please sign in before exporting.";
constexpr const char* kStopRecording = "Stop recording before exporting.";
constexpr const char* kWaitForTake = "Wait for track preparation or recovery to finish before exporting edits.";
constexpr const char* kAlreadyRunning = "An export is already running.";
constexpr const char* kNotDownloaded = "Stems/MIDI are not downloaded. Press RECOVER.";
constexpr const char* kIncomplete = "Downloads are incomplete. Press RECOVER and export again.";
constexpr const char* kNewFolder = "Choose a new export folder.";

constexpr const char* kCloudTracksFolder = "cloud-tracks";
constexpr const char* kCloudMp3 = "AI Beat.mp3";
constexpr const char* kApproximateMark = " (approximate)";
// A download larger than this is not one the service delivers; anything that is not a plain
// file (a pipe would stall the copy for ever) counts as incomplete too.
constexpr juce::int64 kLargestDownloadBytes = juce::int64(8) << 30;

// The job stays None, which is what makes accepted() return false.
ExportDecision refuse(const char* message)
{
    ExportDecision decision;
    decision.refusal = message;
    return decision;
}

ExportDecision claim(ExportJob job, std::atomic<bool>& exportRunning, juce::Array<juce::File> files = {})
{
    bool idle = false;
    // Test and set are one atomic step; a separate read and write would let two requests both find
    // the flag false and both start. A losing request leaves the flag true for the export that
    // owns it.
    if (!exportRunning.compare_exchange_strong(idle, true))
        return refuse(kAlreadyRunning);
    ExportDecision decision;
    decision.job = job;
    decision.filesToCopy = std::move(files);
    return decision;
}

ExportDecision decideFullSong(const ExportRequestContext& context, std::atomic<bool>& exportRunning)
{
    if (context.accountToken.isEmpty())
        return refuse(kSignIn);
    if (context.recordingVocal)
        return refuse(kStopRecording);
    return claim(ExportJob::FullExport, exportRunning);
}

// An empty file of zero bytes counts as incomplete, just like a missing one.
bool isCompleteDownload(const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && regularfile::isRegularFileWithin(file, kLargestDownloadBytes)
           && file.getSize() > 0;
}

juce::Array<juce::File> stemAndMidiDownloads(const juce::File& cloudTracks)
{
    juce::Array<juce::File> files;
    for (const auto& file : folderlisting::filesIn(cloudTracks, { ".wav", ".mid" }))
        if (!file.getFileName().contains(kApproximateMark))
            files.add(file);
    return files;
}

ExportDecision decideCloudCopy(int type, const juce::File& destination, const ExportRequestContext& context,
                               std::atomic<bool>& exportRunning)
{
    if (context.cloudJob.isEmpty())
        return refuse(kChooseOption);
    // The downloads lie in a subfolder of the take folder, which is found through the take's audio
    // file.
    const auto cloudTracks = context.takeAudioFile.getParentDirectory().getChildFile(kCloudTracksFolder);

    juce::Array<juce::File> files;
    if (type == exporttype::kCloudOriginals)
        files = { context.takeAudioFile, cloudTracks.getChildFile(kCloudMp3) };
    else
        files = stemAndMidiDownloads(cloudTracks);
    // Only the stems and MIDI list can be empty. The originals list holds two entries even when
    // the files are missing, so those are refused as incomplete by the loop below.
    if (files.isEmpty())
        return refuse(kNotDownloaded);

    for (const auto& file : files)
        if (!isCompleteDownload(file))
            return refuse(kIncomplete);

    // Both kinds must be present: five complete ".wav" files without a ".mid" file are still
    // refused.
    if (type == exporttype::kCloudStemsAndMidi)
    {
        auto anyWithExtension = [&files](const char* extension)
        {
            for (const auto& file : files)
                if (file.hasFileExtension(extension))
                    return true;
            return false;
        };
        if (!anyWithExtension("wav") || !anyWithExtension("mid"))
            return refuse(kNotDownloaded);
    }

    // Whatever already exists at the destination, file or folder, is refused, so the copy does not
    // mix with older contents. An empty path passes this check.
    if (destination.getFullPathName().isNotEmpty() && destination.exists())
        return refuse(kNewFolder);
    return claim(ExportJob::CloudCopy, exportRunning, std::move(files));
}
} // namespace

juce::String cloudJobOf(const juce::var& takeInfo)
{
    // A missing "render" object or property falls back to an empty value at each step, so the
    // result is empty text, which decideCloudCopy refuses.
    return takeInfo.getProperty("render", {}).getProperty("cloud_job", {}).toString();
}

ExportDecision decideExport(int type, const juce::File& destination, const ExportRequestContext& context,
                            std::atomic<bool>& exportRunning)
{
    switch (type)
    {
        case exporttype::kEditedMix:
            // Without an active neural take this type follows the full song's rules, sign-in
            // included; the edited mix itself needs no account token.
            if (!context.neuralTakeActive)
                return decideFullSong(context, exportRunning);
            if (context.recordingVocal)
                return refuse(kStopRecording);
            // Checked after recording, so a user who is doing both is told to stop recording
            // first.
            if (context.neuralThreadRunning)
                return refuse(kWaitForTake);
            return claim(ExportJob::EditedMix, exportRunning);
        case exporttype::kCloudOriginals:
        case exporttype::kCloudStemsAndMidi:
            return decideCloudCopy(type, destination, context, exportRunning);
        case exporttype::kFullSong:
            return decideFullSong(context, exportRunning);
        default:
            return refuse(kChooseOption);
    }
}
