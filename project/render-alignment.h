#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The length in samples at sampleRate of every offline render of a song of bars at bpm
    (its mix and each of its stems alike): bars x 240 / bpm x sampleRate, to the nearest
    sample; 0 for a song without a playable tempo or bars. */
juce::int64 offlineSongSamples(int bars, int bpm, double sampleRate);

/** Keeps an offline render on the song's timeline. A chain that delays the whole render (the
    master limiter's lookahead) is fed that many samples past the end of the file, and the
    samples it delays by are dropped from the front, so the file's first sample is the song's
    first sample and lines up with the stems. */
class RenderAlignment
{
public:
    explicit RenderAlignment(int delaySamples);

    /** How many samples to render for a file of fileLength samples. */
    juce::int64 renderLength(juce::int64 fileLength) const { return fileLength + delay; }

    /** The part of the next rendered block that belongs in the file, referring to the
        block's own memory; no samples while the delay has not passed yet. */
    juce::AudioBuffer<float> keptPart(juce::AudioBuffer<float>& block);

private:
    int delay = 0;
    juce::int64 dropped = 0;
};
