#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The render of one part: the melody goes block by block into a voice (a hosted plug-in
// or a slot of the built-in bank), the output is collected in memory, compensated for the
// voice's latency, checked and brought down to -1 dBFS when it peaks above.
class PartVoice
{
public:
    virtual ~PartVoice() = default;

    /** Samples by which the voice's output lags its input (0 for the built-in bank). */
    virtual int latencySamples() const = 0;

    /** Channels the work buffer needs (at least 2). */
    virtual int workChannelCount() const = 0;

    /** Channels of audio the voice produces; with exactly one it fills both sides. */
    virtual int outputChannelCount() const = 0;

    /** Renders one block into work (cleared, sized to the block) from its MIDI events. */
    virtual void renderBlock(juce::AudioBuffer<float>& work, juce::MidiBuffer& midi, juce::int64 blockStart) = 0;

    /** Called once when the render loop ends, however it ends. */
    virtual void finishRender() {}
};

namespace partrender
{
inline constexpr int kBlockSize = 512;
inline constexpr float kPeakCeiling = 0.89125f;
inline constexpr float kSilenceThreshold = 0.0000001f;
inline constexpr int kMaxLatencySeconds = 10;
} // namespace partrender

/** Renders samples frames at rate into out (2 channels). Returns the failure message,
    empty on success. */
juce::String renderPart(const juce::MidiMessageSequence& melody, double rate, int samples, PartVoice& voice,
                        juce::AudioBuffer<float>& out);

/** Scales the buffer so that its peak is the ceiling when it peaks above it. Returns the
    peak before scaling. */
float limitPeakToCeiling(juce::AudioBuffer<float>& buffer);
