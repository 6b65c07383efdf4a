/*
 * Exports whole songs to real files and reads them back to check length, format, level, alignment
 * and error messages. A test builds an arrangement, wraps it in a snapshot, adds what it needs,
 * such as vocals, a master or a rack, and runs the export. An empty result string means success;
 * otherwise it is the message for the user, and an earlier file at the destination must survive.
 * The first test goes through fullExportJob, the others call runFullExport directly.
 */
#include "project/full-export.h"
#include "project/export-names.h"
#include "project/stem-exporter.h"

#include "composer/studio-context.h"
#include "support/export-test-files.h"
#include "fake-export-rack.h"
#include "support/default-song.h"
#include "support/sandbox.h"
#include "support/small-disk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kRate = 44100.0;
// One MP3 frame: the most an encoder's padding may move the length.
constexpr double kMp3FrameSeconds = 1152.0 / kRate;

// A short loop of hats and kicks, exported as it is (not expanded) where a test needs only
// a few seconds.
Arrangement shortSong(int bars = 1)
{
    // At 120 BPM a bar lasts 240 / 120 = 2 seconds, or 88,200 samples at kRate. The lengths
    // expected by the tests below follow from this.
    Arrangement song;
    song.bpm = 120;
    song.bars = bars;
    labelTracks(song);
    addPart(song, TrackId::Kick, "Kick", "kick", 1.0f);
    addPart(song, TrackId::Hats, "Hat", "closed", 1.0f);
    for (int beat = 0; beat < bars * kBeatsPerBar; ++beat)
    {
        // The kick falls on the beat and lasts half of it; the hat starts where the kick ends. The
        // song therefore has sound from its very first tick.
        addNote(song, TrackId::Kick, 0, beat * kTicksPerQuarter, kTicksPerQuarter / 2, 36, 110, -1.0f);
        addNote(song, TrackId::Hats, 0, beat * kTicksPerQuarter + kTicksPerQuarter / 2, kTicksPerQuarter / 4, 42, 100,
                -1.0f);
    }
    return song;
}

// Holds an empty sample bank and no instrument folders. Everything else keeps its default until a
// test sets it.
SongExportSnapshot snapshotOf(const Arrangement& song)
{
    SongExportSnapshot snapshot;
    snapshot.arrangement = song;
    snapshot.samples = std::make_shared<SampleBank>();
    snapshot.instrumentFolders = juce::Array<juce::File>();
    return snapshot;
}


// The playing time ffprobe reports: the stream's duration after the start time at which the
// encoder's delay ends.
double ffprobeSeconds(const juce::File& file)
{
    // Needs ffprobe on the search path. If it can't be started the result is -1, which fails the
    // length check instead of skipping it.
    juce::ChildProcess probe;
    if (!probe.start(juce::StringArray { "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                         "stream=start_time,duration", "-of", "default=noprint_wrappers=1",
                                         file.getFullPathName() }))
        return -1.0;
    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines(probe.readAllProcessOutput()))
        if (line.contains("="))
            values.set(line.upToFirstOccurrenceOf("=", false, false), line.fromFirstOccurrenceOf("=", false, false));
    // A start of 0.025 and a duration of 4.025 give 4.0 seconds. A value missing from the output
    // counts as 0.
    return values["duration"].getDoubleValue() - values["start_time"].getDoubleValue();
}
} // namespace

TEST(FullExport, aLoopExportsAsItsFullSongOfBarsTimes240OverTempoAt44100)
{
    StudioContext studio;
    LayerFxBank partFx;
    const auto playable = default_song::produce(studio, partFx);
    ASSERT_FALSE(playable.loop.fullSong);
    auto snapshot = snapshotOf(playable.loop);
    // A plain pointer into the studio, which therefore has to outlive the export.
    snapshot.drumKits = &studio.drumKits;
    snapshot.master = std::make_shared<MixFx>();
    snapshot.master->prepare(512, kRate);

    const auto destination = sandbox::freshFolder("full-song").getChildFile("song.wav");
    EXPECT_EQ(fullExportJob(snapshot, destination), "");
    const auto wav = exportfiles::readWav(destination);
    ASSERT_TRUE(wav.has_value());
    // A bar of four beats lasts 240 / bpm seconds. The song has more bars than the loop, so a file
    // holding just the loop would be too short.
    const auto expected = std::llround(playable.song.bars * 240.0 / playable.song.bpm * kRate);
    EXPECT_EQ(wav->audio.getNumSamples(), expected);
    EXPECT_GT(playable.song.bars, playable.loop.bars);
    EXPECT_EQ(wav->sampleRate, kRate);
    EXPECT_EQ(wav->bitsPerSample, 24);
    EXPECT_EQ(wav->channels, 2);
    // Takes one second from the middle of the file, since a silent file of the right length would
    // pass every check above.
    EXPECT_GT(wav->audio.getMagnitude(0, wav->audio.getNumSamples() / 2, (int) kRate), 0.01f);
}

TEST(FullExport, aVocalTakeEndingAfterTheSongMakesTheFileLonger)
{
    auto snapshot = snapshotOf(shortSong());
    VocalTakeCopy vocal;
    vocal.startSeconds = 1.5;
    vocal.sampleRate = 22050.0;
    // 33,075 samples at 22,050 Hz last 1.5 seconds. Starting at 1.5, the take ends at 3.0 seconds,
    // one second after the song, which gives 132,300 samples at 44,100 Hz.
    vocal.audio.setSize(1, 33075);
    juce::FloatVectorOperations::fill(vocal.audio.getWritePointer(0), 0.2f, 33075);
    snapshot.vocals = { vocal };

    const auto destination = sandbox::freshFolder("full-vocal").getChildFile("song.wav");
    EXPECT_EQ(runFullExport(snapshot, destination, 1, false), "");
    const auto wav = exportfiles::readWav(destination);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->audio.getNumSamples(), 132300);
    // Sample 120,000 lies at about 2.72 seconds, past the end of the song, where only the vocal is
    // left. Its constant level must come through resampling unchanged.
    EXPECT_NEAR(wav->audio.getSample(0, 120000), 0.2f, 1.0e-4f);
}

TEST(FullExport, invalidSamplesFailTheExportAndLeaveTheDestinationAsItWas)
{
    const auto folder = sandbox::freshFolder("full-nan");
    const auto destination = folder.getChildFile("song.wav");
    ASSERT_TRUE(destination.replaceWithText("old"));
    auto snapshot = snapshotOf(shortSong());
    auto rack = std::make_shared<FakeExportRack>();
    // The fake rack puts a NaN into the last sample of each block it gets for the master channel.
    rack->nanOnTrack = kRackMasterTrack;
    snapshot.rack = rack;

    EXPECT_EQ(runFullExport(snapshot, destination, 1, false), "Audio render produced invalid samples.");
    EXPECT_EQ(destination.loadFileAsString(), "old");
    // No partly written or temporary file may stay beside the old one.
    EXPECT_EQ(exportfiles::entriesOf(folder), juce::StringArray("song.wav"));
    EXPECT_EQ(rack->preparedBlock, 512);
    EXPECT_EQ(rack->preparedRate, kRate);
}

TEST(FullExport, theHatLevelIsHeldToOneAndAHalf)
{
    const auto folder = sandbox::freshFolder("full-hats");
    auto render = [&](float hatMix, const char* name)
    {
        auto snapshot = snapshotOf(shortSong());
        snapshot.hatMix = hatMix;
        const auto file = folder.getChildFile(name);
        EXPECT_EQ(runFullExport(snapshot, file, 1, false), "");
        return file;
    };
    const auto held = render(1.5f, "held.wav");
    // Compares the files byte for byte: 2.0 must give the same file as 1.5. The next line shows
    // that the level matters at all, and the last that negative levels count as 0.
    EXPECT_TRUE(render(2.0f, "over.wav").hasIdenticalContentTo(held));
    EXPECT_FALSE(render(1.0f, "lower.wav").hasIdenticalContentTo(held));
    EXPECT_TRUE(render(-1.0f, "negative.wav").hasIdenticalContentTo(render(0.0f, "zero.wav")));
}

TEST(FullExport, unplayableInputsAndUnwritableDestinationsReportTheirMessage)
{
    const auto folder = sandbox::freshFolder("full-fail");
    const auto blocker = folder.getChildFile("file");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    auto snapshot = snapshotOf(shortSong());
    // The parent of this destination is an ordinary file, so no folder can be made there.
    EXPECT_EQ(runFullExport(snapshot, blocker.getChildFile("song.wav"), 1, false), "Could not create audio file.");

    VocalTakeCopy misplaced;
    misplaced.startSeconds = -1.0;
    misplaced.audio.setSize(1, 10);
    snapshot.vocals = { misplaced };
    EXPECT_EQ(runFullExport(snapshot, folder.getChildFile("song.wav"), 1, false), "Invalid vocal placement.");

    // Cleared so that the length is the only fault left. 500 bars at 60 BPM last 2,000 seconds,
    // above the limit of 1,800.
    snapshot.vocals.clear();
    snapshot.arrangement.bpm = 60;
    snapshot.arrangement.bars = 500;
    EXPECT_EQ(runFullExport(snapshot, folder.getChildFile("song.wav"), 1, false), "Export exceeds the 30-minute limit.");
    EXPECT_EQ(exportfiles::entriesOf(folder), juce::StringArray("file"));
}

TEST(FullExport, anMp3ExportLastsAsLongAsTheSongWithinOneCodecFrame)
{
    const auto folder = sandbox::freshFolder("full-mp3");
    const auto destination = folder.getChildFile("song.mp3");
    auto snapshot = snapshotOf(shortSong(2));
    EXPECT_EQ(runFullExport(snapshot, destination, 1, false), "");
    // Two bars at 120 BPM are 4 seconds, and one frame allows about 0.026 seconds either way.
    EXPECT_NEAR(ffprobeSeconds(destination), 4.0, kMp3FrameSeconds);
    EXPECT_EQ(exportfiles::entriesOf(folder), juce::StringArray("song.mp3"));
}

TEST(FullExport, aFullDiskFailsTheExportAndKeepsTheEarlierFile)
{
    SmallDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();
    const auto destination = disk.folder().getChildFile("song.wav");
    ASSERT_TRUE(destination.replaceWithText("old"));
    // Comes after the old file is written. One bar of 24-bit stereo needs 88,200 * 6 = 529,200
    // bytes, far more than the 64 KiB left, so the write has to fail partway.
    ASSERT_TRUE(disk.leaveFree(64 * 1024));

    auto snapshot = snapshotOf(shortSong());
    EXPECT_EQ(runFullExport(snapshot, destination, 1, false), "Could not write audio (check disk space).");
    EXPECT_EQ(destination.loadFileAsString(), "old");
    EXPECT_EQ(disk.namesBesideFilling(), juce::StringArray("song.wav"));
}

namespace
{
// The first sample of channel 0 that is not silent.
int firstSoundAt(const juce::AudioBuffer<float>& audio)
{
    // Levels up to 0.0001 count as silence, and a wholly silent channel gives -1.
    for (int index = 0; index < audio.getNumSamples(); ++index)
        if (std::abs(audio.getSample(0, index)) > 1.0e-4f)
            return index;
    return -1;
}

// The lag, in samples, at which the reference lines up best with the signal (positive: the
// signal comes later), searched within maxLag over the first length samples of channel 0.
int bestLag(const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& signal, int length, int maxLag)
{
    // Multiplies the two signals at each lag and keeps the lag with the largest sum. Both buffers
    // must hold at least length samples.
    const float* a = reference.getReadPointer(0);
    const float* b = signal.getReadPointer(0);
    int best = 0;
    double bestSum = -1.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        // The bounds keep both reads inside the first length samples. At lag -3 the index starts
        // at 3, so the signal is read from 0.
        for (int index = std::max(0, -lag); index < length && index + lag < length; ++index)
            sum += (double) a[index] * b[index + lag];
        // On a tie the earliest lag wins. Two silent signals therefore give -maxLag and not 0, so
        // silence can't pass for perfect alignment.
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}
} // namespace

TEST(FullExport, theExportedMixStartsOnTheSongsFirstSampleAndIsAsLongAsItsStems)
{
    // 83 BPM: one bar is 127,518.07 samples, where rounding and rounding up differ.
    auto song = shortSong();
    song.bpm = 83;
    auto snapshot = snapshotOf(song);
    snapshot.hatMix = 0.7f;
    snapshot.master = std::make_shared<MixFx>();
    snapshot.master->prepare(512, kRate);
    // 1.5 ms is about 66 samples. Without a real delay in the master, the alignment checks below
    // would pass even if the export did nothing to make up for it.
    ASSERT_GT(snapshot.master->latencySamples(), 60) << "the master limiter looks ahead 1.5 ms";

    const auto folder = sandbox::freshFolder("full-aligned");
    const auto destination = folder.getChildFile("song.wav");
    ASSERT_EQ(runFullExport(snapshot, destination, 1, false), "");
    // The drag-out renders with the song's own track and part chains, as the window asks it to.
    StemExporter exporter(folder.getChildFile("stems"), juce::Array<juce::File>());
    exporter.stemFx = snapshot.stemFx;
    exporter.partMixFx = snapshot.partMixFx;
    exporter.useMixFx = true;
    juce::File stem;
    // Renders the whole song as one stem, which serves as the reference for length and position.
    ASSERT_TRUE(renderStemOffline(stem, exporter, song, kWholeSongLane, -1, kRate));

    const auto mix = exportfiles::readWav(destination);
    const auto stems = exportfiles::readWav(stem);
    ASSERT_TRUE(mix.has_value());
    ASSERT_TRUE(stems.has_value());
    EXPECT_EQ(mix->audio.getNumSamples(), 127518);
    EXPECT_EQ(stems->audio.getNumSamples(), mix->audio.getNumSamples());
    EXPECT_EQ(firstSoundAt(mix->audio), firstSoundAt(stems->audio));
    // Searches 200 samples either way, well beyond the limiter's 66, so a delay left in the mix
    // would show up as a positive lag. The 16,384 samples compared cover about 0.37 seconds.
    EXPECT_EQ(bestLag(stems->audio, mix->audio, 16384, 200), 0);
}
