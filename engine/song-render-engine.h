#pragma once

#include "engine/band-limited-read.h"
#include "engine/dc-blocker.h"
#include "engine/engine-voice.h"
#include "engine/event-gathering.h"
#include "engine/vocal-bank-mix-inputs.h"
#include "fx/layer-fx-bank.h"
#include "engine/sample-bank.h"
#include "fx/stem-fx-bank.h"
#include "instruments/open-instruments.h"
#include "song/arrangement.h"
#include "sounds/playback-kit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

class DrumKitLibrary;

/** Turns a composed song into stereo audio, one block at a time: note starts become voices
    at their exact sample, voices and SoundFont notes play into 64 part buses (track × 8 +
    part), every bus runs through its part chain, gain and plug-ins into its track's stem,
    every stem through its chain and plug-ins; the 808 and bass stems duck under the kick and
    the audible stems are summed and soft-clipped.

    Calls on one engine must not overlap. The render call waits on no lock: shared banks are
    only try-locked, and a busy bank costs one block its processing (see renderBlock). */
class SongRenderEngine
{
public:
    static constexpr int kVoiceCount = 96;
    static constexpr int kTrackCount = 8;
    static constexpr int kPartsPerTrack = 8;
    static constexpr int kBusCount = kTrackCount * kPartsPerTrack;
    // Every stem passes a high-pass this low: it leaves a 30 Hz sub within a few hundredths
    // of a dB, and a voice's or a chain's standing offset is gone within a beat.
    static constexpr double kStemOffsetCutoffHz = 3.0;

    /** SoundFonts from the user's Instruments folder, then the program's Resources. */
    SongRenderEngine();
    /** SoundFonts only from these folders (tests and tools). */
    explicit SongRenderEngine(juce::Array<juce::File> instrumentFolders);
    ~SongRenderEngine();
    SongRenderEngine(const SongRenderEngine&) = delete;
    SongRenderEngine& operator=(const SongRenderEngine&) = delete;

    /** Sizes every buffer for blocks up to blockSize, loads the SoundFont slots and resets.
        Throws std::bad_alloc when memory runs out. */
    void prepare(int blockSize, double sampleRate);

    /** Only loads the SoundFont slots for that rate, so that no later call reads a font file;
        the buffers wait for prepare, which playback needs before its first block. */
    void loadInstruments(double sampleRate);

    /** Silences every voice and SoundFont note and clears the part chains; call whenever
        playback jumps or the song changes. */
    void reset();

    /** Stops one voice, releasing its SoundFont note first. */
    void resetVoice(EngineVoice& voice);

    /** Grows the stems (never shrinks them) to hold numSamples. */
    void ensureScratchBuffers(int numSamples);

    /** Renders out.getNumSamples() samples of the song from startBeat (quarter notes, wrapped
        at the loop) at the tempo into out, overwriting it; every part and stem chain runs at
        that tempo. partMute is [track][part]. */
    void renderBlock(juce::AudioBuffer<float>& out, const Arrangement& song, const bool trackMute[kTrackCount],
                     const bool trackSolo[kTrackCount], const bool partMute[kTrackCount][kPartsPerTrack],
                     double startBeat, Tempo tempo);

    /** Whether the track's stem went into the mix of the last block rendered. */
    bool stemSounded(int track) const { return track >= 0 && track < kTrackCount && stemWritten[(size_t) track]; }

    /** Makes this the engine that plays to the audio device: the drum kits it takes are
        acknowledged to drumKits, so the library, not the audio thread, frees the ones it
        let go. One engine per library. */
    void becomeLivePlayer() { playingKit.acknowledgeTakenKits(); }

    /** Starts the sound of one note on a voice (kind from the track, velocity 1..127). */
    void triggerEvent(int kind, int track, const NoteEvent& note, const Arrangement& song, double velocity);

    FxProcessor* pluginFx = nullptr;
    BlockEvents events;
    float duckLevel = 0.0f;
    double sampleRate = 44100.0;
    std::array<EngineVoice, kVoiceCount> voices;
    int nextVoice = 0;
    uint64_t noiseState = 20929;
    std::array<juce::AudioBuffer<float>, kTrackCount> stems;
    StemFxBank* stemFx = nullptr;
    LayerFxBank* layerFx = nullptr;
    std::array<juce::AudioBuffer<float>, kBusCount> buses;
    SampleBank* sampleBank = nullptr;
    /** The studio's drum kits; without them drum notes play their synth sounds. */
    DrumKitLibrary* drumKits = nullptr;
    float hatMix = 0.7f;
    /** Each stem's volume, applied after its effects; a change glides over one block. */
    std::array<float, kTrackCount> trackGain { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    OpenInstruments instruments;

private:
    // The drums of the song that plays, kept while the kit library is busy or has moved on.
    PlaybackKit playingKit;

    // How long a chain fed silence keeps being run and mixed: longer than the longest delay
    // time, so echoes that return after a gap are not cut.
    static constexpr double kTailHoldSeconds = 2.5;

    // Tracks whether a chain still sounds after its input has stopped.
    struct TailState
    {
        int quietSamples = 0;
        bool ringing = false;
    };

    void renderVoices(const Arrangement& song, int numSamples);
    bool startUserSample(EngineVoice& voice, int kind, int track, int part, const NoteEvent& note,
                         const Arrangement& song);
    bool startKitSample(EngineVoice& voice, int kind, int track, const NoteEvent& note, const Arrangement& song);
    void startSynth(EngineVoice& voice, const InstSpec& preset, int kind, int bus, const NoteEvent& note,
                    const Arrangement& song, double velocity, double level);
    void startInstrument(EngineVoice& voice, const InstSpec& preset, int bus, const NoteEvent& note,
                         double velocityNorm, double level);
    void processBuses(const Arrangement& song, const TrackFlags& audible, const PartFlags& partMute, double startBeat,
                      double beatsPerSample, Tempo tempo, int numSamples);
    void processStems(const TrackFlags& audible, Tempo tempo, int numSamples);
    void removeStemOffsets(const TrackFlags& audible, int numSamples);
    void noteChainOutput(TailState& tail, const juce::AudioBuffer<float>& buffer, int numSamples) const;
    void cutTrackVoices(int track, const NoteEvent& note);
    bool anySoundFontActive(int bus) const;
    OpenInstruments::VoiceRef voiceRefFor(const InstSpec* record) const;
    void buildPresetVoiceRefs();

    // The resampled drum hits' kernels, one per rate played lately.
    bandlimited::KernelCache kernelCache;
    GatherPosition gathered;
    NoteStartIndex gatherIndex;
    std::array<bool, kBusCount> busWritten {};
    std::array<bool, kBusCount> busNeedsClearing {};
    std::array<bool, kBusCount> busHasFontNotes {};
    std::array<TailState, kBusCount> busTails {};
    std::array<bool, kTrackCount> stemWritten {};
    std::array<TailState, kTrackCount> stemTails {};
    // The volume each stem was left at by the last block, where the next block's glide starts;
    // after a reset nothing sounds yet, so the first block starts at its volume.
    std::array<float, kTrackCount> appliedTrackGain { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    bool trackGainApplied = false;
    // Every stem leaves without a standing offset, whichever voice or stage put it there.
    std::array<std::array<DcBlocker, 2>, kTrackCount> stemOffsetFilters {};
    // Part gains as last read under the part bank's lock, used while another thread holds it.
    float partGain[kPartsPerTrack][kTrackCount] {};
    int tailHoldSamples = 0;
    // SoundFont slot of every catalogue row, looked up once: the lookup itself allocates.
    std::vector<OpenInstruments::VoiceRef> specialRowRefs, mainRowRefs;
};
