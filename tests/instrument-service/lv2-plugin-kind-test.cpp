/*
 * Checks how an LV2 plugin is judged to be an instrument: a resolved class settles it, and
 * otherwise the ports do.
 */
#include "instrument-service/lv2-plugin-kind.h"

#include <gtest/gtest.h>

TEST(Lv2PluginKind, aResolvedClassDecidesElseEventInputAndAudioPortsDo)
{
    struct Case
    {
        const char* what;
        // In order: class resolved, class is a generator, audio inputs, audio outputs, event
        // input. Without a resolved class, an instrument needs events in, at least one audio
        // output and no audio input.
        Lv2PluginFacts facts;
        bool instrument;
    };
    const std::vector<Case> cases {
        { "generator class", { true, true, 0, 2, true }, true },
        { "generator class with audio inputs", { true, true, 2, 2, false }, true },
        { "effect class with an event input", { true, false, 0, 2, true }, false },
        { "unresolved: events in, audio out only", { false, false, 0, 2, true }, true },
        { "unresolved: mono instrument", { false, false, 0, 1, true }, true },
        { "unresolved: no event input", { false, false, 0, 2, false }, false },
        { "unresolved: audio inputs too", { false, false, 2, 2, true }, false },
        { "unresolved: no audio outputs", { false, false, 0, 0, true }, false },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(isLv2Instrument(testCase.facts), testCase.instrument) << testCase.what;
}
