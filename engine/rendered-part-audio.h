#pragma once

#include "song/rendered-instrument.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The song's span of one block, for audio that follows the song position. */
struct SongPositionSpan
{
    double startBeat = 0.0;
    double beatsPerSample = 0.0;
    double loopBeats = 0.0;
    int numSamples = 0;
};

/** Writes a rendered part's audio for the block into bus (overwriting it), locked to the song
    position wrapped at the loop and scaled by gain; positions outside the audio stay silent. */
void writeRenderedPartAudio(juce::AudioBuffer<float>& bus, const RenderedInstrument& rendered,
                            const SongPositionSpan& span, float gain);
