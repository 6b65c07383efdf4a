/*
 * Lets a hosted plug-in act as a PartVoice and gives it a transport that always plays. The
 * constructor hands the plug-in a pointer to the voice's own playhead, and finishRender takes it
 * back. The plug-in is borrowed and must outlive the voice.
 */
#include "instrument-service/plugin-part-voice.h"

namespace InstrumentService
{
juce::Optional<juce::AudioPlayHead::PositionInfo> Playhead::getPosition() const
{
    PositionInfo info;
    const double seconds = static_cast<double>(timeInSamples) / sampleRate;
    info.setBpm(bpm);
    info.setTimeInSamples(timeInSamples);
    info.setTimeInSeconds(seconds);
    // The position counts quarter notes: 2 seconds at 120 bpm give 4.
    info.setPpqPosition(seconds * bpm / 60.0);
    info.setIsPlaying(true);
    info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
    return info;
}
} // namespace InstrumentService

PluginPartVoice::PluginPartVoice(juce::AudioPluginInstance& pluginToPlay, double sampleRate, double bpm)
    : plugin(pluginToPlay)
{
    playhead.sampleRate = sampleRate;
    playhead.bpm = bpm;
    plugin.setPlayHead(&playhead);
}

PluginPartVoice::~PluginPartVoice()
{
    // Detaches the playhead before it is destroyed with the voice; a second call merely sets null
    // again.
    finishRender();
}

int PluginPartVoice::latencySamples() const
{
    return plugin.getLatencySamples();
}

int PluginPartVoice::workChannelCount() const
{
    // processBlock reads its input from and writes its output to the same buffer, so the wider
    // side sets the size.
    return juce::jmax(2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
}

int PluginPartVoice::outputChannelCount() const
{
    return plugin.getTotalNumOutputChannels();
}

void PluginPartVoice::renderBlock(juce::AudioBuffer<float>& work, juce::MidiBuffer& midi, juce::int64 blockStart)
{
    // Set before processBlock, because the plug-in may ask for the position during that call.
    playhead.timeInSamples = blockStart;
    plugin.processBlock(work, midi);
}

void PluginPartVoice::finishRender()
{
    plugin.setPlayHead(nullptr);
}
