#include "processor/veltor-tromz-processor.h"

#include "composer/studio-context.h"
#include "processor/export-copies.h"
#include "project/export-request.h"
#include "project/full-export.h"
#include "project/part-mix-tree.h"
#include "project/take-exports.h"

// The EXPORT menu's entry: every check and copy runs here on the message thread, so the job
// posted to the pool only ever reads its own copies.

namespace
{
constexpr int kFullExportBlockSize = 512;
constexpr double kFullExportSampleRate = 44100.0;
constexpr int kEditedMixBlockSize = 4096;
constexpr float kDefaultHatMix = 0.7f;
constexpr float kDefaultGain = 1.0f;

using ExportDone = std::function<void(juce::String)>;

/** Hands a job's message to the message thread, where it ends the export and reaches done,
    unless the processor has gone meanwhile. */
void reportExportResult(VeltorTromzProcessor* processor, std::shared_ptr<LookupState> state, ExportDone done,
                        juce::String message)
{
    juce::MessageManager::callAsync([processor, state = std::move(state), done = std::move(done),
                                     message = std::move(message)] {
        if (!state->alive.load(std::memory_order_acquire))
            return;
        processor->exportRunning = false;
        done(message);
    });
}

/** A job's message, also when it ran out of memory (a long take's buffers are large). */
template <typename Job>
juce::String runGuarded(Job&& job)
{
    try
    {
        return job();
    }
    catch (const std::exception& failure)
    {
        return juce::String("Export failed: ") + failure.what();
    }
}
} // namespace

void VeltorTromzProcessor::exportSong(const juce::File& destination, int type, std::function<void(juce::String)> done)
{
    ExportRequestContext context;
    context.neuralTakeActive = neuralEngine.takeReady.load();
    context.recordingVocal = vocals.getRecordingSlot() >= 0;
    context.neuralThreadRunning = neuralEngine.isThreadRunning();
    context.accountToken = account.token;
    context.cloudJob = cloudJobOf(neuralEngine.getTakeInfo());
    context.takeAudioFile = neuralEngine.getAudioFile();

    auto decision = decideExport(type, destination, context, exportRunning);
    if (!decision.accepted())
    {
        done(decision.refusal);
        return;
    }

    auto state = lookupState;
    auto* self = this;

    if (decision.job == ExportJob::CloudCopy)
    {
        jobPool.addJob([self, state, files = decision.filesToCopy, destination, done] {
            reportExportResult(self, state, done, runGuarded([&] { return runCloudCopy(files, destination); }));
        });
        return;
    }

    if (decision.job == ExportJob::EditedMix)
    {
        auto take = std::make_shared<NeuralResult>(neuralEngine.copyResult());
        auto inputs = std::make_shared<EditedMixInputs>(editedMixInputsOf(take, context.takeAudioFile));
        inputs->producerTag = copyProducerTag(neuralEngine);
        SoloState solo;
        {
            const juce::ScopedLock hold(stateLock);
            solo = mix.solo;
            inputs->tempoBpm = song.bpm;
        }
        inputs->vocals = copyVocalTakes(vocals, solo);
        inputs->gain = getParameterValue("gain", kDefaultGain);

        juce::String error;
        inputs->rack = exportRackOf(fxRack.snapshot(take->sampleRate, kEditedMixBlockSize, error));
        if (inputs->rack == nullptr)
        {
            exportRunning = false;
            done(error);
            return;
        }
        jobPool.addJob([self, state, inputs, destination, done]() mutable {
            auto message = runGuarded([&] { return runEditedMixExport(*inputs, destination); });
            // The rack copy is deleted on the message thread, through a message: dropping it
            // before the result is posted queues that deletion ahead of the report, so whoever
            // hears the result (a quitting program, a test) finds the export's resources gone.
            inputs.reset();
            reportExportResult(self, state, done, std::move(message));
        });
        return;
    }

    auto snapshot = std::make_shared<SongExportSnapshot>();
    juce::String error;
    snapshot->rack = exportRackOf(fxRack.snapshot(kFullExportSampleRate, kFullExportBlockSize, error));
    if (snapshot->rack == nullptr)
    {
        exportRunning = false;
        done(error);
        return;
    }
    snapshot->arrangement = copyArrangement();
    snapshot->samples = copySampleBank(sampleBank);
    {
        const juce::ScopedLock hold(stateLock);
        snapshot->vocals = copyVocalTakes(vocals, mix.solo);
    }

    snapshot->master = std::make_shared<MixFx>();
    snapshot->master->prepare(kFullExportBlockSize, kFullExportSampleRate);
    snapshot->hatMix = getParameterValue("hatMix", kDefaultHatMix);
    snapshot->gain = getParameterValue("gain", kDefaultGain);
    updateMasterEq();
    {
        const juce::ScopedLock hold(stateLock);
        writePartMixFx(snapshot->partMixFx, *layerFx);
        snapshot->stemFx = stemFx.params;
        std::copy(std::begin(mix.trackMuted), std::end(mix.trackMuted), std::begin(snapshot->trackMuted));
        std::copy(&mix.partMuted[0][0], &mix.partMuted[0][0] + kMixTrackCount * kMixPartCount,
                  &snapshot->partMuted[0][0]);
        std::fill(std::begin(snapshot->trackSoloed), std::end(snapshot->trackSoloed), false);
        applySoloToMutes(mix.solo, snapshot->trackMuted, snapshot->partMuted);
        for (int track = 0; track < kMixTrackCount; ++track)
            snapshot->stemGain[static_cast<size_t>(track)] = stemGainLinear(stemGainDb(mix, track));
        snapshot->master->setEq(masterEq);
    }
    configureMasterChain(*snapshot->master, masterChain.chainSettings(), Tempo(snapshot->arrangement.bpm));
    snapshot->drumKits = &studio.drumKits;

    jobPool.addJob([self, state, snapshot, destination, done]() mutable {
        auto message = fullExportJob(*snapshot, destination);
        snapshot.reset(); // ahead of the report, as above
        reportExportResult(self, state, done, std::move(message));
    });
}
