/*
 * Pins down the geometry rules in the tracklane namespace and the behaviour of the TrackLane
 * component built on them. The rules are plain functions checked with worked numbers: bar lines,
 * header boxes, clip offsets and playhead position. The component is driven without a screen, by
 * calling its setters, chip callbacks and mouse handlers directly and recording what its own
 * callbacks report. setTrack and setVocalLane switch one lane between its two kinds, so some cases
 * check that nothing of the earlier kind is left over.
 */
#include "mixui/track-lane-rules.h"
#include "mixui/track-lane.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

TEST(TrackLane, barLinesMarkEveryBarOrEveryEighthBarOfALongSong)
{
    // Lines fall only between bars, not at the song's start or end. 20 bars get lines at 8 and 16,
    // while 16 bars still get one at each of 1 to 15. A single bar has no inner boundary, so its
    // list is empty, as it is for 0 bars.
    EXPECT_EQ(tracklane::barLineBars(20), (std::vector<int> { 8, 16 }));
    EXPECT_EQ(tracklane::barLineBars(16).size(), 15u);
    EXPECT_EQ(tracklane::barLineBars(16).front(), 1);
    EXPECT_EQ(tracklane::barLineBars(16).back(), 15);
    EXPECT_TRUE(tracklane::barLineBars(1).empty());
    EXPECT_TRUE(tracklane::barLineBars(0).empty());
}

TEST(TrackLane, aMutedLaneDimsItsNotesAndItsAccentBar)
{
    EXPECT_EQ(tracklane::noteAlpha(true), 0x47);
    EXPECT_EQ(tracklane::accentAlpha(true), 0x59);
    EXPECT_EQ(tracklane::noteAlpha(false), 0xeb);
    EXPECT_EQ(tracklane::accentAlpha(false), 0xd9);

    // The accent bar is drawn in the lane colour at that alpha over the muted card.
    TrackLane lane;
    lane.setSize(600, 44);
    TrackPattern pattern;
    pattern.colour = 0xffff0000;
    lane.setTrack(pattern, 8, kTicksPerQuarter, 140);
    lane.setMuted(true);
    const auto image = lane.createComponentSnapshot(lane.getLocalBounds(), true, 1.0f);
    // The pixel lies inside the accent bar at half the lane's height of 44. Alpha 0x59 is 89 of
    // 255, about 0.35, so red comes to 21 + 0.35 * 234, about 103, and green to 21 * 0.65, about
    // 14. The tolerance of 2 absorbs rounding in the blend.
    const auto accent = image.getPixelAt(5, 22);
    const auto expected = juce::Colour(0xff15151a).overlaidWith(juce::Colour(0x59ff0000));
    EXPECT_NEAR(accent.getRed(), expected.getRed(), 2);
    EXPECT_NEAR(accent.getGreen(), expected.getGreen(), 2);
}

TEST(TrackLane, acceptsDroppedAudioFilesOfAnyCaseButNeverAFolder)
{
    const auto folder = sandbox::freshFolder("lane-drops");
    const auto flac = folder.getChildFile("X.FLAC");
    ASSERT_TRUE(flac.replaceWithText("not really audio"));
    // A directory with an audio extension: only a look at the disk can tell it from a file.
    const auto wavFolder = folder.getChildFile("x.wav");
    ASSERT_TRUE(wavFolder.createDirectory());
    const auto text = folder.getChildFile("notes.txt");
    ASSERT_TRUE(text.replaceWithText("text"));

    struct Case
    {
        const char* name;
        juce::StringArray paths;
        bool transcribed;
        bool interested;
        bool dropped;
    };
    // Interest in a drag is decided by the first path's extension alone, so a folder called x.wav
    // and a file that is gone both count as interesting. The drop itself then demands an existing
    // file, which is why those two rows expect interest but no drop. A transcribed lane refuses at
    // both steps.
    const Case cases[] {
        { "capital extension", { flac.getFullPathName() }, false, true, true },
        { "a folder named like audio", { wavFolder.getFullPathName() }, false, true, false },
        { "another extension", { text.getFullPathName() }, false, false, false },
        { "only the first path counts", { text.getFullPathName(), flac.getFullPathName() }, false, false, false },
        { "a missing file", { folder.getChildFile("gone.wav").getFullPathName() }, false, true, false },
        { "a transcribed lane takes no drops", { flac.getFullPathName() }, true, false, false },
        { "nothing dragged", {}, false, false, false },
    };
    for (const auto& c : cases)
    {
        TrackLane lane;
        lane.transcribed = c.transcribed;
        lane.trackId = 2;
        lane.partIndex = 3;
        std::vector<std::tuple<int, int, juce::File>> drops;
        lane.onSampleDropped = [&drops](int track, int part, juce::File file) { drops.emplace_back(track, part, file); };
        EXPECT_EQ(lane.isInterestedInFileDrag(c.paths), c.interested) << c.name;
        // Called even when the lane showed no interest, so the drop has to make its own checks and
        // not rely on the earlier answer.
        lane.filesDropped(c.paths, 0, 0);
        // An assertion rather than an expectation, because drops[0] below must exist.
        ASSERT_EQ(drops.size(), c.dropped ? 1u : 0u) << c.name;
        if (c.dropped)
        {
            EXPECT_EQ(drops[0], std::make_tuple(2, 3, flac)) << c.name;
        }
    }
}

TEST(TrackLane, aDraggedVocalTakeStaysInsideTheSong)
{
    struct Case
    {
        const char* name;
        double start;
        int pixels;
        int bodyWidth;
        double song, take;
        double offset;
    };
    // The offset is start + pixels * song / bodyWidth, held between 0 and song - take. The first
    // row gives 10 + 100 * 100 / 500 = 30; the third would reach 210 and stops at 100 - 20 = 80.
    // With a take of 150 the upper limit would be -50, so 0 wins. In the last row one pixel of a 1
    // px body is worth the whole song, and the result again stops at 80.
    const Case cases[] {
        { "moves by the song's share of the body", 10.0, 100, 500, 100.0, 20.0, 30.0 },
        { "never before the start", 10.0, -100, 500, 100.0, 20.0, 0.0 },
        { "never past the song end less the take", 10.0, 1000, 500, 100.0, 20.0, 80.0 },
        { "a take longer than the song sits at 0", 0.0, 50, 500, 100.0, 150.0, 0.0 },
        { "a body without width counts as 1 px", 0.0, 1, 0, 100.0, 20.0, 80.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(tracklane::draggedClipOffset(c.start, c.pixels, c.bodyWidth, c.song, c.take), c.offset) << c.name;
}

TEST(TrackLane, theHeaderFitsItsChildrenLeftToRightAndTheChipsFromTheRight)
{
    tracklane::HeaderContent header;
    header.partsIndicator = 1;
    header.fx = true;
    // From the left, boxes follow each other with 4 px between them: the name ends at 94 and mute
    // starts at 98. From the right, wav ends 12 px before the edge at 996, and the chips are 9 px
    // apart. Each box is centred in the height of 44, so a 16 px chip starts at 14.
    const auto layout = tracklane::headerLayout(1008, 44, header);
    EXPECT_EQ(layout.name, juce::Rectangle<int>(24, 8, 70, 28));
    EXPECT_EQ(layout.mute, juce::Rectangle<int>(98, 14, 28, 16));
    EXPECT_EQ(layout.solo, juce::Rectangle<int>(130, 14, 28, 16));
    EXPECT_EQ(layout.fx, juce::Rectangle<int>(162, 14, 32, 16));
    EXPECT_EQ(layout.volume, juce::Rectangle<int>(198, 12, 130, 20));
    EXPECT_EQ(layout.wav, juce::Rectangle<int>(948, 14, 48, 16));
    EXPECT_EQ(layout.midi, juce::Rectangle<int>(891, 14, 48, 16));
    EXPECT_EQ(layout.sample, juce::Rectangle<int>(822, 14, 60, 16));
    // The body runs from the volume box's end to the right-hand chips.
    EXPECT_EQ(tracklane::bodyBounds(1008, 44, header), juce::Rectangle<int>(328, 8, 486, 28));

    // In 40 px the name keeps 6 px of its 70, and the boxes after it shrink to no width instead of
    // a negative one.
    const auto narrow = tracklane::headerLayout(40, 44, header);
    EXPECT_EQ(narrow.name.getWidth(), 6);
    EXPECT_EQ(narrow.mute.getWidth(), 0);
    EXPECT_EQ(narrow.wav.getWidth(), 0);
}

TEST(TrackLane, aVocalLaneOffersRecordingAndItsTakesChipsOnly)
{
    TrackLane lane;
    lane.setSize(800, 46);
    int armed = 0, cleared = 0, exported = 0;
    std::vector<std::pair<int, int>> mutes;
    lane.onArmVocal = [&armed] { ++armed; };
    lane.onClearVocal = [&cleared] { ++cleared; };
    lane.onExportVocal = [&exported] { ++exported; };
    lane.onMuteToggled = [&mutes](int track, int part) { mutes.emplace_back(track, part); };

    // An empty name falls back to VOCALS. With the flags false and no waveform, the middle chip
    // offers recording and the other two chips are hidden.
    lane.setVocalLane({}, false, false, false, {});
    EXPECT_EQ(lane.nameLabel.getText(), "VOCALS");
    EXPECT_EQ(lane.midiChip.text, "REC");
    EXPECT_FALSE(lane.wavChip.isVisible());
    EXPECT_FALSE(lane.sampleChip.isVisible());

    lane.setVocalLane("VOCAL 2", true, true, true, std::vector<float>(64, 0.5f));
    EXPECT_EQ(lane.midiChip.text, "STOP");
    EXPECT_TRUE(lane.midiChip.active);
    EXPECT_TRUE(lane.wavChip.isVisible());
    EXPECT_EQ(lane.sampleChip.text, "CLEAR");
    // Calling the handlers directly skips the mouse. Both kinds of click on the sample chip clear
    // the take, hence the count of 2 below.
    lane.midiChip.onClick();
    lane.sampleChip.onClick();
    lane.sampleChip.onSecondaryClick();
    lane.wavChip.onClick();
    lane.muteChip.onClick();
    EXPECT_EQ(armed, 1);
    EXPECT_EQ(cleared, 2);
    EXPECT_EQ(exported, 1);
    // A vocal lane reports its mute as track 8, part -2; a pattern lane reports its own track with
    // part -1, as the Snare does further down.
    EXPECT_EQ(mutes, (std::vector<std::pair<int, int>> { { 8, -2 } }));
    EXPECT_EQ(lane.midiChip.onSecondaryClick, nullptr);

    TrackPattern pattern;
    pattern.id = TrackId::Snare;
    pattern.name = "SNARE";
    // The same lane becomes a pattern lane again, so setTrack has to undo the vocal state,
    // including what the mute chip reports.
    lane.setTrack(pattern, 8, kTicksPerQuarter, 140);
    lane.muteChip.onClick();
    EXPECT_EQ(mutes.back(), std::make_pair(1, -1));
    EXPECT_FALSE(lane.vocalLane);
}

namespace
{
// Builds a single click without dragging at the chip's centre. Giving the same point as the
// position and as the press origin keeps the release inside the chip.
juce::MouseEvent chipPress(juce::Component& chip, juce::ModifierKeys modifiers)
{
    const auto centre = chip.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &chip, &chip,
                            juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST(TrackLane, aControlClickOnAChipIsItsSecondaryClickAsARightClickIs)
{
    TrackLane lane;
    lane.setSize(800, 44);
    TrackPattern pattern;
    pattern.id = TrackId::Kick;
    lane.setTrack(pattern, 8, kTicksPerQuarter, 140);
    int picks = 0, restores = 0;
    lane.onPickSample = [&picks](int, int) { ++picks; };
    lane.onRestoreSound = [&restores](int, int) { ++restores; };

    struct Case
    {
        const char* name;
        int modifiers;
        int picks, restores;
    };
    // Control turns a left click into the secondary one, which restores the sound instead of
    // picking a sample; shift changes nothing. No row depends on the platform.
    const Case cases[] {
        { "left click", juce::ModifierKeys::leftButtonModifier, 1, 0 },
        { "right click", juce::ModifierKeys::rightButtonModifier, 0, 1 },
        { "control and left click", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, 0, 1 },
        { "shift and left click", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, 1, 0 },
    };
    for (const auto& c : cases)
    {
        // All rows share one lane, so the counters start again for each.
        picks = restores = 0;
        const auto press = chipPress(lane.sampleChip, juce::ModifierKeys(c.modifiers));
        // Press and release carry the same event, so the release still holds the modifiers that
        // decide which click it was.
        lane.sampleChip.mouseDown(press);
        lane.sampleChip.mouseUp(press);
        EXPECT_EQ(picks, c.picks) << c.name;
        EXPECT_EQ(restores, c.restores) << c.name;
    }
}

TEST(TrackLane, aVocalLaneHasNoVolumeBoxOfItsOwn)
{
    TrackLane lane;
    lane.setSize(800, 46);
    // Switched on beforehand, so the test fails if setVocalLane merely leaves the flag as it found
    // it.
    lane.volumeEnabled = true;
    lane.setVocalLane("REC 1", false, false, false, {});
    EXPECT_FALSE(lane.volumeSlider.isVisible());
    EXPECT_FALSE(lane.volumeEnabled);
    EXPECT_TRUE(lane.muteChip.isVisible());
}

TEST(TrackLane, alignedLanesShareTheirColumnsAndBodyWhateverTheyShow)
{
    tracklane::HeaderContent full;
    full.partsIndicator = 1;
    full.nameWidth = 96;
    full.fx = true;
    full.alignedColumns = true;
    // Drops the optional boxes except fx but keeps alignedColumns, under which a box that isn't
    // shown still holds its place. That keeps the bodies of stacked lanes, and so their bars, in
    // line.
    auto bare = full;
    bare.partsIndicator = 0;
    bare.volume = false;
    bare.sample = false;
    bare.mute = false;
    bare.solo = false;
    EXPECT_EQ(tracklane::bodyBounds(1008, 44, full), tracklane::bodyBounds(1008, 44, bare));
    const auto fullHeader = tracklane::headerLayout(1008, 44, full);
    auto fxOnly = bare;
    EXPECT_EQ(tracklane::headerLayout(1008, 44, fxOnly).fx, fullHeader.fx);
    EXPECT_EQ(tracklane::headerLayout(1008, 44, fxOnly).midi, fullHeader.midi);

    // A lane 12 px further in with a name 12 px narrower has the same body in the window.
    auto inner = full;
    inner.nameWidth = 84;
    // Moving the inner body by 12 puts it in the outer lane's coordinates. Only the horizontal
    // ranges are compared, since the heights of 38 and 44 differ.
    EXPECT_EQ(tracklane::bodyBounds(996, 38, inner).translated(12, 0).getHorizontalRange(),
              tracklane::bodyBounds(1008, 44, full).getHorizontalRange());
}

TEST(TrackLane, thePlayheadSitsAtItsShareOfTheSpanAndStaysOnTheBody)
{
    const juce::Rectangle<int> body { 100, 8, 400, 28 };
    // x is 100 + 400 * beat / 32, so beat 8 sits at 200. Beats before the start or past the span
    // are held at the body's edges, 100 and 500.
    EXPECT_FLOAT_EQ(tracklane::beatX(0.0, 32.0, body), 100.0f);
    EXPECT_FLOAT_EQ(tracklane::beatX(8.0, 32.0, body), 200.0f);
    EXPECT_FLOAT_EQ(tracklane::beatX(40.0, 32.0, body), 500.0f);
    EXPECT_FLOAT_EQ(tracklane::beatX(-1.0, 32.0, body), 100.0f);

    // A lane spanning more beats than its bars (a neural take's length) draws its playhead on that span.
    TrackLane lane;
    // Without a span of its own, a lane covers 4 beats for each bar: 8 * 4 = 32. The spanBeats set
    // below takes precedence.
    lane.bars = 8;
    EXPECT_DOUBLE_EQ(lane.beatsSpanned(), 32.0);
    lane.spanBeats = 50.0;
    EXPECT_DOUBLE_EQ(lane.beatsSpanned(), 50.0);
}
