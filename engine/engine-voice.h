#pragma once

#include "engine/modal-voice.h"
#include "engine/pluck-string.h"
#include "engine/sine-lanes.h"
#include "engine/voice-envelopes.h"
#include "instruments/open-instruments.h"
#include "sounds/kit-styles.h"
#include "sounds/loaded-sample.h"
#include "sounds/preset-catalogue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace bandlimited
{
class KernelCache;
}

/** Voice kinds, derived by the engine from the track a note sits on. */
namespace voicekind
{
inline constexpr int kick = 0;
inline constexpr int snare = 1;
inline constexpr int hat = 2;
inline constexpr int percussion = 3; // PERC and FX SAMPLES
inline constexpr int eight08 = 4;
inline constexpr int bass = 5;
inline constexpr int melodic = 6;
} // namespace voicekind

/** Below this amplitude envelope level a released 808, bass or melodic voice has ended. */
inline constexpr double kSilentVoiceEnvelope = 0.0007;

/** The envelope and filter settings a voice has before a preset's tone is applied. */
inline constexpr PresetTone defaultVoiceTone()
{
    PresetTone tone;
    tone.ampDelay = 0.0f;
    tone.ampAttack = 0.01f;
    tone.ampHold = 0.0f;
    tone.ampDecay = 0.3f;
    tone.ampSustain = 0.5f;
    tone.ampRelease = 0.25f;
    tone.attackCurve = 1.0f;
    tone.filterDelay = 0.0f;
    tone.filterAttack = 0.01f;
    tone.filterHold = 0.0f;
    tone.filterDecay = 0.22f;
    tone.filterSustain = 0.28f;
    tone.filterRelease = 0.28f;
    tone.filterBase = 0.22f;
    tone.filterEnvAmount = 0.45f;
    tone.oneShot = false;
    return tone;
}

/** One sounding note of the song render engine. Copyable; the engine owns a fixed set and
    hands them out in rotation. */
struct EngineVoice
{
    EngineVoice();

    bool active = false;
    int kind = 0;              // voicekind
    int track = 0;
    int part = 0;              // renders into bus track * 8 + part
    double age = 0.0;          // seconds since the voice started
    double ampEnv = 0.0;
    double filterEnv = 0.0;
    double phase = 0.0;        // main oscillator phase, radians
    double phase2 = 0.0;       // detuned oscillator; the hat synth keeps its noise filter state here
    double freq = 80.0;        // Hz
    double glideTarget = 80.0; // Hz
    double gain = 0.0;
    double pan = 0.0;          // -1..1
    double endTime = 0.2;      // seconds
    double gateTime = 0.2;     // seconds
    double releaseTime = 0.12; // seconds
    double phase3 = 0.0;
    double phase4 = 0.0;
    double phase5 = 0.0;
    double filterL = 0.0;      // one-pole low-pass states
    double filterR = 0.0;
    double lfoPhase = 0.0;     // radians
    double detune = 0.0;       // relative pitch offset
    double accent = 1.0;       // 0..1
    PresetTone tone = defaultVoiceTone();
    int note = 60;
    KitStyle kitStyle {};
    InstSpec preset {};
    LoadedSample sample;
    double samplePos = 0.0;    // frames
    double rate = 1.0;         // sample frames per output sample
    double targetRate = 1.0;
    bool isSample = false;
    bool soundFont = false;
    bool pluck = false;
    bool fmBass = false;
    bool modal = false;
    ModalVoice modalVoice;
    bool glide = false;
    OpenInstruments::VoiceRef voiceRef {};
    PluckString string;
    // Worked out once per note by the renderers.
    VoiceEnvelopeCache envelopes;
    SineRotations fontSineRotations;
};

/** What a voice reads of its engine while it renders. */
struct VoiceRenderContext
{
    double sampleRate = 44100.0;
    uint64_t* noiseState = nullptr;          // the engine's noise generator; must be set
    OpenInstruments* instruments = nullptr;  // receives the note-offs of SoundFont notes; null = none
    bandlimited::KernelCache* kernels = nullptr; // resampled drum hits read through these; null = the reference read
};

/** The next value 2u - 1 of the engine's noise generator. */
double engineNoise(uint64_t& noiseState);

/** Returns the voice to its defaults, keeping its string's storage and rate (samples zeroed).
    Sends no note-off; see resetEngineVoice. Never allocates. */
void setVoiceToDefaults(EngineVoice& voice);

/** Sends the note-off of a SoundFont note the voice still holds (bus track * 8 + part) and
    makes the voice forget it. The voice keeps its SoundFont flag. */
void releaseSoundFontNote(EngineVoice& voice, OpenInstruments* instruments);

/** Stops one voice: its SoundFont note is released, then the voice returns to its defaults. */
void resetEngineVoice(EngineVoice& voice, OpenInstruments* instruments);

/** Renders up to numSamples samples of an active voice, added into the stereo bus from
    startSample. Stops early when the voice ends (active becomes false). Never allocates. */
void renderVoice(EngineVoice& voice, juce::AudioBuffer<float>& bus, int startSample, int numSamples,
                 const VoiceRenderContext& context);

/** Advances the amplitude and filter envelopes of a synthesised note by one sample of dt
    seconds at the given age; returns the new filterEnv. */
double advanceVoiceEnvelopes(const PresetTone& tone, double& ampEnv, double& filterEnv, double age,
                             double gateTime, double dt, double accent);

/** Modal models by preset: "modal-wood" 0, "modal-glass" 1, any other "modal-" preset 2;
    -1 for a preset that is not modal. */
int modalModelForPreset(const char* presetId);

/** Sets up and strikes a modal voice for one note of the given model. */
void startModalVoice(ModalVoice& voice, int model, double sampleRate, double freq, float accent);
