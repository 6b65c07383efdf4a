#pragma once

#include "neural/neural-result.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** One block of the neural take's direct path, read at the engine's play position. */
struct TakeBlock
{
    /** Take samples per output sample. */
    double step = 1.0;
    /** The part gains' one-pole smoothing coefficient per output sample. */
    double smoothing = 0.0;
    /** The output gain. */
    float gain = 1.0f;
};

/** The one-pole smoothing coefficient of a 5 ms glide at the rate. */
double takeGainSmoothing(double sampleRate);

/**
    Plays the take into out from playPosition (take samples), moving every part's gain toward
    its target each sample: the mix, with each part's change against its generated audio laid
    over it, or the take audio itself before any part exists. Stops at the take's last sample,
    leaving the rest of the block silent. Returns false when the take ended in this block.
    Caller holds the engine's result lock; nothing here allocates.
*/
/** Adds the producer tag (mono, to every channel, scaled by gain) to the first numSamples
    samples of out, read at the take positions firstPosition + step x k, the tag beginning at
    take sample tagStart. */
void addProducerTag(const juce::AudioBuffer<float>& tag, int tagStart, double firstPosition, double step, float gain,
                    juce::AudioBuffer<float>& out, int numSamples);

bool playTakeDirect(NeuralResult& result, const juce::AudioBuffer<float>& takeAudio, double& playPosition,
                    const TakeBlock& block, juce::AudioBuffer<float>& out);
