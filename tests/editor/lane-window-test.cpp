/*
 * Drives the editor window over one real processor and checks what the lanes show and do. Each
 * test loads a song, refreshes the lanes, then fires the callbacks of chips, buttons and sliders
 * directly and reads the result from the window, the processor or the exported files. The second
 * fixture adds a published neural take, where mutes and volumes live in the take's parts instead
 * of the song's mix. The processor outlives single tests, so a test that changes its mutes, solos,
 * samples or genre has to put them back.
 */
#include "editor/veltor-tromz-editor.h"

#include "common/paths.h"
#include "editor/lane-visibility.h"
#include "processor/solo-mutes.h"

#include "support/export-test-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>

// The track lanes over the studio's real processor: what a refresh shows and what the lanes'
// mute, solo, volume and drag-out do, for a composed song and for a neural take.
namespace
{
// Works on its own copy of the song, so the caller's stays as it was. Existing parts of the track
// are replaced, not added to, and with notesOnFirstOnly the later parts stay empty.
Arrangement withParts(Arrangement song, int track, int count, bool notesOnFirstOnly = false)
{
    auto& parts = song.trackParts[static_cast<size_t>(track)];
    parts.clear();
    for (int index = 0; index < count; ++index)
    {
        PatternPart part;
        part.name = "Part " + juce::String(index + 1);
        if (!notesOnFirstOnly || index == 0)
            part.notes.push_back({});
        parts.push_back(part);
    }
    return song;
}

class LaneWindow : public ::testing::Test
{
protected:
    // The processor is made once per suite and shared by its tests, while each test gets a new
    // window. The derived fixture uses the same static pointer, which is free again once the
    // previous suite has been torn down.
    static void SetUpTestSuite() { studio = std::make_unique<VeltorTromzProcessor>(); }
    static void TearDownTestSuite() { studio.reset(); }

    void SetUp() override
    {
        savedSong = studio->copyArrangement();
        window = std::make_unique<VeltorTromzEditor>(*studio);
        // Dragged paths are recorded here instead of starting a system drag, so a test can count
        // the drags and open the files.
        window->dragFilesOut = [this](const juce::StringArray& paths) { dragged.push_back(paths); };
    }

    void TearDown() override
    {
        // The window refers to the processor, so it goes first. Restoring the song afterwards
        // reaches no lanes that are still on screen.
        window.reset();
        studio->setSong(savedSong);
    }

    // Setting the song does not count as showing it: the expectations on the lanes rely on the
    // refresh that follows.
    void show(const Arrangement& song)
    {
        studio->setSong(song);
        window->refreshLanes();
    }

    static inline std::unique_ptr<VeltorTromzProcessor> studio;
    std::unique_ptr<VeltorTromzEditor> window;
    Arrangement savedSong;
    std::vector<juce::StringArray> dragged;
};
} // namespace

TEST_F(LaneWindow, emptyTracksHideTheirLanesHeadersAndPartsButTheFxSamplesLaneStays)
{
    auto empty = savedSong;
    for (auto& track : empty.tracks)
        track.notes.clear();
    for (auto& parts : empty.trackParts)
        parts.clear();
    // Track 0 is marked as opened although its parts are gone, which shows that an opened mark
    // alone does not bring back a header or part lanes.
    window->partsShown[0] = true;
    // The slots belong to the shared processor, so they are reset to exactly one to make the page
    // height predictable.
    studio->vocals.removeAllSlots();
    studio->vocals.addSlot();
    show(empty);

    for (size_t track = 0; track < 7; ++track)
    {
        EXPECT_FALSE(window->lanes[track].isVisible()) << track;
        EXPECT_FALSE(window->partHeaderLabels[track].isVisible()) << track;
        for (const auto& part : window->partLanes[track])
            EXPECT_FALSE(part.isVisible()) << track;
    }
    EXPECT_TRUE(window->lanes[7].isVisible());
    // The sum is 779, which is below the minimum of 820.
    EXPECT_EQ(window->contentHeight, 820) << "682 + 47 + 50 is raised to the lowest page";
}

TEST_F(LaneWindow, aCollapsedTrackOfThreePartsInvitesADoubleClickAndOpensBy69Plus120)
{
    show(withParts(savedSong, 4, 3));
    auto& lane = window->lanes[4];
    ASSERT_TRUE(lane.isVisible());
    EXPECT_EQ(lane.getTooltip(), "Double-click to show the 3 parts.");
    EXPECT_EQ(lane.partsIndicator, 1);
    EXPECT_FALSE(window->partHeaderLabels[4].isVisible());
    const int closed = window->contentHeight;
    // At the minimum height the page would absorb part of the growth, and the difference checked
    // below would no longer add up.
    ASSERT_GT(closed, 820);

    ASSERT_TRUE(lane.onToggleParts);
    lane.onToggleParts();
    // Opening swaps the closed lane height of 47 for 69 and adds three part lanes of 40 each, so
    // the page grows by 142.
    EXPECT_EQ(window->contentHeight, closed - 47 + 69 + 120);
    EXPECT_EQ(lane.getTooltip(), "Double-click to hide the individual parts.");
    EXPECT_EQ(lane.partsIndicator, 2);
    EXPECT_TRUE(window->partHeaderLabels[4].isVisible());
    EXPECT_EQ(window->partHeaderLabels[4].getText(), "808s   3 PARTS");
    // The window holds eight part lanes per track, and those beyond the song's three parts have to
    // stay hidden.
    for (size_t part = 0; part < 8; ++part)
        EXPECT_EQ(window->partLanes[4][part].isVisible(), part < 3) << part;
}

TEST_F(LaneWindow, theMelodyLaneHasNoSampleChipAndItsPartLanesChooseASound)
{
    window->partsShown[6] = true;
    // The first part has a note and the second has none, which is the difference the two sound
    // chips are checked for.
    show(withParts(savedSong, 6, 2, true));
    EXPECT_FALSE(window->lanes[6].sampleChip.isVisible());
    EXPECT_TRUE(window->lanes[0].sampleChip.isVisible());
    const auto& withNotes = window->partLanes[6][0].sampleChip;
    EXPECT_EQ(withNotes.text, "SOUND");
    EXPECT_TRUE(withNotes.isVisible());
    EXPECT_TRUE(withNotes.isEnabled());
    const auto& withoutNotes = window->partLanes[6][1].sampleChip;
    EXPECT_EQ(withoutNotes.text, "SOUND");
    EXPECT_FALSE(withoutNotes.isVisible());
    EXPECT_FALSE(withoutNotes.isEnabled());
}

TEST_F(LaneWindow, composedLanesDragOutMidiAndWavFilesMadeByTheStemExporter)
{
    auto song = savedSong;
    // One bar keeps the export short and its length easy to work out.
    song.bars = 1;
    song.fullSong = false;
    show(song);
    // Without notes on the kick, both exports would have nothing to prove.
    ASSERT_FALSE(lanes::findTrack(song, 0)->notes.empty());

    // The order of the clicks fixes the order of the records: dragged[0] is the MIDI file and
    // dragged[1] the WAV.
    window->lanes[0].midiChip.onClick();
    window->lanes[0].wavChip.onClick();
    ASSERT_EQ(dragged.size(), 2u);
    ASSERT_EQ(dragged[0].size(), 1);
    const juce::File midi { dragged[0][0] };
    EXPECT_EQ(midi.getParentDirectory(), studio->stemExporter.folder);
    EXPECT_TRUE(midi.getFileName().endsWith("_MIDI.midi"));
    juce::MidiFile read;
    juce::FileInputStream midiStream(midi);
    ASSERT_TRUE(read.readFrom(midiStream));
    EXPECT_EQ(read.getNumTracks(), 1);

    const juce::File wav { dragged[1][0] };
    EXPECT_EQ(wav.getParentDirectory(), studio->stemExporter.folder);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(wav));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    // One bar of four beats: at 120 bpm that is 4 * 60 / 120 = 2 seconds, or 88200 frames at 44100
    // Hz. A fraction of a frame is rounded up, so the bar is not cut short.
    const double seconds = 4 * 60.0 / song.bpm;
    EXPECT_EQ(reader->lengthInSamples, static_cast<juce::int64>(std::ceil(reader->sampleRate * seconds)));
    juce::AudioBuffer<float> audio(2, static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT(audio.getMagnitude(0, audio.getNumSamples()), 0.01f) << "the kick sounds";
}

TEST_F(LaneWindow, aStemDraggedOutAndDroppedBackOnALaneLeavesTheLanesSoundWhileACopyOfItLoads)
{
    auto song = savedSong;
    song.bars = 1;
    song.fullSong = false;
    show(song);
    window->lanes[0].wavChip.onClick();
    ASSERT_EQ(dragged.size(), 1u);
    const juce::File stem { dragged[0][0] };
    // The copy has the same audio under another folder and name. As just the copy loads, the
    // refusal cannot rest on the sound itself.
    const auto copy = sandbox::freshFolder("dropped-stems").getChildFile("kick copy.wav");
    ASSERT_TRUE(stem.copyFileTo(copy));

    struct Drop
    {
        const char* name;
        juce::File file;
        bool loads;
    };
    const Drop drops[] { { "the dragged stem itself", stem, false }, { "a copy of it", copy, true } };
    for (const auto& drop : drops)
    {
        window->lanes[1].filesDropped({ drop.file.getFullPathName() }, 0, 0);
        EXPECT_EQ(studio->partSampleName(1, -1).isNotEmpty(), drop.loads) << drop.name;
        // The slot is emptied under the bank's lock after each drop. Otherwise a loaded sample
        // would show up in the next check and stay in the shared processor for later tests.
        const juce::ScopedLock hold(studio->sampleBank.lock);
        studio->sampleBank.slots[static_cast<size_t>(SampleBank::slotIndex(1, -1))] = LoadedSample {};
    }
}

TEST_F(LaneWindow, mutesAndSolosOfAComposedSongToggleItsFlagsAndShowOnTheLanes)
{
    show(withParts(savedSong, 2, 2));
    window->onMuteToggled(2, -1);
    window->onMuteToggled(2, 1);
    // Track 9 and part 8 lie beyond the lanes the window has. Such calls must pass without
    // touching the flags set just before.
    window->onMuteToggled(9, 0);
    window->onMuteToggled(2, 8);
    EXPECT_TRUE(studio->isMuted(2, -1));
    EXPECT_TRUE(studio->isMuted(2, 1));
    EXPECT_FALSE(studio->isMuted(2, 0));
    EXPECT_TRUE(window->lanes[2].muted);

    window->lanes[1].soloButton.onClick();
    {
        const juce::ScopedLock hold(studio->stateLock);
        EXPECT_TRUE(studio->mix.solo.tracks[1]);
    }
    EXPECT_TRUE(window->lanes[1].soloButton.getToggleState());

    // The same toggles run once more to undo the mutes and the solo, since they are kept in the
    // shared processor and not in the window.
    window->onMuteToggled(2, -1);
    window->onMuteToggled(2, 1);
    window->onSoloToggled(1, -1);
    EXPECT_FALSE(studio->isMuted(2, -1));
    EXPECT_FALSE(window->lanes[1].soloButton.getToggleState());
}

TEST_F(LaneWindow, soloingOnlyARecLaneSilencesEveryTrackAndPart)
{
    window->vocalLanes[0].soloButton.onClick();
    // The solo state is copied under the lock and evaluated afterwards, so the lock is held just
    // for the copy.
    SoloState solo;
    {
        const juce::ScopedLock hold(studio->stateLock);
        solo = studio->mix.solo;
    }
    EXPECT_TRUE(solo.vocals[0]);
    bool trackMute[kSongTracks] {};
    bool partMute[kSongTracks][kPartsPerSongTrack] {};
    // Both arrays start out unmuted, so every true found below comes from the solo. A soloed REC
    // lane counts as an active solo even though no track is soloed, and that silences them all.
    applySoloToMutes(solo, trackMute, partMute);
    for (int track = 0; track < kSongTracks; ++track)
    {
        EXPECT_TRUE(trackMute[track]) << track;
        for (int part = 0; part < kPartsPerSongTrack; ++part)
            EXPECT_TRUE(partMute[track][part]) << track << "/" << part;
    }
    EXPECT_TRUE(window->vocalLanes[0].soloButton.getToggleState());
    // A second call takes the solo back, leaving none for the tests that follow.
    window->onVocalSolo(0);
    const juce::ScopedLock hold(studio->stateLock);
    EXPECT_FALSE(anySoloActive(studio->mix.solo));
}

TEST_F(LaneWindow, aRefreshKeepsWhatTheProducerTypedUntilTheProcessorsOwnValuesChange)
{
    const auto savedGenre = studio->genre;
    // The boxes are filled without notifications, so the processor keeps its old values. The
    // refresh sees no change on that side and has to leave the typed text alone.
    window->genreBox.setText("drill", juce::dontSendNotification);
    window->emotionBox.setText("sad", juce::dontSendNotification);
    window->referenceBox.setText("typed reference", false);
    window->refreshLanes();
    EXPECT_EQ(window->genreBox.getText(), "drill");
    EXPECT_EQ(window->emotionBox.getText(), "sad");
    EXPECT_EQ(window->referenceBox.getText(), "typed reference");

    ASSERT_GE(window->genreBox.indexOfItemId(VeltorTromzEditor::kAutoGenreItemId), 0);
    window->genreBox.setSelectedId(VeltorTromzEditor::kAutoGenreItemId, juce::dontSendNotification);
    window->refreshLanes();
    EXPECT_EQ(window->genreBox.getText(), "Auto (reference)");

    // The new genre has to differ from the current one, whatever that is, or the refresh would
    // find nothing to take over. Just the genre box follows; the other two fields keep their typed
    // text.
    studio->genre = savedGenre == "boom bap" ? "trap" : "boom bap";
    window->refreshLanes();
    EXPECT_NE(window->genreBox.getText(), "Auto (reference)");
    EXPECT_GE(window->genreBox.indexOfItemId(VeltorTromzEditor::kAutoGenreItemId), 0);
    EXPECT_EQ(window->emotionBox.getText(), "sad");
    EXPECT_EQ(window->referenceBox.getText(), "typed reference");
    studio->genre = savedGenre;
}

namespace
{
/** A loaded neural take: kick in two parts, a snare without separated audio, an 808 and a
    melody whose second part names a stem outside the take folder. */
class NeuralLaneWindow : public LaneWindow
{
protected:
    // At 44100 Hz this is a tenth of a second.
    static constexpr int kTakeSamples = 4410;

    void SetUp() override
    {
        // The base set-up comes first, because the window and the saved song are used further
        // down.
        LaneWindow::SetUp();
        const auto folder = sandbox::freshFolder("lane-take");
        const auto other = folder.getChildFile("stems/other.wav");
        ASSERT_TRUE(other.getParentDirectory().createDirectory());
        // The stem files merely have to exist for the lanes to offer them. Their content is never
        // played here, so a few letters do.
        ASSERT_TRUE(other.replaceWithText("RIFF"));
        const auto outside = sandbox::freshFolder("lane-take-outside").getChildFile("piano.wav");
        ASSERT_TRUE(outside.replaceWithText("RIFF"));

        auto* stems = new juce::DynamicObject();
        // These names are what the instId of the melody's parts refers to below: "other" lies
        // inside the take folder, "piano" outside it.
        stems->setProperty("other", other.getFullPathName());
        stems->setProperty("piano", outside.getFullPathName());
        auto* transcription = new juce::DynamicObject();
        transcription->setProperty("stems", juce::var(stems));
        auto* info = new juce::DynamicObject();
        info->setProperty("transcription", juce::var(transcription));

        // One buffer serves as the mix and as the audio of all five parts. Taking a single part
        // out of the mix therefore leaves exact silence, which the full beat test relies on.
        auto audio = std::make_shared<juce::AudioBuffer<float>>(2, kTakeSamples);
        for (int sample = 0; sample < kTakeSamples; ++sample)
            for (int channel = 0; channel < 2; ++channel)
                audio->setSample(channel, sample, 0.25f * std::sin(sample * 0.05f));
        NeuralResult take;
        take.sampleRate = 44100.0;
        take.mix = audio;
        const struct
        {
            int track, part;
            const char* name;
            // The two kick parts start with different group mutes, so a lane mute has to make them
            // equal. The row order gives the indices used with takePart: 0 and 1 kick, 2 the 808,
            // 3 lead, 4 keys.
            bool groupMute;
        } parts[] { { 0, 0, "Kick (estimated)", false }, { 0, 1, "Kick ghost (estimated)", true },
                    { 4, 0, "808 (estimated)", false },  { 6, 0, "Lead (estimated)", false },
                    { 6, 1, "Keys (estimated)", false } };
        for (const auto& row : parts)
        {
            InstrumentPart part;
            part.track = row.track;
            part.part = row.part;
            part.name = row.name;
            part.groupMute = row.groupMute;
            part.audio = audio;
            take.parts.push_back(part);
        }
        NeuralBeatEngine::LoadedTakeAudio loaded;
        // The loaded audio is a copy of its own, separate from the buffer the parts share.
        loaded.audio = *audio;
        loaded.sampleRate = 44100.0;
        studio->neuralEngine.publishTake(std::move(take), folder.getChildFile("take.wav"), juce::var(info), "Take loaded.",
                                         std::move(loaded));

        Arrangement song;
        song.kitId = lanes::kNeuralKitId;
        for (int track = 0; track < kTrackCount; ++track)
            song.tracks[static_cast<size_t>(track)].id = static_cast<TrackId>(track);
        // The snare gets a note in the song but no part in the take, so its lane shows while its
        // mute and WAV have nothing to work on.
        song.tracks[1].notes.push_back({});
        song = withParts(song, 0, 2);
        song = withParts(song, 4, 1);
        song = withParts(song, 6, 2);
        song.trackParts[6][0].name = "Lead (estimated)";
        song.trackParts[6][0].instId = "other";
        song.trackParts[6][1].name = "Keys (estimated)";
        song.trackParts[6][1].instId = "piano";
        // Set before the song is shown, so that the refresh lays out the melody's part lanes
        // straight away.
        window->partsShown[6] = true;
        show(song);
    }

    void TearDown() override
    {
        // The engine belongs to the shared processor, so playback and the ready mark are cleared
        // before the base class closes the window and restores the song.
        studio->neuralEngine.neuralPlaying = false;
        studio->neuralEngine.takeReady = false;
        LaneWindow::TearDown();
    }

    // Returns a copy made under the lock. Changing it does not change the take, and a test has to
    // call again to see later values.
    InstrumentPart takePart(size_t index)
    {
        const juce::ScopedLock hold(studio->neuralEngine.resultLock);
        return studio->neuralEngine.lockedResult().parts[index];
    }
};
} // namespace

TEST_F(NeuralLaneWindow, onlyDrumLanesKeepASampleChipAndPartNamesAreShortened)
{
    for (const int track : { 0, 1, 4, 6 })
    {
        ASSERT_TRUE(window->lanes[static_cast<size_t>(track)].isVisible()) << track;
        // Tracks 0 to 2 keep the chip; of the lanes checked here, the 808 and the melody lose it.
        EXPECT_EQ(window->lanes[static_cast<size_t>(track)].sampleChip.isVisible(), track < 3) << track;
    }
    EXPECT_FALSE(window->lanes[7].isVisible()) << "a take shows FX SAMPLES only when it has some";
    EXPECT_EQ(window->partLanes[6][0].nameLabel.getText(), "Lead (est.)");
    EXPECT_EQ(window->partLanes[6][1].nameLabel.getText(), "Keys (est.)");

    EXPECT_EQ(window->lanes[0].wavChip.getTooltip(),
              "Drag approximate drum-component WAV. Frequency separation may retain other drum sounds.");
    auto& snare = window->lanes[1];
    EXPECT_FALSE(snare.muteChip.isVisible()) << "the take has no snare part";
    EXPECT_FALSE(snare.wavChip.isEnabled());
    EXPECT_EQ(snare.wavChip.getTooltip(), "Separated WAV unavailable for this take.");

    EXPECT_TRUE(window->partLanes[6][0].wavChip.isEnabled()) << "its stem lies in the take folder";
    EXPECT_FALSE(window->partLanes[6][1].wavChip.isEnabled()) << "a stem outside the take folder is never used";
    EXPECT_EQ(window->partLanes[6][1].wavChip.getTooltip(), "Separated WAV unavailable for this take.");
}

TEST_F(NeuralLaneWindow, mutingAMainLaneGivesEveryPartTheOppositeOfTheFirstPartsGroupMute)
{
    // The first kick part is not group-muted, so both become muted, including the one that was
    // already. The second click reads the first part again and clears both.
    window->lanes[0].muteChip.onClick();
    EXPECT_TRUE(takePart(0).groupMute);
    EXPECT_TRUE(takePart(1).groupMute) << "parts whose flags differed end up equal";
    EXPECT_FALSE(takePart(2).groupMute);
    EXPECT_TRUE(window->lanes[0].muted);
    window->lanes[0].muteChip.onClick();
    EXPECT_FALSE(takePart(0).groupMute);
    EXPECT_FALSE(takePart(1).groupMute);
}

TEST_F(NeuralLaneWindow, draggingTheKickWavTwiceGivesKickThenKickTwoInTheStemExportsFolder)
{
    const auto folder = paths::temporaryFolder().getChildFile("VELTOR Stem Exports");
    // Files left by an earlier run would push the first name on to a numbered one.
    folder.deleteRecursively();
    window->lanes[0].wavChip.onClick();
    window->lanes[0].wavChip.onClick();
    window->partLanes[6][0].wavChip.onClick();
    // Four shares are asked for, but this one finds no part on track 3 and must record no drag,
    // not even an empty one.
    window->onShareStem(3, true, -1);
    ASSERT_EQ(dragged.size(), 3u) << "PERC has no part in the take, so nothing is dragged";
    EXPECT_EQ(juce::File(dragged[0][0]), folder.getChildFile("KICK.wav"));
    EXPECT_EQ(juce::File(dragged[1][0]), folder.getChildFile("KICK (2).wav"));
    EXPECT_EQ(juce::File(dragged[2][0]), folder.getChildFile("Lead (estimated).wav"));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(dragged[1][0])));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, kTakeSamples);
    EXPECT_EQ(reader->sampleRate, 44100.0);
}

TEST_F(NeuralLaneWindow, theFullBeatDragsTheWholeEditedTakeAsOneWav)
{
    const auto folder = paths::temporaryFolder().getChildFile("VELTOR Stem Exports");
    folder.deleteRecursively();
    // The lambda needs no capture because the processor is a static member. Every edit goes
    // through the lock that guards the take's parts.
    const auto editPart = [](size_t index, const std::function<void(InstrumentPart&)>& edit) {
        const juce::ScopedLock hold(studio->neuralEngine.resultLock);
        edit(studio->neuralEngine.lockedResult().parts[index]);
    };
    // The ghost kick starts group-muted. Left so, its copy would leave the mix as well as the
    // lead's, and the result would be the inverted sound instead of silence.
    editPart(1, [](InstrumentPart& part) { part.groupMute = false; });
    editPart(3, [](InstrumentPart& part) { part.db = -100.0f; });
    window->onShareStem(kMixStemIndex, true, -1);
    editPart(3, [](InstrumentPart& part) { part.db = -6.0f; });
    window->onShareStem(kMixStemIndex, true, -1);
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(juce::File(dragged[0][0]), folder.getChildFile("Full beat.wav"));
    EXPECT_EQ(juce::File(dragged[1][0]), folder.getChildFile("Full beat (2).wav"));

    // The silenced lead leaves the mix: what stays is the mix without one copy of its audio.
    // At -6 dB, the lead at that level is what stays.
    const auto silenced = exportfiles::readWav(juce::File(dragged[0][0]));
    const auto quieter = exportfiles::readWav(juce::File(dragged[1][0]));
    ASSERT_TRUE(silenced.has_value() && quieter.has_value());
    ASSERT_EQ(silenced->audio.getNumSamples(), kTakeSamples);
    for (const int sample : { 0, 100, 2000 })
        EXPECT_NEAR(silenced->audio.getSample(0, sample), 0.0f, 1.0e-6f) << sample;
    // Sample 100 of the source is 0.25 * sin(5), about -0.240. At -6 dB it is multiplied by about
    // 0.501, so about -0.120 is expected.
    const float expected = 0.25f * std::sin(100 * 0.05f) * std::pow(10.0f, -6.0f / 20.0f);
    EXPECT_NEAR(quieter->audio.getSample(1, 100), expected, 1.0e-5f);
}

TEST_F(NeuralLaneWindow, aPartVolumeChangeMovesThePartAloneAndNoMainLaneSlider)
{
    auto& main = window->lanes[6];
    ASSERT_TRUE(main.volumeSlider.isVisible());
    EXPECT_EQ(main.volumeSlider.getValue(), 0.0);
    // The synchronous notification runs the slider's callback before setValue returns, so the part
    // can be read on the next line.
    window->partLanes[6][0].volumeSlider.setValue(-6.0, juce::sendNotificationSync);
    EXPECT_EQ(takePart(3).db, -6.0f);
    EXPECT_EQ(takePart(3).groupDb, 0.0f);
    EXPECT_EQ(takePart(4).db, 0.0f);
    EXPECT_EQ(main.volumeSlider.getValue(), 0.0);

    // The main slider writes groupDb to both melody parts and leaves their own db alone, so the
    // two levels are kept apart and the lead stays at its -6.
    main.volumeSlider.setValue(3.0, juce::sendNotificationSync);
    EXPECT_EQ(takePart(3).groupDb, 3.0f);
    EXPECT_EQ(takePart(4).groupDb, 3.0f);
    EXPECT_EQ(takePart(0).groupDb, 0.0f);
}

TEST_F(NeuralLaneWindow, soloingOnlyARecLaneSilencesEveryPartOfTheTake)
{
    // The solo reaches the take through a separate flag on each part, so the parts' own mutes need
    // no restoring when the second call lifts it.
    window->onVocalSolo(0);
    for (size_t index = 0; index < 5; ++index)
        EXPECT_TRUE(takePart(index).soloSilenced) << index;
    window->onVocalSolo(0);
    for (size_t index = 0; index < 5; ++index)
        EXPECT_FALSE(takePart(index).soloSilenced) << index;
}

TEST_F(NeuralLaneWindow, recordingNearTheTakesEndRewindsItAndRecordsFromTheStart)
{
    auto& engine = studio->neuralEngine;
    // A start below zero cannot come from the window, so reading 0.0 later proves that the
    // microphone was really opened.
    double openedAt = -1.0;
    // Capture starts directly in the vocal slots at 48000 Hz, so no audio device is needed.
    window->openMicrophone = [&](int slot, double startSeconds, double songLengthSeconds) {
        openedAt = startSeconds;
        return studio->vocals.startCapture(slot, 48000.0, startSeconds, songLengthSeconds);
    };
    {
        const juce::ScopedLock hold(engine.resultLock);
        // The position is 4310 of 4410 samples, and the seconds are set to match, about 0.098.
        // Both are written under the lock so that they agree.
        engine.playPosition = kTakeSamples - 100;
        engine.playSeconds = engine.playPosition / engine.takeSampleRate;
    }
    window->onArmVocal(0);
    // Arming only chooses the slot; this click rewinds, opens the microphone and starts the take.
    window->playButton.onClick();
    EXPECT_EQ(openedAt, 0.0);
    EXPECT_EQ(studio->vocals.getRecordingSlot(), 0);
    EXPECT_TRUE(engine.neuralPlaying.load());
    {
        const juce::ScopedLock hold(engine.resultLock);
        EXPECT_EQ(engine.playPosition, 0.0);
    }
    EXPECT_EQ(window->vocalLanes[0].songSeconds, 1.0) << "a take of 0.1 s spans the lowest song length";

    // The same button ends playback and recording together and disarms the slot, which leaves -1
    // in both places.
    window->playButton.onClick();
    EXPECT_FALSE(engine.neuralPlaying.load());
    EXPECT_EQ(studio->armedVocalSlot.load(), -1);
    EXPECT_EQ(studio->vocals.getRecordingSlot(), -1);
}

TEST_F(NeuralLaneWindow, everyLaneSpansTheTakeAsTheRulerDoesWithOneNameColumn)
{
    window->resized();
    // The take's length in beats at the ruler's tempo: 0.1 s at 120 bpm would be 0.2 beats.
    const double takeBeats = studio->neuralEngine.takeSeconds.load() * window->timeline.bpm / 60.0;
    ASSERT_GT(takeBeats, 0.0);
    const int rulerStart = window->timeline.getX() + 8;
    std::vector<TrackLane*> shown;
    for (auto& lane : window->lanes)
        shown.push_back(&lane);
    for (auto& lane : window->partLanes[6])
        shown.push_back(&lane);
    shown.push_back(&window->vocalLanes[0]);
    for (auto* lane : shown)
    {
        // Hidden lanes are passed over, so just the lanes on screen are held to the ruler.
        if (!lane->isVisible())
            continue;
        EXPECT_NEAR(lane->beatsSpanned(), takeBeats, 1.0e-9) << lane->nameLabel.getText();
        const auto body = tracklane::bodyBounds(lane->getWidth(), lane->getHeight(),
                                                lane->headerContent());
        // A lane's body starts at a different offset depending on its header, so the lane's own
        // position is added before comparing it with the ruler's first beat.
        EXPECT_EQ(lane->getX() + body.getX(), rulerStart) << lane->nameLabel.getText();
    }
    EXPECT_EQ(window->partLanes[6][0].nameWidth, 155 - 12) << "the take's part names get the wide column";
}

TEST_F(NeuralLaneWindow, aTakePartPlayingANewSoundIsNamedAfterIt)
{
    {
        const juce::ScopedLock hold(studio->neuralEngine.resultLock);
        auto& part = studio->neuralEngine.lockedResult().parts[3];
        // The path need not lead to a file, since the refresh takes the shown name from the
        // instrument.
        part.replacement = "/somewhere/audio.wav";
        part.instrument = "Kalimba";
    }
    window->refreshLanes();
    auto& lane = window->partLanes[6][0];
    EXPECT_EQ(lane.nameLabel.getText(), "Kalimba");
    EXPECT_TRUE(lane.sampleChip.getTooltip().startsWith("Current sound: Kalimba.")) << lane.sampleChip.getTooltip();
    {
        const juce::ScopedLock hold(studio->neuralEngine.resultLock);
        auto& part = studio->neuralEngine.lockedResult().parts[3];
        part.replacement = {};
        part.instrument = {};
    }
}
