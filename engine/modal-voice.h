#pragma once

#include <array>
#include <cstdint>

/** A struck modal resonator: a bank of decaying two-pole resonators whose frequencies,
    decay times and levels follow the structure, damping and brightness settings, excited by
    a short mallet pulse. Fixed storage only, so it can be constructed with the engine and
    driven on the audio thread. */
class ModalVoice
{
public:
    static constexpr int kModeCount = 16;

    void Init(float sampleRate);
    void SetSustain(bool sustain);
    void SetFreq(float freq);
    void SetAccent(float accent);
    void SetStructure(float structure);
    void SetBrightness(float brightness);
    void SetDamping(float damping);
    /** Strikes on the next Process call. */
    void Trig();
    float Process(bool trigger = false);

#ifdef VELTOR_BUILD_TESTS
    /** What was last handed to each setter, so tests can check the calls made on a voice. */
    struct SettingsRecord
    {
        float sampleRate = 0.0f;
        bool sustain = false;
        float freq = 0.0f;
        float accent = 0.0f;
        float structure = 0.0f;
        float brightness = 0.0f;
        float damping = 0.0f;
        int triggers = 0;
    };
    SettingsRecord lastSet;
#endif

private:
    void setShape(float& target, float value);
    void strike();
    void updateModes();

    double sampleRate = 44100.0;
    float frequency = 440.0f;
    float accent = 0.5f;
    float structure = 0.25f;
    float brightness = 0.5f;
    float damping = 0.5f;
    bool sustain = false;
    bool triggerPending = false;
    bool modesDirty = true;

    std::array<double, kModeCount> feedback1 {}; // 2 r cos(w)
    std::array<double, kModeCount> feedback2 {}; // -r^2
    std::array<double, kModeCount> inputGain {};
    std::array<double, kModeCount> state1 {};
    std::array<double, kModeCount> state2 {};
    int audibleModes = 0;
    double outputScale = 0.0;

    int malletSamplesLeft = 0;
    int malletLength = 1;
    double malletLevel = 0.0;
    double noiseLowPass = 0.0;
    uint32_t noiseState = 1;
};
