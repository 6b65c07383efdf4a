/*
 * Works the REC lanes through the window's buttons and callbacks, then checks the vocal bank, the
 * transport and what the lanes show. Arming a lane and pressing PLAY opens the microphone at the
 * playhead, and the capture becomes a take once ARM, PLAY or the window's timer ends it. Tests
 * play the audio device themselves by calling the bank's callback, so nothing depends on real
 * time. The processor is shared by the suite, so the fixture empties the bank and resets the
 * transport before it builds each window.
 */
#include "editor/veltor-tromz-editor.h"

#include "common/paths.h"

#include <gtest/gtest.h>

// The REC lanes over the studio's real processor. The microphone is a stand-in that either
// fails to open or captures whatever the test feeds the bank's device callback.
namespace
{
// At this rate 480 samples last 0.01 s and 48000 fill one second, which the tests use to size
// their takes.
constexpr double kMicrophoneRate = 48000.0;

// One request to open the microphone, with the times in seconds as the window worked them out from
// the transport.
struct Opening
{
    int slot;
    double startSeconds, songLengthSeconds;
};

class RecordingWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { studio = std::make_unique<VeltorTromzProcessor>(); }
    static void TearDownTestSuite() { studio.reset(); }

    void SetUp() override
    {
        // Has to come before the window is built, because a window adds its first lane only to a
        // bank that has none.
        studio->vocals.removeAllSlots();
        studio->armedVocalSlot = -1;
        studio->setPlaying(false);
        // -1 means that no seek is waiting. A seek left by an earlier test would otherwise be
        // taken for one this test caused.
        studio->pendingSeekBeats = -1.0;
        // A fixed tempo and length keep the sums simple: 120 BPM is two beats a second, and 8 bars
        // are 32 beats or 16 s.
        studio->editSong([](Arrangement& song) {
            song.bpm = 120;
            song.bars = 8;
        });
        window = std::make_unique<VeltorTromzEditor>(*studio);
        window->openMicrophone = [this](int slot, double startSeconds, double songLengthSeconds) {
            openings.push_back({ slot, startSeconds, songLengthSeconds });
            // The request is recorded even when the microphone is set to fail. In that case
            // startCapture is skipped, so the bank stays idle and the window is told false.
            return microphoneWorks && studio->vocals.startCapture(slot, kMicrophoneRate, startSeconds, songLengthSeconds);
        };
        window->showWarning = [this](const juce::String& title, const juce::String& message) {
            warnings.add(title + " / " + message);
        };
        window->revealFile = [this](const juce::File& file) { revealed.push_back(file); };
    }

    void TearDown() override
    {
        // A capture still running when a test ends is closed here, so the next test does not
        // inherit a recording bank.
        studio->vocals.commitTake();
        window.reset();
        studio->setPlaying(false);
    }

    /** What the microphone hears during one device block. */
    static void sing(int samples, float level)
    {
        // One channel of constant level, handed over in a single callback on the test's thread. A
        // constant level makes the expected peaks equal to it.
        std::vector<float> voice(static_cast<size_t>(samples), level);
        const float* inputs[] { voice.data() };
        studio->vocals.audioDeviceIOCallbackWithContext(inputs, 1, nullptr, 0, samples, {});
    }

    /** A take recorded straight into the bank, without the window. */
    static void recordTake(int slot, int samples)
    {
        // The song length of 10 s is far more than the takes made this way, so the capture ends by
        // commitTake and not by filling up. A refused capture ends this helper but not the test
        // that called it.
        ASSERT_TRUE(studio->vocals.startCapture(slot, kMicrophoneRate, 0.0, 10.0));
        sing(samples, 0.5f);
        studio->vocals.commitTake();
    }

    static inline std::unique_ptr<VeltorTromzProcessor> studio;
    std::unique_ptr<VeltorTromzEditor> window;
    bool microphoneWorks = true;
    std::vector<Opening> openings;
    juce::StringArray warnings;
    std::vector<juce::File> revealed;
};
} // namespace

TEST_F(RecordingWindow, aWindowOpensWithOneRecLaneAndAddRecAddsUpToEight)
{
    EXPECT_EQ(studio->vocals.getSlotCount(), 1);
    EXPECT_TRUE(window->vocalLanes[0].isVisible());
    EXPECT_EQ(window->vocalLanes[0].nameLabel.getText(), "VOCALS");
    EXPECT_EQ(window->vocalLanes[0].midiChip.text, "ARM");

    window->addRecButton.onClick();
    EXPECT_EQ(window->statusLabel.getText(), "REC 2 added - ARM the lane, seek, then press PLAY.");
    EXPECT_TRUE(window->vocalLanes[1].isVisible());
    EXPECT_EQ(window->vocalLanes[1].nameLabel.getText(), "VOCAL 2");
    // Slots 0 and 1 exist already, so slots 2 to 7 bring the bank to eight and the next press
    // meets the limit.
    for (int slot = 2; slot < 8; ++slot)
        window->addVocalLane();
    EXPECT_EQ(studio->vocals.getSlotCount(), 8);
    window->addRecButton.onClick();
    EXPECT_EQ(window->statusLabel.getText(), "Vocal track limit reached (8).");
    EXPECT_EQ(studio->vocals.getSlotCount(), 8);

    window.reset();
    window = std::make_unique<VeltorTromzEditor>(*studio);
    EXPECT_EQ(studio->vocals.getSlotCount(), 8) << "a bank with slots gets none added";
}

TEST_F(RecordingWindow, armThenPlayWithoutAMicrophoneWarnsAndTheLaneStaysArmed)
{
    microphoneWorks = false;
    window->vocalLanes[0].midiChip.onClick();
    EXPECT_EQ(studio->armedVocalSlot.load(), 0);
    EXPECT_EQ(window->vocalLanes[0].midiChip.text, "ARMED");
    EXPECT_EQ(window->statusLabel.getText(), "Armed: seek to the hook or verse, then press PLAY to record.");

    // The lane is armed, so PLAY tries the microphone. When that fails the song must not start
    // either, or the user would sing along to a take that is not being recorded.
    window->playButton.onClick();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], "Recording could not start / Microphone unavailable. Check microphone permission and input "
                           "settings.");
    EXPECT_EQ(studio->armedVocalSlot.load(), 0);
    EXPECT_EQ(window->vocalLanes[0].midiChip.text, "ARMED");
    EXPECT_FALSE(studio->playing.load()) << "nothing plays";
    EXPECT_EQ(window->playButton.getButtonText(), "PLAY");

    window->onArmVocal(0);
    EXPECT_EQ(studio->armedVocalSlot.load(), -1) << "ARM on the armed lane disarms it";
    EXPECT_EQ(window->vocalLanes[0].midiChip.text, "ARM");
}

TEST_F(RecordingWindow, anArmedPlayRecordsFromThePlayheadUntilArmStopsItAndThenPlayOnlyPlays)
{
    // The playhead is set directly, with no seek, and PLAY has to turn this beat into the start
    // time of the recording.
    studio->positionBeats = 8.0;
    window->onArmVocal(0);
    window->togglePlayback();
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].slot, 0);
    EXPECT_DOUBLE_EQ(openings[0].startSeconds, 4.0) << "beat 8 at 120 BPM";
    EXPECT_DOUBLE_EQ(openings[0].songLengthSeconds, 16.0);
    EXPECT_EQ(studio->vocals.getRecordingSlot(), 0);
    EXPECT_TRUE(studio->playing.load());
    EXPECT_EQ(window->vocalLanes[0].midiChip.text, "STOP");
    EXPECT_TRUE(window->vocalLanes[0].midiChip.active);

    sing(480, 0.5f);
    // The chip that armed the lane reads STOP while it records, and the same click now ends the
    // take, stops the song and disarms the lane.
    window->vocalLanes[0].midiChip.onClick();
    EXPECT_EQ(studio->vocals.getRecordingSlot(), -1);
    EXPECT_EQ(studio->armedVocalSlot.load(), -1) << "the next take needs a new ARM";
    EXPECT_FALSE(studio->playing.load());
    const auto& lane = window->vocalLanes[0];
    EXPECT_EQ(lane.midiChip.text, "ARM");
    EXPECT_TRUE(lane.hasTake);
    EXPECT_TRUE(lane.wavChip.isVisible());
    EXPECT_EQ(lane.sampleChip.text, "CLEAR");
    EXPECT_TRUE(lane.sampleChip.isVisible());
    EXPECT_DOUBLE_EQ(lane.takeSeconds, 0.01);
    EXPECT_DOUBLE_EQ(lane.clipOffsetSeconds, 4.0);
    EXPECT_DOUBLE_EQ(lane.songSeconds, 16.0);
    // 480 samples over 64 bins are 7.5 a bin, so no bin is empty and each one shows the constant
    // level.
    ASSERT_EQ(lane.peaks.size(), 64u);
    for (const float peak : lane.peaks)
        EXPECT_FLOAT_EQ(peak, 0.5f);

    // No lane is armed any more, so this press starts the song without asking for the microphone
    // and the number of openings stays at one.
    window->togglePlayback();
    EXPECT_TRUE(studio->playing.load());
    EXPECT_EQ(openings.size(), 1u);
    EXPECT_EQ(studio->vocals.getRecordingSlot(), -1);
}

TEST_F(RecordingWindow, aRecordingWhoseTransportStoppedIsCommittedByTheTimer)
{
    window->onArmVocal(0);
    window->togglePlayback();
    // The song is still playing, so this call has to leave the recording alone. The same call
    // below commits it once the transport has stopped.
    window->endRecordingWithTransport();
    ASSERT_EQ(studio->vocals.getRecordingSlot(), 0);
    sing(100, 0.25f);
    studio->setPlaying(false);
    window->endRecordingWithTransport();
    EXPECT_EQ(studio->vocals.getRecordingSlot(), -1);
    EXPECT_EQ(studio->armedVocalSlot.load(), -1);
    EXPECT_TRUE(studio->vocals.slotHasTake(0));
    EXPECT_EQ(window->vocalLanes[0].midiChip.text, "ARM");
}

TEST_F(RecordingWindow, aTakeThatFillsTheRestOfTheSongIsCommittedAndTheNextPlayOnlyPlays)
{
    // Beat 30 of 32 is 15 s into a song of 16 s, which leaves room for one second, or 48000
    // samples.
    studio->positionBeats = 30.0;
    window->onArmVocal(0);
    window->togglePlayback();
    ASSERT_EQ(openings.size(), 1u);
    ASSERT_DOUBLE_EQ(openings[0].songLengthSeconds - openings[0].startSeconds, 1.0) << "the last second of 16";
    window->endRecordingWithTransport();

    // The loop plays on past its end while the microphone fills the last second.
    sing(static_cast<int>(kMicrophoneRate) + 512, 0.5f);
    ASSERT_EQ(studio->vocals.getRecordingSlot(), -1);
    ASSERT_TRUE(studio->playing.load());
    // The bank has already stopped, but it takes the window's tick to store the take, disarm the
    // lane and update its chips.
    window->timerCallback();
    EXPECT_EQ(studio->armedVocalSlot.load(), -1) << "the next take needs a new ARM";
    EXPECT_TRUE(studio->vocals.slotHasTake(0));
    EXPECT_EQ(window->vocalLanes[0].midiChip.text, "ARM");
    EXPECT_TRUE(window->vocalLanes[0].hasTake);

    // The song was still playing, so the first press stops it and the second starts it again.
    window->togglePlayback();
    window->togglePlayback();
    EXPECT_TRUE(studio->playing.load());
    EXPECT_EQ(openings.size(), 1u) << "PLAY after the take plays it back";
    EXPECT_EQ(studio->vocals.getRecordingSlot(), -1);
    EXPECT_TRUE(studio->vocals.slotHasTake(0));
}

TEST_F(RecordingWindow, playPressedAsATakeFillsTheSongsEndKeepsThatTake)
{
    studio->positionBeats = 30.0;
    window->onArmVocal(0);
    window->togglePlayback();
    // The capture is now full but not yet stored, and no tick has run to do it.
    sing(static_cast<int>(kMicrophoneRate) + 512, 0.5f);
    studio->setPlaying(false);

    // Pressed before the window's next tick.
    window->togglePlayback();
    EXPECT_EQ(openings.size(), 1u) << "no new take over the one that just filled";
    EXPECT_TRUE(studio->vocals.slotHasTake(0));
    EXPECT_EQ(studio->armedVocalSlot.load(), -1);
    EXPECT_FALSE(studio->vocals.hasFilledCapture()) << "the microphone is closed";
}

TEST_F(RecordingWindow, clipOffsetsAreHeldToTenMinutesAndAnEmptyLaneMovesThePlayhead)
{
    // The second lane stays without a take, so both outcomes are covered: a lane with a take moves
    // only its clip, an empty one moves the playhead as well.
    window->addVocalLane();
    recordTake(0, 480);
    window->vocalLanes[0].onVocalOffset(900.0);
    EXPECT_EQ(studio->vocals.getSlotStartSeconds(0), 600.0);
    window->onVocalOffset(0, -2.0);
    EXPECT_EQ(studio->vocals.getSlotStartSeconds(0), 0.0);
    EXPECT_EQ(studio->pendingSeekBeats.load(), -1.0) << "a clip holding a take leaves the playhead";

    window->onVocalOffset(1, 6.0);
    EXPECT_EQ(studio->vocals.getSlotStartSeconds(1), 6.0);
    // exchange reads the waiting seek and puts -1 back in one step, so none is left behind in the
    // shared processor.
    EXPECT_EQ(studio->pendingSeekBeats.exchange(-1.0), 12.0) << "6 s at 120 BPM";
}

TEST_F(RecordingWindow, clipOffsetsSentWhileALaneRecordsAreIgnoredWhole)
{
    window->addVocalLane();
    recordTake(0, 480);
    window->onVocalOffset(0, 3.0);
    // Started on the bank directly while the song stands still, so it is the recording alone that
    // makes the window refuse the offsets, for the lane with a take as well as for the one being
    // recorded.
    ASSERT_TRUE(studio->vocals.startCapture(1, kMicrophoneRate, 0.0, 10.0));
    window->onVocalOffset(0, 30.0);
    window->onVocalOffset(1, 30.0);
    EXPECT_EQ(studio->vocals.getSlotStartSeconds(0), 3.0);
    EXPECT_EQ(studio->pendingSeekBeats.load(), -1.0) << "the song never moves under a recording";
}

TEST_F(RecordingWindow, theTimelineDoesNotMoveTheSongUnderARecording)
{
    window->onArmVocal(0);
    window->togglePlayback();
    ASSERT_EQ(studio->vocals.getRecordingSlot(), 0);
    window->timeline.onSeek(16.0);
    EXPECT_EQ(studio->pendingSeekBeats.load(), -1.0);

    // PLAY during a recording stops it and stores the take, after which the seek below is
    // accepted.
    window->togglePlayback();
    ASSERT_EQ(studio->vocals.getRecordingSlot(), -1);
    window->timeline.onSeek(16.0);
    EXPECT_EQ(studio->pendingSeekBeats.exchange(-1.0), 16.0) << "once the take is in, the timeline seeks again";
}

TEST_F(RecordingWindow, exportWritesTheTakeAndClearEmptiesTheLane)
{
    window->onExportVocal(0);
    EXPECT_TRUE(revealed.empty()) << "a lane without a take exports nothing";

    recordTake(0, 480);
    window->onVocalOffset(0, 2.0);
    // The chip and the direct call lead to the same export, so the file is shown twice under one
    // name. That name counts lanes from 1, so slot 0 becomes number 1.
    window->vocalLanes[0].wavChip.onClick();
    window->onExportVocal(0);
    const auto expected = paths::documentsFolder().getChildFile("VELTOR Tromz Exports/VELTOR_vocal_1.wav");
    ASSERT_EQ(revealed.size(), 2u);
    EXPECT_EQ(revealed[1], expected) << "a second export replaces the first";
    EXPECT_TRUE(expected.existsAsFile());
    EXPECT_EQ(window->statusLabel.getText(), "Vocal WAV exported.");

    window->vocalLanes[0].muteChip.onClick();
    EXPECT_TRUE(studio->vocals.isSlotMuted(0));
    EXPECT_TRUE(window->vocalLanes[0].muted);
    window->onVocalMute(0);

    // The chip that reads CLEAR while the lane holds a take. Clearing also puts the clip's start
    // back from 2 s to 0, so the next take does not inherit it.
    window->vocalLanes[0].sampleChip.onClick();
    EXPECT_EQ(window->statusLabel.getText(), "REC 1 cleared.");
    EXPECT_FALSE(studio->vocals.slotHasTake(0));
    EXPECT_EQ(studio->vocals.getSlotStartSeconds(0), 0.0);
    EXPECT_FALSE(window->vocalLanes[0].wavChip.isVisible());
    EXPECT_FALSE(window->vocalLanes[0].sampleChip.isVisible());
}

TEST_F(RecordingWindow, clearOfTheRecordingLaneEndsTheRecordingAndLeavesItEmpty)
{
    window->onArmVocal(0);
    window->togglePlayback();
    sing(480, 0.5f);
    // The recording has to end before the lane is emptied. A commit that came after the clear
    // would put the 480 samples just captured back into the lane.
    window->onClearVocal(0);
    EXPECT_EQ(studio->vocals.getRecordingSlot(), -1);
    EXPECT_FALSE(studio->vocals.slotHasTake(0));
    EXPECT_EQ(studio->vocals.getSlotStartSeconds(0), 0.0);
}
