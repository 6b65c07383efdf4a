/*
 * Checks that typing something other than a number into a slider's text box leaves its value
 * alone. The text rule is tested by itself first, then through a lane's volume slider, where the
 * text goes in as if typed and the lane's volume callback records what is sent.
 */
#include "mixui/track-lane.h"
#include "mixui/typed-number-slider.h"

#include <gtest/gtest.h>

namespace
{
// JUCE keeps a slider's text box as a child label. Returns null when there is none, so callers
// must check.
juce::Label* textBoxOf(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}
} // namespace

TEST(TypedNumberSlider, textBeginsWithANumberOnlyWithADigitAfterItsSignAndPoint)
{
    // Leading spaces, one sign and a bare decimal point are allowed, and text after the number is
    // ignored. A digit must still follow: "-" and "." alone fail.
    const std::pair<const char*, bool> rows[] = {
        { "97", true },  { "  128 bpm", true }, { "+90", true }, { "-5", true }, { ".5", true }, { "-.5 dB", true },
        { "abc", false }, { "", false },         { " ", false },  { "bpm 120", false }, { "-", false }, { ".", false },
        { "+x", false },  { " dB", false },
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(beginsWithNumber(text), expected) << '"' << text << '"';
}

TEST(TypedNumberSlider, aTypoInALanesVolumeBoxKeepsItsVolumeAndANumberSetsIt)
{
    TrackLane lane;
    std::vector<float> volumes;
    lane.onLaneVolume = [&volumes](int, int, float db) { volumes.push_back(db); };
    // Set silently, so the list of sent volumes is still empty when the typing starts.
    lane.volumeSlider.setValue(-12.0, juce::dontSendNotification);
    auto* box = textBoxOf(lane.volumeSlider);
    ASSERT_NE(box, nullptr);

    // The synchronous notification runs the slider's handling before setText returns, so the
    // results can be checked at once.
    box->setText("loud", juce::sendNotificationSync);
    EXPECT_EQ(lane.volumeSlider.getValue(), -12.0);
    EXPECT_TRUE(volumes.empty()) << "nothing changed, so nothing is sent";
    EXPECT_EQ(box->getText().toStdString(), "-12") << "the box shows the volume it kept";

    box->setText("-6 dB", juce::sendNotificationSync);
    EXPECT_EQ(lane.volumeSlider.getValue(), -6.0);
    EXPECT_EQ(volumes, (std::vector<float> { -6.0f }));
}
