/*
 * Renders a song snapshot block by block into a WAV stream and, for an MP3 destination, encodes
 * that WAV afterwards. Vocal placement and length are checked before rendering starts. An
 * alignment helper, given the master chain's latency, sets how far the render runs and which part
 * of each block is written. Errors travel as message text through every step, and an empty text
 * lets the next step go on.
 */
#include "project/full-export.h"

#include "common/atomic-wav-file.h"
#include "engine/song-render-engine.h"
#include "fx/layer-fx-bank.h"
#include "project/export-block-checks.h"
#include "project/export-limits.h"
#include "project/mp3-encoding.h"
#include "project/part-mix-tree.h"
#include "project/render-alignment.h"
#include "project/vocal-take-mix.h"
#include "sounds/full-song-form.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlockSize = 512;
constexpr float kHighestHatMix = 1.5f;

constexpr const char* kCouldNotCreate = "Could not create audio file.";
constexpr const char* kInvalidSamples = "Audio render produced invalid samples.";
constexpr const char* kCouldNotWrite = "Could not write audio (check disk space).";
constexpr const char* kCouldNotFinish = "Could not finish saving the export.";
constexpr WavExportMessages kMessages { kCouldNotCreate, kInvalidSamples, kCouldNotWrite, kCouldNotFinish };
constexpr const char* kTooLong = "Export exceeds the 30-minute limit.";

// The negated comparison also catches NaN, which becomes 0 like a negative value; 2.0 is held to
// 1.5.
float heldHatMix(float hatMix)
{
    if (!(hatMix >= 0.0f))
        return 0.0f;
    return std::min(hatMix, kHighestHatMix);
}

// The render's own engine and banks, linked as the live engine's are but shared with nothing.
struct OfflineSongRender
{
    // The engine receives plain pointers to the banks here and to the snapshot's rack, samples and
    // drum kits, so the snapshot must outlive this object. The rack is not copied again: it is
    // prepared and reset in place.
    explicit OfflineSongRender(SongExportSnapshot& snapshot, const Arrangement& song)
        : engine(snapshot.instrumentFolders ? std::make_unique<SongRenderEngine>(*snapshot.instrumentFolders)
                                            : std::make_unique<SongRenderEngine>())
    {
        for (auto& bank : partBank.banks)
            bank.prepare(kBlockSize, kRate);
        readPartMixFx(partBank, snapshot.partMixFx);
        engine->layerFx = &partBank;

        stemBank.prepare(kBlockSize, kRate);
        stemBank.params = snapshot.stemFx;
        stemBank.publishParams();
        for (auto& chain : stemBank.chains)
            chain.setTempo(song.tempo());

        if (snapshot.rack != nullptr)
        {
            snapshot.rack->prepare(kRate, kBlockSize);
            snapshot.rack->reset();
            engine->pluginFx = snapshot.rack.get();
        }
        engine->prepare(kBlockSize, kRate);
        engine->trackGain = snapshot.stemGain;
        engine->hatMix = heldHatMix(snapshot.hatMix);
        engine->sampleBank = snapshot.samples.get();
        engine->drumKits = snapshot.drumKits;
        engine->stemFx = &stemBank;
    }

    // Members are destroyed in reverse order, so the engine, declared last, goes before the two
    // banks it points to. Moving it up would leave it with dangling pointers during destruction.
    LayerFxBank partBank;
    StemFxBank stemBank;
    std::unique_ptr<SongRenderEngine> engine;
};

juce::String renderWav(SongExportSnapshot& snapshot, const Arrangement& song, juce::int64 songLength,
                       juce::int64 total, const juce::File& target)
{
    // Owned outside the callback that builds it, so the engine lives on after the callback
    // returns, until the reset below.
    std::unique_ptr<OfflineSongRender> render;
    juce::String failure;
    const auto result = atomicfile::replaceWithWavStream(
        target, kRate, exportlimits::kChannels, exportlimits::kBitsPerSample, [&](juce::AudioFormatWriter& writer) {
            render = std::make_unique<OfflineSongRender>(snapshot, song);
            const auto tempo = song.tempo();
            juce::AudioBuffer<float> block(exportlimits::kChannels, kBlockSize);
            juce::AudioBuffer<float> scratch(exportlimits::kChannels, kBlockSize);
            RenderAlignment alignment(snapshot.master != nullptr ? snapshot.master->latencySamples() : 0);
            const auto rendered = alignment.renderLength(total);
            for (juce::int64 start = 0; start < rendered; start += kBlockSize)
            {
                const int n = (int) std::min<juce::int64>(kBlockSize, rendered - start);
                // The last block may be shorter: 1,000 samples render as 512 and then 488. The
                // final argument lets the buffer shrink without a new allocation.
                block.setSize(exportlimits::kChannels, n, false, false, true);
                block.clear();
                // Worked out from the sample position each time, so rounding errors do not add up
                // over the song. At 120 bpm, sample 5,644,800 is 128 seconds in, which is beat
                // 256.
                const double beat = (double) start / kRate * tempo.bpm() / 60.0;
                if (snapshot.rack != nullptr)
                    snapshot.rack->setTransport(true, tempo.bpm(), beat);
                if (start < songLength)
                {
                    // The song may end inside a block. With a song of 1,000 samples, the block at
                    // 512 takes 488 from the engine and the rest stays silent, ready for vocals
                    // and effect tails.
                    const int songPart = (int) std::min<juce::int64>(songLength - start, n);
                    scratch.setSize(exportlimits::kChannels, songPart, false, false, true);
                    render->engine->renderBlock(scratch, song, snapshot.trackMuted, snapshot.trackSoloed,
                                                snapshot.partMuted, beat, tempo);
                    // A scratch buffer still marked as cleared is not copied, so the block keeps
                    // its own cleared mark.
                    if (!scratch.hasBeenCleared())
                        for (int channel = 0; channel < exportlimits::kChannels; ++channel)
                            block.copyFrom(channel, 0, scratch, channel, 0, songPart);
                }
                mixVocalTakes(block, start, snapshot.vocals, snapshot.rack.get(), kRate);
                // The master chain and the rack also run on blocks past the song's end, so their
                // tails sound on while vocals or the alignment extend the render.
                if (snapshot.master != nullptr)
                    snapshot.master->process(block);
                if (snapshot.rack != nullptr)
                    snapshot.rack->process(kRackMasterTrack, -1, block);
                if (!block.hasBeenCleared())
                    block.applyGain(snapshot.gain);
                const auto kept = alignment.keptPart(block);
                // A block with nothing to keep is skipped without ending the render; a failed
                // write stops it at once.
                if (kept.getNumSamples() > 0 && !writeCheckedBlock(writer, kept, kMessages, failure))
                    return false;
            }
            return true;
        });
    render.reset();
    return wavExportMessage(result, failure, kMessages);
}
} // namespace

juce::int64 fullExportSongSamples(int bars, int bpm)
{
    return offlineSongSamples(bars, bpm, kRate);
}

juce::String runFullExport(SongExportSnapshot& snapshot, const juce::File& destination, int, bool fullSong)
{
    // Expanded before any length is worked out, so the limit applies to the song as it will be
    // rendered.
    Arrangement song;
    if (fullSong)
        expandToFullSong(song, snapshot.arrangement);
    else
        song = snapshot.arrangement;

    if (const auto problem = vocalPlacementProblem(snapshot.vocals); problem.isNotEmpty())
        return problem;
    const auto songLength = fullExportSongSamples(song.bars, song.bpm);
    const double vocalEnd = vocalTakesEndSeconds(snapshot.vocals);
    // Exactly 1,800 seconds, or 79,380,000 samples, still passes. Song and vocals are tested
    // separately, since either may be the longer one.
    if ((double) songLength / kRate > exportlimits::kLongestSeconds || vocalEnd > exportlimits::kLongestSeconds)
        return kTooLong;
    // Rounded up so that a vocal's last fraction of a sample is kept: an end at 10.00001 seconds
    // needs 441,001 samples.
    const auto total = std::max(songLength, (juce::int64) std::ceil(vocalEnd * kRate));

    if (!mp3encoding::isMp3Destination(destination))
        return renderWav(snapshot, song, songLength, total, destination);

    const auto wav = mp3encoding::temporaryWavBeside(destination);
    // Encoding starts only when this returns no message, so a failed render does not reach the MP3
    // destination.
    auto message = renderWav(snapshot, song, songLength, total, wav);
    if (message.isEmpty())
        message = mp3encoding::encodeWavToMp3(wav, destination);
    wav.deleteFile();
    return message;
}

juce::String fullExportJob(SongExportSnapshot& snapshot, const juce::File& destination)
{
    try
    {
        return runFullExport(snapshot, destination, 1, true);
    }
    catch (const std::exception& failure)
    {
        return failure.what();
    }
}
