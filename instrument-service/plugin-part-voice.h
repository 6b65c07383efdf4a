#pragma once

#include "instrument-service/part-render.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace InstrumentService
{
/** The play head handed to a plug-in during a render: always playing, in 4/4. */
class Playhead final : public juce::AudioPlayHead
{
public:
    double sampleRate = 48000.0;
    double bpm = 120.0;
    juce::int64 timeInSamples = 0;

    juce::Optional<PositionInfo> getPosition() const override;
};
} // namespace InstrumentService

/** A hosted plug-in as the voice of a part render. It owns the play head for the render
    and takes it away from the plug-in when the render ends. */
class PluginPartVoice final : public PartVoice
{
public:
    PluginPartVoice(juce::AudioPluginInstance& plugin, double sampleRate, double bpm);
    ~PluginPartVoice() override;

    int latencySamples() const override;
    int workChannelCount() const override;
    int outputChannelCount() const override;
    void renderBlock(juce::AudioBuffer<float>& work, juce::MidiBuffer& midi, juce::int64 blockStart) override;
    void finishRender() override;

private:
    juce::AudioPluginInstance& plugin;
    InstrumentService::Playhead playhead;
};
