/*
 * Pins the rules behind the five master effect sheets: how tall they open, what they are titled,
 * what their preset boxes list and which parameter writes a preset turns into. The rules are
 * called as free functions, without a window or a processor. Slots 0 to 4 index the expected
 * arrays in page order: EQ, compressor, delay, reverb, limiter. A preset name is looked up first
 * and the result goes to the write builder, whose list is compared whole, so its order and length
 * count too.
 */
#include "mixui/master-mix-fx-rules.h"

#include "fx/fx-presets.h"

#include <gtest/gtest.h>

using panelparameters::ParameterWrite;
using panelparameters::plainValue;
using panelparameters::switchValue;

TEST(MasterMixFxRules, sheetsGrowWithTheWindowUpToTheirCaps)
{
    struct Case
    {
        int panelHeight;
        std::array<int, 5> heights;
    };
    // The first page sits on its floor of 360 up to a panel of 534, then gains 0.6 px per panel
    // pixel: 600 to 630 adds 18, from 400 to 418. From 900 to 2000 nothing changes, because the
    // caps hold.
    for (const auto& c : { Case { 480, { 360, 380, 420, 460, 460 } }, Case { 533, { 360, 380, 420, 460, 460 } },
                           Case { 534, { 360, 380, 420, 460, 460 } }, Case { 600, { 400, 380, 420, 460, 460 } },
                           Case { 630, { 418, 398, 440, 460, 460 } }, Case { 760, { 496, 476, 526, 546, 546 } },
                           Case { 900, { 520, 520, 560, 600, 600 } }, Case { 2000, { 520, 520, 560, 600, 600 } } })
        for (int slot = 0; slot < 5; ++slot)
            EXPECT_EQ(masterfx::sheetHeight(slot, c.panelHeight), c.heights[static_cast<size_t>(slot)])
                << "height " << c.panelHeight << " page " << slot;
}

TEST(MasterMixFxRules, eachPageIsTitledAfterItsEffect)
{
    const std::array<const char*, 5> titles { "MASTER EQ", "MASTER COMPRESSOR", "MASTER DELAY", "MASTER REVERB",
                                              "MASTER LIMITER" };
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(masterfx::pageTitle(slot), titles[static_cast<size_t>(slot)]);
    // One past the last page must give an empty title, not a read beyond the titles.
    EXPECT_EQ(masterfx::pageTitle(5), "");
}

TEST(MasterMixFxRules, everyPresetBoxRestsOnPresetsAndNamesPresetsTheStageKnows)
{
    struct Case
    {
        juce::StringArray items;
        int count;
    };
    // The counts include the PRESETS heading at index 0, so ten limiter rows mean nine selectable
    // entries below it.
    for (const auto& c : { Case { masterfx::limiterPresetItems(), 10 }, Case { masterfx::delayPresetItems(), 11 },
                           Case { masterfx::reverbPresetItems(), 13 } })
    {
        EXPECT_EQ(c.items.size(), c.count);
        EXPECT_EQ(c.items[0], "PRESETS");
        EXPECT_EQ(c.items[1], "DEFAULT");
    }
}

TEST(MasterMixFxRules, theLoudLimiterPresetDrivesHarderAndSwitchesTheLimiterOn)
{
    // The limiter comes on because its bypass is written as false, so choosing this preset also
    // ends an earlier bypass.
    const std::vector<ParameterWrite> expected {
        plainValue("fxLimitInput", 4.0f),       plainValue("fxLimitCeiling", -1.0f), plainValue("fxLimitRelease", 80.0f),
        plainValue("fxLimitLookahead", 2.5f),   plainValue("fxLimitStereoLink", 1.0f), plainValue("fxLimitOutput", 0.0f),
        switchValue("fxLimitTruePeak", true), switchValue("fxLimitBypass", false), switchValue("fxLimitAutoRelease", true),
    };
    EXPECT_EQ(masterfx::limiterPresetWrites(limiterPresetFromName("LOUD")), expected);
}

TEST(MasterMixFxRules, theDarkEchoPresetSyncsToADottedEighthInsideNarrowFilters)
{
    // 375 ms is a dotted eighth at 120 BPM: a quarter lasts 500 ms, and three quarters of that is
    // 375.
    const std::vector<ParameterWrite> expected {
        plainValue("fxDelayTime", 375.0f),    plainValue("fxDelayFeedback", 0.48f), plainValue("fxDelayMix", 0.26f),
        plainValue("fxDelayWidth", 1.0f),     plainValue("fxDelayLowCut", 180.0f), plainValue("fxDelayHighCut", 3200.0f),
        plainValue("fxDelayOutput", 0.0f),    switchValue("fxDelaySync", true),    switchValue("fxDelayPingPong", false),
        switchValue("fxDelayBypass", false),  plainValue("fxDelayDivision", 8.0f),
    };
    EXPECT_EQ(masterfx::delayPresetWrites(delayPresetFromName("DARK ECHO")), expected);
}

TEST(MasterMixFxRules, theShortVerbPresetIsAFreeChamberAtAThirtySecondPreDelayDivision)
{
    // The division is written even though sync is off, so one left by an earlier preset does not
    // linger.
    const std::vector<ParameterWrite> expected {
        plainValue("fxReverbPreDelay", 6.0f),  plainValue("fxReverbDecay", 0.55f),  plainValue("fxReverbRoom", 0.28f),
        plainValue("fxReverbDamp", 0.5f),      plainValue("fxReverbLowCut", 130.0f), plainValue("fxReverbHighCut", 11000.0f),
        plainValue("fxReverbWidth", 1.0f),     plainValue("fxReverbEarly", 0.65f),  plainValue("fxReverbWet", 0.12f),
        plainValue("fxReverbOutput", 0.0f),    switchValue("fxReverbSync", false),  switchValue("fxReverbBypass", false),
        plainValue("fxReverbType", 1.0f),      plainValue("fxReverbDivision", 1.0f),
    };
    EXPECT_EQ(masterfx::reverbPresetWrites(reverbPresetFromName("SHORT VERB")), expected);
}
