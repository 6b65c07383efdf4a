/*
 * Runs one ad sync from settings to recorded version. sync checks that pushing is enabled, picks
 * the manifest address, fetches and reads the manifest, and hands its entries to fetchListedFiles,
 * which decides file by file what to download within the limits. The resulting counts decide the
 * message and whether push_state.json is rewritten; the version stored there is what the next sync
 * compares with the manifest. syncAsync wraps the blocking work in a pool job, and isDue only does
 * the timing arithmetic on values its caller keeps.
 */
#include "account/ad-sync.h"

#include "account/ad-files.h"
#include "account/ad-sync-settings.h"
#include "common/atomic-text-file.h"
#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/paths.h"
#include "online/web-fetch.h"

#include <cmath>
#include <cstdlib>
#include <juce_events/juce_events.h>

#include <utility>

namespace
{
constexpr const char* kAdsFolderName = "Ads";
constexpr const char* kPushConfigName = "push_config.json";
constexpr const char* kPushStateName = "push_state.json";
constexpr const char* kSubfolders[] = { "Pictures", "Videos", "Priority" };

// The version stays 0 when the sync fails before a manifest version is known.
AdSync::Result failure(const juce::String& message, int adsVersion = 0)
{
    return { false, false, adsVersion, message };
}

// Gives a void value when there is no file, which callers treat like any other non-object: their
// defaults apply. The file is read afresh on each call, so an edit takes effect at the next sync.
juce::var readPushConfig()
{
    const auto file = AdSync::pushConfigFile();
    return file.existsAsFile() ? guardedjson::readFile(file) : juce::var();
}

// The environment wins even when it holds only white space: then nothing is configured.
juce::String pushUrl()
{
    const char* configured = std::getenv(adsyncsettings::kPushUrlVariable);
    if (configured != nullptr && *configured != 0)
        return juce::String::fromUTF8(configured).trim();
    const auto config = readPushConfig();
    if (jsonvalues::isObject(config))
        if (const auto fromConfig = config.getProperty("pushUrl", {}).toString().trim(); fromConfig.isNotEmpty())
            return fromConfig;
    return adsyncsettings::kDefaultPushUrl;
}

// With no usable state the answer is 0, which is below every version readManifest accepts (1 and
// up), so a first sync treats all files as outdated.
int localAdsVersion()
{
    const auto state = AdSync::adsFolder().getChildFile(kPushStateName);
    if (!state.existsAsFile())
        return 0;
    const auto parsed = guardedjson::readFile(state);
    return jsonvalues::isObject(parsed) ? jsonvalues::toInt(parsed.getProperty("adsVersion", {}), 0) : 0;
}

// Byte counts beyond the sane int range are real here (videos), so they are read whole.
juce::int64 listedBytes(const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value);
    if (value.isDouble())
    {
        const double number = static_cast<double>(value);
        // This is 2 to the power 53; from there on a double can no longer tell neighbouring whole
        // numbers apart. The range is tested before the cast because converting a double that does
        // not fit the integer type is undefined: 1048576.0 gives 1048576, 1e20 gives 0.
        constexpr double largestExactInteger = 9007199254740992.0;
        return std::isfinite(number) && std::abs(number) < largestExactInteger ? static_cast<juce::int64>(number) : 0;
    }
    return 0;
}

// Rounds nothing: 134217728 becomes "128 MB", while 1500000 stays "1500000 bytes".
juce::String megabytes(juce::int64 bytes)
{
    constexpr juce::int64 kMegabyte = 1024 * 1024;
    return bytes % kMegabyte == 0 ? juce::String(bytes / kMegabyte) + " MB" : juce::String(bytes) + " bytes";
}

juce::String folderOf(const juce::String& url)
{
    return url.containsChar('/') ? url.upToLastOccurrenceOf("/", false, false) : url;
}
} // namespace

juce::File AdSync::adsFolder()
{
    return paths::studioDocumentsFolder().getChildFile(kAdsFolderName);
}

juce::File AdSync::pushConfigFile()
{
    return paths::studioDocumentsFolder().getChildFile(kPushConfigName);
}

bool AdSync::isPushEnabled()
{
    const auto config = readPushConfig();
    if (!jsonvalues::isObject(config))
        return true;
    const auto enabled = config.getProperty("enabled", {});
    // A missing "enabled" must not read as false, which a plain conversion to bool would make of
    // it.
    if (enabled.isVoid() || enabled.isUndefined())
        return true;
    return static_cast<bool>(enabled);
}

bool AdSync::writePushState(int adsVersion, const juce::String& updated)
{
    auto* state = new juce::DynamicObject();
    state->setProperty("adsVersion", adsVersion);
    state->setProperty("updated", updated);
    state->setProperty("lastSyncMs", juce::Time::currentTimeMillis());
    const auto folder = adsFolder();
    // A folder that already exists counts as created, so this fails only when there is no folder
    // to write to or the replacement itself fails.
    return folder.createDirectory() && atomicfile::replaceText(folder.getChildFile(kPushStateName),
                                                               juce::JSON::toString(juce::var(state), true));
}

AdSync::Limits AdSync::standardLimits()
{
    return { adsyncsettings::kMostEntriesPerSync, adsyncsettings::kMostBytesPerSync,
             adsyncsettings::kMostAdsFolderBytes };
}

AdSync::ManifestReading AdSync::readManifest(const juce::String& text, const juce::String& manifestUrl,
                                             int mostEntries)
{
    ManifestReading reading;
    const auto parsed = guardedjson::parse(text);
    if (!jsonvalues::isObject(parsed))
    {
        reading.problem = "Invalid push manifest";
        return reading;
    }
    const int version = jsonvalues::toInt(parsed.getProperty("adsVersion", {}), 0);
    if (version < 1)
    {
        reading.problem = "Push manifest missing adsVersion";
        return reading;
    }

    auto& manifest = reading.manifest;
    // Stored before the remaining checks, so a manifest refused for its baseUrl or files still
    // reports its version through sync's failure result.
    manifest.adsVersion = version;
    manifest.updated = parsed.getProperty("updated", {}).toString();
    manifest.baseUrl = parsed.getProperty("baseUrl", {}).toString().trim();
    // An explicit baseUrl has to share the manifest's origin, so a manifest cannot send the
    // downloads to another server.
    if (manifest.baseUrl.isEmpty())
        manifest.baseUrl = folderOf(manifestUrl);
    else if (!isPermittedBaseUrl(manifest.baseUrl) || urlOrigin(manifest.baseUrl) != urlOrigin(manifestUrl))
    {
        reading.problem = "Push manifest baseUrl is not on the manifest's server";
        return reading;
    }

    // The pointer outlives the temporary it is taken from because parsed still holds the same
    // reference-counted array; it must not be used after parsed is gone.
    const auto* files = parsed.getProperty("files", {}).getArray();
    if (files == nullptr || files->isEmpty())
    {
        reading.problem = "Push manifest has no files";
        return reading;
    }
    for (const auto& element : *files)
    {
        if (!jsonvalues::isObject(element))
            continue;
        // Elements that are not objects use up no place and are not counted. With mostEntries 2,
        // the list [a, 7, b, c] keeps a and b and leaves out one.
        if ((int) manifest.files.size() >= mostEntries)
            ++manifest.entriesLeftOut;
        else
            manifest.files.push_back(
                { element.getProperty("path", {}).toString(), listedBytes(element.getProperty("size", {})) });
    }
    return reading;
}

AdSync::FetchCounts AdSync::fetchListedFiles(const Manifest& manifest, const juce::File& adsFolder, int localVersion,
                                             const Limits& limits, const Download& download)
{
    FetchCounts counts;
    counts.leftOut = manifest.entriesLeftOut;
    juce::int64 syncBytesLeft = limits.mostSyncBytes;
    // Measured once, then kept current by arithmetic after each download, which spares a walk
    // through the folder for every file.
    juce::int64 folderBytes = adfiles::bytesBelow(adsFolder);
    for (const auto& [path, size] : manifest.files)
    {
        const auto target = adfiles::targetWithin(adsFolder, path);
        // Such an entry counts neither as failed nor as left out, so one unusable path does not
        // keep the catalogue version from being recorded.
        if (!target || size > adsyncsettings::kMaximumFileBytes)
            continue;
        // An older local version makes every acceptable file needed, even one whose size matches,
        // because its content may have changed. At the same version only missing files and those
        // that differ from a listed size are fetched.
        const bool needed = !target->existsAsFile() || localVersion < manifest.adsVersion
                            || (size >= 1 && target->getSize() != size);
        if (!needed)
            continue;

        // The file replaces what the target holds now, so that much of the folder is free to it.
        const auto replaced = target->existsAsFile() ? target->getSize() : juce::int64 { 0 };
        // The tightest of three limits wins. With 128 MB left for the sync and 500 MB in a folder
        // limited to 512 MB, replacing a 20 MB file leaves 512 - (500 - 20) = 32 MB, so a listed
        // 40 MB file is left out.
        const auto room = juce::jmin(adsyncsettings::kMaximumFileBytes, syncBytesLeft,
                                     limits.mostFolderBytes - (folderBytes - replaced));
        if (room < 1 || size > room)
        {
            ++counts.leftOut;
            continue;
        }
        // A size below 1 passes the room test as unknown; room then becomes the download's only
        // bound.
        const bool ok = target->getParentDirectory().createDirectory()
                        && download(adfiles::fileUrl(manifest.baseUrl, path), *target, size, room);
        ++(ok ? counts.arrived : counts.failed);
        if (ok)
        {
            // Takes the size from the disk, since the manifest may list none. Replacing 20 MB by
            // 25 MB uses 25 MB of the sync's allowance but adds just 5 MB to the folder.
            const auto written = target->getSize();
            syncBytesLeft -= written;
            folderBytes += written - replaced;
        }
    }
    return counts;
}

AdSync::Result AdSync::sync()
{
    return sync(standardLimits());
}

AdSync::Result AdSync::sync(const Limits& limits)
{
    if (!isPushEnabled())
        return { true, false, 0, "Push ads disabled" };

    const auto manifestUrl = pushUrl();
    if (manifestUrl.isEmpty())
        return failure("No push URL configured");
    if (!isPermittedUrl(manifestUrl))
        return failure("The push URL must use https");

    const auto response = fetchText(manifestUrl, adsyncsettings::kHeaderBlock, adsyncsettings::kConnectTimeoutMs,
                                    adsyncsettings::kRedirects, adsyncsettings::kMaximumManifestBytes);
    const bool fetched = response.complete && response.status >= 200 && response.status <= 299;
    // A blank body is reported as a failed fetch here, before the JSON reader would call it an
    // invalid manifest.
    if (!fetched || response.body.trim().isEmpty())
        return failure("Could not fetch push manifest");

    const auto reading = readManifest(response.body, manifestUrl, limits.mostEntries);
    if (reading.problem.isNotEmpty())
        return failure(reading.problem, reading.manifest.adsVersion);
    const auto& manifest = reading.manifest;
    const int version = manifest.adsVersion;

    const auto folder = adsFolder();
    // Has to come before fetchListedFiles: targetWithin resolves the Ads folder itself and refuses
    // every path while that folder does not exist. Creating a subfolder creates Ads with it.
    for (const auto* name : kSubfolders)
        folder.getChildFile(name).createDirectory();
    const int local = localAdsVersion();

    const auto counts = fetchListedFiles(manifest, folder, local, limits, adfiles::download);
    const int arrived = counts.arrived;
    const int failed = counts.failed;
    const int leftOut = counts.leftOut;
    const auto& updated = manifest.updated;

    auto pushed = "Pushed " + juce::String(arrived) + " ad file(s) v" + juce::String(version);
    if (leftOut > 0)
        pushed << ", " << leftOut << " left out by the ad limits (" << limits.mostEntries << " files and "
               << megabytes(limits.mostSyncBytes) << " a sync, " << megabytes(limits.mostFolderBytes)
               << " in the Ads folder)";
    // The catalogue version is recorded only once every file it needs is here (or is beyond
    // the limits, which a later sync would not change), so a later sync fetches what is
    // still missing.
    if (failed > 0)
        return { false, arrived > 0, version, pushed + ", " + juce::String(failed) + " failed" };
    // Nothing was needed and the recorded version is current, so the state file is left untouched.
    if (arrived == 0 && leftOut == 0 && local >= version)
        return { true, false, version, "Ads up to date" };
    if (!writePushState(version, updated))
        return { false, arrived > 0, version, "Could not record the ad catalog version v" + juce::String(version) };
    // Reached only with local below version, as the equal case returned above: no listed file
    // could be used, yet the new version counts as a change.
    if (arrived == 0 && leftOut == 0)
        return { true, true, version, "Ads catalog v" + juce::String(version) + " (up to date)" };
    // When files were merely left out at an unchanged version, changed stays false.
    return { true, arrived > 0 || local < version, version, pushed };
}

void AdSync::syncAsync(juce::ThreadPool& pool, std::function<void(const Result&)> done)
{
    pool.addJob(
        [done = std::move(done)]
        {
            // The result is copied into the queued function because this job may have ended before
            // the message thread runs it.
            auto result = sync();
            if (done)
                juce::MessageManager::callAsync([done, result] { done(result); });
        });
}

bool AdSync::isDue(bool force, juce::int64 lastStartMs, juce::int64 nowMs)
{
    if (force || lastStartMs <= 0)
        return true;
    // With an interval of 3600000 ms and a start at 1000000, a sync is due from 4600000 on. A
    // negative elapsed time counts as due, otherwise a clock set back a day would block syncs for
    // that day.
    const auto elapsed = nowMs - lastStartMs;
    return elapsed < 0 || elapsed >= adsyncsettings::kSyncIntervalMs;
}
