#pragma once

#include "instrument-service/instrument-window.h"
#include "instrument-service/render-job.h"
#include "instrument-service/service-command.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace InstrumentService
{
/** The service program: one scan or one render job per process, all on the message
    thread; the caller learns the outcome from the exit code and the files written. */
class Application final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VELTOR Instrument Service"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& joinedCommandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }

private:
    void runScan(const ServiceCommand& command);
    void startRenderJob(const juce::String& jobPath);
    void openInstrumentWindow();
    void render();
    void fail(const juce::String& message);
    /** Called from the render's watchdog thread when the plug-in stopped returning. */
    [[noreturn]] void abandonStalledRender();
    void finish(int exitCode);

    /** Adds the platform's formats; LV2 only while no installed bundle would stall its host. */
    void addPluginFormats();

    juce::AudioPluginFormatManager formatManager;
    /** Why LV2 plug-ins cannot be hosted in this run, or empty. */
    juce::String lv2Unavailable;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<Window> window;
    RenderJob job;
    bool finished = false;
};
} // namespace InstrumentService
