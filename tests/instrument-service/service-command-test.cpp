/*
 * Checks how parseServiceCommand turns an argument list into a command kind and its fields. The
 * kind depends on the exact command word and the exact number of arguments, and the fields then
 * hold the arguments unchanged.
 */
#include "instrument-service/service-command.h"

#include <gtest/gtest.h>

namespace
{
struct CommandCase
{
    juce::StringArray arguments;
    ServiceCommandKind expected;
};
} // namespace

TEST(ServiceCommand, recognisesExactlyTheKnownCommandsWithTheirArgumentCounts)
{
    // A scan takes three arguments after its word and a render takes one; one more or one fewer
    // makes the command invalid. So do a capital letter in the word, an empty job path and an
    // empty list.
    const std::vector<CommandCase> cases {
        { { "scan", "VST3", "/p/a.vst3", "/out/a.xml" }, ServiceCommandKind::scanInstruments },
        { { "scan-effects", "LV2", "urn:x", "/out/a.xml" }, ServiceCommandKind::scanEffects },
        { { "render", "/jobs/1/job.json" }, ServiceCommandKind::render },
        { { "scan", "VST3", "/p/a.vst3", "/out/a.xml", "extra" }, ServiceCommandKind::invalid },
        { { "scan", "VST3", "/p/a.vst3" }, ServiceCommandKind::invalid },
        { { "render", "/jobs/1/job.json", "extra" }, ServiceCommandKind::invalid },
        { { "render" }, ServiceCommandKind::invalid },
        { { "Scan", "VST3", "/p/a.vst3", "/out/a.xml" }, ServiceCommandKind::invalid },
        { { "render", "" }, ServiceCommandKind::invalid },
        { {}, ServiceCommandKind::invalid },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(parseServiceCommand(testCase.arguments).kind, testCase.expected)
            << testCase.arguments.joinIntoString(" | ");
}

TEST(ServiceCommand, keepsBlanksAndQuotesInsideOneArgument)
{
    // The arguments arrive already split, so quotes and blanks are ordinary characters and must
    // not be split or stripped again.
    const auto command = parseServiceCommand(
        { "scan", "VST3", "/plug ins/\"quoted\" sine.vst3", "/out dir/it's \"here\".xml" });
    ASSERT_EQ(command.kind, ServiceCommandKind::scanInstruments);
    EXPECT_EQ(command.formatName, "VST3");
    EXPECT_EQ(command.pluginFileOrIdentifier, "/plug ins/\"quoted\" sine.vst3");
    EXPECT_EQ(command.scanOutputPath, "/out dir/it's \"here\".xml");
}

TEST(ServiceCommand, takesTheJobPathOfARender)
{
    const auto command = parseServiceCommand({ "render", "/jobs/a \"b\"/job.json" });
    ASSERT_EQ(command.kind, ServiceCommandKind::render);
    EXPECT_EQ(command.jobPath, "/jobs/a \"b\"/job.json");
}
