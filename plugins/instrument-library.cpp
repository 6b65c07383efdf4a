/*
 * Finds installed instruments or effects on a background thread, probing each new or changed
 * plug-in in a child process so that a crash there cannot take the studio down. A pass walks the
 * formats, reuses stored descriptions whose stamp still matches and reads the others from the file
 * the child leaves behind. Readers copy `found` and `status` under `lock`; finds are published one
 * by one, and a complete pass then replaces the whole list. An abandoned pass writes no catalogue.
 */
#include "plugins/instrument-library.h"

#include "common/user-process-lock.h"
#include "neural/script-process.h"
#include "plugins/library-files.h"
#include "plugins/lv2-format.h"

namespace
{
constexpr const char* kAudioUnitFormatName = "AudioUnit";
constexpr const char* kVst3FormatName = "VST3";
constexpr const char* kScanInstrumentsCommand = "scan";
constexpr const char* kScanEffectsCommand = "scan-effects";
constexpr const char* kAudioUnitSynthsFolder = "Synths/";
constexpr const char* kAudioUnitEffectsFolder = "Effects/";
} // namespace

InstrumentLibrary::Setup InstrumentLibrary::defaultSetup(bool effects)
{
    Setup setup;
    setup.folder = pluginlibrary::libraryFolder(effects);
    setup.service = pluginlibrary::instrumentHelperPath();
    setup.makeFormats = pluginlibrary::makeStudioFormats;
    setup.searchPath = [](juce::AudioPluginFormat& format) { return format.getDefaultLocationsToSearch(); };
    return setup;
}

InstrumentLibrary::InstrumentLibrary(bool effects) : InstrumentLibrary(effects, defaultSetup(effects))
{
}

InstrumentLibrary::InstrumentLibrary(bool effects, Setup librarySetup)
    : juce::Thread(effects ? kEffectThreadName : kInstrumentThreadName),
      effectsMode(effects),
      setup(std::move(librarySetup))
{
    setup.folder.createDirectory();
    // The last catalogue is loaded at once, so descriptions can be listed before the first pass
    // has run.
    found = pluginlibrary::readDescriptions(setup.folder.getChildFile(pluginlibrary::kCatalogFile));
}

InstrumentLibrary::~InstrumentLibrary()
{
    // The exit flag alone does not end a wait, so notify() wakes a probe that is sleeping between
    // polls. The join has no time limit, because run() uses this object's members until it
    // returns.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit(-1);
}

bool InstrumentLibrary::startPass(bool force)
{
    if (isThreadRunning())
        return false;
    // Set before the thread starts, since run() reads it once and keeps that value for the whole
    // pass.
    forceRescan = force;
    return startThread(juce::Thread::Priority::normal);
}

juce::Array<juce::PluginDescription> InstrumentLibrary::getDescriptions() const
{
    const juce::ScopedLock hold(lock);
    return found;
}

juce::String InstrumentLibrary::getStatus() const
{
    const juce::ScopedLock hold(lock);
    return status;
}

void InstrumentLibrary::addDescription(juce::Array<juce::PluginDescription>& list,
                                       const juce::PluginDescription& description)
{
    list.add(description);
}

void InstrumentLibrary::setStatus(const juce::String& text)
{
    const juce::ScopedLock hold(lock);
    status = text;
}

void InstrumentLibrary::publish(const juce::PluginDescription& description)
{
    const juce::ScopedLock hold(lock);
    // A plug-in already known from the catalogue is updated in place, so it keeps its position and
    // is not listed twice while the pass runs.
    for (auto& existing : found)
        if (existing.isDuplicateOf(description))
        {
            existing = description;
            return;
        }
    addDescription(found, description);
}

void InstrumentLibrary::run()
{
    if (!setup.service.existsAsFile())
    {
        setStatus(kHelperMissingStatus);
        return;
    }

    UserProcessLock scanLock(effectsMode ? kEffectScanLock : kInstrumentScanLock);
    // When the lock is taken the pass ends here, with the list, the status and the pass count
    // unchanged.
    if (!scanLock.tryEnter())
        return;

    const auto cacheFile = setup.folder.getChildFile(pluginlibrary::kScanCacheFile);
    auto cache = pluginlibrary::readScanCache(cacheFile);
    const bool force = forceRescan.load();
    // An abandoned pass leaves the status as the last complete pass left it, not naming the
    // plug-in it was probing.
    const auto lastStatus = getStatus();
    int unavailable = 0;
    // Holds this pass's finds alone, while `found` still mixes them with the old catalogue.
    // Replacing `found` at the end is what drops plug-ins that are no longer installed.
    juce::Array<juce::PluginDescription> passList;

    for (const auto& format : setup.makeFormats())
    {
        const auto formatName = format->getName();
        const auto searchPath = setup.searchPath(*format);
        const auto formatStamp = pluginlibrary::folderStamp(searchPath);
        // Searches subfolders too, and leaves out plug-ins that can only be created
        // asynchronously.
        auto identifiers = format->searchPathsForPlugins(searchPath, true, false);
        if (effectsMode && formatName == kAudioUnitFormatName)
            pluginlibrary::putSystemEffectsFirst(identifiers);

        for (const auto& identifier : identifiers)
        {
            // An abandoned pass leaves the catalogue and the status as the last complete one did.
            if (threadShouldExit())
            {
                setStatus(lastStatus);
                return;
            }
            if (pluginlibrary::isOwnBuild(identifier))
                continue;
            // The identifier itself names the kind of Audio Unit, so the wrong kind is skipped
            // without a probe.
            if (formatName == kAudioUnitFormatName
                && !identifier.contains(effectsMode ? kAudioUnitEffectsFolder : kAudioUnitSynthsFolder))
                continue;
            // A bundle that declares its kind is skipped when that kind is not wanted: an
            // instrument in effects mode, or an effect in instrument mode. Without a declaration
            // the plug-in goes on to the probe, and its description decides.
            if (formatName == kVst3FormatName && pluginlibrary::isPathIdentifier(identifier))
                if (const auto instrument = pluginlibrary::vst3BundleDeclaresInstrument(juce::File(identifier)))
                    if (*instrument == effectsMode)
                        continue;

            const auto key = pluginlibrary::pluginKey(formatName, identifier);
            const auto stampText = juce::String(pluginlibrary::identifierStamp(identifier, formatStamp));
            const auto descriptionFile = setup.folder.getChildFile(key + pluginlibrary::kDescriptionExtension);
            // A plug-in without a stored stamp yields an empty text, which differs from its
            // current stamp and so leads to a probe.
            if (force || cache[juce::Identifier(key)].toString() != stampText)
            {
                setStatus(pluginlibrary::scanningStatus(identifier));
                // The stamp is stored before the child runs, so a plug-in that crashes or
                // hangs its probe is not probed again until it changes.
                cache.getDynamicObject()->setProperty(key, stampText);
                pluginlibrary::writeScanCache(cacheFile, cache);
                // The old description goes first, so a failed probe leaves no file and cannot pass
                // off outdated data as its result.
                descriptionFile.deleteFile();
                probe(formatName, identifier, descriptionFile);
                if (threadShouldExit())
                {
                    // A probe cut short by the exit request says nothing about the plug-in, and
                    // its old description is gone: the next pass probes it again instead of
                    // counting it unavailable.
                    cache.getDynamicObject()->removeProperty(key);
                    pluginlibrary::writeScanCache(cacheFile, cache);
                    setStatus(lastStatus);
                    return;
                }
            }

            const auto document = pluginlibrary::readDescriptionDocument(descriptionFile);
            if (!document.has_value())
            {
                // Also counts a plug-in that failed in an earlier pass: its stamp matches, so it
                // is not probed, and its file is still absent. A forced pass tries it again.
                ++unavailable;
                continue;
            }
            // One plug-in file may hold several descriptions, of both kinds. Effects mode keeps
            // those with `isInstrument` false, instrument mode those with it true.
            for (const auto& description : *document)
                if (description.isInstrument != effectsMode)
                {
                    addDescription(passList, description);
                    publish(description);
                }
        }
    }

    // Written before the lock is taken, so readers do not wait for the disk.
    pluginlibrary::writeCatalog(setup.folder.getChildFile(pluginlibrary::kCatalogFile), passList);
    {
        const juce::ScopedLock hold(lock);
        found = passList;
        status = pluginlibrary::passStatus(passList.size(), effectsMode, unavailable);
    }
    // Reached by complete passes alone, and only once their results are in place.
    ++completedPasses;
}

// Returns no result: success shows only in the description file that the child writes. A failed
// start, a crash and a timeout all look alike to run(), as a missing or unreadable file.
void InstrumentLibrary::probe(const juce::String& formatName, const juce::String& identifier,
                              const juce::File& descriptionFile)
{
    ScriptProcess child;
    if (!child.start({ setup.service.getFullPathName(),
                       effectsMode ? kScanEffectsCommand : kScanInstrumentsCommand, formatName, identifier,
                       descriptionFile.getFullPathName() }))
        return;
    if (setup.probeStarted)
        setup.probeStarted(identifier);

    const auto started = juce::Time::getMillisecondCounter();
    while (child.isRunning())
    {
        // The unsigned subtraction stays right when the millisecond counter wraps: a start at
        // 4294967290 and a reading of 10 give 16.
        const auto elapsed = static_cast<int>(juce::Time::getMillisecondCounter() - started);
        if (threadShouldExit() || elapsed >= setup.probeTimeLimitMs)
        {
            child.kill(kKilledProbeWaitMs);
            return;
        }
        // Sleeps no longer than the time left: with a limit of 1000 and 980 elapsed, at most 20
        // ms. The check above keeps this above zero, which matters because a negative wait would
        // have no end.
        wait(juce::jmin(kProbePollMs, setup.probeTimeLimitMs - elapsed));
    }
}
