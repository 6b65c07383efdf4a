#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    Discovers the installed plug-in instruments (or effects) without loading any of them into
    the studio: one pass lists every plug-in of each format and asks the instrument service
    to describe each one in a child process of its own, so that a plug-in that crashes or hangs
    costs one child. What a pass learned is kept in the library folder, and a plug-in whose
    stamp has not changed is not probed again.

    Threads: the owner starts one pass at a time from the message thread (startPass); the pass
    runs on this thread and publishes its findings under `lock`, where readers copy them.
*/
class InstrumentLibrary : public juce::Thread
{
public:
    static constexpr const char* kInstrumentThreadName = "Instrument discovery";
    static constexpr const char* kEffectThreadName = "Effect discovery";
    static constexpr const char* kInstrumentScanLock = "VELTOR-INSTRUMENT-SCAN";
    static constexpr const char* kEffectScanLock = "VELTOR-EFFECT-SCAN";
    static constexpr const char* kHelperMissingStatus = "Instrument helper missing; reinstall this build.";
    static constexpr int kProbeTimeLimitMs = 20000;
    static constexpr int kProbePollMs = 100;
    static constexpr int kKilledProbeWaitMs = 1000;

    using Formats = std::vector<std::unique_ptr<juce::AudioPluginFormat>>;

    /** Where a library looks and what it runs. */
    struct Setup
    {
        juce::File folder;
        juce::File service;
        int probeTimeLimitMs = kProbeTimeLimitMs;
        /** The plug-in formats of one pass, created anew for each pass. */
        std::function<Formats()> makeFormats;
        /** The folders in which a format lists its plug-ins. */
        std::function<juce::FileSearchPath(juce::AudioPluginFormat&)> searchPath;
        /** Told on the library's thread each time a probe child has started. */
        std::function<void(const juce::String& identifier)> probeStarted;
    };

    /** The studio's library: its folder in the application support folder, the bundled
        instrument service and the framework's default formats and search paths. */
    static Setup defaultSetup(bool effects);

    explicit InstrumentLibrary(bool effects);
    InstrumentLibrary(bool effects, Setup setup);
    ~InstrumentLibrary() override;

    /** Starts one pass when none runs (force: probe every plug-in again); false while one runs. */
    bool startPass(bool force);

    /** The plug-ins found so far, in catalogue order. */
    juce::Array<juce::PluginDescription> getDescriptions() const;

    /** One line for the user interface: the last pass's count, or the plug-in being probed. */
    juce::String getStatus() const;

    /** How many passes have run to their end and written the catalogue; any thread. */
    int getCompletedPasses() const { return completedPasses.load(); }

    bool isEffectsLibrary() const { return effectsMode; }
    const juce::File& getFolder() const { return setup.folder; }

    static void addDescription(juce::Array<juce::PluginDescription>& list, const juce::PluginDescription& description);

    /** Set by the owner only while no pass runs: the next pass ignores the stamps. */
    std::atomic<bool> forceRescan { false };

private:
    void run() override;
    /** Runs the service on one plug-in, writing its description file; returns when the child
        has ended, was killed at its time limit, or the thread is asked to exit. */
    void probe(const juce::String& formatName, const juce::String& identifier, const juce::File& descriptionFile);
    /** Puts a description into `found` in place of its duplicate, or appends it. */
    void publish(const juce::PluginDescription& description);
    void setStatus(const juce::String& text);

    mutable juce::CriticalSection lock;
    juce::Array<juce::PluginDescription> found;
    juce::String status;
    std::atomic<int> completedPasses { 0 };
    const bool effectsMode;
    const Setup setup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InstrumentLibrary)
};
