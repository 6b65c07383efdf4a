#include "project/lane-render-inputs.h"

#include "project/mix-fx-trees.h"

namespace
{
// A sample is the same when it plays the same audio the same way; the audio is never
// changed in place, so its identity stands for its content.
bool sameSample(const LoadedSample& a, const LoadedSample& b)
{
    return a.audio == b.audio && a.sampleRate == b.sampleRate && a.path == b.path && a.rootNote == b.rootNote
        && a.tuned == b.tuned && a.fineTuneCents == b.fineTuneCents && a.usableLow == b.usableLow
        && a.usableHigh == b.usableHigh && a.prefersGlide == b.prefersGlide;
}

bool sameStemFx(const StemFxChannels& a, const StemFxChannels& b)
{
    juce::ValueTree first("StemMixFx"), second("StemMixFx");
    writeStemMixFx(first, a.data());
    writeStemMixFx(second, b.data());
    return first.isEquivalentTo(second);
}
} // namespace

LaneRenderInputs laneRenderInputs(const Arrangement& song, const juce::ValueTree& partMixFx,
                                  const StemFxChannels& stemFx, bool useMixFx, const SampleBank* samples,
                                  double sampleRate)
{
    LaneRenderInputs inputs;
    inputs.song = song;
    inputs.partMixFx = partMixFx.createCopy();
    inputs.stemFx = stemFx;
    inputs.useMixFx = useMixFx;
    if (samples != nullptr)
    {
        const juce::ScopedLock hold(samples->lock);
        inputs.samples = samples->slots;
    }
    inputs.sampleRate = sampleRate;
    return inputs;
}

bool sameLaneRenderInputs(const LaneRenderInputs& a, const LaneRenderInputs& b)
{
    if (a.sampleRate != b.sampleRate || a.useMixFx != b.useMixFx || a.mutes != b.mutes || !(a.song == b.song))
        return false;
    for (size_t slot = 0; slot < a.samples.size(); ++slot)
        if (!sameSample(a.samples[slot], b.samples[slot]))
            return false;
    // Without the mix snapshot the render plays no chain, whatever the snapshot holds.
    return !a.useMixFx || (a.partMixFx.isEquivalentTo(b.partMixFx) && sameStemFx(a.stemFx, b.stemFx));
}
