#pragma once

#include "engine/dc-blocker.h"
#include "engine/song-render-engine.h"
#include "song/arrangement.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <memory>
#include <utility>

// Small songs and engines for the render engine tests.
namespace render_test
{
inline constexpr double kRate = 44100.0;
inline constexpr int kBlock = 512;

/** An empty 8-bar song at 120 BPM with labelled tracks and one part per track. */
inline Arrangement emptySong(int bpm = 120)
{
    Arrangement song;
    song.bpm = bpm;
    song.bars = 8;
    song.kitId = "trap-modern";
    labelTracks(song);
    static constexpr const char* kPartNames[kTrackCount] { "kick", "snare", "hat_closed", "perc",
                                                          "808", "bass", "pno-grand", "fxsample:none" };
    for (int t = 0; t < kTrackCount; ++t)
        addPart(song, static_cast<TrackId>(t), kPartNames[t], "main", 1.0f);
    return song;
}

/** A rendered part whose audio holds one constant value on both channels. */
inline std::shared_ptr<RenderedInstrument> constantAudio(float value, int frames, double bpm = 120.0)
{
    auto rendered = std::make_shared<RenderedInstrument>();
    rendered->audio.setSize(2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(rendered->audio.getWritePointer(c), value, frames);
    rendered->sampleRate = kRate;
    rendered->bpm = bpm;
    return rendered;
}

/** An engine without SoundFonts and without drum kits (drums take their synthesised path
    unless a test hands it a library), prepared for 512-sample blocks at 44.1 kHz. */
inline std::unique_ptr<SongRenderEngine> preparedEngine(juce::Array<juce::File> fontFolders = {})
{
    auto engine = std::make_unique<SongRenderEngine>(std::move(fontFolders));
    engine->prepare(kBlock, kRate);
    return engine;
}

/** Mute, solo and part-mute flags, all off unless set. */
struct Flags
{
    bool mute[kTrackCount] {};
    bool solo[kTrackCount] {};
    bool partMute[kTrackCount][8] {};
};

inline void render(SongRenderEngine& engine, juce::AudioBuffer<float>& out, const Arrangement& song, double startBeat,
                   const Flags& flags = {}, double bpm = -1.0)
{
    engine.renderBlock(out, song, flags.mute, flags.solo, flags.partMute, startBeat,
                       bpm < 0.0 ? song.tempo() : Tempo(bpm));
}

/** The last sample a stem gives out after its offset filter, from a fresh engine, for
    input held at each value for its number of samples in turn. */
inline float afterStemOffsetFilter(std::initializer_list<std::pair<float, int>> heldValues)
{
    DcBlocker filter;
    filter.prepare(kRate, SongRenderEngine::kStemOffsetCutoffHz);
    float output = 0.0f;
    for (const auto& [value, samples] : heldValues)
        for (int i = 0; i < samples; ++i)
            output = filter.next(value);
    return output;
}

/** The index of the first sample of either channel above the threshold, or -1. */
inline int firstSound(const juce::AudioBuffer<float>& buffer, float threshold = 1.0e-6f)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            if (std::abs(buffer.getSample(c, i)) > threshold)
                return i;
    return -1;
}
} // namespace render_test
