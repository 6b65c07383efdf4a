/*
 * Renders one part's notes with a chosen sound in a child process and puts the audio into the
 * composed beat or the neural take. The start method gathers a Source, writes a job folder and
 * launches the service; poll has to be called until it sees the child's end, then reads the
 * outcome and hands it to installComposed or installTake. The song or take can change meanwhile,
 * so members remember what the render was made for and the install step works against them. One
 * render runs at a time, and cancel drops it.
 */
#include "plugins/part-render.h"

#include "common/paths.h"
#include "neural/instrument-mix.h"
#include "plugins/render-job-files.h"
#include "project/rendered-instrument-file.h"
#include "song/notes-signature.h"
#include "song/part-tag.h"

namespace
{
constexpr int kKilledRenderWaitMs = 1000;
} // namespace

struct PartRender::Source
{
    renderjob::PartNotes notes;
    // Kept for a composed beat; takeSource puts the take's own rate here, so that the sample
    // count, taken from its mix, means the same length of time.
    double rate = renderjob::kComposedSampleRate;
    juce::int64 samples = 0;
    juce::File parentFolder;
    // Both stored texts stay empty when a composed part has no instrument yet. They serve only to
    // work out which state the newly chosen plug-in starts with.
    juce::String storedPluginXml;
    juce::String storedPluginState;
    /** Composed beat: the notes the job renders; an answer is installed only over these. */
    juce::String signature;
};

PartRender::PartRender(NeuralBeatEngine& neuralEngine, Studio studioHooks, juce::File serviceProgram)
    : engine(neuralEngine), studio(std::move(studioHooks)), service(std::move(serviceProgram))
{
}

PartRender::~PartRender()
{
    cancel();
}

std::optional<PartRender::Source> PartRender::composedSource(int part) const
{
    // Everything below comes from this one copy, so the notes, the tempo and the signature belong
    // to the same moment.
    const auto song = studio.copySong();
    const auto& parts = song.parts(TrackId::Melody);
    // Also refuses a negative part, which the cast to size_t would turn into a huge index.
    if (!juce::isPositiveAndBelow(part, static_cast<int>(parts.size())))
        return std::nullopt;
    const auto& chosen = parts[static_cast<size_t>(part)];
    if (chosen.notes.empty())
        return std::nullopt;

    Source source;
    source.notes = { trackIndex(TrackId::Melody), chosen.name, chosen.notes, song.ppq, song.bpm };
    source.samples = renderjob::composedSampleCount(song.bars, song.bpm);
    source.parentFolder = paths::instrumentRendersFolder();
    source.signature = notesSignature(song, part);
    if (chosen.instrument != nullptr)
    {
        source.storedPluginXml = chosen.instrument->pluginXml;
        source.storedPluginState = chosen.instrument->pluginState;
    }
    return source;
}

std::optional<PartRender::Source> PartRender::takeSource(int track, int part) const
{
    const auto result = engine.copyResult();
    // The render's length is taken from the mix, so without one there is nothing to measure it by.
    if (result.mix == nullptr)
        return std::nullopt;
    for (const auto& chosen : result.parts)
    {
        if (chosen.track != track || chosen.part != part)
            continue;
        if (chosen.notes.empty())
            return std::nullopt;
        Source source;
        source.notes = { track, chosen.name, chosen.notes, result.ppq, result.bpm };
        source.rate = result.sampleRate;
        source.samples = result.mix->getNumSamples();
        // A take's renders are kept beside its audio file, while those of composed beats share one
        // folder.
        source.parentFolder = engine.getAudioFile().getParentDirectory().getChildFile(
            renderjob::kTakeInstrumentsFolderName);
        source.storedPluginXml = chosen.pluginXml;
        source.storedPluginState = chosen.pluginState;
        return source;
    }
    return std::nullopt;
}

RenderNotice PartRender::start(int track, int part, int font, const std::optional<juce::PluginDescription>& plugin)
{
    // The engine is checked as well because a generation in progress is about to replace what
    // would be rendered. An empty notice means that nothing was started.
    if (running || engine.isThreadRunning())
        return {};

    const bool forComposedBeat = !studio.neuralTakeActive();
    // A composed beat offers new sounds only for its MELODY parts.
    if (forComposedBeat && track != trackIndex(TrackId::Melody))
        return {};
    const auto source = forComposedBeat ? composedSource(part) : takeSource(track, part);
    if (!source.has_value())
        return {};

    // A new folder for each render leaves earlier ones untouched; an installed part refers to the
    // audio file in its own job folder.
    const auto jobFolder = source->parentFolder.getChildFile(juce::Uuid().toString());
    if (!jobFolder.createDirectory())
        return {};
    const auto midiFile = jobFolder.getChildFile(renderjob::kMidiFile);
    if (!renderjob::writeNotesMidi(midiFile, source->notes))
        return {};

    renderjob::InstrumentRenderJob job;
    job.output = jobFolder.getChildFile(renderjob::kAudioFile);
    job.midi = midiFile;
    job.rate = source->rate;
    job.samples = source->samples;
    job.bpm = source->notes.bpm;
    job.font = font;
    if (plugin.has_value())
    {
        job.pluginXml = renderjob::descriptionXmlText(*plugin);
        job.pluginState = renderjob::carriedPluginState(source->storedPluginXml, source->storedPluginState, *plugin);
    }
    auto displayName = plugin.has_value() ? plugin->name : juce::String();
    // A built-in name for the font wins over the plug-in's name; with neither, the name stays
    // empty.
    if (renderjob::builtInInstrumentName(font).isNotEmpty())
        displayName = renderjob::builtInInstrumentName(font);

    const auto jobFile = jobFolder.getChildFile(renderjob::kJobFile);
    if (!renderjob::writeJob(jobFile, job))
        return {};

    auto child = std::make_unique<ScriptProcess>();
    if (!child->start(renderjob::renderCommandLine(service, jobFile)))
        return { renderjob::kCannotStartMessage, {}, false };

    // Members change only from here on, once the child has started: each earlier return leaves
    // them as they were and running false, so poll has nothing to collect.
    process = std::move(child);
    folder = jobFolder;
    // Marks which take the render belongs to; installTake compares it with the engine's current
    // file.
    takeAudio = forComposedBeat ? juce::File() : engine.getAudioFile();
    renderTrack = track;
    renderPart = part;
    name = displayName;
    pluginXml = job.pluginXml;
    signature = source->signature;
    composed = forComposedBeat;
    running = true;
    return { {}, "Preparing " + name + "...", false };
}

RenderNotice PartRender::poll()
{
    if (!running || (process != nullptr && process->isRunning()))
        return {};
    // Cleared before the outcome is read, so an ending is reported once and a new start is
    // possible whatever came of this one.
    running = false;

    renderjob::ChildEnding ending;
    if (process != nullptr)
    {
        // Copied out before the process object is dropped below, so that readOutcome can tell a
        // child ended by a signal from one that exited with a code.
        ending.signalled = process->ending() == ScriptProcess::Ending::signalled;
        ending.exitCode = process->code();
    }
    process.reset();

    const auto outcome = renderjob::readOutcome(folder, ending);
    switch (outcome.kind)
    {
    case renderjob::JobOutcome::Kind::cancelled:
        return {};
    case renderjob::JobOutcome::Kind::failed:
        return { outcome.message, {}, false };
    case renderjob::JobOutcome::Kind::rendered:
        break;
    }

    // A generation that started meanwhile will replace the song or the take.
    if (engine.isThreadRunning())
        return {};
    return composed ? installComposed() : installTake();
}

juce::String PartRender::loadedStatus(const juce::String& sound, const juce::String& part)
{
    return sound + " loaded for " + part + ". Click SOUND to change it or return to the original.";
}

RenderNotice PartRender::installComposed()
{
    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty("path", folder.getChildFile(renderjob::kAudioFile).getFullPathName());
    description->setProperty("name", name);
    description->setProperty("pluginXml", pluginXml);
    description->setProperty("pluginState", folder.getChildFile(renderjob::kPluginStateFile).loadFileAsString());
    // The tempo is read back from the job file because the song's own may have changed since the
    // audio was rendered.
    description->setProperty("bpm", renderjob::readJobTempo(folder.getChildFile(renderjob::kJobFile)));
    const auto instrument = loadRenderedInstrument(juce::var(description.release()));
    if (instrument == nullptr)
        return { {}, {}, true };

    const auto song = studio.copySong();
    const auto& parts = song.parts(TrackId::Melody);
    // The song is copied afresh, so the part may be gone by now; the plain track name then stands
    // in for its tag.
    const auto replaced = juce::isPositiveAndBelow(renderPart, static_cast<int>(parts.size()))
                              ? partTag(TrackId::Melody, parts[static_cast<size_t>(renderPart)])
                              : juce::String("MELODY");
    if (studio.setMelodyPartInstrument(renderPart, instrument, signature))
        return { {}, loadedStatus(name, replaced), true };
    // The hook has refused the instrument. Comparing the signatures once more shows whether
    // changed notes are the reason, the one refusal that gets a status text.
    if (notesSignature(studio.copySong(), renderPart) != signature)
        return { {}, kNotesChangedStatus, true };
    return { {}, {}, true };
}

RenderNotice PartRender::installTake()
{
    // Another audio file means that the take was exchanged while the child ran, so the render is
    // dropped without a message.
    if (engine.getAudioFile() != takeAudio)
        return { {}, {}, true };

    // The new audio goes into this copy and reaches the engine only through commitPartEdits, which
    // is skipped when replacePartAudio fails.
    auto edited = engine.copyResult();
    const auto audioPath = folder.getChildFile(renderjob::kAudioFile).getFullPathName();
    const auto state = folder.getChildFile(renderjob::kPluginStateFile).loadFileAsString();
    juce::String replaced = "MELODY";
    for (const auto& candidate : edited.parts)
        if (candidate.track == renderTrack && candidate.part == renderPart)
            replaced = candidate.name;
    if (edited.replacePartAudio(renderTrack, renderPart, audioPath, name, pluginXml, state)
        && engine.commitPartEdits(edited, takeAudio.getFullPathName()))
    {
        // Saved only after the commit, so that the file describes the mix the engine now holds.
        instrumentmix::saveInstrumentMix(takeAudio.getParentDirectory(), engine.instrumentMixVar());
        return { {}, loadedStatus(name, replaced), true };
    }
    return { {}, {}, true };
}

bool PartRender::waitForService(int timeoutMs)
{
    // Only waits: process and running stay as they are, so poll is still needed to collect the
    // result. With no child it is true at once.
    return process == nullptr || process->waitForEnd(timeoutMs);
}

void PartRender::cancel()
{
    if (process != nullptr)
        process->kill(kKilledRenderWaitMs);
    process.reset();
    // Makes a later poll return at once, so whatever a killed child left in its folder is not
    // installed. With no child the whole method does nothing more than this, which lets the
    // destructor call it unconditionally.
    running = false;
}
