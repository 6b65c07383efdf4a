/*
 * Runs whole discovery passes over throwaway plug-in folders and checks the offered descriptions,
 * the status line, the catalogue and how often the probe service was launched. A setup names the
 * library's folder, the service, the formats and the search path; a pass then runs on the
 * library's own thread, and the tests wait for it to end. The service is a script written for each
 * test, which either passes the call on to the real service, copies a ready description, hangs or
 * crashes. Its record of runs shows which bundles were probed, and this is how the tests tell a
 * fresh probe from a remembered result.
 */
#include "plugins/instrument-library.h"
#include "plugins/library-files.h"
#include "plugins/lv2-format.h"
#include "plugins/vst3-format.h"

#include "common/file-times.h"
#include "common/user-process-lock.h"
#include "stand-in-service.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Five minutes is only a ceiling for a stuck pass; waiting ends as soon as the thread does.
constexpr int kPassTimeoutMs = 300000;
// Far above what a stand-in that copies one file needs, yet short enough for a test to wait out.
constexpr int kShortProbeLimitMs = 2000;

juce::File sineBundle() { return juce::File(VELTOR_TEST_SINE_VST3); }
juce::File gainBundle() { return juce::File(VELTOR_TEST_GAIN_VST3); }
juce::File latencyBundle() { return juce::File(VELTOR_TEST_LATENCY_VST3); }

/** A plug-in folder holding copies of the bundles, and empty bundles named as given (which
    only a stand-in service can describe). */
juce::File pluginFolder(const juce::String& name, const juce::Array<juce::File>& bundles,
                        const juce::StringArray& emptyBundles = {})
{
    const auto folder = sandbox::freshFolder(name);
    for (const auto& bundle : bundles)
        EXPECT_TRUE(bundle.copyDirectoryTo(folder.getChildFile(bundle.getFileName()))) << bundle.getFullPathName();
    for (const auto& empty : emptyBundles)
        EXPECT_TRUE(folder.getChildFile(empty).createDirectory());
    return folder;
}

InstrumentLibrary::Setup vst3Setup(const juce::File& service, const juce::File& plugins)
{
    InstrumentLibrary::Setup setup;
    setup.folder = sandbox::freshFolder("library");
    setup.service = service;
    // A factory, because Formats holds unique pointers and cannot be copied along with the setup.
    setup.makeFormats = [] {
        InstrumentLibrary::Formats formats;
        formats.push_back(std::make_unique<pluginlibrary::Vst3Format>());
        return formats;
    };
    // Captures the folder by value, since the function outlives this call inside the returned
    // setup.
    setup.searchPath = [plugins](juce::AudioPluginFormat&) { return juce::FileSearchPath(plugins.getFullPathName()); };
    return setup;
}

/** The instrument service's description of one VST3 bundle, as a probe writes it. */
juce::File describedByRealService(const juce::File& bundle)
{
    // Runs the service once with the arguments of a probe: verb, format, bundle and output file.
    // It uses EXPECT checks because ASSERT can only be used in functions that return nothing.
    const auto describer = standin::writeService("describer", standin::realServiceBody());
    const auto description = describer.getSiblingFile("description.xml");
    juce::ChildProcess child;
    EXPECT_TRUE(child.start(juce::StringArray { describer.getFullPathName(), "scan", "VST3", bundle.getFullPathName(),
                                                description.getFullPathName() }));
    EXPECT_TRUE(child.waitForProcessToFinish(kPassTimeoutMs));
    EXPECT_TRUE(description.existsAsFile());
    return description;
}

void runPass(InstrumentLibrary& library, bool force = false)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. Waiting for the
    // thread to exit means that the results are complete when they are read.
    ASSERT_TRUE(library.startPass(force));
    ASSERT_TRUE(library.waitForThreadToExit(kPassTimeoutMs));
}

juce::StringArray namesOf(const juce::Array<juce::PluginDescription>& descriptions)
{
    juce::StringArray names;
    for (const auto& description : descriptions)
        names.add(description.name);
    return names;
}

// Counts the recorded command lines that contain the text, so a verb and a path can be matched
// together.
int runsNaming(const juce::StringArray& runs, const juce::String& text)
{
    return static_cast<int>(std::count_if(runs.begin(), runs.end(), [&](const juce::String& run) { return run.contains(text); }));
}

/** The studio's LV2 format, listing only the named plug-ins of the system's LV2 folders. */
class ChosenLv2Plugins final : public pluginlibrary::Lv2Format
{
public:
    // Restricting the list keeps passes short and makes the number of probes independent of what
    // else the system has installed.
    explicit ChosenLv2Plugins(juce::StringArray chosenUris) : uris(std::move(chosenUris)) {}

    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath& folders, bool recursive, bool async) override
    {
        const auto all = Lv2Format::searchPathsForPlugins(folders, recursive, async);
        juce::StringArray chosen;
        // A chosen plug-in that is not installed is left out, so a test notices it as a missing
        // result. The order follows the chosen list, not the system's.
        for (const auto& uri : uris)
            if (all.contains(uri))
                chosen.add(uri);
        return chosen;
    }

private:
    juce::StringArray uris;
};
} // namespace

TEST(InstrumentLibrary, aPassOverNoPluginsWritesAnEmptyCatalogue)
{
    for (const bool effects : { false, true })
    {
        const auto service = standin::writeService("service", standin::realServiceBody());
        InstrumentLibrary library(effects, vst3Setup(service, sandbox::freshFolder("no-plugins")));
        runPass(library);
        EXPECT_EQ(library.getStatus(), effects ? "0 installed effects" : "0 installed instruments");
        // Parsing yields null for a missing or malformed file, so this shows that a pass that
        // found nothing still writes a valid catalogue. Both kinds of library use the same root
        // tag.
        const auto catalogue = juce::parseXML(library.getFolder().getChildFile("catalog.xml"));
        ASSERT_NE(catalogue, nullptr);
        EXPECT_EQ(catalogue->getTagName(), "instruments");
        EXPECT_EQ(catalogue->getNumChildElements(), 0);
        EXPECT_TRUE(standin::runs(service).isEmpty());
    }
}

TEST(InstrumentLibrary, offersInstrumentsAndEffectsButNeverTheStudiosOwnBuilds)
{
    const auto plugins = pluginFolder("plugins", { sineBundle(), gainBundle(), latencyBundle() });
    const auto service = standin::writeService("service", standin::realServiceBody());
    InstrumentLibrary instruments(false, vst3Setup(service, plugins));
    InstrumentLibrary effects(true, vst3Setup(service, plugins));
    runPass(instruments);
    runPass(effects);

    EXPECT_EQ(namesOf(instruments.getDescriptions()), juce::StringArray { "Sine Test Instrument" });
    EXPECT_EQ(instruments.getStatus(), "1 installed instruments");
    EXPECT_EQ(namesOf(effects.getDescriptions()), juce::StringArray { "Gain Test Effect" });
    EXPECT_EQ(effects.getStatus(), "1 installed effects");

    // Bundles without moduleinfo.json are probed in both passes; the identifier holding
    // "veltor" is never probed at all.
    const auto runs = standin::runs(service);
    // Two bundles probed in each of two passes give 4; the third bundle adds none.
    EXPECT_EQ(runs.size(), 4) << runs.joinIntoString("\n");
    // Each kind of library has its own verb. The text "scan VST3" does not occur in "scan-effects
    // VST3", so the two counts stay separate.
    EXPECT_EQ(runsNaming(runs, "scan VST3 " + plugins.getChildFile(sineBundle().getFileName()).getFullPathName()), 1);
    EXPECT_EQ(runsNaming(runs, "scan-effects VST3 " + plugins.getChildFile(sineBundle().getFileName()).getFullPathName()), 1);
    EXPECT_EQ(runsNaming(runs, "latency"), 0);

    // A new library starts from the last pass's catalogue.
    InstrumentLibrary::Setup sameFolder = vst3Setup(service, plugins);
    // Replaces the fresh folder with the one the first library filled. No pass runs on the new
    // library, so its descriptions can only come from the stored catalogue.
    sameFolder.folder = instruments.getFolder();
    InstrumentLibrary again(false, sameFolder);
    EXPECT_EQ(namesOf(again.getDescriptions()), juce::StringArray { "Sine Test Instrument" });
}

TEST(InstrumentLibrary, aBundleWhoseModuleInfoNamesTheOtherKindIsNotProbed)
{
    const auto plugins = pluginFolder("plugins", { sineBundle() });
    const auto bundle = plugins.getChildFile(sineBundle().getFileName());
    // The copied bundle has no module info of its own, so the test adds one that declares an
    // instrument.
    ASSERT_TRUE(bundle.getChildFile("Contents/Resources").createDirectory());
    ASSERT_TRUE(bundle.getChildFile("Contents/Resources/moduleinfo.json")
                    .replaceWithText(R"({"Classes": [{"Category": "Audio Module Class", "Sub Categories": ["Instrument", "Synth"]}]})"));
    const auto service = standin::writeService("service", standin::realServiceBody());
    InstrumentLibrary effects(true, vst3Setup(service, plugins));
    runPass(effects);
    EXPECT_TRUE(standin::runs(service).isEmpty());
    EXPECT_EQ(effects.getStatus(), "0 installed effects");

    // The module info only rules a bundle out. For the matching kind the bundle is still probed,
    // and the description comes from that probe. The count of 1 also includes the effect pass,
    // which launched nothing.
    InstrumentLibrary instruments(false, vst3Setup(service, plugins));
    runPass(instruments);
    EXPECT_EQ(standin::runs(service).size(), 1);
    EXPECT_EQ(namesOf(instruments.getDescriptions()), juce::StringArray { "Sine Test Instrument" });
}

TEST(InstrumentLibrary, probesOnlyBundlesThatChangedSinceTheLastPass)
{
    const auto plugins = pluginFolder("plugins", { sineBundle(), gainBundle() });
    const auto service = standin::writeService("service", standin::realServiceBody());
    InstrumentLibrary effects(true, vst3Setup(service, plugins));
    runPass(effects);
    // Both bundles are probed, although only one of them turns out to be an effect.
    ASSERT_EQ(standin::runs(service).size(), 2);
    const auto catalogue = effects.getFolder().getChildFile("catalog.xml").loadFileAsString();

    runPass(effects);
    // Still 2, so the bundle that gave no effect is remembered as well and is not probed again on
    // each pass.
    EXPECT_EQ(standin::runs(service).size(), 2);
    EXPECT_EQ(effects.getStatus(), "1 installed effects");
    EXPECT_EQ(effects.getFolder().getChildFile("catalog.xml").loadFileAsString(), catalogue);

    const auto gain = plugins.getChildFile(gainBundle().getFileName());
    // The shift is longer than a second, so it shows even where file times are kept in whole
    // seconds.
    ASSERT_TRUE(filetimes::setModificationTimeMilliseconds(gain, filetimes::modificationTimeMilliseconds(gain) + 1500));
    runPass(effects);
    const auto runs = standin::runs(service);
    ASSERT_EQ(runs.size(), 3);
    // The third run is the only new one, and it names the bundle whose time was changed.
    EXPECT_TRUE(runs[2].contains(gain.getFullPathName()));
    EXPECT_EQ(namesOf(effects.getDescriptions()), juce::StringArray { "Gain Test Effect" });

    // Forcing ignores the remembered times: 3 earlier runs plus both bundles make 5.
    runPass(effects, true);
    EXPECT_EQ(standin::runs(service).size(), 5);
}

TEST(InstrumentLibrary, aProbeThatHangsOrCrashesCountsAsUnavailableUntilForcedAgain)
{
    // A hang is ended by the time limit and a crash ends by itself, but both must lead to the same
    // status and the same memory of the failure.
    for (const juce::String behaviour : { standin::kHang, standin::kCrash })
    {
        const auto plugins = pluginFolder("plugins", { sineBundle() }, { "broken.vst3" });
        // The sine bundle's probe copies a description the real service wrote beforehand, so
        // that only the broken bundle's probe can meet the short limit.
        const auto described = describedByRealService(plugins.getChildFile(sineBundle().getFileName()));
        // In the script $3 is the bundle and $4 the file to write the description to. Quoting the
        // path keeps the shell from splitting it at spaces.
        const auto service = standin::writeService(
            "service", "case \"$3\" in *broken*) " + behaviour + ";; *) cp "
                           + described.getFullPathName().quoted('\'') + " \"$4\";; esac");
        auto setup = vst3Setup(service, plugins);
        setup.probeTimeLimitMs = kShortProbeLimitMs;
        InstrumentLibrary instruments(false, setup);

        runPass(instruments);
        EXPECT_EQ(instruments.getStatus(), "1 installed instruments; 1 plugins unavailable") << behaviour;
        EXPECT_EQ(standin::runs(service).size(), 2);

        // The failure is remembered like a success, so this pass launches nothing and the hanging
        // bundle does not cost its time limit again.
        runPass(instruments);
        EXPECT_EQ(instruments.getStatus(), "1 installed instruments; 1 plugins unavailable") << behaviour;
        EXPECT_EQ(standin::runs(service).size(), 2);

        runPass(instruments, true);
        // A forced pass tries both bundles again, the failed one included: 2 + 2 = 4.
        EXPECT_EQ(standin::runs(service).size(), 4);
    }
}

TEST(InstrumentLibrary, aPluginFolderThatLinksBackIntoItselfListsEachBundleOnce)
{
    const auto plugins = pluginFolder("plugins", { sineBundle() });
    const auto inner = plugins.getChildFile("Inner");
    ASSERT_TRUE(inner.createDirectory());
    // Each link reaches a folder the walk has already been through, and two of them side by
    // side double the paths at every level the system resolves.
    ASSERT_TRUE(plugins.createSymbolicLink(plugins.getChildFile("again"), false));
    ASSERT_TRUE(plugins.createSymbolicLink(inner.getChildFile("up"), false));
    ASSERT_TRUE(inner.createSymbolicLink(inner.getChildFile("self"), false));
    const auto described = describedByRealService(plugins.getChildFile(sineBundle().getFileName()));
    // This service answers any bundle path with the same description, so a bundle reached a second
    // time through a link would show up as an extra run.
    const auto service = standin::writeService("service", "cp " + described.getFullPathName().quoted('\'') + " \"$4\"");
    InstrumentLibrary instruments(false, vst3Setup(service, plugins));

    runPass(instruments);
    EXPECT_EQ(standin::runs(service).size(), 1) << standin::runs(service).joinIntoString("\n");
    EXPECT_EQ(namesOf(instruments.getDescriptions()), juce::StringArray { "Sine Test Instrument" });
    EXPECT_EQ(instruments.getStatus(), "1 installed instruments");
}

TEST(InstrumentLibrary, anExitRequestDuringAPassKeepsTheLastCatalogueAndStatus)
{
    const auto plugins = pluginFolder("plugins", { sineBundle() });
    // Only a bundle with "late" in its path hangs; the others are described by the real service.
    const auto service = standin::writeService(
        "service", "case \"$3\" in *late*) " + juce::String(standin::kHang) + ";; esac\n" + standin::realServiceBody());
    // The callback needs the library, which can only be built from the finished setup. The pointer
    // is therefore captured by reference and filled in before the first pass starts.
    InstrumentLibrary* running = nullptr;
    auto setup = vst3Setup(service, plugins);
    setup.probeStarted = [&running, service](const juce::String& identifier) {
        if (!identifier.contains("late"))
            return;
        // The exit request comes once the probe child has really begun (the sine bundle's
        // probe of the first pass was the first run).
        EXPECT_TRUE(standin::waitForRuns(service, 2));
        // The probe is still hanging at this moment, so the request arrives in the middle of the
        // pass.
        running->signalThreadShouldExit();
    };
    InstrumentLibrary instruments(false, setup);
    running = &instruments;
    runPass(instruments);
    const auto catalogue = instruments.getFolder().getChildFile("catalog.xml").loadFileAsString();
    ASSERT_EQ(instruments.getStatus(), "1 installed instruments");
    EXPECT_EQ(instruments.getCompletedPasses(), 1);

    // Added after a complete pass, so the second pass has only this bundle to probe and there is
    // an earlier catalogue to keep.
    ASSERT_TRUE(plugins.getChildFile("late.vst3").createDirectory());
    runPass(instruments);
    EXPECT_EQ(runsNaming(standin::runs(service), "late.vst3"), 1);
    EXPECT_EQ(instruments.getStatus(), "1 installed instruments");
    // An abandoned pass is not a completed one: nothing waits on its catalogue.
    EXPECT_EQ(instruments.getCompletedPasses(), 1);
    // Comparing the whole text shows that no partial result of the abandoned pass was written.
    EXPECT_EQ(instruments.getFolder().getChildFile("catalog.xml").loadFileAsString(), catalogue);
}

TEST(InstrumentLibrary, saysSoWhenTheServiceIsMissing)
{
    // The folder is new and empty, so the service path inside it cannot exist.
    const auto setup = vst3Setup(sandbox::freshFolder("no-service").getChildFile("VELTOR Instrument Service"),
                                 pluginFolder("plugins", { sineBundle() }));
    InstrumentLibrary instruments(false, setup);
    runPass(instruments);
    EXPECT_EQ(instruments.getStatus(), "Instrument helper missing; reinstall this build.");
    // No catalogue is written, so a missing service cannot pass for a system without plug-ins.
    EXPECT_FALSE(instruments.getFolder().getChildFile("catalog.xml").exists());
}

TEST(InstrumentLibrary, skipsAPassWhileAnotherProcessScans)
{
    // The lock has to be held by a separate process, because fcntl locks do not conflict within
    // one process.
    const auto lockFile = UserProcessLock::fileFor(InstrumentLibrary::kInstrumentScanLock);
    // The holder waits for its kill rather than for its input, which a test run may have closed.
    juce::ChildProcess holder;
    ASSERT_TRUE(holder.start(juce::StringArray {
        "/usr/bin/python3", "-c",
        "import fcntl, signal, sys\nf = open(sys.argv[1], 'a')\nfcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
        "print('held', flush=True)\nsignal.pause()",
        lockFile.getFullPathName() }));
    char held[4] {};
    // Blocks until the child has printed, which it does only after taking the lock, so the pass
    // cannot start too early. The child flushes its output because text sent to a pipe is
    // otherwise buffered.
    ASSERT_EQ(holder.readProcessOutput(held, 4), 4);
    ASSERT_EQ(juce::String(held, 4), "held");

    const auto service = standin::writeService("service", standin::realServiceBody());
    InstrumentLibrary instruments(false, vst3Setup(service, pluginFolder("plugins", { sineBundle() })));
    runPass(instruments);
    // Comes before the checks, so the child is gone and its lock released whatever they find.
    holder.kill();
    // The pass gave way without a word: the status stays empty instead of reporting 0 instruments,
    // and the pass is not counted as completed.
    EXPECT_EQ(instruments.getStatus(), "");
    EXPECT_TRUE(standin::runs(service).isEmpty());
    EXPECT_FALSE(instruments.getFolder().getChildFile("catalog.xml").exists());
    EXPECT_EQ(instruments.getCompletedPasses(), 0);
}

TEST(InstrumentLibrary, findsInstalledLv2InstrumentsAndEffects)
{
    const juce::String ePiano = "http://drobilla.net/plugins/mda/EPiano";
    const juce::String delay = "http://drobilla.net/plugins/mda/Delay";
    const auto service = standin::writeService("service", standin::realServiceBody());
    for (const bool effects : { false, true })
    {
        // The plug-in folder is left empty because the search path is replaced below.
        auto setup = vst3Setup(service, {});
        setup.makeFormats = [&] {
            InstrumentLibrary::Formats formats;
            formats.push_back(std::make_unique<ChosenLv2Plugins>(juce::StringArray { ePiano, delay }));
            return formats;
        };
        // LV2 plug-ins are found in the system's own folders and named by their URI, not by a file
        // path.
        setup.searchPath = [](juce::AudioPluginFormat& format) { return format.getDefaultLocationsToSearch(); };
        InstrumentLibrary library(effects, setup);
        runPass(library);
        const auto found = library.getDescriptions();
        ASSERT_EQ(found.size(), 1) << library.getStatus();
        EXPECT_EQ(found[0].pluginFormatName, "LV2");
        EXPECT_EQ(found[0].fileOrIdentifier, effects ? delay : ePiano);
    }
    // Each of the two passes probes both plug-ins and keeps the one of its own kind, so 2 times 2
    // runs are recorded.
    EXPECT_EQ(standin::runs(service).size(), 4);
}
