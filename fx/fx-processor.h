#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The hosted plug-in effects of the mix, as the render engine and the vocal bank reach them.
    Implementations only try-lock their rack and leave the audio untouched when it is busy. */
class FxProcessor
{
public:
    virtual ~FxProcessor() = default;

    /** Processes a stereo buffer in place for channel (track, part); part -1 is the whole track. */
    virtual void process(int track, int part, juce::AudioBuffer<float>& buffer) = 0;
};
