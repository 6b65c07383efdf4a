#include "instrument-service/plugin-scan.h"

#include "service-test-support.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* kMdaEPiano = "http://drobilla.net/plugins/mda/EPiano";
constexpr const char* kMdaDetune = "http://drobilla.net/plugins/mda/Detune";

juce::StringArray names(const juce::Array<juce::PluginDescription>& plugins)
{
    juce::StringArray result;
    for (const auto& description : plugins)
        result.add(description.name);
    return result;
}

juce::AudioPluginFormatManager& formats()
{
    static juce::AudioPluginFormatManager manager;
    if (manager.getNumFormats() == 0)
        manager.addDefaultFormats();
    return manager;
}
} // namespace

TEST(PluginScan, leavesOutOurOwnBuildsAndTheOtherKindOfPlugin)
{
    struct Case
    {
        const char* name;
        bool isInstrument;
        bool inInstrumentScan;
        bool inEffectScan;
    };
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
    EXPECT_EQ(names(instruments), juce::StringArray("Sine Test Instrument"));
    EXPECT_TRUE(scanPlugins(formats(), "VST3", bundle, ScanTarget::effects).isEmpty());
}

TEST(PluginScan, leavesOutAPluginNamedVeltorInLowerCaseFromBothScans)
{
    const auto bundle = servicetest::latencyEffectBundle().getFullPathName();
    ASSERT_EQ(servicetest::describeVst3(servicetest::latencyEffectBundle()).name, "veltor latency probe");
    EXPECT_TRUE(scanPlugins(formats(), "VST3", bundle, ScanTarget::instruments).isEmpty());
    EXPECT_TRUE(scanPlugins(formats(), "VST3", bundle, ScanTarget::effects).isEmpty());
}

TEST(PluginScan, matchesTheFormatNameExactly)
{
    const auto bundle = servicetest::sineInstrumentBundle().getFullPathName();
    EXPECT_TRUE(scanPlugins(formats(), "vst3", bundle, ScanTarget::instruments).isEmpty());
    EXPECT_TRUE(scanPlugins(formats(), "AudioUnit", bundle, ScanTarget::instruments).isEmpty());
}

TEST(PluginScan, findsInstalledLv2InstrumentsAndEffects)
{
    const auto instruments = scanPlugins(formats(), "LV2", kMdaEPiano, ScanTarget::instruments);
    ASSERT_EQ(instruments.size(), 1);
    EXPECT_EQ(instruments[0].pluginFormatName, "LV2");
    EXPECT_EQ(instruments[0].fileOrIdentifier, kMdaEPiano);
    EXPECT_TRUE(scanPlugins(formats(), "LV2", kMdaEPiano, ScanTarget::effects).isEmpty());

    const auto effects = scanPlugins(formats(), "LV2", kMdaDetune, ScanTarget::effects);
    ASSERT_EQ(effects.size(), 1);
    EXPECT_FALSE(effects[0].isInstrument);
}

TEST(PluginScan, writesThePluginsDocumentThatReadsBackAsDescriptions)
{
    juce::PluginDescription first, second;
    first.name = "First";
    first.pluginFormatName = "VST3";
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
    EXPECT_TRUE(back.isDuplicateOf(first));
    ASSERT_TRUE(back.loadFromXml(*read->getChildElement(1)));
    EXPECT_TRUE(back.isDuplicateOf(second));
}
