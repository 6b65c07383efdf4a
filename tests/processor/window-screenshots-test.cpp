/*
 * Draws the editor over a real processor without showing it, and checks labels, positions and
 * single pixels as well as stored reference pictures. The processor is built once for the suite,
 * while each test gets its own editor and puts the song and playhead back afterwards. Tests that
 * change parts, the playhead or the window size call refreshLanes or timerCallback themselves
 * before they read lanes or pixels.
 */
#include "editor/veltor-tromz-editor.h"

#include "editor/timeline-math.h"
#include "mixui/reference-image.h"
#include "mixui/track-lane-rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The window over the studio's real processor and its default song, as a producer first sees
// it: the song's summary on the status line, one time axis from the ruler down every lane,
// and a part whose sound was replaced. Each look is kept as a reference screenshot.
namespace
{
// Index of the melody track in the window's partsShown and partLanes; the song is asked with
// TrackId::Melody instead.
constexpr int kMelody = 6;
// Where the playhead stands in the screenshots: bar 37 of the default song.
constexpr double kPlayheadBeats = 37.0 * 4.0;
// The playhead drawn over a lane's body or the ruler: near white.
bool isPlayheadPixel(juce::Colour colour)
{
    // All three channels must be high, so a strong lane colour such as pure red (255, 0, 0) is
    // turned down, while a white line blended a little with its background still passes.
    return colour.getRed() > 170 && colour.getGreen() > 170 && colour.getBlue() > 160;
}

class WindowScreenshots : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { studio = std::make_unique<VeltorTromzProcessor>(); }
    static void TearDownTestSuite() { studio.reset(); }

    void SetUp() override
    {
        // Copied before the test can edit the song, so that TearDown has the untouched one to put
        // back.
        savedSong = studio->copyArrangement();
        window = std::make_unique<VeltorTromzEditor>(*studio);
        // Plug-in discovery would rewrite SCAN PLUGINS while the machine's plug-ins are probed.
        window->nextDiscoveryMs = std::numeric_limits<double>::max();
    }

    void TearDown() override
    {
        // The editor was built on the processor, so it goes first, before the song changes under
        // it and before the suite destroys the processor.
        window.reset();
        studio->playheadBeats = 0.0;
        studio->setSong(savedSong);
    }

    juce::Image contentArea(juce::Rectangle<int> area)
    {
        // At scale 1.0 a position in the content is also a pixel index in the picture, as long as
        // the area starts at 0, 0. Parts of the area outside the content are clipped off.
        return window->content.createComponentSnapshot(area, true, 1.0f);
    }

    /** Where the timeline draws the playhead, in content coordinates. */
    double rulerPlayheadX() const
    {
        // Beats become seconds at the song's tempo, are held between 0 and the song's length, and
        // are scaled to the ruler's width. At 120 bpm, beat 148 is 148 x 60 / 120 = 74 seconds,
        // which is halfway along the ruler in a song of 148 seconds. The lower bound of 1 on the
        // tempo avoids a division by zero.
        const auto& timeline = window->timeline;
        const double length = timeline::songSeconds(timeline.neuralTakeMode, timeline.takeSeconds, timeline.bars, timeline.bpm);
        const double seconds = std::clamp(timeline.playheadBeats * 60.0 / std::max(timeline.bpm, 1), 0.0, length);
        return timeline.getX() + timeline::kRulerInset + seconds / length * timeline::rulerWidth(timeline.getWidth());
    }

    std::vector<TrackLane*> shownLanes()
    {
        // The pointers lead into the window's own lane arrays, so they hold only while the window
        // lives.
        std::vector<TrackLane*> shown;
        for (auto& lane : window->lanes)
            if (lane.isVisible())
                shown.push_back(&lane);
        for (auto& track : window->partLanes)
            for (auto& lane : track)
                if (lane.isVisible())
                    shown.push_back(&lane);
        for (auto& lane : window->vocalLanes)
            if (lane.isVisible())
                shown.push_back(&lane);
        return shown;
    }

    static inline std::unique_ptr<VeltorTromzProcessor> studio;
    std::unique_ptr<VeltorTromzEditor> window;
    Arrangement savedSong;
};
} // namespace

TEST_F(WindowScreenshots, theStartUpWindowShowsTheSongsSummaryOnItsStatusLine)
{
    juce::String summary;
    {
        const juce::ScopedLock hold(studio->stateLock);
        summary = studio->songSummaryLine();
    }
    EXPECT_EQ(window->statusLabel.getText(), summary);
    // A timer tick must leave the summary standing, so the label is checked before and after one.
    window->timerCallback();
    EXPECT_EQ(window->statusLabel.getText(), summary);
    auto shown = contentArea({ 0, 0, 1040, 560 });
    {
        // SCAN PLUGINS follows the discovery of this machine's plug-ins.
        juce::Graphics g(shown);
        g.setColour(juce::Colours::black);
        g.fillRect(window->scanPluginsButton.getBounds());
    }
    EXPECT_EQ(referenceimage::compareImageWithReference(shown, "window-start-up"), "");
}

TEST_F(WindowScreenshots, oneSongTimeIsOneXOnTheRulerAndEveryLaneAtEverySize)
{
    // Opening the parts of tracks 0 and 6 brings part lanes into the comparison, next to the main
    // lanes.
    window->partsShown[kMelody] = true;
    window->partsShown[0] = true;
    window->refreshLanes();
    studio->playheadBeats = kPlayheadBeats;

    for (const auto& size : { juce::Point<int> { 1040, 760 }, juce::Point<int> { 720, 480 }, juce::Point<int> { 1500, 900 } })
    {
        window->setSize(size.x, size.y);
        window->timerCallback();
        const auto page = contentArea(window->content.getLocalBounds());
        const double rulerX = rulerPlayheadX();
        // The pixel column the playhead falls in: an x of 412.7 lies in column 412.
        const int column = static_cast<int>(std::floor(rulerX));
        EXPECT_TRUE(isPlayheadPixel(page.getPixelAt(column, window->timeline.getY() + 34)))
            << "the ruler's playhead at " << size.x << " x " << size.y;
        const auto lanes = shownLanes();
        ASSERT_GT(lanes.size(), 10u) << "main lanes, KICK and MELODY parts and the REC lane";
        for (auto* lane : lanes)
        {
            const auto body = lane->bodyBounds;
            // beatX works within the lane, so the lane's own x is added to compare it with the
            // ruler in content coordinates. The ruler's x came from seconds and this one comes
            // from beats, so the two calculations check each other.
            const double laneX = lane->getX() + tracklane::beatX(lane->playheadBeats, lane->beatsSpanned(), body);
            EXPECT_NEAR(laneX, rulerX, 0.5) << lane->nameLabel.getText() << " at " << size.x << " x " << size.y;
            EXPECT_EQ(lane->getX() + body.getX(), window->timeline.getX() + timeline::kRulerInset)
                << lane->nameLabel.getText() << ": every body starts under the ruler's start";
            EXPECT_EQ(lane->getX() + body.getRight(), window->timeline.getRight() - timeline::kRulerInset)
                << lane->nameLabel.getText() << ": and ends under its end";
            EXPECT_TRUE(isPlayheadPixel(page.getPixelAt(column, lane->getY() + 9)))
                << lane->nameLabel.getText() << " at " << size.x << " x " << size.y;
            // Main lane 0 is the yardstick for the chip columns of main, part and vocal lanes
            // alike.
            EXPECT_EQ(lane->getX() + lane->muteChip.getX(), window->lanes[0].muteChip.getX() + window->lanes[0].getX())
                << lane->nameLabel.getText() << ": the mute column lines up";
            EXPECT_EQ(lane->getX() + lane->fxChip.getX(), window->lanes[0].fxChip.getX() + window->lanes[0].getX())
                << lane->nameLabel.getText() << ": the FX column lines up";
        }
        // The FX SAMPLES name stays on one line.
        auto& fxSamples = window->lanes[7];
        // The label's border takes room from the text, so it is added before comparing; a label
        // that is too narrow would squeeze or wrap the name.
        EXPECT_LE(fxSamples.nameLabel.getFont().getStringWidthFloat("FX SAMPLES")
                      + fxSamples.nameLabel.getBorderSize().getLeftAndRight(),
                  fxSamples.nameLabel.getWidth());
    }

    // The loop ends at 1500 x 900, so the size of the reference picture is set again first.
    window->setSize(1040, 760);
    window->timerCallback();
    const auto& first = window->lanes[0];
    EXPECT_EQ(referenceimage::compareImageWithReference(
                  contentArea({ 0, window->timeline.getY(), 1040, first.getY() + 420 - window->timeline.getY() }),
                  "window-lanes-playhead"),
              "");
}

TEST_F(WindowScreenshots, aReplacedPartShowsItsNewSound)
{
    const auto song = studio->copyArrangement();
    const auto& parts = song.parts(TrackId::Melody);
    int part = -1;
    for (size_t index = 0; index < parts.size() && part < 0; ++index)
        if (!parts[index].notes.empty())
            part = static_cast<int>(index);
    // Fatal, because -1 cast to size_t below would index far outside the parts.
    ASSERT_GE(part, 0);
    auto kalimba = std::make_shared<RenderedInstrument>();
    kalimba->name = "Kalimba";
    kalimba->audio.setSize(2, 64);
    // setSize alone leaves the samples undefined.
    kalimba->audio.clear();
    // The song above is a copy, so the change has to go through editSong to reach the window. The
    // index found in the copy serves here and for the window's lanes.
    studio->editSong([&](Arrangement& edited) { edited.parts(TrackId::Melody)[static_cast<size_t>(part)].instrument = kalimba; });

    window->partsShown[kMelody] = true;
    window->refreshLanes();
    auto& lane = window->partLanes[kMelody][static_cast<size_t>(part)];
    EXPECT_EQ(lane.nameLabel.getText(), "KALIMBA");
    EXPECT_EQ(referenceimage::compareImageWithReference(contentArea(lane.getBounds()), "window-replaced-part"), "");
}
