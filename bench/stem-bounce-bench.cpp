// Bounces the studio's default song (trap, seed 1, laid out as the full-length song) offline as
// the full export renders it: single thread, 44.1 kHz, 512-sample blocks, part, stem and master
// chains, 24-bit stereo WAV files. Each run bounces the song twice, side by side: once as the
// mix alone, and once as the mix and its eight stems in the same pass (every stem is read from
// the engine after its block, past its own chain, and written to a WAV file of its own). Prints
// the real-time factor of the mix-and-stems bounce and the stems' extra cost over the mix-only
// bounce. Times are the bouncing thread's own CPU time (its file writes into the page cache
// included), so that other load on the machine does not enter them; each is the best of
// alternating runs. A third and fourth bounce write into streams that drop the bytes, which
// shows the cost of the stems themselves apart from the page cache (on a machine short of
// memory, writing the stems' 400 MB makes the writing thread reclaim pages).
//
// Then the user's path, timed on the wall clock with the disk: the full export of the mix as
// EXPORT runs it, then a drag-out of each of the eight lanes through a fresh stem exporter,
// as the window makes them (the first renders every lane, the others take their files), with
// the resident memory before the first drag-out and after the eighth.
//
// With --keep, the files of the last round (the export and every drag-out) are copied into
// that folder, so that two builds' files can be compared byte for byte.
//
//   stem-bounce-bench [--runs N] [--genre id] [--seed s] [--keep folder]
#include "composer/genre-stem-fx-defaults.h"
#include "composer/song-production.h"
#include "composer/studio-context.h"
#include "engine/song-render-engine.h"
#include "fx/mix-fx.h"
#include "project/full-export.h"
#include "project/part-mix-tree.h"
#include "project/stem-exporter.h"
#include "temporary-home.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <ctime>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kBits = 24;
// Large writes keep the files' system calls few: nine files are open at once.
constexpr size_t kStreamBufferBytes = 256 * 1024;
constexpr int kDefaultRuns = 5;
constexpr const char* kDefaultEmotion = "dark, confident";
constexpr double kTargetRealTime = 30.0;
constexpr double kTargetStemCostPercent = 15.0;
constexpr double kTargetFirstDragOutRatio = 1.15;
constexpr double kTargetLaterDragOutSeconds = 0.2;
constexpr double kTargetMemoryGrowthMB = 60.0;

struct Options
{
    int runs = kDefaultRuns;
    std::string genre = "trap";
    int seed = 1;
    std::string keep;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--runs") == 0)
            options.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--genre") == 0)
            options.genre = argv[i + 1];
        else if (std::strcmp(argv[i], "--seed") == 0)
            options.seed = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--keep") == 0)
            options.keep = argv[i + 1];
    }
    return options;
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// Takes every byte and keeps none.
class DroppingOutputStream final : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition(juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }
    juce::int64 getPosition() override { return position; }
    bool write(const void*, size_t numBytes) override
    {
        position += (juce::int64) numBytes;
        return true;
    }

private:
    juce::int64 position = 0;
};

std::unique_ptr<juce::AudioFormatWriter> wavWriter(const juce::File& file, bool toDisk)
{
    std::unique_ptr<juce::OutputStream> stream;
    if (toDisk)
    {
        file.deleteFile();
        auto fileStream = std::make_unique<juce::FileOutputStream>(file, kStreamBufferBytes);
        if (!fileStream->openedOk())
            return nullptr;
        stream = std::move(fileStream);
    }
    else
    {
        stream = std::make_unique<DroppingOutputStream>();
    }
    std::unique_ptr<juce::AudioFormatWriter> writer(
        juce::WavAudioFormat().createWriterFor(stream.get(), kRate, 2, kBits, {}, 0));
    if (writer != nullptr)
        stream.release();
    return writer;
}

double wallSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() * 1.0e-3;
}

// The process's resident memory from /proc, in MB; 0 where it cannot be read.
double residentMB()
{
    const auto status = juce::File("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf("VmRSS:", false, false).upToFirstOccurrenceOf("\n", false, false);
    return line.trim().getDoubleValue() / 1024.0;
}

struct Spread
{
    double min = 0.0, median = 0.0, max = 0.0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    return { values.front(), median, values.back() };
}

struct UserPathRound
{
    double mixExport = 0.0;
    double firstDragOut = 0.0;
    double slowestLaterDragOut = 0.0;
    double memoryGrowthMB = 0.0;
};

// One round of the user's path: EXPORT, then the eight lanes dragged out.
UserPathRound userPath(const Arrangement& song, StudioContext& studio, LayerFxBank& partFx, const StemFxBank& stemFx,
                       const juce::File& folder)
{
    UserPathRound round;
    SongExportSnapshot snapshot;
    snapshot.arrangement = song;
    writePartMixFx(snapshot.partMixFx, partFx);
    snapshot.samples = std::make_shared<SampleBank>();
    snapshot.master = std::make_shared<MixFx>();
    snapshot.master->prepare(kBlock, kRate);
    snapshot.master->setTempo(song.tempo());
    snapshot.stemFx = stemFx.params;
    snapshot.drumKits = &studio.drumKits;
    double start = wallSeconds();
    const auto message = fullExportJob(snapshot, folder.getChildFile("export.wav"));
    round.mixExport = wallSeconds() - start;
    if (message.isNotEmpty())
    {
        std::fprintf(stderr, "the export failed: %s\n", message.toRawUTF8());
        std::exit(1);
    }

    SampleBank samples;
    StemExporter exporter(folder.getChildFile("drag-outs"));
    exporter.engine.drumKits = &studio.drumKits;
    exporter.engine.sampleBank = &samples;
    writePartMixFx(exporter.partMixFx, partFx);
    exporter.stemFx = stemFx.params;
    exporter.useMixFx = true;
    const double memoryBefore = residentMB();
    for (int lane = 0; lane < kTrackCount; ++lane)
    {
        juce::File out;
        start = wallSeconds();
        if (!renderStemOffline(out, exporter, song, lane, -1, kRate))
        {
            std::fputs("a drag-out failed\n", stderr);
            std::exit(1);
        }
        const double seconds = wallSeconds() - start;
        if (lane == 0)
            round.firstDragOut = seconds;
        else
            round.slowestLaterDragOut = std::max(round.slowestLaterDragOut, seconds);
    }
    round.memoryGrowthMB = residentMB() - memoryBefore;
    return round;
}

struct Bouncer
{
    SongRenderEngine& engine;
    StemFxBank& stemFx;
    MixFx& master;
    const Arrangement& song;
    juce::File folder;

    // Seconds for one bounce from the first block to the last file closed.
    double bounce(bool withStems, bool toDisk)
    {
        engine.reset();
        for (auto& chain : stemFx.chains)
            chain.reset();
        master.reset();
        master.setTempo(song.tempo());

        const bool none[kTrackCount] {};
        const bool noParts[kTrackCount][SongRenderEngine::kPartsPerTrack] {};
        const long total = std::lround(song.bars * 240.0 / song.bpm * kRate);
        const auto tempo = song.tempo();
        juce::AudioBuffer<float> mix(2, kBlock);

        const double start = threadCpuSeconds();
        std::vector<std::unique_ptr<juce::AudioFormatWriter>> writers;
        writers.push_back(wavWriter(folder.getChildFile("mix.wav"), toDisk));
        if (withStems)
            for (int t = 0; t < kTrackCount; ++t)
                writers.push_back(wavWriter(folder.getChildFile("stem-" + juce::String(t) + ".wav"), toDisk));
        for (const auto& writer : writers)
            if (writer == nullptr)
            {
                std::fputs("could not create the bounce files\n", stderr);
                std::exit(1);
            }

        for (long done = 0; done < total; done += kBlock)
        {
            const int n = (int) std::min<long>(kBlock, total - done);
            mix.setSize(2, n, false, false, true);
            engine.renderBlock(mix, song, none, none, noParts, done * tempo.beatsPerSample(kRate), tempo);
            if (withStems)
                for (int t = 0; t < kTrackCount; ++t)
                    writers[(size_t) t + 1]->writeFromAudioSampleBuffer(engine.stems[(size_t) t], 0, n);
            master.process(mix);
            writers[0]->writeFromAudioSampleBuffer(mix, 0, n);
        }
        writers.clear();
        return threadCpuSeconds() - start;
    }
};
} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const benchhome::TemporaryHome home;

    StudioContext studio;
    auto partFx = std::make_unique<LayerFxBank>();
    SongRequest request;
    request.genre = options.genre;
    request.emotion = kDefaultEmotion;
    request.seed = options.seed;
    Arrangement song;
    auto stemFx = std::make_unique<StemFxBank>();
    {
        const benchhome::QuietStdout quiet;
        song = producePlayableSong(request, studio, *partFx).song;
        genreStemFxDefaults(*stemFx, song.family, kDefaultEmotion, song);
    }
    stemFx->prepare(kBlock, kRate);
    for (auto& bank : partFx->banks)
        bank.prepare(kBlock, kRate);
    auto master = std::make_unique<MixFx>();
    master->prepare(kBlock, kRate);
    auto engine = std::make_unique<SongRenderEngine>();
    engine->drumKits = &studio.drumKits;
    engine->layerFx = partFx.get();
    engine->stemFx = stemFx.get();
    engine->prepare(kBlock, kRate);

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("stem-bounce");
    folder.createDirectory();
    Bouncer bouncer { *engine, *stemFx, *master, song, folder };

    double mixOnly = 1e30, withStems = 1e30, mixOnlyDropped = 1e30, withStemsDropped = 1e30;
    for (int run = 0; run < options.runs; ++run)
    {
        mixOnly = std::min(mixOnly, bouncer.bounce(false, true));
        withStems = std::min(withStems, bouncer.bounce(true, true));
        mixOnlyDropped = std::min(mixOnlyDropped, bouncer.bounce(false, false));
        withStemsDropped = std::min(withStemsDropped, bouncer.bounce(true, false));
    }

    std::vector<double> exports, firsts, laters, ratios, growths;
    for (int run = 0; run < options.runs; ++run)
    {
        const auto round = userPath(song, studio, *partFx, *stemFx, folder);
        exports.push_back(round.mixExport);
        firsts.push_back(round.firstDragOut);
        laters.push_back(round.slowestLaterDragOut);
        ratios.push_back(round.firstDragOut / round.mixExport);
        growths.push_back(round.memoryGrowthMB);
    }
    if (!options.keep.empty())
    {
        const juce::File kept(juce::File::getCurrentWorkingDirectory().getChildFile(options.keep));
        kept.createDirectory();
        if (!folder.getChildFile("export.wav").copyFileTo(kept.getChildFile("export.wav"))
            || !folder.getChildFile("drag-outs").copyDirectoryTo(kept.getChildFile("drag-outs")))
            std::fprintf(stderr, "could not keep the files in %s\n", kept.getFullPathName().toRawUTF8());
    }
    folder.deleteRecursively();

    const double seconds = song.bars * 240.0 / song.bpm;
    const double realTime = seconds / withStems;
    const double stemCost = (withStems / mixOnly - 1.0) * 100.0;
    std::printf("%s seed %d: %d bars at %d BPM, %.1f s of audio, best of %d runs\n", options.genre.c_str(), options.seed,
                song.bars, song.bpm, seconds, options.runs);
    std::printf("mix only:           %7.3f s  %6.1fx real time\n", mixOnly, seconds / mixOnly);
    std::printf("mix and 8 stems:    %7.3f s  %6.1fx real time  (goal at least %.0fx)\n", withStems, realTime,
                kTargetRealTime);
    std::printf("stems' extra cost:  %+6.1f %%  (goal at most +%.0f %%)\n", stemCost, kTargetStemCostPercent);
    std::printf("without the disk:   mix only %.1fx, mix and 8 stems %.1fx real time, stems' extra cost %+.1f %%\n",
                seconds / mixOnlyDropped, seconds / withStemsDropped, (withStemsDropped / mixOnlyDropped - 1.0) * 100.0);
    const auto print = [](const char* what, const Spread& spread, const char* unit, const char* goal) {
        std::printf("%-34s min %7.3f  median %7.3f  max %7.3f %s  %s\n", what, spread.min, spread.median, spread.max,
                    unit, goal);
    };
    std::printf("the user's path, wall time with the disk, %d rounds:\n", options.runs);
    print("mix export", spreadOf(exports), "s ", "");
    print("first lane drag-out", spreadOf(firsts), "s ", "");
    char goal[96];
    std::snprintf(goal, sizeof goal, "(goal at most %.2fx)", kTargetFirstDragOutRatio);
    print("first drag-out / mix export", spreadOf(ratios), "x ", goal);
    std::snprintf(goal, sizeof goal, "(goal under %.1f s)", kTargetLaterDragOutSeconds);
    print("slowest of the 7 later drag-outs", spreadOf(laters), "s ", goal);
    std::snprintf(goal, sizeof goal, "(goal within %.0f MB)", kTargetMemoryGrowthMB);
    print("memory after 8 drag-outs", spreadOf(growths), "MB", goal);
    return 0;
}
