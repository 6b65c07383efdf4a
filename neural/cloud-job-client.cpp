/*
 * Follows one cloud job from polling to finished files in a take folder. waitForCloudJob repeats
 * sendJsonRequest until the reply shows what was asked for; downloadCloudAudio then brings in the
 * mix, and fetchCloudStems brings in the tracks, has the drums split and builds the transcription.
 * Both store files through download, which writes to a partial file first. The job id must be set
 * before polling, and the result record must exist before downloadCloudAudio. Failures return
 * false or void, and the cancel check is consulted during waits and transfers.
 */
#include "neural/cloud-job-client.h"

#include "common/guarded-json.h"
#include "neural/cloud-transcription.h"
#include "neural/decodable-audio.h"
#include "neural/drum-components.h"
#include "neural/take-files.h"
#include "online/web-fetch.h"
#include "online/web-request.h"

#include <map>

namespace
{
constexpr int kPollSliceMs = 50;
constexpr int kMostConsecutiveFailedPolls = 2;
constexpr const char* kJsonHeader = "Content-Type: application/json\r\n";
constexpr const char* kPartialSuffix = ".partial";
const juce::String kStemsReadyPrefix = juce::CharPointer_UTF8("Audio ready \xe2\x80\x94 press Play | ");

double millisecondsSince(double startMs)
{
    return juce::Time::getMillisecondCounterHiRes() - startMs;
}

// A missing property, an empty one and a void reply all give the fallback, so callers can use it
// on a reply that never arrived.
juce::String textOr(const juce::var& reply, const char* key, const juce::String& fallback)
{
    const auto& value = reply[key];
    const auto text = value.isVoid() ? juce::String() : value.toString();
    return text.isNotEmpty() ? text : fallback;
}

bool endsWithIgnoringCase(const juce::String& name, const char* ending)
{
    return name.endsWithIgnoreCase(ending);
}
} // namespace

CloudJobClient::CloudJobClient(juce::String base, juce::String header, std::function<bool()> cancel,
                               std::function<void(const juce::String&)> status, CloudClientLimits clientLimits)
    : authHeader(std::move(header)), cancelCheck(std::move(cancel)), onStatus(std::move(status)),
      limits(clientLimits)
{
    // Request paths begin with their own slash, and download tests for the base URL followed by
    // one slash; a trailing slash kept here would break both.
    while (base.endsWithChar('/'))
        base = base.dropLastCharacters(1);
    baseUrl = std::move(base);
}

void CloudJobClient::report(const juce::String& text) const
{
    if (onStatus)
        onStatus(text);
}

// The name comes from the service's reply and becomes a child of the tracks folder. With slashes,
// backslashes and colons excluded, it cannot point into another folder.
bool CloudJobClient::isSafeFileName(const juce::String& name)
{
    return name.isNotEmpty() && name.length() <= kLongestFileName && name != "." && name != ".."
           && name.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._()-");
}

juce::var CloudJobClient::sendJsonRequest(const juce::String& method, const juce::String& path, const juce::var& body,
                                          int& statusCode) const
{
    statusCode = 0;
    const bool post = method == "POST";
    // A stop ends the request even while the service sends nothing.
    const auto reply = sendWebRequestUntil(baseUrl + path, post, post ? juce::JSON::toString(body) : juce::String(),
                                           authHeader + kJsonHeader, limits.requestTimeoutMs, limits.largestReplyBytes,
                                           [this] { return shouldStop(); });
    statusCode = reply.status;
    // statusCode is already set here, so a caller can see 200 together with a void result when the
    // body was cut short or a stop came in. Test the reply as well as the code.
    if (! reply.complete || shouldStop())
        return {};
    return guardedjson::parse(reply.body);
}

juce::var CloudJobClient::waitForCloudJob(bool wantStems) const
{
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    int failedPolls = 0;
    for (;;)
    {
        // A stop or the time limit ends only the local wait. No cancel request goes to the
        // service, so the same job id can be polled again later.
        if (shouldStop() || millisecondsSince(startMs) >= limits.longestWaitMs)
        {
            report("Cloud job retained. Use RECOVER to resume.");
            return {};
        }

        int statusCode = 0;
        const auto reply = sendJsonRequest("GET", juce::String(kGeneratePath) + "/" + jobId, {}, statusCode);
        // A reply that is too large or not a JSON object says nothing about the job.
        if (statusCode == 200 && reply.getDynamicObject() != nullptr)
        {
            const auto jobStatus = reply["status"].toString();
            const auto stemsStatus = reply["stemsStatus"].toString();
            if (jobStatus == "failed")
            {
                report(textOr(reply, "error", "Generation failed."));
                return {};
            }
            if (jobStatus == "ready" && (! wantStems || stemsStatus == "ready"))
                return reply;

            juce::String prefix;
            if (wantStems)
            {
                // This ends the wait whatever the job's own status is, even "queued". Ask for
                // stems only once the mix is done, as the callers in cloud-jobs.cpp do.
                if (stemsStatus == "failed" || stemsStatus == "absent")
                {
                    report(textOr(reply, "stemsError", "Tracks are unavailable; the original mix is retained."));
                    return {};
                }
                prefix = kStemsReadyPrefix;
            }
            // Counted from the start of this wait, not of the job, so a recovery begins again at
            // 0.0; 90,000 ms shows as 1.5.
            const auto minutes = millisecondsSince(startMs) / 60000.0;
            report(prefix + textOr(reply, "message", jobStatus == "queued" ? "Queued on AWS" : "Generating on AWS")
                   + " | Elapsed " + juce::String(minutes, 1) + " min");
            // One good reply clears the count, so only failures in a row can end the wait.
            failedPolls = 0;
        }
        else if (statusCode == 401 || statusCode == 403 || failedPolls >= kMostConsecutiveFailedPolls)
        {
            // 401 and 403 end the wait at once, since the next poll would send the same header.
            // Other failures are tolerated twice in a row: the count goes 0, 1, 2, and the third
            // failure lands here.
            report(textOr(reply, "error", "Connection interrupted. Use RECOVER for this same beat."));
            return {};
        }
        else
        {
            ++failedPolls;
        }

        // Sleeps in short slices so that a stop is noticed within about 50 ms instead of a whole
        // interval. The last slice is trimmed: an interval of 120 sleeps 50, 50 and 20.
        for (int slept = 0; slept < limits.pollIntervalMs && ! shouldStop(); slept += kPollSliceMs)
            juce::Thread::sleep(juce::jmin(kPollSliceMs, limits.pollIntervalMs - slept));
    }
}

bool CloudJobClient::downloadCloudFile(const juce::String& url, const juce::File& target) const
{
    juce::int64 written = 0;
    return download(url, target, limits.largestDownloadBytes, written);
}

bool CloudJobClient::download(const juce::String& urlText, const juce::File& target, juce::int64 largestBytes,
                              juce::int64& bytesWritten) const
{
    bytesWritten = 0;
    auto url = urlText;
    // A single leading slash marks a path on the service. A leading "//" names a host instead, so
    // it is not joined to the base and meets the check below as it stands.
    if (url.startsWithChar('/') && ! url.startsWith("//"))
        url = baseUrl + url;
    // An "@" can put user details in front of the real host, so a URL holding one anywhere is
    // refused, even in its path.
    if (! isPermittedUrl(url) || url.containsChar('@'))
    {
        report("Invalid download URL.");
        return false;
    }
    // Files may lie on another host, which must not receive the credential. The added slash
    // matters: without it, a host whose name merely begins with the base URL's text would match
    // too.
    const auto headers = url.startsWith(baseUrl + "/") ? authHeader : juce::String();

    const auto partial = target.getSiblingFile(target.getFileName() + kPartialSuffix);
    bool complete = false;
    {
        // The inner scope closes the stream before the move below, because Windows can refuse to
        // rename a file that is still open.
        juce::FileOutputStream out(partial);
        // JUCE opens an existing file for appending. A partial left by an interrupted run must be
        // rewound and cut to nothing, or the new bytes would follow the old ones.
        if (! out.openedOk() || ! out.setPosition(0) || out.truncate().failed())
        {
            partial.deleteFile();
            return false;
        }

        const double startMs = juce::Time::getMillisecondCounterHiRes();
        bool writeFailed = false;
        bool overLimit = false;
        bool tookTooLong = false;
        // A stop ends the transfer even while the server sends nothing.
        const WebTransferLimits transfer { limits.downloadConnectTimeoutMs,
                                           limits.downloadConnectTimeoutMs + (int) limits.longestDownloadMs,
                                           largestBytes };
        const auto reply = streamWebRequestUntil(
            url, headers, transfer,
            [&](const char* data, size_t size)
            {
                if (shouldStop())
                    return false;
                if (millisecondsSince(startMs) > limits.longestDownloadMs)
                {
                    tookTooLong = true;
                    return false;
                }
                // Counted before writing, so the chunk that crosses the limit is never stored:
                // with a limit of 100, 90 bytes received and 20 more arriving, the count is 110
                // and the transfer stops.
                bytesWritten += (juce::int64) size;
                overLimit = bytesWritten > largestBytes;
                if (overLimit || ! out.write(data, size))
                {
                    writeFailed = true;
                    return false;
                }
                return true;
            },
            [this] { return shouldStop(); });
        if (reply.status != 200 || reply.declaredLength > largestBytes)
        {
            report("Download interrupted. Use RECOVER.");
        }
        else
        {
            // Flushing first lets a failed write of buffered bytes show in getStatus. An empty
            // body fails, and so does a short one: 990 bytes of a declared 1,000. A negative
            // declared length skips that comparison.
            out.flush();
            complete = reply.complete && ! writeFailed && bytesWritten > 0 && ! shouldStop()
                       && out.getStatus().wasOk()
                       && (reply.declaredLength < 0 || reply.declaredLength == bytesWritten);
            // A download that never ends is stopped by a limit: the status says which one.
            if (! complete && ! shouldStop())
            {
                if (overLimit || reply.overLimit)
                    report("Download stopped: the file is larger than "
                           + juce::File::descriptionOfSizeInBytes(largestBytes) + ". Use RECOVER.");
                else if (tookTooLong || millisecondsSince(startMs) > limits.longestDownloadMs)
                    report("Download stopped: it took longer than "
                           + juce::String(juce::roundToInt(limits.longestDownloadMs / 1000.0)) + " seconds. Use RECOVER.");
            }
        }
    }
    // Target is touched only here, so a failed transfer leaves an earlier file in place. The
    // partial is removed either way; the next attempt starts from the first byte.
    const bool moved = complete && partial.moveFileTo(target);
    partial.deleteFile();
    return moved;
}

bool CloudJobClient::downloadCloudAudio(const juce::File& takeFolder) const
{
    const auto reply = waitForCloudJob(false);
    if (reply.isVoid())
        return false;
    const auto mix = takeFolder.getChildFile(kMixFileName);
    if (! downloadCloudFile(reply["audioUrl"].toString(), mix))
        return false;
    // Only a mix that plays counts; anything else is gone, so RECOVER fetches it again.
    if (! decodableaudio::decodes(mix))
    {
        mix.deleteFile();
        report(kMixNotAudio);
        return false;
    }

    // The record is extended, not created: the job id and URL saved in it must survive for
    // recovery. Success is set only now, after the mix has decoded; without an object to extend,
    // the method fails although the mix is on disk.
    const auto resultFile = takeFolder.getChildFile(takefiles::kResultFile);
    auto result = takefiles::readObject(resultFile);
    auto* record = result.getDynamicObject();
    if (record == nullptr)
        return false;
    record->setProperty("success", true);
    record->setProperty("path", mix.getFullPathName());
    return takefiles::writeObject(resultFile, result);
}

bool CloudJobClient::fetchCloudStems(const juce::File& takeFolder) const
{
    const auto reply = waitForCloudJob(true);
    if (reply.getDynamicObject() == nullptr)
        return false;
    const auto* items = reply["files"]["items"].getArray();
    if (items == nullptr)
    {
        report("No files returned; use RECOVER to retry.");
        return false;
    }
    if (items->size() > limits.mostJobFiles)
    {
        report("Too many cloud files; use RECOVER to retry.");
        return false;
    }
    const auto tracks = takeFolder.getChildFile(kTracksFolderName);
    if (! tracks.createDirectory())
        return false;

    juce::StringArray names;
    juce::File midiFile;
    juce::File mp3File;
    juce::DynamicObject::Ptr stems = new juce::DynamicObject();
    // One budget for the whole job. Each file may use the smaller of its own cap and what is left:
    // after 2,000 MiB of the default 2,048, the next file is capped at 48 MiB, not 512.
    juce::int64 bytesLeft = limits.largestJobBytes;
    for (const auto& item : *items)
    {
        const auto name = item["name"].toString();
        if (name == kMixFileName)
            continue;
        // Duplicates are compared without case, because "Kick.wav" and "kick.wav" are one file on
        // common Windows and macOS disks and would share one key in stems.
        if (! isSafeFileName(name) || names.contains(name, true))
        {
            report("Invalid cloud filename.");
            return false;
        }
        names.add(name);

        const auto file = tracks.getChildFile(name);
        juce::int64 written = 0;
        if (! download(item["url"].toString(), file, juce::jmin(limits.largestDownloadBytes, bytesLeft), written))
            return false;
        bytesLeft -= written;

        // Only WAV files are test-decoded. A bad one is deleted, while tracks fetched before it
        // stay in the folder.
        if (endsWithIgnoringCase(name, ".wav") && ! decodableaudio::decodes(file))
        {
            file.deleteFile();
            report("A cloud track is not audio; use RECOVER to retry.");
            return false;
        }

        // If several MIDI or MP3 files come, the last one wins. WAV files are keyed by lower-case
        // name, so "Drums.wav" becomes "drums", the key looked up below. Other types are stored
        // but not used.
        if (endsWithIgnoringCase(name, ".mid"))
            midiFile = file;
        else if (endsWithIgnoringCase(name, ".mp3"))
            mp3File = file;
        else if (endsWithIgnoringCase(name, ".wav"))
            stems->setProperty(file.getFileNameWithoutExtension().toLowerCase(), file.getFullPathName());
    }

    // The MIDI file and at least one WAV are required; a missing MP3 only leaves its field empty.
    if (! midiFile.existsAsFile() || stems->getProperties().isEmpty())
    {
        report("Stems or MIDI missing. Use RECOVER.");
        return false;
    }
    const auto drums = stems->getProperty("drums").toString();
    // The split receives the stems object itself, so it must run before the transcription is built
    // from that object. A job without a drums track skips it.
    if (drums.isNotEmpty() && ! splitDrumComponents(juce::File(drums), *stems))
    {
        report("Could not prepare drum components; use RECOVER.");
        return false;
    }

    auto fromMidi = transcriptionFromMidi(midiFile, juce::var(stems.get()), limits.transcriptionLimits,
                                          [this] { return shouldStop(); });
    auto& transcription = fromMidi.transcription;
    auto* fields = transcription.getDynamicObject();
    if (fields == nullptr)
    {
        report(fromMidi.problem);
        return false;
    }
    fields->setProperty("source", takeFolder.getChildFile(kMixFileName).getFullPathName());
    fields->setProperty("mp3", mp3File == juce::File() ? juce::String() : mp3File.getFullPathName());
    // Written last, so a failure in any step above leaves the transcription file as it was.
    return takefiles::writeObject(takeFolder.getChildFile(takefiles::kTranscriptionFile), transcription);
}
