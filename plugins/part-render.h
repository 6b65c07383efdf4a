#pragma once

#include "neural/neural-beat-engine.h"
#include "neural/script-process.h"
#include "song/arrangement.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

/** What the window shows after a render step: a warning alert titled "Instrument
    unavailable" with `alert`, a status line, and whether the lanes need rebuilding. */
struct RenderNotice
{
    juce::String alert;
    juce::String status;
    bool partsChanged = false;
};

/**
    Gives one part a new sound through the instrument service: a built-in SoundFont slot or a
    plug-in instrument. start writes a job folder (notes.mid, job.json) and starts the service
    with "render"; the owner's timer calls poll while isRunning, and poll installs the result:
    a RenderedInstrument in a composed beat's MELODY part, or the part's audio of a neural take
    with its instrument mix rewritten. Only one render runs at a time, and there is no time
    limit: the user may keep the service's window open as long as needed.

    Threads: message thread only.
*/
class PartRender
{
public:
    /** What the render needs of the studio's processor. */
    struct Studio
    {
        std::function<Arrangement()> copySong;
        std::function<bool()> neuralTakeActive;
        /** Installs the instrument when the part's notes still have the signature; false when not. */
        std::function<bool(int part, std::shared_ptr<const RenderedInstrument>, const juce::String& signature)>
            setMelodyPartInstrument;
    };

    /** The status line once a new sound plays: the sound and the part it replaced. */
    static juce::String loadedStatus(const juce::String& sound, const juce::String& part);
    static constexpr const char* kNotesChangedStatus =
        "The part's notes changed during the render. Original sound retained.";

    PartRender(NeuralBeatEngine& engine, Studio studio, juce::File service);
    ~PartRender();

    PartRender(const PartRender&) = delete;
    PartRender& operator=(const PartRender&) = delete;

    /** Starts a render of part `part` of `track`: the built-in slot `font`, or with font -1 the
        plug-in. Ignored while a render runs or the neural engine is busy, and for a missing or
        empty part. */
    RenderNotice start(int track, int part, int font, const std::optional<juce::PluginDescription>& plugin);

    bool isRunning() const { return running; }

    /** The completion step: nothing while the service runs; then installs or reports the result. */
    RenderNotice poll();

    /** Blocks until the service has ended or timeoutMs passed; true when it has ended. For
        callers that cannot wait for the next timer tick. */
    bool waitForService(int timeoutMs);

    /** Kills a running service (SIGKILL); its result is never installed. */
    void cancel();

    /** The folder of the current or last job. */
    const juce::File& jobFolder() const { return folder; }

private:
    /** The part's notes and what the job needs to know of its song or take; nothing when the
        part cannot be rendered. */
    struct Source;
    std::optional<Source> composedSource(int part) const;
    std::optional<Source> takeSource(int track, int part) const;
    RenderNotice installComposed();
    RenderNotice installTake();

    NeuralBeatEngine& engine;
    const Studio studio;
    const juce::File service;

    std::unique_ptr<ScriptProcess> process;
    juce::File folder;
    juce::File takeAudio;
    int renderTrack = 0;
    int renderPart = 0;
    juce::String name;
    juce::String pluginXml;
    juce::String signature;
    bool running = false;
    bool composed = true;
};
