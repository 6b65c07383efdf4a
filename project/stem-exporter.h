#pragma once

#include "engine/song-render-engine.h"
#include "fx/stem-fx-bank.h"
#include "project/export-names.h"
#include "project/lane-render-inputs.h"
#include "song/arrangement.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

/** Writes one lane of a song, or the whole song (lane kWholeSongLane), as a file the user can
    drag out of the window: a MIDI file of its notes, or a WAV file rendered offline through
    the exporter's own engine, so the live engine and the audio thread are never disturbed.
    Runs on the message thread; calls must not overlap. */
class StemExporter
{
public:
    /** Files go into folder, which is created here (a failure shows when a file is written).
        The engine loads its SoundFonts from the user's and the program's Instruments. */
    explicit StemExporter(const juce::File& folder);
    /** The engine loads SoundFonts only from instrumentFolders (tests and tools). */
    StemExporter(const juce::File& folder, juce::Array<juce::File> instrumentFolders);
    StemExporter(const StemExporter&) = delete;
    StemExporter& operator=(const StemExporter&) = delete;

    const juce::File folder;

    /** The exporter's own render engine, separate from the live one. Only drag-out and the
        exports render, so the engine is built on the first call to get() (message thread),
        not with the exporter: a studio that never exports never pays for a second engine. */
    class RenderEngine
    {
    public:
        /** The caller points these at the studio's before a render; get() hands them on. */
        SampleBank* sampleBank = nullptr;
        DrumKitLibrary* drumKits = nullptr;

        SongRenderEngine& get();
        bool isBuilt() const { return built != nullptr; }

    private:
        friend class StemExporter;
        std::optional<juce::Array<juce::File>> instrumentFolders;
        std::unique_ptr<SongRenderEngine> built;
    };
    RenderEngine engine;

    /** The mix the caller copies in (under the song's lock) before an audio render: a
        "PartMixFx" tree of the part chains and gains, and the eight track chains. */
    juce::ValueTree partMixFx;
    StemFxChannels stemFx;
    bool useMixFx = false;
    /** The lanes' mutes, copied in with the mix (see LaneRenderInputs::mutes). */
    LaneMutes mutes {};

    /** The last pass that rendered every lane and the mix of a song at once: what it was made
        from and the file of each lane (none for a lane without notes). A drag-out of a lane
        or of the whole song from the same inputs offers that file while it is as written. */
    struct LanePass
    {
        LaneRenderInputs inputs;
        std::array<juce::File, kWholeSongLane + 1> files;
        std::array<juce::int64, kWholeSongLane + 1> sizes {};
        std::array<juce::Time, kWholeSongLane + 1> modified {};
    };
    std::optional<LanePass> lanePass;
    /** How many such passes have run. */
    int lanePassesRendered = 0;
};

/** Writes the lane's (or the part's) notes as "<base name>_MIDI.midi" in the exporter's folder
    and sets out to that file. Every track lasts to the song's end, or to its last note-off
    when that comes later. A previous file of the name is deleted first and the new one
    appears whole or not at all; false (and no file) when it could not be written or the
    song's tempo or the lane is out of range. */
bool exportMidiFile(juce::File& out, StemExporter& exporter, const Arrangement& song, int lane, int part);

/** Renders the lane (only the part when part indexes one of its parts; every track for the
    whole song) offline at sampleRate and writes it as "<base name>.wav", 24-bit stereo, in the
    exporter's folder, setting out to it. The same rules as exportMidiFile; a song longer than
    the longest export is refused.
    A lane or the whole song comes from one pass that renders every lane with notes and the
    mix into their files together (a lane sounds there as in the mix, ducked under the kick);
    later calls with the same song, mix, mutes, samples and rate take their file from it. A
    lane without notes is written as silence without rendering. */
bool renderStemOffline(juce::File& out, StemExporter& exporter, const Arrangement& song, int lane, int part,
                       double sampleRate);

/** One MIDI track of a pattern at bpm: tempo, 4/4 and the track's name at tick 0, then every
    note as a pair on channel 10 with General MIDI drum keys for drums, else on its own channel
    held to 1..16. Timestamps are ticks. */
void buildMidiTrack(int bpm, juce::MidiMessageSequence& sequence, const TrackPattern& track, bool drums);
