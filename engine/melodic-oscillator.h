#pragma once

// The melodic oscillator voice (a melodic note with no sample, modal preset, SoundFont
// instrument or plucked string), rendered a chunk of samples at a time: what runs from one
// sample to the next (age, envelopes, noise, phases, filters) stays in double precision and
// sample order, and the waveforms between are worked out four samples at a time in float.

#include "engine/voice-renderers.h"

namespace oscillator
{
/** Adds up to n samples of the voice into the bus. Returns true when the voice fell silent
    past its gate; the samples before that are added, that one is not. */
bool renderMelodicOscillator(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context);
} // namespace oscillator
