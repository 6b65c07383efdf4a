/*
 * Takes the process from its command line to its exit code. initialise() adds the plug-in formats,
 * parses the arguments, and either runs a scan at once or starts a render job. A built-in job
 * posts render() to the message loop; a plug-in job first opens a window whose Apply button calls
 * it. Completed, cancelled and failed runs end in finish(), while a stalled render ends the
 * process from the watchdog's thread. The steps share the job, the plug-in and the finished flag.
 */
#include "instrument-service/service-application.h"

#include "common/guarded-xml.h"
#include "common/lv2-manifests.h"
#include "instrument-service/built-in-part-voice.h"
#include "instrument-service/melody-midi.h"
#include "instrument-service/plugin-part-voice.h"
#include "instrument-service/plugin-scan.h"
#include "instrument-service/render-watchdog.h"
#include "instrument-service/replacement-wav.h"

#include <cstdio>
#include <cstdlib>

namespace InstrumentService
{
namespace
{
constexpr const char* kUsage =
    "usage: VELTOR Instrument Service scan|scan-effects <format> <plugin file or identifier> <output.xml>\n"
    "       VELTOR Instrument Service render <job.json>\n";

juce::File fileFromArgument(const juce::String& path)
{
    // getChildFile returns an absolute path unchanged, so the working directory matters only for
    // relative arguments.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// The caller then learns of the failure from the exit code alone; a person or a log still
// learns why.
void reportWithoutErrorFile(const juce::File& folder, const juce::String& message)
{
    const auto text = juce::JUCEApplication::getInstance()->getApplicationName() + ": " + message + " (" + resultfile::kError
                      + " could not be written in " + folder.getFullPathName() + ")\n";
    std::fputs(text.toRawUTF8(), stderr);
    // abandonStalledRender() leaves through _Exit, which need not flush streams.
    std::fflush(stderr);
}
} // namespace

void Application::addPluginFormats()
{
    const auto unreadable = lv2manifests::findUnreadableBundle(lv2manifests::frameworkFolders());
    // An empty File means that no unreadable bundle was found, so the framework's default set can
    // be added.
    if (unreadable == juce::File())
    {
        formatManager.addDefaultFormats();
        return;
    }
    // Kept for startRenderJob(), which reports it when an LV2 plug-in cannot be created.
    lv2Unavailable = lv2manifests::unavailableMessage(unreadable);
    // The platform's other formats, as the framework adds them by default.
#if JUCE_PLUGINHOST_VST3
    formatManager.addFormat(new juce::VST3PluginFormat());
#endif
}

void Application::initialise(const juce::String&)
{
    addPluginFormats();

    // The joined command line is ignored on purpose: the argument array is what the caller
    // passed, and splitting a joined string again would let a quote move token borders.
    const auto command = parseServiceCommand(getCommandLineParameterArray());
    switch (command.kind)
    {
    case ServiceCommandKind::scanInstruments:
    case ServiceCommandKind::scanEffects:
        runScan(command);
        return;
    case ServiceCommandKind::render:
        startRenderJob(command.jobPath);
        return;
    case ServiceCommandKind::invalid:
        break;
    }
    std::fputs(kUsage, stderr);
    finish(exitcode::kBadCommandLine);
}

void Application::shutdown()
{
    // The window holds the panel built on *plugin, so it has to go before the plug-in does.
    window.reset();
    if (plugin != nullptr)
    {
        plugin->releaseResources();
        plugin.reset();
    }
}

void Application::runScan(const ServiceCommand& command)
{
    const auto target = command.kind == ServiceCommandKind::scanInstruments ? ScanTarget::instruments
                                                                            : ScanTarget::effects;
    const auto plugins = scanPlugins(formatManager, command.formatName, command.pluginFileOrIdentifier, target);
    const auto output = fileFromArgument(command.scanOutputPath);
    // A scan that keeps nothing is no failure: it writes a document without children and exits
    // with 0.
    if (!writePluginsDocument(*makePluginsDocument(plugins), output))
    {
        if (!writeErrorFile(output.getParentDirectory(), servicemessage::kCannotSaveScan))
            reportWithoutErrorFile(output.getParentDirectory(), servicemessage::kCannotSaveScan);
        finish(exitcode::kFailed);
        return;
    }
    finish(exitcode::kDoneOrCancelled);
}

void Application::startRenderJob(const juce::String& jobPath)
{
    const auto failure = readRenderJob(fileFromArgument(jobPath), job);
    if (failure.isNotEmpty())
    {
        fail(failure);
        return;
    }

    if (job.isBuiltIn())
    {
        // Posted rather than called, so that initialise() returns first and the render runs from
        // the message loop.
        juce::MessageManager::callAsync([this] { render(); });
        return;
    }

    juce::PluginDescription description;
    const auto xml = guardedxml::parse(job.pluginXml);
    if (xml == nullptr || !description.loadFromXml(*xml))
    {
        fail(servicemessage::kInvalidPluginDescription);
        return;
    }

    // Connect to the display before a plug-in does: a plug-in with its own copy of JUCE
    // puts back the X error handler it found when it unloads, which must be ours.
    juce::Desktop::getInstance().getDisplays();

    juce::String error;
    plugin = formatManager.createPluginInstance(description, job.rate, partrender::kBlockSize, error);
    // With LV2 left out, the manager has no format that could host the plug-in, so the stored
    // reason replaces its error text.
    if (plugin == nullptr && lv2Unavailable.isNotEmpty()
        && description.pluginFormatName == juce::LV2PluginFormat::getFormatName())
        error = lv2Unavailable;
    if (plugin == nullptr)
    {
        fail(error.isNotEmpty() ? error : juce::String(servicemessage::kInvalidPluginDescription));
        return;
    }

    // Done before the channel count is read, because the total covers enabled buses only.
    plugin->enableAllBuses();
    if (!plugin->acceptsMidi() || plugin->getTotalNumOutputChannels() < 1)
    {
        fail(servicemessage::kNotAnInstrument);
        return;
    }

    // Announced before prepareToPlay, so the plug-in can prepare for offline rendering.
    plugin->setNonRealtime(true);
    plugin->setRateAndBufferSizeDetails(job.rate, partrender::kBlockSize);
    plugin->prepareToPlay(job.rate, partrender::kBlockSize);
    juce::MemoryBlock state;
    // A missing or undecodable state is no failure: the plug-in keeps the settings it started
    // with. Restoring comes before the window opens, so the user starts from the saved sound.
    if (state.fromBase64Encoding(job.pluginState) && state.getSize() > 0)
        plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    openInstrumentWindow();
    // Takes the same path as a click on Apply, with the window already open.
    if (job.testAutoApply)
        juce::MessageManager::callAsync([this] { render(); });
}

void Application::openInstrumentWindow()
{
    // The callbacks are attached before the move, which leaves this pointer empty.
    auto panel = std::make_unique<Panel>(*plugin);
    panel->onApply = [this] { render(); };
    panel->onCancel = [this] { finish(exitcode::kDoneOrCancelled); };
    window = std::make_unique<Window>(std::move(panel));
}

void Application::render()
{
    // quit() only asks the message loop to stop, so a click on Apply or a posted call can still
    // arrive after finish(). Without this test it would render again and rewrite results whose
    // exit code is already set.
    if (finished)
        return;

    juce::MidiMessageSequence melody;
    if (!readMelodyMidi(job.midiFile, melody))
    {
        fail(servicemessage::kUnreadableMidi);
        return;
    }

    std::unique_ptr<PartVoice> voice;
    if (job.isBuiltIn())
    {
        // Accepts 0 up to kBuiltInSlotCount - 1, so the -1 of a job without a font number ends
        // here.
        if (!juce::isPositiveAndBelow(job.font, kBuiltInSlotCount))
        {
            fail(servicemessage::kUnknownBuiltIn);
            return;
        }
        juce::String failure;
        voice = makeBuiltInPartVoice(job.font, job.rate, failure);
        if (voice == nullptr)
        {
            fail(failure);
            return;
        }
    }
    else
    {
        voice = std::make_unique<PluginPartVoice>(*plugin, job.rate, job.bpm);
    }

    juce::AudioBuffer<float> audio;
    juce::String failure;
    {
        // The block limits the watchdog's life to the render: its destructor joins the thread, so
        // slow file writing further down cannot count as a stall. The clock starts in the
        // constructor, so work ahead of the first block counts towards that block's limit.
        RenderWatchdog watchdog(partrender::kStalledBlockLimitMs, [this] { abandonStalledRender(); });
        WatchedPartVoice watched(*voice, watchdog);
        failure = renderPart(melody, job.rate, static_cast<int>(job.samples), watched, audio);
    }
    // The voice owns the play head lent to the plug-in, so it is gone before the plug-in is asked
    // for its state.
    voice.reset();
    if (failure.isNotEmpty())
    {
        fail(failure);
        return;
    }

    const auto folder = job.resultFolder();
    // If a later write fails, this audio stays on disk but no done file is written for it.
    if (!writeReplacementWav(job.outputFile, audio, job.rate))
    {
        fail(servicemessage::kCannotSaveAudio);
        return;
    }

    // The state is read after the render, so it includes what the user changed in the window.
    // Built-in jobs have no plug-in and write no state file.
    if (plugin != nullptr)
    {
        juce::MemoryBlock state;
        plugin->getStateInformation(state);
        if (!writePluginStateFile(folder, state))
        {
            fail(servicemessage::kCannotSavePluginState);
            return;
        }
    }

    // Has to stay the last write, since the caller takes this file as proof that the audio and the
    // state are complete.
    if (!writeDoneFile(folder))
    {
        fail(servicemessage::kCannotSaveAudio);
        return;
    }
    finish(exitcode::kDoneOrCancelled);
}

void Application::fail(const juce::String& message)
{
    // Without a job file there is no job folder, and nothing is written anywhere else.
    const auto folder = job.resultFolder();
    // readRenderJob sets jobFile even when the JSON cannot be parsed, so a broken job file still
    // gets its error.json.
    if (!job.jobFile.existsAsFile() || !writeErrorFile(folder, message))
        reportWithoutErrorFile(folder, message);
    finish(exitcode::kFailed);
}

// Reads job from the watchdog's thread without a lock, which works because job no longer changes
// once startRenderJob() has filled it.
void Application::abandonStalledRender()
{
    // The message thread is inside the plug-in and never comes back, so nothing can be
    // shut down in order: the error file is written from here and the process ends at once.
    const auto folder = job.resultFolder();
    if (!writeErrorFile(folder, servicemessage::kStalled))
        reportWithoutErrorFile(folder, servicemessage::kStalled);
    // Skips static destructors and exit handlers, which would run while the message thread is
    // still inside the plug-in.
    std::_Exit(exitcode::kFailed);
}

void Application::finish(int exitCode)
{
    // Control comes back to the caller after quit(), so callers return right after finish() or
    // fail().
    finished = true;
    setApplicationReturnValue(exitCode);
    quit();
}
} // namespace InstrumentService
