#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Keeps the user's Ads folder in step with the remote push manifest: reads the manifest,
// fetches every listed file that is missing, outdated or of the wrong size, and records the
// catalogue version once all of them arrived. Ad files the manifest stops listing stay.
struct AdSync
{
    struct Result
    {
        bool ok = false;
        bool changed = false; // files arrived, or a newer catalogue version was reached
        int adsVersion = 0;
        juce::String message; // one line for the user
    };

    /** How much one sync may bring. A manifest may list any number of files of any size;
        entries beyond these are left out, and the message says so. */
    struct Limits
    {
        int mostEntries;            // manifest entries looked at, in order
        juce::int64 mostSyncBytes;  // bytes downloaded by one sync
        juce::int64 mostFolderBytes; // bytes the Ads folder may hold after it
    };
    /** The studio's limits (adsyncsettings). */
    static Limits standardLimits();

    /** A file the manifest lists: its path inside the Ads folder and its size (0 when the
        manifest gives none that can be used). */
    struct ListedFile
    {
        juce::String path;
        juce::int64 size = 0;
    };

    /** What a sync takes from the manifest. */
    struct Manifest
    {
        int adsVersion = 0; // 0 until the manifest is found to hold one
        juce::String updated;
        juce::String baseUrl; // where the listed paths are fetched from
        std::vector<ListedFile> files; // the first mostEntries object entries, in order
        int entriesLeftOut = 0; // object entries beyond them
    };

    /** The manifest text fetched from manifestUrl; problem is the sync's message when it is no
        manifest a sync can use (empty when it is one). */
    struct ManifestReading
    {
        Manifest manifest;
        juce::String problem;
    };
    static ManifestReading readManifest(const juce::String& text, const juce::String& manifestUrl, int mostEntries);

    /** Fetches one file into target: its address, the size the manifest lists and the most
        bytes it may have; true once it is there whole. */
    using Download = std::function<bool(const juce::String& url, const juce::File& target, juce::int64 listedSize,
                                        juce::int64 mostBytes)>;

    struct FetchCounts
    {
        int arrived = 0;
        int failed = 0;
        int leftOut = 0; // by the limits
    };

    /** Fetches each listed file into adsFolder that is missing, of the wrong size or of an older
        catalogue than localVersion, within the limits. Paths that would land outside the
        folder and files over the largest file size are skipped. */
    static FetchCounts fetchListedFiles(const Manifest& manifest, const juce::File& adsFolder, int localVersion,
                                        const Limits& limits, const Download& download);

    /** Documents/VELTOR Tromz/Ads. */
    static juce::File adsFolder();
    /** Documents/VELTOR Tromz/push_config.json, read but never written. */
    static juce::File pushConfigFile();

    /** False only when push_config.json is an object whose "enabled" holds a false value. */
    static bool isPushEnabled();

    /** Replaces Ads/push_state.json with {"adsVersion", "updated", "lastSyncMs"}. */
    static bool writePushState(int adsVersion, const juce::String& updated);

    /** One sync; blocking, never on the message thread. */
    static Result sync();
    static Result sync(const Limits& limits);

    /** Adds one sync job to the pool and returns at once; done (when set) gets the result on
        the message thread, unless the message loop is gone by then. */
    static void syncAsync(juce::ThreadPool& pool, std::function<void(const Result&)> done);

    /** Whether a sync may start now: always when forced, otherwise when none started yet
        (lastStartMs 0) or the last one started an hour or more ago (or the clock went back). */
    static bool isDue(bool force, juce::int64 lastStartMs, juce::int64 nowMs);
};
