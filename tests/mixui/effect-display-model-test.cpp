/*
 * Checks the texts, sizes and positions worked out for the delay and reverb displays, without
 * drawing anything. Each test fills a snapshot, or takes a default one, and passes it to the model
 * functions together with a width and height in pixels. The cases sit mostly at limits, where a
 * value is clamped, rounded or has no room left.
 */
#include "mixui/effect-display-model.h"

#include <gtest/gtest.h>

// The expected counts agree with rounding 2000 / delayMs, adding two and holding the result
// between 3 and 12. At 211 ms the quotient is 9.48, giving 9 + 2 = 11; at 210 ms it is 9.52,
// giving 12. The pair 1333 and 1334 straddles 1.5 in the same way, and a delay of 0 must give 12
// slots.
TEST(EffectDisplayModel, theEchoRowHoldsOneSlotPerShareOfTwoSecondsBetweenThreeAndTwelve)
{
    struct Case
    {
        float delayMs;
        int slots;
    };
    const Case cases[] { { 375.0f, 7 },  { 211.0f, 11 }, { 210.0f, 12 }, { 0.0f, 12 },
                         { 1333.0f, 4 }, { 1334.0f, 3 }, { 5000.0f, 3 }, { 1.0f, 12 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.delayMs);
        EXPECT_EQ(delaySlotCount(c.delayMs), c.slots);
        DelayMeterSnapshot snapshot;
        snapshot.delayMs = c.delayMs;
        const auto model = delayDisplayModel(snapshot, 280, 120);
        // Stops the test on a wrong count, because the dots are indexed below. The links join
        // neighbouring dots, hence one fewer.
        ASSERT_EQ(static_cast<int>(model.dots.size()), c.slots);
        EXPECT_EQ(static_cast<int>(model.links.size()), c.slots - 1);
        EXPECT_FLOAT_EQ(model.dots[0].diameter, 8.0f);
        EXPECT_FLOAT_EQ(model.dots[1].diameter, 5.2f);
    }
}

// With sync on, the division leads and the time follows; with sync off, the division is ignored
// and the second line shows mode and feedback. A division of -1 reads as 1/8. Feedback of 0.01 is
// left out, while 0.354 is shown as 35%. No case sets a tempo, and the 140 BPM in the text stays
// the same whatever the delay.
TEST(EffectDisplayModel, delayTextsNameTheSyncDivisionTimeModeAndFeedback)
{
    struct Case
    {
        bool sync;
        int division;
        float delayMs;
        float feedback;
        bool pingPong;
        const char* first;
        const char* second;
    };
    const Case cases[] {
        { true, 11, 142.857f, 0.0f, false, "SYNC: 1/4 T", "TIME: 142.857 ms @ 140 BPM" },
        { true, 14, 187.5f, 0.0f, false, "SYNC: 1/8", "TIME: 187.5 ms @ 140 BPM" },
        { true, -1, 375.0f, 0.0f, false, "SYNC: 1/8", "TIME: 375 ms @ 140 BPM" },
        { false, 3, 333.3333f, 0.01f, false, "TIME: 333.333 ms", "STEREO" },
        { false, 3, 375.0f, 0.354f, false, "TIME: 375 ms", "STEREO  FB 35%" },
        { false, 3, 375.0f, 0.5f, true, "TIME: 375 ms", "PING-PONG  FB 50%" },
    };
    for (const auto& c : cases)
    {
        DelayMeterSnapshot snapshot;
        snapshot.sync = c.sync;
        snapshot.division = c.division;
        snapshot.delayMs = c.delayMs;
        snapshot.feedback = c.feedback;
        snapshot.pingPong = c.pingPong;
        EXPECT_EQ(delayFirstLine(snapshot), c.first);
        EXPECT_EQ(delaySecondLine(snapshot), c.second);
    }
}

// A default snapshot must give a complete, quiet display: 375 ms makes seven dots, and both level
// bars are empty.
TEST(EffectDisplayModel, resetDisplaysShowTheDefaultDelayAndRoomReverb)
{
    const auto delay = delayDisplayModel(DelayMeterSnapshot {}, 280, 120);
    EXPECT_EQ(delay.firstLine.text, "TIME: 375 ms");
    EXPECT_EQ(delay.secondLine.text, "STEREO");
    EXPECT_EQ(delay.dots.size(), 7u);
    EXPECT_FLOAT_EQ(delay.left.fill.area.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ(delay.right.fill.area.getWidth(), 0.0f);

    const auto reverb = reverbDisplayModel(ReverbMeterSnapshot {}, 280, 120);
    EXPECT_EQ(reverb.typeName.text, "ROOM");
    EXPECT_EQ(reverb.parameters.text, "PD 12 ms   DECAY 1.60 s   SIZE 45%");
}

// Codes outside the known types, such as -1 and 7, must give the same name as 0.
TEST(EffectDisplayModel, unknownReverbTypesReadRoom)
{
    EXPECT_EQ(reverbTypeName(0), "ROOM");
    EXPECT_EQ(reverbTypeName(7), "ROOM");
    EXPECT_EQ(reverbTypeName(-1), "ROOM");
    EXPECT_EQ(reverbTypeName(3), "HALL");
    EXPECT_EQ(reverbTypeName(5), "SPRING");
}

// The onset never falls below 0.02 and has reached its upper limit of 0.35 at 87.5 ms, so 400 ms
// gives the same value. Full damping lowers the height to 0.35, not to zero.
TEST(EffectDisplayModel, theReverbEnvelopeKeepsItsGapPeaksAndEndWithinLimits)
{
    ReverbMeterSnapshot snapshot;
    snapshot.preDelayMs = 0.0f;
    EXPECT_FLOAT_EQ(reverbEnvelope(snapshot).onset, 0.02f);
    snapshot.preDelayMs = 87.5f;
    EXPECT_FLOAT_EQ(reverbEnvelope(snapshot).onset, 0.35f);
    snapshot.preDelayMs = 400.0f;
    EXPECT_FLOAT_EQ(reverbEnvelope(snapshot).onset, 0.35f);

    snapshot.damping = 1.0f;
    EXPECT_FLOAT_EQ(reverbEnvelope(snapshot).height, 0.35f);
    snapshot.damping = 0.0f;
    EXPECT_FLOAT_EQ(reverbEnvelope(snapshot).height, 1.0f);

    // The snapshot still holds the 400 ms pre-delay and zero damping from above. Together with a
    // very long decay and full size, this pushes the envelope as far right as it can go, and its
    // end must still stay within 98% of the plot's width.
    snapshot.decaySec = 60.0f;
    snapshot.size = 1.0f;
    const auto model = reverbDisplayModel(snapshot, 280, 120);
    ASSERT_EQ(model.envelope.size(), 17u);
    const auto plot = model.plot.area;
    EXPECT_LE(model.envelope.back().x, plot.getX() + plot.getWidth() * 0.98f + 0.001f);
    EXPECT_FLOAT_EQ(model.envelope.front().x, plot.getX());
    EXPECT_FLOAT_EQ(model.envelope.front().y, plot.getBottom() - 4.0f);
}

// At 10 pixels there is no room for rows, and their heights must stop at exactly zero instead of
// turning negative.
TEST(EffectDisplayModel, aDisplayAFewPixelsHighDrawsNothingButItsFrame)
{
    const auto delay = delayDisplayModel(DelayMeterSnapshot {}, 280, 10);
    for (const auto* text : { &delay.firstLine, &delay.secondLine, &delay.left.label, &delay.right.label })
        EXPECT_FLOAT_EQ(text->area.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ(delay.left.track.area.getHeight(), 0.0f);

    const auto reverb = reverbDisplayModel(ReverbMeterSnapshot {}, 280, 10);
    EXPECT_FLOAT_EQ(reverb.plot.area.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ(reverb.parameters.area.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ(reverb.right.fill.area.getHeight(), 0.0f);
}

// The label takes 14 pixels from the left, so the track starts at 11 + 14 = 25 and is 254 - 14 =
// 240 wide; 3 pixels are kept free above and below, leaving 14 - 6 = 8. A level of 0.5 fills 120,
// and a level of 3 is held at the full 240.
TEST(EffectDisplayModel, horizontalBarsFillTheirShareOfTheTrack)
{
    const auto bar = horizontalLevelBar("L", { 11.0f, 80.0f, 254.0f, 14.0f }, 0.5f);
    EXPECT_EQ(bar.track.area, juce::Rectangle<float>(25.0f, 83.0f, 240.0f, 8.0f));
    EXPECT_FLOAT_EQ(bar.fill.area.getWidth(), 120.0f);
    EXPECT_FLOAT_EQ(horizontalLevelBar("R", { 11.0f, 80.0f, 254.0f, 14.0f }, 3.0f).fill.area.getWidth(), 240.0f);
}

// The full-height constants must be the smallest heights that fit both bars: one pixel less
// already cuts into the right bar, the lower limit other layouts can rely on.
TEST(EffectDisplayModel, atItsFullHeightEachDisplayShowsBothActivityBarsWhole)
{
    const auto delay = delayDisplayModel(DelayMeterSnapshot {}, 280, kDelayDisplayFullHeight);
    EXPECT_FLOAT_EQ(delay.left.track.area.getHeight(), 14.0f - 6.0f);
    EXPECT_FLOAT_EQ(delay.right.track.area.getHeight(), 14.0f - 6.0f);
    const auto shorter = delayDisplayModel(DelayMeterSnapshot {}, 280, kDelayDisplayFullHeight - 1);
    EXPECT_LT(shorter.right.track.area.getHeight(), 8.0f) << "no pixel to spare";

    const auto reverb = reverbDisplayModel(ReverbMeterSnapshot {}, 280, kReverbDisplayFullHeight);
    EXPECT_FLOAT_EQ(reverb.left.track.area.getHeight(), 8.0f);
    EXPECT_FLOAT_EQ(reverb.right.track.area.getHeight(), 8.0f);
    const auto shorterReverb = reverbDisplayModel(ReverbMeterSnapshot {}, 280, kReverbDisplayFullHeight - 1);
    EXPECT_LT(shorterReverb.right.track.area.getHeight(), 8.0f);
}
