#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace processorparameters
{
/**
    What the processor does when a listened parameter changes: the "bpm" parameter sets the
    song's tempo, and the macro knobs and the detailed effect settings follow each other
    (see couplingWrites). Changes made by the coupling itself never couple back, so one move
    of a knob writes each target once. Message thread only.
*/
class ParameterCoupling
{
public:
    using SongTempoSetter = std::function<void(int bpm)>;

    ParameterCoupling(juce::AudioProcessorValueTreeState& parameters, SongTempoSetter setSongBpm);

    /** The listener's work for a change of the parameter to the plain value. */
    void parameterChanged(const juce::String& parameterId, float newValue);

    /** The user's tempo: clamped to whole BPM 60..200, given to the song, and shown by the
        "bpm" parameter (one gesture for the host when the parameter moves). */
    void setBpm(int bpm);

    /** Moves the "bpm" parameter to the song's tempo without a gesture, before anyone listens. */
    void showSongTempo(int bpm);

    /**
        Installs a saved parameter state. Every parameter takes exactly its saved value: the
        macro coupling is held off while they arrive, because the framework restores them one
        by one and a rule run half-way would overwrite a detailed value saved after its macro
        (the legacy limiter threshold would move the saved limiter input). The tempo still
        reaches the song.
    */
    void restoreState(const juce::ValueTree& savedState);

private:
    juce::AudioParameterInt* tempoParameter() const;

    juce::AudioProcessorValueTreeState& parameters;
    SongTempoSetter setSongBpm;
    bool updatingMacros = false;
};
} // namespace processorparameters
