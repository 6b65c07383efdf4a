#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The hosted plug-in effects of the mix, as the render engine, the vocal bank and the stem
    mixer reach them. Implementations only try-lock their rack and leave the audio untouched
    when it is busy. A processor that holds no effects needs only process. */
class FxProcessor
{
public:
    virtual ~FxProcessor() = default;

    virtual void prepare(int blockSize, double sampleRate) {}
    virtual void reset() {}
    /** Once per audio block: what the hosted effects' play head reports. */
    virtual void setTransport(bool playing, double bpm, double ppqPosition) {}
    /** Whether channel (track, part) holds an effect that changes the audio. */
    virtual bool hasActiveFx(int track, int part) { return false; }
    /** Whether any channel other than the master holds an effect that changes the audio. */
    virtual bool hasAnyActiveFx() { return false; }

    /** Processes a stereo buffer in place for channel (track, part); part -1 is the whole track. */
    virtual void process(int track, int part, juce::AudioBuffer<float>& buffer) = 0;
};
