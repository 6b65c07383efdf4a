/*
 * Ends a voice on its first render call without adding anything to the bus.
 */
#include "engine/voice-renderers.h"

void renderSampleVoice(EngineVoice& voice, VoiceBus, int, const VoiceRenderContext&) { voice.active = false; }
void renderDrumSynthVoice(EngineVoice& voice, VoiceBus, int, const VoiceRenderContext&) { voice.active = false; }
void renderLowVoice(EngineVoice& voice, VoiceBus, int, const VoiceRenderContext&) { voice.active = false; }
void renderMelodicVoice(EngineVoice& voice, VoiceBus, int, const VoiceRenderContext&) { voice.active = false; }
// Neither envelope moves: the caller gets back the filterEnv it passed in.
double advanceVoiceEnvelopes(const PresetTone&, double&, double& filterEnv, double, double, double, double) { return filterEnv; }
