/*
 * Prepares input for the service, runs it as a child process and turns what it leaves behind into
 * plain values. writeMidiFile and writeJob fill a folder, runService starts the program and
 * collects exit code and output, and errorMessage and readWav read result files. The plug-in
 * helpers supply descriptions that fit into a job. The process environment is shared state:
 * runService and ScopedLv2Path both change it, and a child sees the values that stand when it
 * starts.
 */
#include "service-test-support.h"

#include "common/paths.h"
#include "support/host-display.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace servicetest
{
namespace
{
constexpr int kTicksPerQuarter = 960;
constexpr double kTicksPerSecond = kTicksPerQuarter * 2.0; // 120 BPM
constexpr int kRunTimeoutMs = 120000;
constexpr const char* kLv2PathVariable = "LV2_PATH";
// Plug-in code is loaded into this program and the service: the host's display must be
// open before a plug-in's own JUCE copy opens one (see the service's render start).
class HostDisplayEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { testdisplay::openBeforePlugins(); }
};

// GoogleTest takes ownership of the environment, so nothing here deletes it. Registration happens
// while globals are initialised, and SetUp then runs before the first test.
[[maybe_unused]] auto* const hostDisplay = ::testing::AddGlobalTestEnvironment(new HostDisplayEnvironment());
} // namespace

void writeMidiFile(const juce::File& file, const std::vector<Note>& notes)
{
    juce::MidiMessageSequence track;
    // 500000 microseconds per quarter note is 120 BPM, the tempo kTicksPerSecond assumes. Change
    // both together, or the notes move in time.
    track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    for (const auto& note : notes)
    {
        // With 1920 ticks per second, a note at 0.5 s lasting 0.25 s starts at tick 960 and ends
        // at tick 1440.
        const double start = note.startSeconds * kTicksPerSecond;
        const double end = (note.startSeconds + note.lengthSeconds) * kTicksPerSecond;
        // The cast selects the overload that takes a velocity from 0 to 127; the other takes a
        // float from 0 to 1.
        track.addEvent(juce::MidiMessage::noteOn(note.channel, note.noteNumber, (juce::uint8) note.velocity), start);
        track.addEvent(juce::MidiMessage::noteOff(note.channel, note.noteNumber), end);
    }
    track.sort();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(kTicksPerQuarter);
    midi.addTrack(track);
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    // A failed ASSERT leaves only this function: the test is marked as failed, but its caller
    // carries on.
    ASSERT_TRUE(stream.openedOk());
    ASSERT_TRUE(midi.writeTo(stream));
}

juce::File writeJob(const juce::File& folder, const juce::NamedValueSet& overrides)
{
    // The temporary var made for JSON::toString takes over this reference-counted object and frees
    // it, so job must not be used after that statement.
    auto* job = new juce::DynamicObject();
    job->setProperty("output", folder.getChildFile("out.wav").getFullPathName());
    job->setProperty("midi", folder.getChildFile("notes.mid").getFullPathName());
    job->setProperty("rate", 44100);
    job->setProperty("samples", 44100);
    job->setProperty("bpm", 120);
    job->setProperty("font", 0);
    job->setProperty("pluginXml", "");
    job->setProperty("pluginState", "");
    job->setProperty("testAutoApply", true);
    // Overrides come last because setProperty replaces a value of the same name. Overriding "rate"
    // with 48000 leaves "samples" at 44100.
    for (const auto& property : overrides)
        job->setProperty(property.name, property.value);
    const auto file = folder.getChildFile("job.json");
    file.replaceWithText(juce::JSON::toString(juce::var(job)));
    return file;
}

RunResult runService(const juce::StringArray& arguments, ChildLeakCheck leakCheck)
{
    // A test plug-in's own JUCE copy keeps a few blocks until its module is unloaded at exit,
    // where the leak checker can no longer tell whose they are; those runs skip the check.
    const juce::String sanitizerOptions = juce::SystemStats::getEnvironmentVariable("ASAN_OPTIONS", {});
    // The sanitizer reads its options at program start, so this affects the child and not the
    // running test. Later options win, hence the addition at the end.
    if (leakCheck == ChildLeakCheck::off)
        setenv("ASAN_OPTIONS", (sanitizerOptions + ":detect_leaks=0").toRawUTF8(), 1);

    juce::StringArray command;
    command.add(paths::instrumentServiceExecutable().getFullPathName());
    command.addArray(arguments);

    // exitCode keeps its -1 both when the program does not start and when it runs into the time
    // limit.
    RunResult result;
    juce::ChildProcess process;
    const bool started = process.start(command);
    // Put back before the early return below, so that a failed start does not leave leak checking
    // off for later runs.
    setenv("ASAN_OPTIONS", sanitizerOptions.toRawUTF8(), 1);
    if (!started)
        return result;
    // Reading the output to its end would wait for a hung service for ever; its few lines
    // fit in the pipe, so they are read once it has ended.
    if (process.waitForProcessToFinish(kRunTimeoutMs))
        result.exitCode = (int) process.getExitCode();
    else
        process.kill(); // a hung service must not outlive its test
    result.output = process.readAllProcessOutput();
    return result;
}

juce::String errorMessage(const juce::File& folder)
{
    const auto file = folder.getChildFile("error.json");
    if (!file.existsAsFile())
        return {};
    // Text that does not parse, or has no "error" property, also ends as an empty string, so an
    // empty result does not prove that the file is absent.
    return juce::JSON::parse(file.loadFileAsString())["error"].toString();
}

WavFile readWav(const juce::File& file)
{
    WavFile wavFile;
    juce::WavAudioFormat wav;
    // Passing true hands over the stream: it is deleted with the reader, or at once when no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
        return wavFile;
    wavFile.audio.setSize((int) reader->numChannels, (int) reader->lengthInSamples);
    wavFile.rate = reader->sampleRate;
    wavFile.bitsPerSample = (int) reader->bitsPerSample;
    wavFile.read = reader->read(&wavFile.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return wavFile;
}

juce::File sineInstrumentBundle()
{
    return juce::File(VELTOR_TEST_SINE_VST3);
}

juce::File latencyEffectBundle()
{
    return juce::File(VELTOR_TEST_LATENCY_VST3);
}

juce::PluginDescription describeVst3(const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    // Returns a copy, since the array deletes its entries on leaving. A bundle without plug-ins
    // gives a default description.
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

juce::String descriptionXml(const juce::PluginDescription& description)
{
    return description.createXml()->toString();
}

juce::File systemLv2Folder()
{
    return juce::File("/usr/lib/lv2");
}

bool systemHasLv2Specification()
{
    return systemLv2Folder().getChildFile("core.lv2").isDirectory();
}

ScopedLv2Path::ScopedLv2Path(const juce::String& folderName, const juce::StringArray& bundles)
{
    // Copied into a string at once, because the later setenv may invalidate the pointer from
    // getenv.
    if (const char* value = std::getenv(kLv2PathVariable))
        previous = value;
    const auto folder = sandbox::freshFolder(folderName);
    for (const auto& bundle : bundles)
    {
        const auto target = systemLv2Folder().getChildFile(bundle);
        // EXPECT is used because ASSERT contains a return that a constructor does not allow. A
        // missing bundle fails the test, yet the variable is still set.
        EXPECT_TRUE(target.isDirectory()) << bundle;
        EXPECT_TRUE(target.createSymbolicLink(folder.getChildFile(bundle), false)) << bundle;
    }
    setenv(kLv2PathVariable, folder.getFullPathName().toRawUTF8(), 1);
}

ScopedLv2Path::~ScopedLv2Path()
{
    // An unset variable is removed again instead of being left empty. Nested scopes must end in
    // reverse order to restore the right value.
    if (previous)
        setenv(kLv2PathVariable, previous->c_str(), 1);
    else
        unsetenv(kLv2PathVariable);
}
} // namespace servicetest
