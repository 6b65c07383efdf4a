/*
 * Checks the voice and block, then passes the voice to a single renderer, with bus pointers
 * already moved to startSample, so renderers count from 0.
 */
#include "engine/engine-voice.h"
#include "engine/voice-renderers.h"

// The one dispatch from a voice to the renderer of its kind.
void renderVoice(EngineVoice& voice, juce::AudioBuffer<float>& bus, int startSample, int numSamples,
                 const VoiceRenderContext& context)
{
    if (!voice.active || numSamples <= 0 || bus.getNumChannels() < 2 || context.noiseState == nullptr)
        return;
    jassert(startSample >= 0 && startSample + numSamples <= bus.getNumSamples());

    VoiceBus out { bus.getWritePointer(0, startSample), bus.getWritePointer(1, startSample) };
    // Loaded audio outranks the kind: a kick with a sample plays it, while one flagged isSample
    // without audio falls through to the drum synth. A kind no branch takes ends the voice, so
    // later calls return at once.
    if (voice.isSample && voice.sample.hasAudio())
        renderSampleVoice(voice, out, numSamples, context);
    else if (voice.kind >= voicekind::kick && voice.kind <= voicekind::percussion)
        renderDrumSynthVoice(voice, out, numSamples, context);
    else if (voice.kind == voicekind::eight08 || voice.kind == voicekind::bass)
        renderLowVoice(voice, out, numSamples, context);
    else if (voice.kind == voicekind::melodic)
        renderMelodicVoice(voice, out, numSamples, context);
    else
        voice.active = false;
}
