#pragma once

// Voices set up the way the event trigger sets them up, for tests that render them alone.

#include "engine/engine-voice.h"
#include "sounds/kit-styles.h"
#include "sounds/preset-catalogue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>

namespace voicetest
{
inline constexpr double rate = 44100.0;

inline double noteFrequency(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

/** A voice fresh from the rotation: prepared string, defaults, active. */
inline void startVoice(EngineVoice& voice, int kind, int track, int note, double gain)
{
    if (voice.string.line.empty())
        voice.string.prepare(rate);
    setVoiceToDefaults(voice);
    voice.active = true;
    voice.kind = kind;
    voice.track = track;
    voice.note = note;
    voice.freq = noteFrequency(note);
    voice.glideTarget = voice.freq;
    voice.gain = gain;
    voice.kitStyle = kitStyleOrDefault("trap-modern");
}

/** A synthesised 808, bass or melodic note of the preset, gated for gateSeconds. */
inline void startTonalVoice(EngineVoice& voice, int kind, const char* presetId, int note, double gateSeconds,
                            double accent = 1.0)
{
    startVoice(voice, kind, kind == voicekind::melodic ? 6 : kind, note, 0.8);
    voice.preset = *findPresetRecord(presetId);
    voice.fmBass = juce::String(voice.preset.id) == "bass-log";
    voice.accent = accent;
    presetToneParams(voice.tone, voice.preset);
    voice.gateTime = gateSeconds;
    voice.releaseTime = voice.tone.ampRelease;
    voice.endTime = voice.gateTime + voice.releaseTime;
}

/** A sample voice playing buffer at its own rate. */
inline void startSampleVoice(EngineVoice& voice, int kind, int track, std::shared_ptr<juce::AudioBuffer<float>> audio,
                             double endTime, double gain)
{
    startVoice(voice, kind, track, 60, gain);
    voice.sample.audio = std::move(audio);
    voice.sample.sampleRate = rate;
    voice.isSample = true;
    voice.endTime = endTime;
}

/** A constant-level sample of the given length and channel count. */
inline std::shared_ptr<juce::AudioBuffer<float>> flatSample(int channels, int frames, float level = 0.5f)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>>(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio->setSample(c, i, level);
    return audio;
}

/** Renders the voice into a fresh stereo bus of n samples in blocks of blockSize, resampled
    drum hits through kernels when they are given. */
inline juce::AudioBuffer<float> renderAlone(EngineVoice& voice, uint64_t& noiseState, int n, int blockSize = 512,
                                            bandlimited::KernelCache* kernels = nullptr)
{
    juce::AudioBuffer<float> bus(2, n);
    bus.clear();
    VoiceRenderContext context { rate, &noiseState, nullptr, kernels };
    for (int start = 0; start < n && voice.active; start += blockSize)
        renderVoice(voice, bus, start, std::min(blockSize, n - start), context);
    return bus;
}

/** Index of the last sample of either channel whose magnitude exceeds the floor, or -1. */
inline int lastAudibleSample(const juce::AudioBuffer<float>& bus, float floor = 1e-6f)
{
    for (int i = bus.getNumSamples() - 1; i >= 0; --i)
        if (std::abs(bus.getSample(0, i)) > floor || std::abs(bus.getSample(1, i)) > floor)
            return i;
    return -1;
}
} // namespace voicetest
