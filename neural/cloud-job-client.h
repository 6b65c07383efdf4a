#pragma once

#include "neural/transcription-midi.h"

#include <juce_core/juce_core.h>

#include <functional>

// Everything that talks to the cloud generation service: the job request, polling a job
// until it is usable, and bringing its files into the take folder. One client per run, on
// the engine thread; it reports only through its status sink.

/** The waits and caps of one client. The defaults are the service's; tests shorten them. */
struct CloudClientLimits
{
    int requestTimeoutMs = 30000;
    int largestReplyBytes = 2 * 1024 * 1024;
    int pollIntervalMs = 1500;
    double longestWaitMs = 1800000.0;
    int downloadConnectTimeoutMs = 60000;
    double longestDownloadMs = 300000.0;
    juce::int64 largestDownloadBytes = juce::int64 { 512 } * 1024 * 1024;
    /** All files of one job together. */
    juce::int64 largestJobBytes = juce::int64 { 2 } * 1024 * 1024 * 1024;
    int mostJobFiles = 64;
    /** How much of the job's MIDI file is read into its transcription. */
    transcriptionmidi::ReadLimits transcriptionLimits;
};

class CloudJobClient
{
public:
    static constexpr const char* kGeneratePath = "/v1/generate";
    static constexpr const char* kMixFileName = "AI Beat.wav";
    static constexpr const char* kTracksFolderName = "cloud-tracks";
    static constexpr int kLongestFileName = 128;
    static constexpr const char* kMixNotAudio = "The cloud mix is not audio. Use RECOVER to retry.";

    CloudJobClient(juce::String baseUrl, juce::String authHeader, std::function<bool()> cancelCheck,
                   std::function<void(const juce::String&)> onStatus, CloudClientLimits limits = {});

    const juce::String& getBaseUrl() const { return baseUrl; }
    const juce::String& getJobId() const { return jobId; }
    void setJobId(juce::String id) { jobId = std::move(id); }

    /** One request to the base URL + path: a POST of body's JSON, or a GET. The status code
        (0 when no reply came) goes to statusCode; the result is the parsed reply, void when
        it is too large, not JSON, or nothing arrived. */
    juce::var sendJsonRequest(const juce::String& method, const juce::String& path, const juce::var& body,
                              int& statusCode) const;

    /** Polls the job until its mix (and, with wantStems, its stems) is ready and returns
        that reply; void after a failure, which it has reported. */
    juce::var waitForCloudJob(bool wantStems) const;

    /** One file to target through a ".partial" sibling that replaces target only when whole. */
    bool downloadCloudFile(const juce::String& url, const juce::File& target) const;

    /** Waits for the mix, downloads it to "AI Beat.wav" and marks result.json; a mix that
        does not decode is deleted and fails. */
    bool downloadCloudAudio(const juce::File& takeFolder) const;

    /** Waits for the stems, downloads the job's files (a WAV that does not decode fails),
        splits the drums and writes transcription.json. */
    bool fetchCloudStems(const juce::File& takeFolder) const;

    /** A plain file name the studio will store: [A-Za-z0-9 ._()-] only, at most
        kLongestFileName characters, never "." or "..". */
    static bool isSafeFileName(const juce::String& name);

private:
    bool download(const juce::String& url, const juce::File& target, juce::int64 largestBytes,
                  juce::int64& bytesWritten) const;
    bool shouldStop() const { return cancelCheck && cancelCheck(); }
    void report(const juce::String& text) const;

    juce::String baseUrl;
    juce::String authHeader;
    juce::String jobId;
    std::function<bool()> cancelCheck;
    std::function<void(const juce::String&)> onStatus;
    CloudClientLimits limits;
};
