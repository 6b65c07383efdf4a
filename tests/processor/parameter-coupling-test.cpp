/*
 * Moves macro knobs, detailed effect values and the tempo on a ParameterHost and checks what the
 * coupling does in answer. A set goes into the parameter tree, the tree notifies the host, and the
 * host records the id and passes the change to the coupling, which writes related parameters or
 * reports a song tempo. The table tests make their moves in order on a fresh host and compare the
 * values left at the end. Other tests read the recorded ids and tempos, or save one host's state
 * and restore it into a second.
 */
#include "parameter-host.h"

#include "processor/macro-coupling.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Moves = std::vector<std::pair<const char*, float>>;
using Expected = std::vector<std::pair<const char*, float>>;

// The moves are made in the order listed, and a later one may overwrite what an earlier one
// coupled. Values not named in expected go unchecked.
struct CouplingCase
{
    const char* what;
    Moves moves;
    Expected expected;
};

// Every coupled target is snapped to its interval, the finest of which is 0.01.
constexpr float kSnappedTolerance = 1.0e-4f;

// An unknown id reads as NaN, which is near nothing, so a misspelt id fails here instead of
// passing unnoticed.
void expectValues(const ParameterHost& host, const Expected& expected, const char* what)
{
    for (const auto& [id, value] : expected)
        EXPECT_NEAR(host.value(id), value, kSnappedTolerance) << what << ": " << id;
}

void expectEachCase(const std::vector<CouplingCase>& cases)
{
    for (const auto& c : cases)
    {
        // A new host per case starts from the default values, on which several expected numbers
        // rest.
        ParameterHost host;
        for (const auto& [id, value] : c.moves)
            host.set(id, value);
        expectValues(host, c.expected, c.what);
    }
}
} // namespace

TEST(ParameterCoupling, eachKnobSetsItsDetailedValuesSnappedToTheirIntervals)
{
    // The comp rows lie on straight lines: the threshold is -6 - 18 * knob, so 0.33 gives -11.94,
    // and the release is 200 - 120 * knob, so 0.33 gives 160.4. A knob already at its default has
    // nothing to change, so the rows that test a default position turn it to full first and then
    // back.
    const std::vector<CouplingCase> cases {
        { "EQ low full", { { "fxEqLow", 1.0f } }, { { "fxEqLowGain", 8.0f }, { "fxEqLow", 1.0f } } },
        { "EQ mid empty", { { "fxEqMid", 0.0f } }, { { "fxEqMidGain", -6.0f } } },
        { "EQ high full", { { "fxEqHigh", 1.0f } }, { { "fxEqHighGain", 7.0f } } },
        { "comp full",
          { { "fxComp", 1.0f } },
          { { "fxCompThresh", -24.0f },
            { "fxCompRatio", 8.0f },
            { "fxCompAttack", 8.0f },
            { "fxCompRelease", 80.0f },
            { "fxCompMakeup", 4.0f },
            { "fxCompKnee", 6.0f },
            { "fxCompMix", 1.0f } } },
        { "comp back to its default",
          { { "fxComp", 1.0f }, { "fxComp", 0.4f } },
          { { "fxCompThresh", -13.2f },
            { "fxCompRatio", 3.8f },
            { "fxCompAttack", 8.0f },
            { "fxCompRelease", 152.0f },
            { "fxCompMakeup", 1.6f },
            { "fxCompKnee", 6.0f },
            { "fxCompMix", 1.0f } } },
        { "comp a third", { { "fxComp", 0.33f } }, { { "fxCompRelease", 160.4f }, { "fxCompThresh", -11.94f } } },
        { "delay back to its default",
          { { "fxDelay", 1.0f }, { "fxDelay", 0.12f } },
          { { "fxDelayMix", 0.05f }, { "fxDelayFeedback", 0.26f } } },
        { "reverb at its default position",
          { { "fxReverb", 1.0f }, { "fxReverb", 0.18f } },
          { { "fxReverbRoom", 0.35f }, { "fxReverbDamp", 0.45f }, { "fxReverbWet", 0.1f }, { "fxReverbDecay", 1.23f } } },
        { "limit empty",
          { { "fxLimit", 0.0f } },
          { { "fxLimitInput", 0.0f }, { "fxLimitCeiling", -0.1f }, { "fxLimitThresh", -0.5f } } },
        { "limit full",
          { { "fxLimit", 1.0f } },
          { { "fxLimitInput", 6.0f }, { "fxLimitCeiling", -1.6f }, { "fxLimitThresh", -4.0f } } },
    };
    expectEachCase(cases);
}

TEST(ParameterCoupling, aDetailedValueMovesOnlyTheMacroThatInvertsIt)
{
    // Comp is the mean of the positions that threshold and ratio stand for. A threshold of -24
    // stands for 1 and the default ratio of 3.8 for 0.4, so comp becomes 0.7; makeup plays no
    // part. The legacy threshold sets the input to 1.5 times its distance below -0.5: 11.5 * 1.5 =
    // 17.25. That is beyond the 6 of a full limit knob, so the knob is held at 1. The sibling
    // values, such as the comp ratio or the delay feedback, stay where they were.
    const std::vector<CouplingCase> cases {
        { "EQ low gain at the top", { { "fxEqLowGain", 18.0f } }, { { "fxEqLow", 1.0f } } },
        { "EQ low gain at the bottom", { { "fxEqLowGain", -18.0f } }, { { "fxEqLow", 0.0f } } },
        { "EQ mid gain", { { "fxEqMidGain", 3.0f } }, { { "fxEqMid", 0.75f } } },
        { "EQ high gain", { { "fxEqHighGain", -7.0f } }, { { "fxEqHigh", 0.0f } } },
        { "comp threshold and ratio",
          { { "fxCompThresh", -24.0f }, { "fxCompRatio", 8.0f } },
          { { "fxComp", 1.0f }, { "fxCompAttack", 8.0f }, { "fxCompMakeup", 1.6f } } },
        { "comp threshold alone", { { "fxCompThresh", -24.0f } }, { { "fxComp", 0.7f }, { "fxCompRatio", 3.8f } } },
        { "comp makeup reads the threshold and the ratio",
          { { "fxCompMakeup", 12.0f } },
          { { "fxComp", 0.4f }, { "fxCompMakeup", 12.0f }, { "fxCompThresh", -13.2f } } },
        { "delay mix", { { "fxDelayMix", 0.21f } }, { { "fxDelay", 0.5f }, { "fxDelayFeedback", 0.26f } } },
        { "reverb mix", { { "fxReverbWet", 0.55f } }, { { "fxReverb", 1.0f }, { "fxReverbRoom", 0.45f } } },
        { "limit input", { { "fxLimitInput", 3.0f } }, { { "fxLimit", 0.5f }, { "fxLimitCeiling", -1.0f } } },
        { "limit input cut", { { "fxLimitInput", -6.0f } }, { { "fxLimit", 0.0f } } },
        { "legacy limit threshold at the bottom",
          { { "fxLimitThresh", -12.0f } },
          { { "fxLimitInput", 17.25f }, { "fxLimit", 1.0f }, { "fxLimitThresh", -12.0f } } },
        { "legacy limit threshold back",
          { { "fxLimitThresh", -12.0f }, { "fxLimitThresh", -0.5f } },
          { { "fxLimitInput", 0.0f }, { "fxLimit", 0.0f } } },
    };
    expectEachCase(cases);
}

TEST(ParameterCoupling, aChangeMadeByTheCouplingNeverCouplesBack)
{
    ParameterHost host;
    // The gain alone would move fxEqLow, as the table above shows. A second fxEqLow entry here
    // would mean the coupling had answered its own write.
    host.set("fxEqLow", 1.0f);
    EXPECT_EQ(host.notifiedIds, (std::vector<juce::String> { "fxEqLow", "fxEqLowGain" }));

    host.notifiedIds.clear();
    host.set("fxLimitThresh", -12.0f);
    // One change may run down a chain, threshold to input to limit knob, but the knob at the end
    // does not write its detailed values back; otherwise the threshold of -12 would be replaced by
    // the knob's -4.
    EXPECT_EQ(host.notifiedIds, (std::vector<juce::String> { "fxLimitThresh", "fxLimitInput", "fxLimit" }));

    host.notifiedIds.clear();
    host.set("fxComp", 1.0f);
    // The list holds listened ids only. Comp also moves the release from 152 to 80, yet no entry
    // appears for it; attack, knee and mix already sit at the values the knob gives.
    EXPECT_EQ(host.notifiedIds,
              (std::vector<juce::String> { "fxComp", "fxCompThresh", "fxCompRatio", "fxCompMakeup" }));
}

TEST(ParameterCoupling, theDefaultKnobPositionsGiveTheDefaultDetailedValues)
{
    ParameterHost host;
    // The reverb knob is left out because its defaults do not agree with its position: the room
    // size starts at 0.45, while the knob at 0.18 would give 0.35.
    for (const auto* macro : { "fxEqLow", "fxEqMid", "fxEqHigh", "fxComp", "fxDelay" })
    {
        // couplingWrites returns the writes without making them. Values it needs to look up come
        // from the host through the lambda, which ignores the fallback it is offered.
        const auto writes = processorparameters::couplingWrites(macro, host.value(macro), [&host](const char* id, float) {
            return host.value(id);
        });
        // Without this check an id with no coupling would pass, since the loop below would have
        // nothing to compare.
        ASSERT_GT(writes.size(), 0) << macro;
        for (const auto& write : writes)
        {
            const auto* parameter = host.parameters.getParameter(write.id);
            ASSERT_NE(parameter, nullptr) << write.id;
            // Both sides make the trip through the 0 to 1 range, so both are snapped to the
            // parameter's interval before they are compared.
            EXPECT_NEAR(parameter->convertFrom0to1(parameter->convertTo0to1(write.value)),
                        parameter->convertFrom0to1(parameter->getDefaultValue()), kSnappedTolerance)
                << macro << " -> " << write.id;
        }
    }
}

TEST(ParameterCoupling, theTempoParameterSetsTheSongTempoToItsWholeValue)
{
    ParameterHost host;
    host.set("bpm", 128.4f);
    EXPECT_EQ(host.songTempos, std::vector<int> { 128 });
    EXPECT_EQ(host.value("bpm"), 128.0f);

    host.songTempos.clear();
    // The argument says 99 but the parameter still holds 128, and 128 is what reaches the song:
    // the coupling reads the stored value, not the one it is handed.
    host.coupling.parameterChanged("bpm", 99.0f);
    EXPECT_EQ(host.songTempos, std::vector<int> { 128 });
}

TEST(ParameterCoupling, setBpmClampsTheTempoAndMovesTheParameterWithIt)
{
    const std::vector<std::pair<int, int>> cases { { 250, 200 }, { 40, 60 }, { 97, 97 }, { 200, 200 }, { 60, 60 } };
    for (const auto& [asked, expected] : cases)
    {
        ParameterHost host;
        host.coupling.setBpm(asked);
        EXPECT_EQ(host.value("bpm"), static_cast<float>(expected)) << asked;
        ASSERT_FALSE(host.songTempos.empty()) << asked;
        // The callback may run more than once for one setBpm. Checking the first and the last
        // tempo shows that neither is the unclamped request, such as 250 where 200 is due.
        EXPECT_EQ(host.songTempos.front(), expected) << asked;
        EXPECT_EQ(host.songTempos.back(), expected) << asked;
    }
}

TEST(ParameterCoupling, theSongTempoIsShownWithoutReachingTheSongAgain)
{
    ParameterHost host;
    // The tempo parameter starts at 140, so the first call changes nothing and records nothing.
    // The move to 92 comes back through the listener once, with the same number.
    host.coupling.showSongTempo(140);
    host.coupling.showSongTempo(92);
    EXPECT_EQ(host.value("bpm"), 92.0f);
    EXPECT_EQ(host.songTempos, std::vector<int> { 92 });
}

TEST(ParameterCoupling, anUnknownIdOrAValueThatIsNoNumberChangesNothing)
{
    ParameterHost host;
    // Comparing the whole state as XML catches a change to any parameter, not just to the ones
    // addressed.
    const auto before = host.parameters.copyState().toXmlString();
    host.set("fxNoSuchKnob", 1.0f);
    host.set("gain", std::numeric_limits<float>::quiet_NaN());
    host.set("fxEqLowGain", std::numeric_limits<float>::infinity());
    EXPECT_EQ(host.parameters.copyState().toXmlString(), before);
    EXPECT_TRUE(host.notifiedIds.empty());
    EXPECT_EQ(processorparameters::getParameterValue(host.parameters, "fxNoSuchKnob", -3.5f), -3.5f);
}

TEST(ParameterCoupling, aSavedStateComesBackWithEveryValueItHeld)
{
    // In these states a detailed value disagrees with its knob, or the last move changed the knob.
    // Were the coupling active while values are loaded one by one, fxComp at 0.6 would put the
    // attack back to 8 and lose the saved 30.
    const std::vector<std::pair<const char*, Moves>> cases {
        { "comp knob with a detailed attack", { { "fxComp", 0.6f }, { "fxCompAttack", 30.0f } } },
        { "limiter input moved after the limit knob", { { "fxLimit", 1.0f }, { "fxLimitInput", 3.0f } } },
        { "EQ knob with a detailed gain", { { "fxEqLow", 0.9f }, { "fxEqLowGain", -3.0f }, { "fxEqLowQ", 2.0f } } },
        { "reverb knob with a detailed size", { { "fxReverb", 0.7f }, { "fxReverbRoom", 0.2f } } },
        { "tempo and delay division", { { "bpm", 97.0f }, { "fxDelayDivision", 7.0f }, { "fxOn", 0.0f } } },
    };
    for (const auto& [what, moves] : cases)
    {
        ParameterHost saved;
        for (const auto& [id, value] : moves)
            saved.set(id, value);
        const auto block = saved.savedState();

        ParameterHost restored;
        restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        // Exact equality over the full parameter list also shows that values the case never
        // touched survive the trip.
        for (const auto* parameter : saved.getParameters())
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
            ASSERT_NE(ranged, nullptr);
            EXPECT_EQ(restored.value(ranged->paramID.toRawUTF8()), saved.value(ranged->paramID.toRawUTF8()))
                << what << ": " << ranged->paramID;
        }
    }
}

TEST(ParameterCoupling, aRestoredTempoReachesTheSong)
{
    ParameterHost saved;
    saved.set("bpm", 97.0f);
    const auto block = saved.savedState();

    ParameterHost restored;
    restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    // A restore keeps the knobs from coupling, but the tempo still has to reach the song, and just
    // once.
    EXPECT_EQ(restored.songTempos, std::vector<int> { 97 });
}

TEST(ParameterCoupling, theKnobsCoupleAgainAfterARestore)
{
    ParameterHost saved;
    saved.set("fxComp", 0.6f);
    saved.set("fxCompAttack", 30.0f);
    const auto block = saved.savedState();

    ParameterHost restored;
    restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_NEAR(restored.value("fxComp"), 0.6f, kSnappedTolerance);
    EXPECT_NEAR(restored.value("fxCompAttack"), 30.0f, kSnappedTolerance);
    // -6 - 18 * 0.6 = -16.8, the threshold saved with the knob, next to an attack that no longer
    // matches it.
    EXPECT_NEAR(restored.value("fxCompThresh"), -16.8f, kSnappedTolerance);

    // Turning the knob brings the attack back to 8, so the coupling held off during the restore is
    // active again.
    restored.set("fxComp", 1.0f);
    EXPECT_NEAR(restored.value("fxCompAttack"), 8.0f, kSnappedTolerance);
    restored.set("fxEqLow", 1.0f);
    EXPECT_NEAR(restored.value("fxEqLowGain"), 8.0f, kSnappedTolerance);
}
