/*
 * Checks how plug-ins are sorted into instruments and effects, and how the result is written as
 * XML. The tests run scanPlugins on real VST3 bundles and installed LV2 plug-ins, and call
 * keepScannedPlugin directly for the name rule. The LV2 tests repeat one shared expectation under
 * different search paths, after readLv2PluginFacts has shown what the host could learn about the
 * plug-in there. All scans share one format manager.
 */
#include "instrument-service/plugin-scan.h"

#include "instrument-service/lv2-plugin-facts.h"

#include "service-test-support.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* kMdaEPiano = "http://drobilla.net/plugins/mda/EPiano";
constexpr const char* kMdaDetune = "http://drobilla.net/plugins/mda/Detune";
constexpr const char* kMdaBundle = "mda.lv2";
const juce::StringArray kSpecificationBundles { "core.lv2", "atom.lv2", "midi.lv2", "urid.lv2", "port-groups.lv2" };

juce::StringArray names(const juce::Array<juce::PluginDescription>& plugins)
{
    juce::StringArray result;
    for (const auto& description : plugins)
        result.add(description.name);
    return result;
}

juce::AudioPluginFormatManager& formats()
{
    // Built on first use and kept for the whole test program. The check on the count matters
    // because adding the default formats again would register each of them twice.
    static juce::AudioPluginFormatManager manager;
    if (manager.getNumFormats() == 0)
        manager.addDefaultFormats();
    return manager;
}

// Returns void because the fatal ASSERT macros need it. They leave this helper alone and not the
// calling test, and they guard the access to element 0 when a scan finds nothing. Each plug-in is
// scanned for both targets, so one that turned up in both lists would fail.
void expectEPianoAnInstrumentAndDetuneAnEffect()
{
    const auto instruments = scanPlugins(formats(), "LV2", kMdaEPiano, ScanTarget::instruments);
    ASSERT_EQ(instruments.size(), 1);
    EXPECT_EQ(instruments[0].pluginFormatName, "LV2");
    EXPECT_EQ(instruments[0].fileOrIdentifier, kMdaEPiano);
    EXPECT_TRUE(scanPlugins(formats(), "LV2", kMdaEPiano, ScanTarget::effects).isEmpty());

    const auto effects = scanPlugins(formats(), "LV2", kMdaDetune, ScanTarget::effects);
    ASSERT_EQ(effects.size(), 1);
    EXPECT_FALSE(effects[0].isInstrument);
    EXPECT_TRUE(scanPlugins(formats(), "LV2", kMdaDetune, ScanTarget::instruments).isEmpty());
}
} // namespace

TEST(PluginScan, leavesOutOurOwnBuildsAndTheOtherKindOfPlugin)
{
    // One plug-in name and kind, with the answer expected from each of the two scans.
    struct Case
    {
        const char* name;
        bool isInstrument;
        bool inInstrumentScan;
        bool inEffectScan;
    };
    // The first two rows show the plain split by kind. In the other three the name alone decides:
    // it is matched without regard to case and anywhere in the text, so "my veltor synth" is left
    // out of the instrument scan although it is an instrument.
    const std::vector<Case> cases {
        { "Sine", true, true, false },          { "Delay", false, false, true },
        { "VELTOR Tromz", false, false, false }, { "my veltor synth", true, false, false },
        { "VeLtOr", true, false, false },
    };
    for (const auto& testCase : cases)
    {
        juce::PluginDescription description;
        description.name = testCase.name;
        description.isInstrument = testCase.isInstrument;
        EXPECT_EQ(keepScannedPlugin(description, ScanTarget::instruments), testCase.inInstrumentScan) << testCase.name;
        EXPECT_EQ(keepScannedPlugin(description, ScanTarget::effects), testCase.inEffectScan) << testCase.name;
    }
}

TEST(PluginScan, findsTheTestInstrumentOnlyInTheInstrumentScan)
{
    const auto bundle = servicetest::sineInstrumentBundle().getFullPathName();
    const auto instruments = scanPlugins(formats(), "VST3", bundle, ScanTarget::instruments);
    // Comparing the whole list also proves that the bundle yields a single entry.
    EXPECT_EQ(names(instruments), juce::StringArray("Sine Test Instrument"));
    EXPECT_TRUE(scanPlugins(formats(), "VST3", bundle, ScanTarget::effects).isEmpty());
}

TEST(PluginScan, leavesOutAPluginNamedVeltorInLowerCaseFromBothScans)
{
    const auto bundle = servicetest::latencyEffectBundle().getFullPathName();
    // Confirms that the bundle loads and has the expected name. Otherwise a broken bundle would
    // give the same two empty scans and the test would pass for the wrong reason.
    ASSERT_EQ(servicetest::describeVst3(servicetest::latencyEffectBundle()).name, "veltor latency probe");
    EXPECT_TRUE(scanPlugins(formats(), "VST3", bundle, ScanTarget::instruments).isEmpty());
    EXPECT_TRUE(scanPlugins(formats(), "VST3", bundle, ScanTarget::effects).isEmpty());
}

TEST(PluginScan, matchesTheFormatNameExactly)
{
    const auto bundle = servicetest::sineInstrumentBundle().getFullPathName();
    // The bundle is valid and differs from the passing scan just in the format name, so an empty
    // result comes from the name: "vst3" is not "VST3".
    EXPECT_TRUE(scanPlugins(formats(), "vst3", bundle, ScanTarget::instruments).isEmpty());
    EXPECT_TRUE(scanPlugins(formats(), "AudioUnit", bundle, ScanTarget::instruments).isEmpty());
}

TEST(PluginScan, findsInstalledLv2InstrumentsAndEffects)
{
    expectEPianoAnInstrumentAndDetuneAnEffect();
}

// The host resolves "InstrumentPlugin" only with the core definition bundles; the mda
// bundle alone leaves both plug-ins of the plain class, and the ports must decide.
TEST(PluginScan, findsLv2InstrumentsAndEffectsWithOnlyTheirOwnBundleOnTheSearchPath)
{
    // Kept in a local so that the narrowed search path lasts until the end of the test, through
    // both the facts and the scans.
    const servicetest::ScopedLv2Path searchPath("lv2-mda-only", { kMdaBundle });
    const auto ePiano = readLv2PluginFacts(kMdaEPiano);
    ASSERT_TRUE(ePiano.has_value());
    // Proves that the class really is unknown here; if it were resolved, the scans below would say
    // nothing about deciding by the ports.
    EXPECT_FALSE(ePiano->classResolved);
    expectEPianoAnInstrumentAndDetuneAnEffect();
}

TEST(PluginScan, findsLv2InstrumentsAndEffectsWithTheSpecificationBundlesOnTheSearchPath)
{
    if (!servicetest::systemHasLv2Specification())
        GTEST_SKIP() << "the LV2 core definition bundles are not installed";
    // The same plug-ins with the definitions beside them: now the class is resolved, and the scans
    // must reach the same answer as without it.
    auto bundles = juce::StringArray(kMdaBundle);
    bundles.addArray(kSpecificationBundles);
    const servicetest::ScopedLv2Path searchPath("lv2-mda-and-definitions", bundles);
    const auto ePiano = readLv2PluginFacts(kMdaEPiano);
    ASSERT_TRUE(ePiano.has_value());
    EXPECT_TRUE(ePiano->classResolved);
    EXPECT_TRUE(ePiano->classIsGenerator);
    expectEPianoAnInstrumentAndDetuneAnEffect();
}

TEST(PluginScan, readsTheFactsOfTheMdaPluginsFromTheirPorts)
{
    const servicetest::ScopedLv2Path searchPath("lv2-mda-facts", { kMdaBundle });
    const auto ePiano = readLv2PluginFacts(kMdaEPiano);
    ASSERT_TRUE(ePiano.has_value());
    // These are the port facts that separate the two: EPiano has no audio input, two outputs and
    // takes events, while Detune has two of each and takes no events.
    EXPECT_EQ(ePiano->audioInputs, 0);
    EXPECT_EQ(ePiano->audioOutputs, 2);
    EXPECT_TRUE(ePiano->takesEvents);

    const auto detune = readLv2PluginFacts(kMdaDetune);
    ASSERT_TRUE(detune.has_value());
    EXPECT_EQ(detune->audioInputs, 2);
    EXPECT_EQ(detune->audioOutputs, 2);
    EXPECT_FALSE(detune->takesEvents);

    // An unknown identifier gives an empty optional, not facts filled with zeros.
    EXPECT_FALSE(readLv2PluginFacts("http://example.invalid/no-such-plugin").has_value());
}

TEST(PluginScan, writesThePluginsDocumentThatReadsBackAsDescriptions)
{
    juce::PluginDescription first, second;
    first.name = "First";
    first.pluginFormatName = "VST3";
    // The blanks and double quotes have to survive the escaping in the XML attribute.
    first.fileOrIdentifier = "/a b/\"first\".vst3";
    second.name = "Second";
    second.pluginFormatName = "LV2";
    second.fileOrIdentifier = "urn:second";

    const auto file = sandbox::freshFolder("document").getChildFile("plugins.xml");
    ASSERT_TRUE(writePluginsDocument(*makePluginsDocument({ first, second }), file));
    const auto read = juce::parseXML(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getTagName(), "plugins");
    ASSERT_EQ(read->getNumChildElements(), 2);
    juce::PluginDescription back;
    ASSERT_TRUE(back.loadFromXml(*read->getChildElement(0)));
    EXPECT_EQ(read->getChildElement(0)->getTagName(), "PLUGIN");
    // isDuplicateOf compares the file or identifier and the ids, not the name, so this mainly
    // proves that the quoted path came back unchanged.
    EXPECT_TRUE(back.isDuplicateOf(first));
    ASSERT_TRUE(back.loadFromXml(*read->getChildElement(1)));
    EXPECT_TRUE(back.isDuplicateOf(second));
}
