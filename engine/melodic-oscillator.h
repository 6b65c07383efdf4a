#pragma once

// The melodic oscillator voice (a melodic note with no sample, modal preset, SoundFont
// instrument or plucked string), rendered a chunk of samples at a time: what runs from one
// sample to the next (age, envelopes, noise, phases, filters) stays in double precision, the
// age and a released envelope (on which the note's end hangs) step by step in sample order,
// and the waveforms between are worked out four samples at a time in float (eight where the
// machine has AVX2).

#include "engine/voice-renderers.h"

namespace oscillator
{
/** Which instructions the oscillator may use: the best the machine has (AVX2 where present),
    or only those of every x86-64 machine. Both render the same samples. */
enum class OscillatorInstructions
{
    best,
    portable,
};

/** Whether this machine runs the AVX2 form of the oscillator. */
bool avx2OscillatorAvailable();

/** Adds up to n samples of the voice into the bus. Returns true when the voice fell silent
    past its gate; the samples before that are added, that one is not. */
bool renderMelodicOscillator(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context,
                             OscillatorInstructions instructions = OscillatorInstructions::best);
} // namespace oscillator
