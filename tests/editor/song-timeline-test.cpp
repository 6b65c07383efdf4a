/*
 * Covers the song strip and the arithmetic beneath it: time labels, ruler spacing, song length and
 * the conversion of a click into a seek. The timeline functions are tested with plain numbers,
 * including NaN and out-of-range input. The SongTimeline tests send built mouse events to a strip
 * of known width, so that pixels, seconds and beats can be compared exactly.
 */
#include "editor/song-timeline.h"
#include "editor/timeline-math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a single left press at x without any real input. The height is fixed at 30, inside the 50
// px strip, and the component is both target and origin, so x needs no conversion.
juce::MouseEvent clickAt(juce::Component& component, float x)
{
    const juce::Point<float> position { x, 30.0f };
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}
} // namespace

TEST(SongTimeline, formatsWholeMinutesAndSecondsRoundedTowardZero)
{
    // Fractions are dropped, not rounded: 65.9 s gives 1:05. Negative and NaN times fall back to
    // 0:00.
    const std::pair<double, const char*> cases[] {
        { 65.9, "1:05" }, { 0.0, "0:00" }, { 59.999, "0:59" }, { 600.0, "10:00" }, { -3.0, "0:00" }, { kNaN, "0:00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(timeline::formatMinutesSeconds(seconds), text) << seconds;
}

TEST(SongTimeline, theRulerStepKeepsLabelsApart)
{
    struct Case
    {
        double seconds;
        int ruler;
        double step;
    };
    // Up to 30 s the step starts at 5, beyond that at 15, and it doubles until the labels fit at
    // 46 px each. For 30 s on 100 px, 5 needs 276 px and 10 needs 138, so 20 with 69 px is taken.
    const Case cases[] {
        { 30.0, 992, 5.0 },  { 31.0, 992, 15.0 }, { 180.0, 584, 15.0 },
        { 180.0, 500, 30.0 }, // 180 / 15 * 46 = 552 does not fit, so the step doubles
        { 30.0, 100, 20.0 }, { 0.001, 1, 5.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeline::rulerStepSeconds(c.seconds, c.ruler), c.step) << c.seconds << " s on " << c.ruler << " px";
}

TEST(SongTimeline, theSongLengthComesFromTheTakeOrFromBarsAndTempo)
{
    // Without a take the length is bars * 4 beats * 60 / tempo: 8 * 4 * 60 / 120 = 16 s. With a
    // take, its own length of 99 s wins.
    EXPECT_DOUBLE_EQ(timeline::songSeconds(false, 99.0, 8, 120), 16.0);
    EXPECT_DOUBLE_EQ(timeline::songSeconds(true, 99.0, 8, 120), 99.0);
    EXPECT_DOUBLE_EQ(timeline::songSeconds(false, 0.0, 1, 0), 240.0);   // a tempo of 0 counts as 1
    EXPECT_DOUBLE_EQ(timeline::songSeconds(true, 0.0, 8, 120), 0.001);  // never zero
    EXPECT_DOUBLE_EQ(timeline::songSeconds(true, kNaN, 8, 120), 0.001);
}

TEST(SongTimeline, aClickNearARulerLabelSeeksExactlyThere)
{
    // 20 bars at 140 BPM last 240 / 7 s; the ruler runs 992 px with labels every 15 s.
    SongTimeline strip;
    strip.setSize(1008, 50);
    strip.bars = 20;
    strip.bpm = 140;
    const double length = strip.songSeconds();
    // The ruler starts 8 px in, so the 15 s label sits at 8 + 0.4375 * 992 = 442 px.
    const double labelX = 8.0 + 15.0 / length * 992.0;
    std::vector<double> seeks;
    strip.onSeek = [&seeks](double beats) { seeks.push_back(beats); };

    strip.mouseDown(clickAt(strip, static_cast<float>(labelX + 3.0)));
    ASSERT_EQ(seeks.size(), 1u);
    // A press 3 px off the label snaps to 15 s, and onSeek reports beats: 15 * 140 / 60 = 35.
    EXPECT_DOUBLE_EQ(seeks[0], 35.0);

    // Five pixels away the time is no longer the label's but about 15.17 s. Positions outside the
    // ruler are held to the start or the end of the song.
    const double fivePixelsAway = strip.timeAtX(static_cast<float>(labelX + 5.0));
    EXPECT_NEAR(fivePixelsAway, 15.0 + 5.0 / 992.0 * length, 1e-4);
    EXPECT_DOUBLE_EQ(strip.timeAtX(2.0f), 0.0);
    EXPECT_DOUBLE_EQ(strip.timeAtX(2000.0f), length);
}

TEST(SongTimeline, hoveringTellsWhereAClickWouldJump)
{
    SongTimeline strip;
    strip.setSize(1008, 50);
    strip.bars = 20;
    strip.bpm = 140;
    strip.mouseMove(clickAt(strip, 8.0f + static_cast<float>(15.0 / strip.songSeconds() * 992.0)));
    EXPECT_EQ(strip.getTooltip(), "Jump to 0:15");
}

TEST(TimelineSeek, aNeuralTakeSeeksToItsSampleAndNeverPastItsEnds)
{
    struct Case
    {
        const char* name;
        double beats;
        int bpm;
        double rate;
        int length;
        double samples, seconds;
    };
    // Beats become seconds by 60 / tempo and then samples by the rate: 8 beats at 120 are 4 s, or
    // 176400 samples. The upper bound is length - 1, so a seek past 44100 samples lands on 44099.
    // Without samples or a usable rate both results are 0.
    const Case cases[] {
        { "8 beats at 120 BPM", 8.0, 120, 44100.0, 441000, 176400.0, 4.0 },
        { "past the end lands on the last sample", 1000.0, 120, 44100.0, 44100, 44099.0, 44099.0 / 44100.0 },
        { "before the start", -4.0, 120, 44100.0, 44100, 0.0, 0.0 },
        { "an empty take", 8.0, 120, 44100.0, 0, 0.0, 0.0 },
        { "a take without audio has rate 0", 8.0, 120, 0.0, 0, 0.0, 0.0 },
        { "an unknown rate", 8.0, 120, kNaN, 100, 0.0, 0.0 },
        { "a tempo of 0 counts as 1", 1.0, 0, 100.0, 100000, 6000.0, 60.0 },
    };
    for (const auto& c : cases)
    {
        const auto seek = timeline::takeSeek(c.beats, c.bpm, c.rate, c.length);
        EXPECT_DOUBLE_EQ(seek.samples, c.samples) << c.name;
        EXPECT_DOUBLE_EQ(seek.seconds, c.seconds) << c.name;
        EXPECT_FALSE(std::isnan(seek.seconds)) << c.name;
    }
}

TEST(TimelineSeek, aComposedSongNeverSeeksBeforeItsStart)
{
    EXPECT_EQ(timeline::songSeekBeats(-3.0), 0.0);
    EXPECT_EQ(timeline::songSeekBeats(kNaN), 0.0);
    EXPECT_EQ(timeline::songSeekBeats(12.5), 12.5);
}
