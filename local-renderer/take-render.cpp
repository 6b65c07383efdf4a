/*
 * Composes a job into a song, plays it block by block through the engine and writes the mix, the
 * stems and a JSON description. renderTake drives it all in a fixed order: compose, change key,
 * cut to length, prepare the effects and the engine, open the files, render, close the writers,
 * then name the files. The audio stays in unnamed files until nameTake, so each earlier return
 * only has to drop them. An empty string means success, anything else is the message for the user.
 */
#include "local-renderer/take-render.h"

#include "common/atomic-file.h"
#include "composer/studio-context.h"
#include "engine/song-render-engine.h"
#include "fx/layer-fx-bank.h"
#include "fx/mix-fx.h"
#include "fx/stem-fx-bank.h"
#include "local-renderer/composition-tracks.h"
#include "local-renderer/take-key.h"
#include "local-renderer/take-naming.h"
#include "local-renderer/take-stems.h"
#include "local-renderer/unnamed-file.h"
#include "processor/song-generation.h"
#include "style/user-prefs.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace takerender
{
namespace
{
constexpr int kBitsPerSample = 24;

// One WAV file being written, still without its name.
struct OpenWav
{
    // The file is declared before the writer so that it is destroyed after it, also when an
    // exception unwinds: the closing writer still writes through the file's descriptor.
    std::unique_ptr<UnnamedFile> file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

bool open(OpenWav& wav, const juce::File& target)
{
    wav.file = std::make_unique<UnnamedFile>(target);
    if (!wav.file->openedOk())
        return false;
    auto stream = wav.file->createStream();
    juce::WavAudioFormat format;
    // The stream stays owned here until a writer exists, because createWriterFor takes it over
    // only when it succeeds; the release below then prevents a double delete.
    wav.writer.reset(format.createWriterFor(stream.get(), kSampleRate, 2, kBitsPerSample, {}, 0));
    if (wav.writer == nullptr)
        return false;
    stream.release();
    return true;
}

void discard(std::vector<OpenWav>& files)
{
    for (auto& wav : files)
    {
        // The writer goes first, since closing it writes the header through the descriptor that
        // the file closes.
        wav.writer.reset();
        wav.file.reset();
    }
}

// The effect banks belong to the caller because the composer receives them here and the engine
// later plays through the same two objects; fresh banks for the render would lose whatever
// composing set in them.
Arrangement composeJob(const RenderJob& job, StudioContext& studio, LayerFxBank& partFx, StemFxBank& stemFx)
{
    UserPrefs noLearnedTaste;
    GenerationStores stores { studio, noLearnedTaste, partFx, stemFx };
    GenerationRequest request;
    request.arguments.genre = job.family;
    request.arguments.emotion = job.emotion;
    request.arguments.reference = job.reference;
    request.arguments.seed = job.seed;
    request.arguments.requestedBpm = requestedTempo(job, studio.charts);
    request.arguments.keepComposedTempo = true;
    request.arguments.learn = false;
    // The renderer never reaches the network: the climate comes from the stored files.
    request.studyCharts = false;
    return generateSong(request, stores).song;
}

// The song cut to about the job's length (never longer than it was composed).
void fitToDuration(Arrangement& song, double seconds)
{
    // With four beats to a bar, 180 seconds at 120 bpm is 90 bars. The count is rounded to the
    // nearest bar, so a take can run up to half a bar over the requested length. The inner max
    // keeps the clamp's limits in order for a song with no bars.
    const int bars = (int) std::lround(seconds * song.bpm / (60.0 * kBeatsPerBar));
    song.bars = std::clamp(bars, 1, std::max(song.bars, 1));
}

juce::var stemsObject(const juce::File& stemsFolder)
{
    // The returned var takes a reference to the object and so owns it; no delete is needed.
    auto* stems = new juce::DynamicObject();
    for (const auto& stem : takestems::kStems)
        stems->setProperty(stem.key, stemsFolder.getChildFile(stem.fileName).getFullPathName());
    return juce::var(stems);
}
} // namespace

juce::String renderTake(const RenderJob& job, const juce::File& takeFolder, const Progress& progress)
{
    progress.status("Planning musical phrases");
    progress.log("planning 0/3 [compose]");
    StudioContext studio;
    auto partFx = std::make_unique<LayerFxBank>();
    auto stemFx = std::make_unique<StemFxBank>();
    Arrangement song = composeJob(job, studio, *partFx, *stemFx);
    int semitones = 0;
    // An empty or unknown key gives -1 and leaves the song in its composed key, with 0 semitones
    // reported in the JSON.
    if (const int tonic = takekey::tonicOf(job.key); tonic >= 0)
        semitones = takekey::moveToTonic(song, tonic);
    // Must come before songSeconds is computed, because the render length and the note list both
    // follow from the shortened bar count.
    fitToDuration(song, job.durationSeconds);
    progress.log("planning 1/3 [arrange]");

    stemFx->prepare(kBlockSize, kSampleRate);
    for (auto& bank : partFx->banks)
        bank.prepare(kBlockSize, kSampleRate);
    auto master = std::make_unique<MixFx>();
    master->prepare(kBlockSize, kSampleRate);
    master->setTempo(song.tempo());
    auto engine = std::make_unique<SongRenderEngine>();
    // The engine holds plain pointers to the kits and banks. They are declared before it in this
    // function, so they outlive it.
    engine->drumKits = &studio.drumKits;
    engine->stemFx = stemFx.get();
    engine->layerFx = partFx.get();
    engine->prepare(kBlockSize, kSampleRate);
    engine->reset();
    progress.log("planning 2/3 [instruments]");

    const auto stemsFolder = takeFolder.getChildFile(takestems::kFolderName);
    if (!stemsFolder.createDirectory())
        return "Cannot create the stems folder in " + takeFolder.getFullPathName();
    // One entry per stem in kStems order, and the mix last. The vector is not resized afterwards,
    // which keeps the mixFile reference and the pointers given to nameTake valid.
    std::vector<OpenWav> files(takestems::kStems.size() + 1);
    for (size_t index = 0; index < takestems::kStems.size(); ++index)
        if (!open(files[index], stemsFolder.getChildFile(takestems::kStems[index].fileName)))
        {
            discard(files);
            return "Cannot write the stems in " + stemsFolder.getFullPathName();
        }
    auto& mixFile = files.back();
    if (!open(mixFile, takeFolder.getChildFile(kMixFileName)))
    {
        discard(files);
        return "Cannot write the mix in " + takeFolder.getFullPathName();
    }
    progress.log("planning 3/3 [ready]");

    const double songSeconds = song.bars * kBeatsPerBar * 60.0 / song.bpm;
    // Rounded up so that no part of a sample is lost: 180 seconds is 7938000 samples, which makes
    // 15503 full blocks and a last one of 464.
    const auto total = (juce::int64) std::ceil(songSeconds * kSampleRate);
    const double beatsPerSample = song.tempo().beatsPerSample(kSampleRate);
    const bool none[kTrackCount] {};
    const bool noParts[kTrackCount][SongRenderEngine::kPartsPerTrack] {};
    juce::AudioBuffer<float> mix(2, kBlockSize), stem(2, kBlockSize);
    int lastPercent = -1;
    progress.status("Rendering audio: 0%");
    for (juce::int64 done = 0; done < total; done += kBlockSize)
    {
        const int n = (int) std::min<juce::int64>(kBlockSize, total - done);
        // The last argument keeps the allocated memory, so the shorter last block does not
        // allocate again.
        mix.setSize(2, n, false, false, true);
        stem.setSize(2, n, false, false, true);
        // The position is worked out from the sample count each time instead of being added up, so
        // rounding errors do not build up over a long song.
        engine->renderBlock(mix, song, none, none, noParts, (double) done * beatsPerSample, song.tempo());
        for (size_t index = 0; index < takestems::kStems.size(); ++index)
        {
            stem.clear();
            // One lane can feed several stems: lane 0 goes into both "drums" and "kick". The table
            // has eight lanes per stem, so kTrackCount must not exceed eight.
            for (int lane = 0; lane < kTrackCount; ++lane)
                if (takestems::kStems[index].lanes[(size_t) lane])
                    for (int channel = 0; channel < 2; ++channel)
                        stem.addFrom(channel, 0, engine->stems[(size_t) lane], channel, 0, n);
            if (!files[index].writer->writeFromAudioSampleBuffer(stem, 0, n))
            {
                discard(files);
                return "Cannot write the stems in " + stemsFolder.getFullPathName() + " (is the disk full?)";
            }
        }
        // The master chain runs on the mix alone, so the stems are written without it and need not
        // add up to the mix.
        master->process(mix);
        if (!mixFile.writer->writeFromAudioSampleBuffer(mix, 0, n))
        {
            discard(files);
            return "Cannot write the mix in " + takeFolder.getFullPathName() + " (is the disk full?)";
        }
        // done is 64 bits wide, so the product does not overflow. Starting from -1, the first
        // block reports in any case, and the last one gives exactly 100.
        const int percent = (int) ((done + n) * 100 / total);
        if (percent != lastPercent)
        {
            lastPercent = percent;
            progress.status("Rendering audio: " + juce::String(percent) + "%");
            progress.log("render " + juce::String(percent) + "/100 [");
        }
    }

    // Every file complete on disk first; only then do they take their names.
    for (auto& wav : files)
    {
        // The writer completes the header as it closes.
        const bool flushed = wav.writer->flush();
        // Closing the writer also destroys its stream, which has to happen before nameTake syncs
        // and names the file.
        wav.writer.reset();
        if (!flushed)
        {
            discard(files);
            return "Cannot finish the audio files in " + takeFolder.getFullPathName();
        }
    }

    // Held by a raw pointer until juce::var takes it over for the JSON text below.
    auto* composition = new juce::DynamicObject();
    composition->setProperty("family", song.family);
    composition->setProperty("bpm", song.bpm);
    composition->setProperty("key", takekey::keyName(song));
    composition->setProperty("semitones", semitones);
    composition->setProperty("seconds", songSeconds);
    composition->setProperty("mix", mixFile.file->target.getFullPathName());
    composition->setProperty("stems", stemsObject(stemsFolder));
    composition->setProperty("tracks", compositionTracks(song, songSeconds));
    const auto text = juce::JSON::toString(juce::var(composition), false);
    std::vector<UnnamedFile*> unnamed;
    for (auto& wav : files)
        unnamed.push_back(wav.file.get());
    const auto failure = takenaming::nameTake(unnamed, [&] {
        return atomicfile::replaceWith(takeFolder.getChildFile(kCompositionFileName),
                                       [&text](juce::OutputStream& out) { return out.writeText(text, false, false, "\n"); });
    });
    if (failure == takenaming::Failure::audioFiles)
    {
        discard(files);
        return "Cannot finish the audio files in " + takeFolder.getFullPathName();
    }
    if (failure == takenaming::Failure::lastFile)
        return "Cannot write " + juce::String(kCompositionFileName) + " in " + takeFolder.getFullPathName();
    progress.status("Ready");
    return {};
}
} // namespace takerender
