/*
 * Exports songs as MIDI and WAV files into a sandbox folder and reads them back to check names,
 * timing, channels and samples. The helpers build small songs, and an exporter takes a song with a
 * lane number and a part number, where part -1 means the whole lane and a special lane number
 * means the whole song. A MIDI export needs no render engine; the first stem with sound builds it
 * and renders the lanes and the mix in one pass, whose files serve later requests. The later tests
 * count those passes to show when the files are reused and when a change, a failure or a lost file
 * forces a new pass.
 */
#include "fx/layer-fx-bank.h"
#include "project/export-names.h"
#include "project/part-mix-tree.h"
#include "project/stem-exporter.h"

#include "support/export-test-files.h"
#include "support/sandbox.h"
#include "support/small-disk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// Eight bars in C minor at 140, without notes or parts. The file names, tempo and lengths expected
// below follow from these values.
Arrangement trapSong()
{
    Arrangement song;
    song.family = "trap";
    song.rootNote = 0;
    song.isMinor = true;
    song.bpm = 140;
    song.bars = 8;
    labelTracks(song);
    return song;
}

PatternPart namedPart(const char* name, const char* role)
{
    PatternPart part;
    part.name = name;
    part.role = role;
    return part;
}

// Lasts half a quarter note. Channel and velocity are stored unchecked, so tests can pass values
// outside the MIDI range and see what the export makes of them.
NoteEvent note(int start, int pitch, int channel = 1, int velocity = 100)
{
    NoteEvent event;
    event.start = start;
    event.dur = kTicksPerQuarter / 2;
    event.pitch = pitch;
    event.ch = channel;
    event.vel = velocity;
    return event;
}

// The note-on messages of a track, in order.
std::vector<juce::MidiMessage> noteOns(const juce::MidiMessageSequence& track)
{
    std::vector<juce::MidiMessage> ons;
    // JUCE does not count a note-on with velocity 0 here, since MIDI reads it as a note-off.
    for (const auto* event : track)
        if (event->message.isNoteOn())
            ons.push_back(event->message);
    return ons;
}

int tempoMicroseconds(const juce::MidiMessageSequence& track)
{
    for (const auto* event : track)
        if (event->message.isTempoMetaEvent())
        {
            const auto* data = event->message.getMetaEventData();
            // The tempo is three bytes, highest first: 6, 138 and 27 give 6 x 65536 + 138 x 256 +
            // 27 = 428571 microseconds per quarter.
            return (data[0] << 16) | (data[1] << 8) | data[2];
        }
    return -1;
}

juce::String trackName(const juce::MidiMessageSequence& track)
{
    for (const auto* event : track)
        if (event->message.isTrackNameEvent())
            return event->message.getTextFromTextMetaEvent();
    return {};
}

std::unique_ptr<StemExporter> exporterIn(const juce::String& name)
{
    // The exporter gets a subfolder that is not created here, so a successful export also shows
    // that it makes its own folder.
    return std::make_unique<StemExporter>(sandbox::freshFolder(name).getChildFile("VELTORTromz"), juce::Array<juce::File>());
}
} // namespace

TEST(StemExporter, baseNamesCarryFamilyKeyTempoAndLaneOrPartTag)
{
    auto song = trapSong();
    song.parts(TrackId::Hats).push_back(namedPart("Hat", "Open"));
    song.parts(TrackId::Perc).push_back(namedPart("Shake", "Shaker"));
    song.parts(TrackId::Melody).push_back(namedPart("Grand Piano", "lead"));
    song.parts(TrackId::Melody).push_back(namedPart("Warm Organ Lead", "lead"));

    struct Case
    {
        int root;
        bool minor;
        int lane;
        int part;
        const char* name;
    };
    // Roots wrap around the octave: 13 becomes C# and -1 becomes B. A part's tag comes from its
    // name in lower case and is cut to eight characters, as in "warm org"; "Grand Piano" gives
    // "piano". Melody has two parts, so part 5 does not exist and the lane's own tag is used.
    const Case cases[] = {
        { 0, true, 0, -1, "VELTOR_trap_Cmin_140_kick" },   { 0, true, kWholeSongLane, -1, "VELTOR_trap_Cmin_140_mix" },
        { 0, true, 7, -1, "VELTOR_trap_Cmin_140_fx samples" }, { 13, true, 0, -1, "VELTOR_trap_C#min_140_kick" },
        { -1, false, 0, -1, "VELTOR_trap_Bmaj_140_kick" },  { 0, true, 2, 0, "VELTOR_trap_Cmin_140_hat" },
        { 0, true, 3, 0, "VELTOR_trap_Cmin_140_shake" },    { 0, true, 6, 0, "VELTOR_trap_Cmin_140_piano" },
        { 0, true, 6, 1, "VELTOR_trap_Cmin_140_warm org" }, { 0, true, 6, 5, "VELTOR_trap_Cmin_140_melody" },
    };
    for (const auto& c : cases)
    {
        song.rootNote = c.root;
        song.isMinor = c.minor;
        EXPECT_EQ(exportBaseName(song, c.lane, c.part), c.name) << c.lane << " " << c.part;
    }
}

TEST(StemExporter, namesFromAProjectCannotReachOutsideTheExportFolder)
{
    const auto outer = sandbox::freshFolder("escape");
    // Two levels below the sandbox folder, which leaves room for a climbing path to end up inside
    // the sandbox instead of among other files.
    const auto folder = outer.getChildFile("a").getChildFile("exports");
    StemExporter exporter(folder, {});
    for (const char* family : { "../../x", "../../../x", "/x", "..", "a/../../x", "x\\..\\y", "\n.." })
    {
        auto song = trapSong();
        song.family = family;
        const auto name = exportBaseName(song, 0, -1);
        EXPECT_FALSE(name.containsAnyOf("/\\.\n")) << name;

        // Where the unchecked name would have landed, a file that must survive.
        const auto victim = folder.getChildFile(juce::String("VELTOR_") + family + "_Cmin_140_kick_MIDI.midi");
        const bool victimOutside = !victim.isAChildOf(folder);
        // A path that stays within the export folder could be a legitimate target, so a file is
        // planted just for those that leave it.
        if (victimOutside)
        {
            victim.getParentDirectory().createDirectory();
            ASSERT_TRUE(victim.replaceWithText("keep"));
        }
        juce::File out;
        ASSERT_TRUE(exportMidiFile(out, exporter, song, 0, -1)) << family;
        EXPECT_EQ(out.getParentDirectory(), folder) << family;
        if (victimOutside)
        {
            EXPECT_EQ(victim.loadFileAsString(), "keep") << family;
        }
    }
    // The helper must refuse a name that resolves to the parent, to a place beside the folder, or,
    // when empty, to the folder itself.
    EXPECT_FALSE(exportFileInside(folder, "..").has_value());
    EXPECT_FALSE(exportFileInside(folder, "../x").has_value());
    EXPECT_FALSE(exportFileInside(folder, "").has_value());
}

TEST(StemExporter, wholeSongMidiIsFormatOneWithoutEmptyTracksAndALaneIsFormatZero)
{
    auto exporter = exporterIn("midi-format");
    auto song = trapSong();
    // Just two lanes get notes, so the whole-song file must hold two tracks, named after those
    // lanes and not after their position in the file.
    song.tracks[0].notes = { note(0, 40) };
    song.tracks[6].notes = { note(0, 60, 2) };

    juce::File out;
    ASSERT_TRUE(exportMidiFile(out, *exporter, song, kWholeSongLane, -1));
    EXPECT_EQ(out.getFileName(), "VELTOR_trap_Cmin_140_mix_MIDI.midi");
    auto whole = exportfiles::readMidi(out);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->format, 1);
    EXPECT_EQ(whole->file.getTimeFormat(), kTicksPerQuarter);
    ASSERT_EQ(whole->file.getNumTracks(), 2);
    EXPECT_EQ(trackName(*whole->file.getTrack(0)), "KICK");
    EXPECT_EQ(trackName(*whole->file.getTrack(1)), "MELODY");
    // A minute has 60,000,000 microseconds; divided by 140 beats that is 428571.4, stored as a
    // whole number.
    EXPECT_EQ(tempoMicroseconds(*whole->file.getTrack(0)), 428571);

    ASSERT_TRUE(exportMidiFile(out, *exporter, song, 0, -1));
    EXPECT_EQ(out.getFileName(), "VELTOR_trap_Cmin_140_kick_MIDI.midi");
    auto lane = exportfiles::readMidi(out);
    ASSERT_TRUE(lane.has_value());
    EXPECT_EQ(lane->format, 0);
    EXPECT_EQ(lane->file.getNumTracks(), 1);
}

namespace
{
// Where the track's end-of-track event stands, in ticks; -1 without one.
double endOfTrackTick(const juce::MidiMessageSequence& track)
{
    for (const auto* event : track)
        if (event->message.isEndOfTrackMetaEvent())
            return event->message.getTimeStamp();
    return -1.0;
}
} // namespace

// A file dropped into a DAW beside the lane's WAV must be as long as the song, also when the
// lane's last note ends bars before the song does (an outro without drums).
TEST(StemExporter, everyMidiTrackLastsAsLongAsTheSongOrItsLastNote)
{
    auto exporter = exporterIn("midi-length");
    auto song = trapSong();
    const double songEnd = 8.0 * kTicksPerBar;
    // The second note starts in the fifth bar and is over long before the song's end at bar eight,
    // so the track's end cannot come from its notes.
    song.tracks[0].notes = { note(0, 36), note(4 * kTicksPerBar, 36) };
    // Starts one bar before the song ends and lasts two, so it ends at 7 + 2 = 9 bars and the
    // track has to stretch past the song.
    auto longNote = note(7 * kTicksPerBar, 60, 2);
    longNote.dur = 2 * kTicksPerBar;
    song.tracks[6].notes = { longNote };
    song.trackParts[0] = { namedPart("Kick", "kick") };
    song.trackParts[0][0].notes = song.tracks[0].notes;

    struct Case
    {
        int lane;
        int part;
        double end;
    };
    // Lane 2 has no notes at all, and its file must still last the full eight bars.
    for (const auto c : { Case { 0, -1, songEnd }, Case { 0, 0, songEnd }, Case { 2, -1, songEnd },
                          Case { 6, -1, 9.0 * kTicksPerBar } })
    {
        juce::File out;
        ASSERT_TRUE(exportMidiFile(out, *exporter, song, c.lane, c.part)) << c.lane;
        const auto midi = exportfiles::readMidi(out);
        ASSERT_TRUE(midi.has_value());
        EXPECT_EQ(endOfTrackTick(*midi->file.getTrack(0)), c.end) << "lane " << c.lane << " part " << c.part;
    }

    juce::File out;
    ASSERT_TRUE(exportMidiFile(out, *exporter, song, kWholeSongLane, -1));
    const auto whole = exportfiles::readMidi(out);
    ASSERT_TRUE(whole.has_value());
    ASSERT_EQ(whole->file.getNumTracks(), 2);
    EXPECT_EQ(endOfTrackTick(*whole->file.getTrack(0)), songEnd);
    EXPECT_EQ(endOfTrackTick(*whole->file.getTrack(1)), 9.0 * kTicksPerBar);
}

// Drum pitches are mapped by lane: the kick's 40 becomes 36, and on lane 1 a 40 becomes 38 while
// 39 stays. Drums go to channel 10 whatever the note says. Melodic notes keep their pitch, with
// channel 0 raised to 1 and 20 lowered to 16.
TEST(StemExporter, drumNotesTakeTheirGeneralMidiKeysOnChannelTenAndMelodicChannelsAreHeld)
{
    auto exporter = exporterIn("midi-notes");
    auto song = trapSong();
    song.tracks[0].notes = { note(0, 40, 1, 300) };
    song.tracks[1].notes = { note(0, 39), note(960, 40) };
    song.tracks[6].notes = { note(0, 60, 0), note(960, 62, 20) };

    struct Case
    {
        int lane;
        std::vector<int> keys;
        std::vector<int> channels;
    };
    const Case cases[] = {
        { 0, { 36 }, { 10 } },
        { 1, { 39, 38 }, { 10, 10 } },
        { 6, { 60, 62 }, { 1, 16 } },
    };
    for (const auto& c : cases)
    {
        juce::File out;
        ASSERT_TRUE(exportMidiFile(out, *exporter, song, c.lane, -1));
        auto midi = exportfiles::readMidi(out);
        ASSERT_TRUE(midi.has_value());
        const auto ons = noteOns(*midi->file.getTrack(0));
        ASSERT_EQ(ons.size(), c.keys.size()) << c.lane;
        for (size_t i = 0; i < ons.size(); ++i)
        {
            EXPECT_EQ(ons[i].getNoteNumber(), c.keys[i]) << c.lane;
            EXPECT_EQ(ons[i].getChannel(), c.channels[i]) << c.lane;
        }
    }
    juce::File out;
    // This kick was entered with velocity 300, which must come out as 127, the highest MIDI value.
    ASSERT_TRUE(exportMidiFile(out, *exporter, song, 0, -1));
    EXPECT_EQ(noteOns(*exportfiles::readMidi(out)->file.getTrack(0)).front().getVelocity(), 127);
}

TEST(StemExporter, aPartExportsOnlyThatPartsNotesUnderItsTag)
{
    auto exporter = exporterIn("midi-part");
    auto song = trapSong();
    song.parts(TrackId::Hats).push_back(namedPart("Closed", "closed"));
    song.parts(TrackId::Hats).push_back(namedPart("Open", "open"));
    song.parts(TrackId::Hats)[1].notes = { note(480, 46) };
    // The lane holds two notes and the part just the later one, so exporting from the lane's list
    // by mistake would give two note-ons.
    song.tracks[2].notes = { note(0, 42), note(480, 46) };

    juce::File out;
    ASSERT_TRUE(exportMidiFile(out, *exporter, song, 2, 1));
    EXPECT_EQ(out.getFileName(), "VELTOR_trap_Cmin_140_open_MIDI.midi");
    auto midi = exportfiles::readMidi(out);
    ASSERT_TRUE(midi.has_value());
    EXPECT_EQ(trackName(*midi->file.getTrack(0)), "OPEN");
    const auto ons = noteOns(*midi->file.getTrack(0));
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_EQ(ons[0].getNoteNumber(), 46);
    EXPECT_EQ(ons[0].getTimeStamp(), 480.0);
}

TEST(StemExporter, anEightBarStemAt140IsSixHundredAndFourThousandEightHundredFramesOf24BitStereo)
{
    auto exporter = exporterIn("wav-length");
    auto song = trapSong();
    addPart(song, TrackId::Kick, "Kick", "kick", 1.0f);
    // A kick on the first beat of each bar; the one at tick 0 is what the loudness check at the
    // end relies on.
    for (int bar = 0; bar < song.bars; ++bar)
        addNote(song, TrackId::Kick, 0, bar * kTicksPerBar, kTicksPerQuarter, 36, 120, -1.0f);

    // The render engine is the first render's to build; a MIDI export never needs it.
    juce::File midi;
    ASSERT_TRUE(exportMidiFile(midi, *exporter, song, 0, -1));
    EXPECT_FALSE(exporter->engine.isBuilt());

    juce::File out;
    ASSERT_TRUE(renderStemOffline(out, *exporter, song, 0, -1, 44100.0));
    EXPECT_TRUE(exporter->engine.isBuilt());
    EXPECT_EQ(out.getFileName(), "VELTOR_trap_Cmin_140_kick.wav");
    auto wav = exportfiles::readWav(out);
    ASSERT_TRUE(wav.has_value());
    // Eight bars are 32 beats, and 32 x 60 / 140 seconds at 44100 frames per second is exactly
    // 604800.
    EXPECT_EQ(wav->audio.getNumSamples(), 604800);
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->bitsPerSample, 24);
    EXPECT_EQ(wav->sampleRate, 44100.0);
    // Looks at the first tenth of a second, so the opening kick has to sound at once and not after
    // a stretch of silence.
    EXPECT_GT(wav->audio.getMagnitude(0, 0, 4410), 0.01f);
}

// The pointers can be set before an engine exists and are handed over when it is fetched. A later
// change reaches the engine at the next get, which returns the same object, so references to it
// stay good.
TEST(StemExporter, theEngineBuiltOnFirstUseTakesTheSampleBankAndKitsPointedAtBefore)
{
    auto exporter = exporterIn("engine-pointers");
    SampleBank bank;
    exporter->engine.sampleBank = &bank;
    auto& engine = exporter->engine.get();
    EXPECT_EQ(engine.sampleBank, &bank);
    EXPECT_EQ(engine.drumKits, nullptr);
    exporter->engine.sampleBank = nullptr;
    EXPECT_EQ(&exporter->engine.get(), &engine);
    EXPECT_EQ(engine.sampleBank, nullptr);
}

TEST(StemExporter, aFolderThatCannotHoldFilesLeavesNoFileAndReportsTheFailure)
{
    // A plain file stands where the export folder should be, so no folder can be made there. Both
    // exports must fail and leave the file's content alone.
    const auto blocker = sandbox::freshFolder("blocked").getChildFile("not-a-folder");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    StemExporter exporter(blocker, {});
    auto song = trapSong();
    song.tracks[0].notes = { note(0, 36) };
    juce::File out;
    EXPECT_FALSE(exportMidiFile(out, exporter, song, 0, -1));
    EXPECT_FALSE(renderStemOffline(out, exporter, song, 0, -1, 44100.0));
    EXPECT_EQ(blocker.loadFileAsString(), "x");
}

// Lane 9 does not exist, and a tempo of 0 gives no length. At tempo 60, 100000 bars last 400000
// seconds, about 17.6 billion frames, more than an int can count. The empty folder at the end
// shows that these refusals come before a file is created.
TEST(StemExporter, anUnplayableSongOrLaneWritesNothing)
{
    auto exporter = exporterIn("unplayable");
    auto song = trapSong();
    juce::File out;
    EXPECT_FALSE(exportMidiFile(out, *exporter, song, 9, -1));
    song.bpm = 0;
    EXPECT_FALSE(exportMidiFile(out, *exporter, song, 0, -1));
    EXPECT_FALSE(renderStemOffline(out, *exporter, song, 0, -1, 44100.0));
    song.bpm = 60;
    song.bars = 100000;
    EXPECT_FALSE(renderStemOffline(out, *exporter, song, 0, -1, 44100.0));
    EXPECT_EQ(exporter->folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

namespace
{
// Two bars of kick and bass, so that a stem has sound and the mix has both.
Arrangement kickAndBassSong()
{
    auto song = trapSong();
    song.bars = 2;
    // The parts have to exist before the notes, which are added to part 0 of their track.
    addPart(song, TrackId::Kick, "Kick", "kick", 1.0f);
    addPart(song, TrackId::Bass, "Bass", "bass", 1.0f);
    for (int beat = 0; beat < song.bars * kBeatsPerBar; ++beat)
    {
        addNote(song, TrackId::Kick, 0, beat * kTicksPerQuarter, kTicksPerQuarter / 2, 36, 120, -1.0f);
        // The bass climbs from 36 to 40 and starts again, so its pitch changes from beat to beat
        // while the kick's stays the same.
        addNote(song, TrackId::Bass, 0, beat * kTicksPerQuarter, kTicksPerQuarter / 2, 36 + beat % 5, 100, -1.0f);
    }
    return song;
}

// Lane numbers also serve as indexes into the song's tracks and into the exporter's mutes, effects
// and pass files.
constexpr int kKickLane = 0;
constexpr int kPercLane = 3;
constexpr int kBassLane = 5;

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. A file that cannot be read gives an empty buffer, so the caller can go on.
juce::AudioBuffer<float> renderedLane(StemExporter& exporter, const Arrangement& song, int lane)
{
    juce::File out;
    EXPECT_TRUE(renderStemOffline(out, exporter, song, lane, -1, 44100.0));
    auto wav = exportfiles::readWav(out);
    EXPECT_TRUE(wav.has_value());
    return wav ? wav->audio : juce::AudioBuffer<float>();
}

// Compares for exact equality without a tolerance: a reused file must give identical samples, not
// merely similar ones.
bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(c, i) != b.getSample(c, i))
                return false;
    return true;
}
} // namespace

// The first request renders the lanes and the mix together. Bass, mix and a second kick are then
// served from that pass, so the count stays at 1. Comparing kick with mix makes sure that the
// files are not all the same sound.
TEST(StemExporter, laterDragOutsOfAnUnchangedSongTakeTheSameSamplesFromOnePass)
{
    auto exporter = exporterIn("one-pass");
    exporter->useMixFx = true;
    const auto song = kickAndBassSong();

    const auto kick = renderedLane(*exporter, song, kKickLane);
    EXPECT_EQ(exporter->lanePassesRendered, 1);
    EXPECT_GT(kick.getMagnitude(0, 0, kick.getNumSamples()), 0.01f);
    const auto bass = renderedLane(*exporter, song, kBassLane);
    const auto mix = renderedLane(*exporter, song, kWholeSongLane);
    EXPECT_GT(bass.getMagnitude(0, 0, bass.getNumSamples()), 0.01f);
    EXPECT_FALSE(sameSamples(kick, mix));
    EXPECT_TRUE(sameSamples(kick, renderedLane(*exporter, song, kKickLane)));
    EXPECT_EQ(exporter->lanePassesRendered, 1);
}

TEST(StemExporter, aDiskThatFillsDuringThePassFailsTheDragOutAndLeavesNoFile)
{
    // The rendered lanes and the mix need about 2.7 MB together: with 1 MB free their writes
    // fail part of the way through the render, whatever the silent lanes' files take.
    SmallDisk disk(16 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();
    StemExporter exporter(disk.folder().getChildFile("VELTORTromz"), {});
    exporter.useMixFx = true;
    const auto song = kickAndBassSong();
    // Two bars at 140 are 151200 frames, or 907200 bytes at six bytes a frame. One such file fits
    // into the free megabyte but three do not, so the disk fills after the pass has begun writing.
    ASSERT_TRUE(disk.leaveFree(1024 * 1024));

    juce::File out;
    EXPECT_FALSE(renderStemOffline(out, exporter, song, kKickLane, -1, 44100.0));
    // A failed pass must not be remembered, or a later request would be answered with files that
    // were not written.
    EXPECT_FALSE(exporter.lanePass.has_value());
    for (const int lane : { kKickLane, kBassLane, kWholeSongLane })
        EXPECT_FALSE(exporter.folder.getChildFile(exportBaseName(song, lane, -1) + ".wav").exists()) << lane;
    // No temporary file is left beside them.
    EXPECT_EQ(exporter.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories),
              exporter.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles));

    disk.makeRoom();
    ASSERT_TRUE(renderStemOffline(out, exporter, song, kKickLane, -1, 44100.0));
    EXPECT_EQ(out.getFileName(), "VELTOR_trap_Cmin_140_kick.wav");
    // The failed attempt counts as a pass as well, so the successful one is the second.
    EXPECT_EQ(exporter.lanePassesRendered, 2);
}

TEST(StemExporter, theLanesStemsAddUpToTheMix)
{
    // Each stem is clipped on its own as the mix is clipped as a whole, so they add up to the
    // mix within the clipper's bend at these levels.
    auto exporter = exporterIn("stems-add-up");
    exporter->useMixFx = true;
    const auto song = kickAndBassSong();
    const auto kick = renderedLane(*exporter, song, kKickLane);
    const auto bass = renderedLane(*exporter, song, kBassLane);
    const auto mix = renderedLane(*exporter, song, kWholeSongLane);
    ASSERT_EQ(kick.getNumSamples(), mix.getNumSamples());
    ASSERT_EQ(bass.getNumSamples(), mix.getNumSamples());
    float largestMiss = 0.0f;
    // Adds the two stems sample by sample and keeps the largest distance from the mix, over both
    // channels.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            largestMiss = std::max(largestMiss, std::abs(kick.getSample(c, i) + bass.getSample(c, i) - mix.getSample(c, i)));
    const float peak = mix.getMagnitude(0, mix.getNumSamples());
    // Without this a silent mix could not be told from a render that went wrong, and the limit
    // below would have no meaningful peak to scale with.
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(largestMiss, 0.05f * peak) << largestMiss << " of " << peak;
}

TEST(StemExporter, aChangedSongMixMuteEffectOrSampleRendersThePassAgain)
{
    struct Change
    {
        const char* what;
        std::function<void(StemExporter&, Arrangement&)> apply;
    };
    // Each entry alters one input of the render. The rate is an argument of the render call and
    // not part of the song or the exporter, so its entry changes nothing here and is picked out by
    // its text in the loop.
    const Change changes[] {
        { "a note", [](StemExporter&, Arrangement& song) { song.tracks[(size_t) kBassLane].notes[0].vel = 60; } },
        { "a part gain",
          [](StemExporter& exporter, Arrangement&) {
              LayerFxBank bank;
              bank.partGainDb[0][kBassLane] = -6.0f;
              writePartMixFx(exporter.partMixFx, bank);
          } },
        { "a mute", [](StemExporter& exporter, Arrangement&) { exporter.mutes[kBassLane][kWholeTrackMute] = true; } },
        { "an effect", [](StemExporter& exporter, Arrangement&) { exporter.stemFx[(size_t) kKickLane].reverbWet = 0.4f; } },
        { "the rate", [](StemExporter&, Arrangement&) {} },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        auto exporter = exporterIn("invalidated");
        exporter->useMixFx = true;
        LayerFxBank defaults;
        // The default mix is written before the first render, so that the gain entry differs from
        // it in one value alone and not by the mix being filled in for the first time.
        writePartMixFx(exporter->partMixFx, defaults);
        auto song = kickAndBassSong();
        juce::File first, again;
        ASSERT_TRUE(renderStemOffline(first, *exporter, song, kKickLane, -1, 44100.0));
        change.apply(*exporter, song);
        const double rate = std::string(change.what) == "the rate" ? 48000.0 : 44100.0;
        ASSERT_TRUE(renderStemOffline(again, *exporter, song, kKickLane, -1, rate));
        EXPECT_EQ(exporter->lanePassesRendered, 2);
        // The name carries none of the altered values, so the second render replaces the first
        // file instead of adding another.
        EXPECT_EQ(again, first);
    }
}

TEST(StemExporter, aPassFileChangedOrRemovedOutsideIsRenderedAgain)
{
    auto exporter = exporterIn("file-gone");
    const auto song = kickAndBassSong();
    juce::File kick, bass;
    ASSERT_TRUE(renderStemOffline(kick, *exporter, song, kKickLane, -1, 44100.0));
    // Removes one file of the finished pass. The song has not changed, so a check of the song
    // alone would wrongly reuse the pass; the files have to be looked at as well.
    ASSERT_TRUE(exporter->lanePass->files[(size_t) kBassLane].deleteFile());
    ASSERT_TRUE(renderStemOffline(bass, *exporter, song, kBassLane, -1, 44100.0));
    EXPECT_EQ(exporter->lanePassesRendered, 2);
    EXPECT_TRUE(bass.existsAsFile());

    // A part of the kick lane named as the lane writes over the lane's file.
    ASSERT_TRUE(renderStemOffline(kick, *exporter, song, kKickLane, 0, 44100.0));
    EXPECT_EQ(kick.getFileName(), "VELTOR_trap_Cmin_140_kick.wav");
    ASSERT_TRUE(renderStemOffline(kick, *exporter, song, kKickLane, -1, 44100.0));
    // The part's render and the lane's together add one pass. Had the lane's file been reused, the
    // count would have stayed at 2 and the caller would have received the part's sound.
    EXPECT_EQ(exporter->lanePassesRendered, 3);
}

TEST(StemExporter, aLaneWithoutNotesIsSilenceOfTheSongsLengthWithoutARender)
{
    auto exporter = exporterIn("empty-lane");
    const auto song = kickAndBassSong();
    const auto perc = renderedLane(*exporter, song, kPercLane);
    // Silence needs no sound source, so neither a pass nor an engine may have come into being for
    // it.
    EXPECT_EQ(exporter->lanePassesRendered, 0);
    EXPECT_FALSE(exporter->engine.isBuilt());
    // Two bars are 8 beats, which gives 44100 x 8 x 60 / 140 = 151200 frames; the silent file has
    // to line up with the stems that have sound.
    EXPECT_EQ(perc.getNumSamples(), (int) std::ceil(44100.0 * song.bars * 4 * 60 / song.bpm));
    EXPECT_EQ(perc.getMagnitude(0, 0, perc.getNumSamples()), 0.0f);

    // Once the song's pass has run, the silence is kept with it.
    juce::File first, again;
    ASSERT_TRUE(renderStemOffline(first, *exporter, song, kKickLane, -1, 44100.0));
    ASSERT_TRUE(renderStemOffline(first, *exporter, song, kPercLane, -1, 44100.0));
    // Taken after the first silent export that follows the pass. An unchanged time after the
    // second one shows that the file was handed out again and not rewritten.
    const auto written = first.getLastModificationTime();
    ASSERT_TRUE(renderStemOffline(again, *exporter, song, kPercLane, -1, 44100.0));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again.getLastModificationTime(), written);
    EXPECT_EQ(exporter->lanePassesRendered, 1);
}
