#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
constexpr int kExitBadCommandLine = 2;

constexpr const char* kUsage =
    "usage: VELTOR Instrument Service scan|scan-effects <format> <plugin> <output.xml>\n"
    "       VELTOR Instrument Service render <job.json>\n";
} // namespace

// The instrument service: started by VELTOR Tromz as a child process, it talks only
// through its command line, its exit code and the files it writes.
class InstrumentServiceApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "VELTOR Instrument Service"; }
    const juce::String getApplicationVersion() override { return "2.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        std::fputs(kUsage, stderr);
        setApplicationReturnValue(kExitBadCommandLine);
        quit();
    }

    void shutdown() override {}
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}
};

START_JUCE_APPLICATION(InstrumentServiceApplication)
