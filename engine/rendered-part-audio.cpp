/*
 * Resamples a rendered buffer into one block by turning each output sample's song beat into a
 * source frame and interpolating linearly between neighbouring frames.
 */
#include "engine/rendered-part-audio.h"

#include <algorithm>
#include <cmath>

void writeRenderedPartAudio(juce::AudioBuffer<float>& bus, const RenderedInstrument& rendered,
                            const SongPositionSpan& span, float gain)
{
    const int n = std::min(span.numSamples, bus.getNumSamples());
    bus.clear(0, n);
    const int frames = rendered.audio.getNumSamples();
    const int sourceChannels = rendered.audio.getNumChannels();
    if (frames < 1 || sourceChannels < 1 || !(span.loopBeats > 0.0) || !(rendered.bpm > 0.0))
        return;
    // At 120 bpm and 44100 Hz a beat is 60 / 120 * 44100 = 22050 frames.
    const double framesPerBeat = 60.0 / rendered.bpm * rendered.sampleRate;
    for (int c = 0; c < bus.getNumChannels(); ++c)
    {
        const float* source = rendered.audio.getReadPointer(c % std::min(sourceChannels, 2));
        float* target = bus.getWritePointer(c);
        for (int i = 0; i < n; ++i)
        {
            // Worked out from i instead of summed, so rounding does not build up over the block.
            // fmod keeps the sign of its input, so a negative start needs one loop length added.
            double beat = std::fmod(span.startBeat + i * span.beatsPerSample, span.loopBeats);
            if (beat < 0.0)
                beat += span.loopBeats;
            const double position = beat * framesPerBeat;
            const double whole = std::floor(position);
            if (whole < 0.0 || whole >= frames)
                continue;
            const int k = (int) whole;
            // The last frame has no successor and interpolates with itself.
            const int next = std::min(k + 1, frames - 1);
            const float fraction = (float) (position - whole);
            target[i] = gain * (source[k] + fraction * (source[next] - source[k]));
        }
    }
}
