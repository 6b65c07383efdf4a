/*
 * Puts a voice back to its starting state for reuse and sets up struck modal sounds. A reset first
 * ends the sound-font note the voice holds, then overwrites its fields with defaults while the
 * string keeps its own line and sample rate. For a modal preset, the preset id is turned into a
 * model number, which then picks the settings the modal voice is started with.
 */
#include "engine/engine-voice.h"

#include "song/seeded-random.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr double kDefaultModalRate = 44100.0;

// Rows are indexed by the number modalModelForPreset returns, so the table's order and those
// numbers must change together.
struct ModalModelSettings
{
    float structure;
    float brightness;
    float damping;
};

// Wood, glass, then every other modal preset (metal and friends).
constexpr ModalModelSettings kModalModels[] = {
    { 0.26f, 0.3f, 0.24f },
    { 0.5f, 0.55f, 0.42f },
    { 0.72f, 0.68f, 0.36f },
};

constexpr double kModalLowestFreq = 20.0;
constexpr double kModalHighestFraction = 0.2;
} // namespace

EngineVoice::EngineVoice()
{
    modalVoice.Init((float) kDefaultModalRate);
}

double engineNoise(uint64_t& noiseState)
{
    return 2.0 * (double) rng::unitFloat(noiseState) - 1.0;
}

// Fields are copied one by one, so a field added to EngineVoice keeps its old value across a reset
// until it is listed here too.
void setVoiceToDefaults(EngineVoice& voice)
{
    static const EngineVoice defaults;

    PluckString keptString = {};
    // Move the string aside so that the copy below neither frees nor allocates its line.
    std::swap(keptString.line, voice.string.line);
    double keptRate = voice.string.sampleRate;

    voice.active = defaults.active;
    voice.kind = defaults.kind;
    voice.track = defaults.track;
    voice.part = defaults.part;
    voice.age = defaults.age;
    voice.ampEnv = defaults.ampEnv;
    voice.filterEnv = defaults.filterEnv;
    voice.phase = defaults.phase;
    voice.phase2 = defaults.phase2;
    voice.freq = defaults.freq;
    voice.glideTarget = defaults.glideTarget;
    voice.gain = defaults.gain;
    voice.pan = defaults.pan;
    voice.endTime = defaults.endTime;
    voice.gateTime = defaults.gateTime;
    voice.releaseTime = defaults.releaseTime;
    voice.phase3 = defaults.phase3;
    voice.phase4 = defaults.phase4;
    voice.phase5 = defaults.phase5;
    voice.filterL = defaults.filterL;
    voice.filterR = defaults.filterR;
    voice.lfoPhase = defaults.lfoPhase;
    voice.detune = defaults.detune;
    voice.accent = defaults.accent;
    voice.tone = defaults.tone;
    voice.note = defaults.note;
    voice.kitStyle = defaults.kitStyle;
    voice.preset = defaults.preset;
    voice.sample = defaults.sample;
    voice.samplePos = defaults.samplePos;
    voice.rate = defaults.rate;
    voice.targetRate = defaults.targetRate;
    voice.isSample = defaults.isSample;
    voice.soundFont = defaults.soundFont;
    voice.pluck = defaults.pluck;
    voice.fmBass = defaults.fmBass;
    voice.modal = defaults.modal;
    voice.modalVoice.Init((float) kDefaultModalRate);
    voice.glide = defaults.glide;
    voice.voiceRef = defaults.voiceRef;
    voice.envelopes.clear();

    std::swap(voice.string.line, keptString.line);
    voice.string.sampleRate = keptRate;
    voice.string.period = defaults.string.period;
    voice.string.decay = defaults.string.decay;
    voice.string.silence();
}

void releaseSoundFontNote(EngineVoice& voice, OpenInstruments* instruments)
{
    // The last argument packs track and part into one number: track 2, part 3 gives 19. It stays
    // distinct only while part is within 0 to 7.
    if (voice.soundFont && voice.voiceRef.valid() && instruments != nullptr)
        instruments->noteOff(voice.voiceRef, voice.note, voice.track * 8 + voice.part);
    // With the reference cleared, a second call sends no further note-off.
    voice.voiceRef = {};
}

void resetEngineVoice(EngineVoice& voice, OpenInstruments* instruments)
{
    // Must come first: the defaults overwrite the note, track, part and reference that the
    // note-off needs.
    releaseSoundFontNote(voice, instruments);
    setVoiceToDefaults(voice);
}

// Returns -1 for null or an id without the "modal-" prefix. Callers have to test for it, because
// startModalVoice clamps -1 to 0 and would play wood.
int modalModelForPreset(const char* presetId)
{
    if (presetId == nullptr || std::strncmp(presetId, "modal-", 6) != 0)
        return -1;
    if (std::strcmp(presetId, "modal-wood") == 0)
        return 0;
    if (std::strcmp(presetId, "modal-glass") == 0)
        return 1;
    return 2;
}

void startModalVoice(ModalVoice& voice, int model, double sampleRate, double freq, float accent)
{
    const ModalModelSettings& settings = kModalModels[std::clamp(model, 0, 2)];
    voice.Init((float) sampleRate);
    voice.SetSustain(false);
    double f = freq;
    // Glass and metal sound an octave-and-more above the played note, wood at it.
    if (model != 0)
        f = freq * (1.0 + 1.98 * ((double) settings.structure - 0.3) / 0.6);
    // At 440 Hz glass has a factor of 1.66 and gets about 730 Hz, metal 2.386 and about 1050 Hz.
    // The ceiling is a fifth of the sample rate, 8820 Hz at 44100.
    voice.SetFreq((float) (f < kModalLowestFreq ? kModalLowestFreq : std::min(f, kModalHighestFraction * sampleRate)));
    voice.SetAccent(std::clamp(accent, 0.0f, 1.0f));
    voice.SetStructure(settings.structure);
    voice.SetBrightness(settings.brightness);
    voice.SetDamping(settings.damping);
    voice.Trig();
}
