#pragma once

#include "project/export-snapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/** The producer tag of a neural take: a mono clip (channel 0) and the take sample it starts at. */
struct ProducerTagCopy
{
    juce::AudioBuffer<float> clip;
    int startSample = 0;
};

/** What the edited mix of a neural take renders, copied when the request was accepted. The
    take is reached through two readers over the job's own copy of the take, so this layer
    needs nothing of the neural engine. */
struct EditedMixInputs
{
    /** The take's mix; none when the take must be decoded from takeAudioFile. */
    std::shared_ptr<const juce::AudioBuffer<float>> takeMix;
    double takeSampleRate = 48000.0;
    juce::File takeAudioFile;
    /** Fills a block from take sample startSample on through the rack's part and track
        channels, without smoothing (the stem mixer's block path). */
    std::function<void(juce::AudioBuffer<float>& block, ExportEffectRack& rack, juce::int64 startSample)> mixThroughRack;
    /** One sample of the edited mix (part levels, mutes and replacements, no effects). */
    std::function<float(int channel, juce::int64 index)> readEditedMix;
    ProducerTagCopy producerTag;
    std::vector<VocalTakeCopy> vocals;
    int tempoBpm = 120;
    float gain = 1.0f;
    std::shared_ptr<ExportEffectRack> rack;
};

/** Renders what the user hears of the take into destination as a 24-bit stereo WAV file at
    the take's rate, in 4096-sample blocks: the take (through the rack's channels when an
    effect is active), the producer tag, the output gain, the vocal takes and the rack's
    master channel. Empty on success, else the message; a failure leaves destination as it
    was and no temporary file. */
juce::String runEditedMixExport(EditedMixInputs& inputs, const juce::File& destination);

/** Copies the files, in order and under their own names, into a new folder at destination:
    they go into a hidden folder beside it first, which is moved into place only when every
    copy succeeded. Empty on success, else the message; a failure leaves neither destination
    nor the hidden folder. */
juce::String runCloudCopy(const juce::Array<juce::File>& files, const juce::File& destination);
