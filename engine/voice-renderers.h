#pragma once

// The per-kind halves of renderVoice. Each renders up to n samples of an active voice into
// the bus pointers and stops at the sample where the voice ends.

#include "engine/engine-voice.h"

struct VoiceBus
{
    float* left;
    float* right;
};

/** Bus gains of a mono or stereo voice output at a pan position. */
struct PanGains
{
    double left;
    double right;
};

inline PanGains panGains(double pan)
{
    return { (0.5 - 0.42 * pan) * 2.0, (0.5 + 0.42 * pan) * 2.0 };
}

void renderSampleVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context);
void renderDrumSynthVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context);
/** 808 and bass voices. */
void renderLowVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context);
void renderMelodicVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context);
