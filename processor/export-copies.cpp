/*
 * Gathers what an export job needs into objects the job can hold by itself. Vocal takes and the
 * producer tag are duplicated sample by sample, the rack copy is wrapped in the interface the
 * export drives, and the edited mix is offered as two callbacks that read the job's take.
 */
#include "processor/export-copies.h"

#include "neural/neural-beat-engine.h"
#include "processor/neural-stem-mixer.h"
#include "processor/plugin-fx-rack.h"
#include "recording/vocal-bank.h"

namespace
{
/** The rack copy as the export drives it: the same channels, with the export's argument order. */
class PluginRackForExport final : public ExportEffectRack
{
public:
    explicit PluginRackForExport(std::shared_ptr<PluginFxRack> copy) : rack(std::move(copy)) {}

    // The rack expects the block size first, the export interface the sample rate first.
    void prepare(double sampleRate, int blockSize) override { rack->prepare(blockSize, sampleRate); }
    void reset() override { rack->reset(); }
    void setTransport(bool playing, double bpm, double positionQuarterNotes) override
    {
        rack->setTransport(playing, bpm, positionQuarterNotes);
    }
    bool hasAnyActiveFx() const override { return rack->hasAnyActiveFx(); }
    bool hasActiveFx(int track, int part) override { return rack->hasActiveFx(track, part); }
    void process(int track, int part, juce::AudioBuffer<float>& buffer) override { rack->process(track, part, buffer); }

private:
    // Shared ownership keeps the rack copy alive for as long as the export holds this wrapper.
    std::shared_ptr<PluginFxRack> rack;
};
} // namespace

std::vector<VocalTakeCopy> copyVocalTakes(const VocalBank& vocals, const SoloState& solo)
{
    std::vector<VocalTakeCopy> copies;
    vocals.visitAudibleTakes(solo, [&copies](int slot, double startSeconds, double sampleRate,
                                             const juce::AudioBuffer<float>& take) {
        VocalTakeCopy copy;
        copy.slot = slot;
        copy.startSeconds = startSeconds;
        copy.sampleRate = sampleRate;
        // The callback only lends the bank's buffer, so the samples are duplicated before it
        // returns.
        copy.audio.makeCopyOf(take);
        copies.push_back(std::move(copy));
    });
    return copies;
}

ProducerTagCopy copyProducerTag(NeuralBeatEngine& engine)
{
    ProducerTagCopy copy;
    // Held across the test and both reads, so the clip and its start sample belong to the same
    // tag.
    const juce::ScopedLock hold(engine.resultLock);
    if (engine.producerTag.isValid())
    {
        copy.clip.makeCopyOf(engine.producerTag.audio);
        copy.startSample = engine.producerTag.start;
    }
    return copy;
}

std::shared_ptr<ExportEffectRack> exportRackOf(std::shared_ptr<PluginFxRack> rack)
{
    // No rack gives no wrapper; a wrapper around null would fail on its first call.
    if (rack == nullptr)
        return nullptr;
    return std::make_shared<PluginRackForExport>(std::move(rack));
}

EditedMixInputs editedMixInputsOf(std::shared_ptr<NeuralResult> take, const juce::File& takeAudioFile)
{
    EditedMixInputs inputs;
    // The take is dereferenced at once, so it must not be null.
    inputs.takeMix = take->mix;
    inputs.takeSampleRate = take->sampleRate;
    inputs.takeAudioFile = takeAudioFile;
    // Both callbacks capture the shared pointer by value, which keeps the take alive until the
    // inputs are gone.
    inputs.mixThroughRack = [take](juce::AudioBuffer<float>& block, ExportEffectRack& rack, juce::int64 startSample) {
        mixStemBuses(*take, block, false, rack, static_cast<double>(startSample), 1.0);
    };
    inputs.readEditedMix = [take](int channel, juce::int64 index) {
        // The reader takes an int index; anything above 2,147,483,647 would not survive the cast,
        // so it reads as silence.
        if (index > std::numeric_limits<int>::max())
            return 0.0f;
        return readStemSample(*take, channel, static_cast<int>(index), -1, kEditedMixBus);
    };
    return inputs;
}
