/*
 * Runs the whole service as a child process and judges it from outside, by its exit code, its
 * output and the files it leaves. A test prepares a folder with a MIDI file and a job, or the
 * arguments of a scan, calls runService and reads the results back. Exit code 0 means success, 1 a
 * failure that is explained in error.json, and 2 a command line that was not understood. The file
 * "done" marks a finished render, so the failure tests check that it is missing.
 */
#include "instrument-service/part-render.h"
#include "instrument-service/render-job.h"

#include "service-test-support.h"
#include "support/sandbox.h"
#include "support/small-disk.h"
#include "support/unreadable-lv2-bundle.h"

#include <gtest/gtest.h>

#include <cmath>

using servicetest::errorMessage;
using servicetest::runService;
using servicetest::writeJob;
using servicetest::writeMidiFile;

namespace
{
juce::StringArray renderArguments(const juce::File& jobFile)
{
    return { "render", jobFile.getFullPathName() };
}

// Writes a job that renders through the plug-in in bundle (fields as given) and runs it.
servicetest::RunResult renderThroughPlugin(const juce::File& folder, const juce::File& bundle,
                                           juce::NamedValueSet fields)
{
    // fields is a copy, so adding the description does not change the caller's set. The
    // description comes from the bundle itself and replaces any pluginXml given.
    fields.set("pluginXml", servicetest::descriptionXml(servicetest::describeVst3(bundle)));
    const auto job = writeJob(folder, fields);
    return runService(renderArguments(job), servicetest::ChildLeakCheck::off);
}

// A hosted VST3's state is the host's "VST3PluginState" document around the plug-in's
// own component state; the sine instrument's own state counts the notes it played.
juce::MemoryBlock sineInstrumentState(int notesPlayed, bool hangsInBlock = false)
{
    juce::XmlElement own("SineTestState");
    own.setAttribute("notesPlayed", notesPlayed);
    if (hangsInBlock)
        own.setAttribute("hangsInBlock", true);
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary(own, component);

    juce::XmlElement hosted("VST3PluginState");
    hosted.createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(hosted, state);
    return state;
}

// Undoes the layers of sineInstrumentState in reverse order. It gives -1 when a layer cannot be
// read or the count is missing, which no real count can equal.
int notesPlayedIn(const juce::MemoryBlock& state)
{
    const auto hosted = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int) state.getSize());
    if (hosted == nullptr || hosted->getChildByName("IComponent") == nullptr)
        return -1;
    juce::MemoryBlock component;
    if (!component.fromBase64Encoding(hosted->getChildByName("IComponent")->getAllSubText()))
        return -1;
    const auto own = juce::AudioProcessor::getXmlFromBinary(component.getData(), (int) component.getSize());
    return own == nullptr ? -1 : own->getIntAttribute("notesPlayed", -1);
}

// Looks at the left channel alone and gives -1 for silence. The threshold lies a little above the
// 24-bit step, so rounding does not count as sound.
int firstAudibleFrame(const juce::AudioBuffer<float>& audio)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs(audio.getSample(0, i)) > 1.0e-6f)
            return i;
    return -1;
}
} // namespace

TEST(ServiceProgram, exitsWithTwoAndWritesNothingForABadCommandLine)
{
    const auto folder = sandbox::freshFolder("bad-command");
    const auto output = folder.getChildFile("out.xml").getFullPathName();
    // One argument too many, one too few, a misspelt command word and nothing at all. The first
    // and the fourth name a real bundle and a writable output, so just the form of the command can
    // be at fault.
    const std::vector<juce::StringArray> cases {
        { "scan", "VST3", servicetest::sineInstrumentBundle().getFullPathName(), output, "extra" },
        { "scan", "VST3", output },
        { "render", folder.getChildFile("job.json").getFullPathName(), "extra" },
        { "scan-effect", "VST3", servicetest::sineInstrumentBundle().getFullPathName(), output },
        {},
    };
    for (const auto& arguments : cases)
    {
        EXPECT_EQ(runService(arguments).exitCode, 2) << arguments.joinIntoString(" | ");
        // Not even error.json may appear, because without a valid command the service has no
        // folder to report into.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    }
}

TEST(ServiceProgram, scansAPluginWhosePathHoldsBlanksAndQuotes)
{
    const auto folder = sandbox::freshFolder("scan");
    const auto odd = folder.getChildFile("it's a \"quoted\" folder");
    ASSERT_TRUE(odd.createDirectory());
    const auto bundle = odd.getChildFile("Sine Test Instrument.vst3");
    // The bundle is copied because both the plug-in path and the output path need blanks and both
    // kinds of quotes.
    ASSERT_TRUE(servicetest::sineInstrumentBundle().copyDirectoryTo(bundle));
    const auto output = odd.getChildFile("found \"plugins\".xml");

    const auto result = runService({ "scan", "VST3", bundle.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto document = juce::parseXML(output);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getTagName(), "plugins");
    ASSERT_EQ(document->getNumChildElements(), 1);
    juce::PluginDescription description;
    ASSERT_TRUE(description.loadFromXml(*document->getChildElement(0)));
    EXPECT_EQ(description.name, "Sine Test Instrument");
    // Compared as files and not as text, to show that the odd path came back from the XML as the
    // same place.
    EXPECT_EQ(juce::File(description.fileOrIdentifier), bundle);

    // Writes to the same output as the first scan. The document must go from one entry to none, so
    // an old result is replaced and not kept.
    ASSERT_EQ(runService({ "scan-effects", "VST3", bundle.getFullPathName(), output.getFullPathName() }).exitCode, 0);
    EXPECT_EQ(juce::parseXML(output)->getNumChildElements(), 0);
}

TEST(ServiceProgram, leavesAPluginNamedVeltorOutOfItsScans)
{
    const auto output = sandbox::freshFolder("scan-own").getChildFile("own.xml");
    for (const char* command : { "scan", "scan-effects" })
    {
        const auto result = runService(
            { command, "VST3", servicetest::latencyEffectBundle().getFullPathName(), output.getFullPathName() });
        // Leaving a plug-in out is not an error: the service succeeds and writes a document
        // without entries.
        ASSERT_EQ(result.exitCode, 0) << command << result.output;
        const auto document = juce::parseXML(output);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->getTagName(), "plugins");
        EXPECT_EQ(document->getNumChildElements(), 0) << command;
    }
}

TEST(ServiceProgram, scansAnInstalledLv2Plugin)
{
    const auto output = sandbox::freshFolder("scan-lv2").getChildFile("lv2.xml");
    // An LV2 plug-in is named by its URI instead of a path.
    const auto result = runService({ "scan", "LV2", "http://drobilla.net/plugins/mda/EPiano", output.getFullPathName() });
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto document = juce::parseXML(output);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->getNumChildElements(), 1);
    EXPECT_EQ(document->getChildElement(0)->getStringAttribute("format"), "LV2");
}

TEST(ServiceProgram, scansAnLv2InstrumentWithOnlyItsOwnBundleOnTheSearchPath)
{
    // Stays alive until both runs are over, so that each child process works with the narrowed
    // search path.
    const servicetest::ScopedLv2Path searchPath("scan-lv2-bundle-only", { "mda.lv2" });
    const auto folder = sandbox::freshFolder("scan-lv2-bundle-only-output");
    const auto instruments = folder.getChildFile("instruments.xml");
    const auto effects = folder.getChildFile("effects.xml");
    const juce::String ePiano = "http://drobilla.net/plugins/mda/EPiano";
    ASSERT_EQ(runService({ "scan", "LV2", ePiano, instruments.getFullPathName() }).exitCode, 0);
    ASSERT_EQ(runService({ "scan-effects", "LV2", ePiano, effects.getFullPathName() }).exitCode, 0);
    const auto instrumentDocument = juce::parseXML(instruments);
    const auto effectDocument = juce::parseXML(effects);
    ASSERT_NE(instrumentDocument, nullptr);
    ASSERT_NE(effectDocument, nullptr);
    EXPECT_EQ(instrumentDocument->getNumChildElements(), 1);
    EXPECT_EQ(effectDocument->getNumChildElements(), 0);
}

TEST(ServiceProgram, failsWithErrorJsonWhenTheScanResultCannotBeWritten)
{
    const auto folder = sandbox::freshFolder("scan-blocked");
    const auto output = folder.getChildFile("plugins.xml");
    // Turns the output path into a folder with content, so the scan itself works and just saving
    // its result fails.
    output.getChildFile("inside").create();
    const auto result = runService(
        { "scan", "VST3", servicetest::sineInstrumentBundle().getFullPathName(), output.getFullPathName() });
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // A scan has no job folder, so its error.json goes into the folder of the output file.
    EXPECT_EQ(errorMessage(folder), servicemessage::kCannotSaveScan);
}

TEST(ServiceProgram, refusesARateBelowTheLimitWithErrorJson)
{
    const auto folder = sandbox::freshFolder("rate");
    // The MIDI file is valid, so the rate, one below the lowest allowed, is the single fault. Each
    // empty pair of braces stands for one note with default values.
    writeMidiFile(folder.getChildFile("notes.mid"), { {} });
    const auto result = runService(renderArguments(writeJob(folder, { { "rate", 7999 } })));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // Compared character by character, including the line ends, because other programs read this
    // file.
    EXPECT_EQ(folder.getChildFile("error.json").loadFileAsString(),
              "{\r\n  \"error\": \"Invalid render length or rate\"\r\n}");
    EXPECT_FALSE(folder.getChildFile("done").exists());
    EXPECT_FALSE(folder.getChildFile("out.wav").exists());
}

TEST(ServiceProgram, checksTheBuiltInSlotOnlyAfterTheMidiWasRead)
{
    // The first job fails on the slot alone. The second has the same slot and a broken MIDI file,
    // and must report the MIDI file, which fixes the order of the two checks.
    const auto readable = sandbox::freshFolder("font-18");
    writeMidiFile(readable.getChildFile("notes.mid"), { {} });
    EXPECT_EQ(runService(renderArguments(writeJob(readable, { { "font", 18 } }))).exitCode, 1);
    EXPECT_EQ(errorMessage(readable), servicemessage::kUnknownBuiltIn);

    const auto unreadable = sandbox::freshFolder("font-18-no-midi");
    unreadable.getChildFile("notes.mid").replaceWithText("not a MIDI file");
    EXPECT_EQ(runService(renderArguments(writeJob(unreadable, { { "font", 18 } }))).exitCode, 1);
    EXPECT_EQ(errorMessage(unreadable), servicemessage::kUnreadableMidi);
}

TEST(ServiceProgram, refusesAnOutputOutsideTheJobFolderAndWritesNothingThere)
{
    const auto folder = sandbox::freshFolder("escape");
    const auto elsewhere = sandbox::freshFolder("escape-target");
    writeMidiFile(folder.getChildFile("notes.mid"), { {} });
    const auto job = writeJob(folder, { { "output", elsewhere.getChildFile("out.wav").getFullPathName() } });
    EXPECT_EQ(runService(renderArguments(job)).exitCode, 1);
    // The error is reported in the folder of the job file, even though the job asked for its
    // output elsewhere.
    EXPECT_EQ(errorMessage(folder), servicemessage::kInvalidOutputPath);
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST(ServiceProgram, keepsTheJobsOwnFilesWhenTheOutputNamesOne)
{
    for (const char* output : { "melody.mid", "done", "error.json" })
    {
        const auto folder = sandbox::freshFolder("own-output");
        const auto midi = folder.getChildFile("melody.mid");
        writeMidiFile(midi, { {} });
        juce::MemoryBlock midiBytes;
        // The bytes are kept before the run, so the comparison afterwards can show that the input
        // was not touched.
        ASSERT_TRUE(midi.loadFileAsData(midiBytes));

        const auto result = runService(renderArguments(writeJob(folder, { { "output", output }, { "midi", "melody.mid" } })));
        EXPECT_EQ(result.exitCode, 1) << output << result.output;
        // When the output is called error.json the service still writes its message there: the
        // name is refused as audio but stays in use for the report.
        EXPECT_EQ(errorMessage(folder), servicemessage::kInvalidOutputPath) << output;
        EXPECT_FALSE(folder.getChildFile("done").exists()) << output;
        juce::MemoryBlock afterwards;
        ASSERT_TRUE(midi.loadFileAsData(afterwards));
        EXPECT_EQ(afterwards, midiBytes) << output;
    }
}

TEST(ServiceProgram, saysWhyOnStandardErrorWhenErrorJsonCannotBeWritten)
{
    const auto folder = sandbox::freshFolder("no-error-file");
    writeMidiFile(folder.getChildFile("notes.mid"), { {} });
    // error.json is now a folder with content, so the usual way to report a failure is blocked as
    // well.
    ASSERT_TRUE(folder.getChildFile("error.json").getChildFile("inside").create());

    const auto result = runService(renderArguments(writeJob(folder, { { "rate", 7999 } })));
    EXPECT_EQ(result.exitCode, 1);
    // Both facts are needed in the output: why the job failed, and which file could not be
    // written.
    EXPECT_TRUE(result.output.contains(servicemessage::kInvalidLengthOrRate)) << result.output;
    EXPECT_TRUE(result.output.contains("error.json")) << result.output;
    EXPECT_TRUE(folder.getChildFile("error.json").isDirectory());
}

TEST(ServiceProgram, aFullDiskFailsTheRenderAndWritesNoDone)
{
    SmallDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();
    const auto folder = disk.folder();
    writeMidiFile(folder.getChildFile("notes.mid"), { { 0.0, 0.5, 69, 100, 1 } });
    const auto job = writeJob(folder, { { "samples", 44100 },
                                        { "pluginXml", servicetest::descriptionXml(servicetest::describeVst3(
                                                           servicetest::sineInstrumentBundle())) } });
    // Done last, since the MIDI file and the job need room too. The audio takes 44100 frames times
    // 2 channels times 3 bytes, or 264600 bytes, which cannot fit into 16384, while the short
    // error.json still can.
    ASSERT_TRUE(disk.leaveFree(16384));

    const auto result = runService(renderArguments(job), servicetest::ChildLeakCheck::off);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(errorMessage(folder), servicemessage::kCannotSaveAudio);
    // The full list of names proves that no partial audio, temporary file, plug-in state or "done"
    // is left.
    EXPECT_EQ(disk.namesBesideFilling(), juce::StringArray({ "error.json", "job.json", "notes.mid" }));
}

TEST(ServiceProgram, rendersOneFrameAtTheLowestRateThroughThePluginWindow)
{
    const auto folder = sandbox::freshFolder("one-frame");
    // A note is given as start, length, pitch, velocity and channel; the times are in seconds.
    writeMidiFile(folder.getChildFile("notes.mid"), { { 0.0, 0.5, 69, 127, 3 } });
    const auto result = renderThroughPlugin(folder, servicetest::sineInstrumentBundle(),
                                            { { "rate", 8000 }, { "samples", 1 } });
    ASSERT_EQ(result.exitCode, 0) << result.output << servicetest::errorMessage(folder);

    const auto wav = servicetest::readWav(folder.getChildFile("out.wav"));
    ASSERT_TRUE(wav.read);
    const auto& audio = wav.audio;
    EXPECT_EQ(audio.getNumSamples(), 1);
    EXPECT_EQ(audio.getNumChannels(), 2);
    EXPECT_EQ(wav.rate, 8000.0);
    EXPECT_EQ(wav.bitsPerSample, 24);
    // Pitch 69 is 440 Hz. The instrument moves its phase on before its first output, so frame 0
    // holds the sine after one step, about 0.339, and not zero. That is below the ceiling, so no
    // scaling blurs the comparison.
    const double expected = std::sin(juce::MathConstants<double>::twoPi * 440.0 / 8000.0);
    EXPECT_NEAR(audio.getSample(0, 0), expected, 1.0e-5);
    EXPECT_EQ(folder.getChildFile("done").loadFileAsString(), "ok");
}

TEST(ServiceProgram, bringsAPluginRenderPeakingAtTwoDownToMinusOneDecibel)
{
    const auto folder = sandbox::freshFolder("loud");
    // Two notes of the same pitch in phase: a sine of twice the level.
    writeMidiFile(folder.getChildFile("notes.mid"), { { 0.0, 0.5, 69, 127, 1 }, { 0.0, 0.5, 69, 127, 1 } });
    const auto result = renderThroughPlugin(folder, servicetest::sineInstrumentBundle(),
                                            { { "samples", 22050 },
                                              { "pluginState", sineInstrumentState(5).toBase64Encoding() } });
    ASSERT_EQ(result.exitCode, 0) << result.output << servicetest::errorMessage(folder);

    const auto wav = servicetest::readWav(folder.getChildFile("out.wav"));
    ASSERT_TRUE(wav.read);
    const auto& audio = wav.audio;
    ASSERT_EQ(audio.getNumSamples(), 22050);
    // Both sides are checked, as the scaling has to apply to the left and the right alike.
    EXPECT_NEAR(audio.getMagnitude(0, 0, audio.getNumSamples()), partrender::kPeakCeiling, 1.0e-6);
    EXPECT_NEAR(audio.getMagnitude(1, 0, audio.getNumSamples()), partrender::kPeakCeiling, 1.0e-6);

    juce::MemoryBlock after;
    ASSERT_TRUE(after.fromBase64Encoding(folder.getChildFile("plugin-state.txt").loadFileAsString()));
    // 5 notes from the given state plus the 2 played here. A result of 2 would mean that the state
    // was not loaded, and 5 that it was saved without the render.
    EXPECT_EQ(notesPlayedIn(after), 7);
    EXPECT_EQ(folder.getChildFile("done").loadFileAsString(), "ok");
}

TEST(ServiceProgram, compensatesTheLatencyOfTheTestEffect)
{
    const auto folder = sandbox::freshFolder("latency");
    writeMidiFile(folder.getChildFile("notes.mid"), { { 0.0, 0.1, 60, 100, 1 }, { 0.25, 0.1, 60, 100, 1 } });
    // This is the bundle that scans leave out by its name. Rendering through it still works,
    // because a render takes its plug-in from the job's description and not from a scan.
    ASSERT_EQ(servicetest::describeVst3(servicetest::latencyEffectBundle()).name, "veltor latency probe");
    const auto result = renderThroughPlugin(folder, servicetest::latencyEffectBundle(),
                                            { { "rate", 8000 }, { "samples", 4000 } });
    ASSERT_EQ(result.exitCode, 0) << result.output << servicetest::errorMessage(folder);

    const auto wav = servicetest::readWav(folder.getChildFile("out.wav"));
    ASSERT_TRUE(wav.read);
    const auto& audio = wav.audio;
    ASSERT_EQ(audio.getNumSamples(), 4000);
    // The delay must be gone, so the first click sits at the very start.
    EXPECT_EQ(firstAudibleFrame(audio), 0);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // 0.25 seconds at 8000 Hz is frame 2000. The clicks have a level of 0.5, below the
        // ceiling, so they keep it.
        const float expected = (i == 0 || i == 2000) ? 0.5f : 0.0f;
        ASSERT_NEAR(audio.getSample(0, i), expected, 1.0e-6) << i;
        ASSERT_NEAR(audio.getSample(1, i), expected, 1.0e-6) << i;
    }
}

TEST(ServiceProgram, failsWhenDoneOrThePluginStateCannotBeWritten)
{
    // The audio can be written in both cases; what fails is one of the files that belong to the
    // result.
    for (const char* blocked : { "done", "plugin-state.txt" })
    {
        const auto folder = sandbox::freshFolder("blocked-result");
        writeMidiFile(folder.getChildFile("notes.mid"), { {} });
        folder.getChildFile(blocked).getChildFile("inside").create();
        const auto result = renderThroughPlugin(folder, servicetest::sineInstrumentBundle(), { { "samples", 4410 } });
        EXPECT_EQ(result.exitCode, 1) << blocked << result.output;
        // A blocked "done" is reported as audio that could not be saved, while the plug-in state
        // has a message of its own.
        EXPECT_EQ(errorMessage(folder),
                  juce::String(blocked) == "done" ? servicemessage::kCannotSaveAudio : servicemessage::kCannotSavePluginState)
            << blocked;
        // existsAsFile is needed because "done" is a folder in the first case. In the second, a
        // failure to save the state must keep "done" from being written.
        EXPECT_FALSE(folder.getChildFile("done").existsAsFile());
    }
}

// A plug-in that never returns from its block holds the service's only thread, window
// and all: the render gives up on it and says so, or the studio would wait for ever.
TEST(ServiceProgram, aPluginThatHangsInItsBlockFailsTheRenderAndEndsTheService)
{
    const auto folder = sandbox::freshFolder("hanging-plugin");
    writeMidiFile(folder.getChildFile("notes.mid"), { {} });
    const auto result = renderThroughPlugin(folder, servicetest::sineInstrumentBundle(),
                                            { { "samples", 4410 },
                                              { "pluginState", sineInstrumentState(0, true).toBase64Encoding() } });
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // Reaching this line already shows that the child process ended; the message tells a stall
    // from other failures.
    EXPECT_EQ(errorMessage(folder), servicemessage::kStalled);
    EXPECT_FALSE(folder.getChildFile("done").existsAsFile());
    EXPECT_FALSE(folder.getChildFile("out.wav").existsAsFile());
}

TEST(ServiceProgram, refusesAPluginDescriptionThatIsNotOne)
{
    const auto folder = sandbox::freshFolder("bad-description");
    writeMidiFile(folder.getChildFile("notes.mid"), { {} });
    // The text is well-formed XML with the wrong element name, so parsing works and reading it as
    // a description is what fails.
    EXPECT_EQ(runService(renderArguments(writeJob(folder, { { "pluginXml", "<NOTPLUGIN/>" } }))).exitCode, 1);
    EXPECT_EQ(errorMessage(folder), servicemessage::kInvalidPluginDescription);
}

// The service makes the framework's LV2 host at its start, which reads every installed
// manifest to its end: with one that never ends, every scan and render would wait for ever.
TEST(ServiceProgram, anLv2BundleWhoseManifestNeverEndsFailsOnlyLv2JobsNamingIt)
{
    for (const auto kind : UnreadableLv2Bundle::kAllKinds)
    {
        // Exists for one round of the loop, so all three runs below meet the same unreadable
        // bundle.
        const UnreadableLv2Bundle hostile(kind);
        const auto builtIn = sandbox::freshFolder("built-in");
        writeMidiFile(builtIn.getChildFile("notes.mid"), { { 0.0, 0.5, 60, 100, 1 } });
        // The built-in render needs no LV2 plug-in and has to succeed in spite of the bundle.
        EXPECT_EQ(runService(renderArguments(writeJob(builtIn, {}))).exitCode, 0) << errorMessage(builtIn);
        EXPECT_EQ(builtIn.getChildFile("done").loadFileAsString(), "ok");

        const auto lv2 = sandbox::freshFolder("lv2");
        writeMidiFile(lv2.getChildFile("notes.mid"), { { 0.0, 0.5, 60, 100, 1 } });
        // Filled in by hand, so the job can be written without scanning for LV2 plug-ins first.
        juce::PluginDescription ePiano;
        ePiano.name = "EPiano";
        ePiano.pluginFormatName = "LV2";
        ePiano.fileOrIdentifier = "http://drobilla.net/plugins/mda/EPiano";
        ePiano.isInstrument = true;
        const auto job = writeJob(lv2, { { "pluginXml", servicetest::descriptionXml(ePiano) } });
        EXPECT_EQ(runService(renderArguments(job)).exitCode, 1);
        // The message has to name the folder of the bundle, so that a user can find and remove it.
        EXPECT_TRUE(errorMessage(lv2).contains(hostile.folder.getFullPathName())) << errorMessage(lv2);

        const auto scan = lv2.getChildFile("scan.xml");
        // A scan treats the same situation differently from a render: it succeeds and writes a
        // document without entries, even though the plug-in it names is a different one from the
        // unreadable bundle.
        EXPECT_EQ(runService({ "scan", "LV2", ePiano.fileOrIdentifier, scan.getFullPathName() }).exitCode, 0);
        const auto document = juce::parseXML(scan);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->getNumChildElements(), 0);
    }
}
