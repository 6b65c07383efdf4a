#pragma once

#include "song/rendered-instrument.h"
#include "song/tempo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The song model: one Arrangement holds a header and eight fixed tracks, each with its
// note list and its parts (layers). Times are ticks at 960 per quarter note, always 4/4.

inline constexpr int kTicksPerQuarter = 960;
inline constexpr int kTicksPerBeat = kTicksPerQuarter;
inline constexpr int kTicksPerSixteenth = kTicksPerQuarter / 4;
inline constexpr int kBeatsPerBar = 4;
inline constexpr int kTicksPerBar = kTicksPerQuarter * kBeatsPerBar;

enum class TrackId : int
{
    Kick = 0,
    Snare = 1,
    Hats = 2,
    Perc = 3,
    Eight08s = 4,
    Bass = 5,
    Melody = 6,
    FxSamples = 7
};

inline constexpr int kTrackCount = 8;
/** The stem index that names the whole mix where a function takes a stem index. */
inline constexpr int kMixStemIndex = 8;

inline constexpr int trackIndex(TrackId track) { return static_cast<int>(track); }

/** The track label ("KICK" ... "FX SAMPLES") for 0..7, "MIX" for 8, empty otherwise. */
const char* trackLabel(int index);

/** The lane colour of a track 0..7, 0xFFF2EDE6 for the mix (8), white above. */
uint32_t trackColour(int index);

struct ModeInfo
{
    const char* name;
    std::array<int, 7> steps;
    int count;
};

/** The composer's scales by index 0..7; any other index gives "Minor" with the natural minor steps. */
const ModeInfo& modeInfo(int scaleIndex);

/** True when the mode of that index holds a minor third (3 semitones) among its steps. */
bool modeIsMinor(int scaleIndex);

struct NoteEvent
{
    int32_t start = 0;
    int32_t dur = 1;
    int32_t pitch = 60;
    int32_t vel = 100;
    int32_t ch = 1;
    float slide = -1.0f;
    juce::String patchId;
    float gain = 1.0f;

    bool operator==(const NoteEvent&) const = default;
};

inline constexpr uint32_t kDefaultPartColour = 0xFFFB7185;
inline constexpr float kDefaultPartGain = 0.8f;
inline constexpr float kDefaultPartDensity = 0.55f;

struct PatternPart
{
    juce::String instId;
    juce::String name;
    juce::String role;
    juce::String layerRole;
    juce::String family;
    juce::String label;
    float gain = kDefaultPartGain;
    float density = kDefaultPartDensity;
    int32_t registerShift = 0;
    uint32_t colour = kDefaultPartColour;
    std::vector<NoteEvent> notes;
    std::shared_ptr<const RenderedInstrument> instrument;

    /** A rendered instrument compares by identity: the audio it points at never changes. */
    bool operator==(const PatternPart&) const = default;
};

inline constexpr uint32_t kDefaultTrackColour = 0xFFE85D04;

struct TrackPattern
{
    TrackId id = TrackId::Kick;
    juce::String name;
    uint32_t colour = kDefaultTrackColour;
    std::vector<NoteEvent> notes;
    bool muted = false;

    bool operator==(const TrackPattern&) const = default;
};

struct Arrangement
{
    int32_t bpm = 140;
    int32_t bars = 8;
    bool fullSong = false;
    int32_t songFormVersion = 0;
    int32_t ppq = kTicksPerQuarter;
    int32_t rootNote = 0;
    bool isMinor = true;
    juce::String scaleName { "Natural Minor" };
    juce::String family { "trap" };
    juce::String progressionName { "i-VI-III-VII" };
    juce::String styleSummary;
    juce::String matchedReference;
    juce::String chartSummary;
    bool aiAssisted = false;
    juce::String kitId, kitName, kitEra;
    juce::String eight08PatchId, eight08PatchName;
    juce::String bassPatchId, bassPatchName;
    juce::String melodyPatchId, melodyPatchName;
    juce::String soundSummary;
    std::vector<PatternPart> melodicParts;
    std::array<std::vector<PatternPart>, kTrackCount> trackParts;
    bool uses808 = false;
    int32_t seed = 1;
    std::array<int32_t, 4> degrees { 0, 5, 3, 6 };
    std::array<TrackPattern, kTrackCount> tracks;

    /** The tick at which the song ends: bars * ppq * 4. */
    int endTick() const { return bars * ppq * kBeatsPerBar; }

    /** The song's stored whole tempo as the tempo that playback and the chains run at. */
    Tempo tempo() const { return Tempo(bpm); }

    bool operator==(const Arrangement&) const = default;

    std::vector<PatternPart>& parts(TrackId track) { return trackParts[static_cast<size_t>(trackIndex(track))]; }
    const std::vector<PatternPart>& parts(TrackId track) const { return trackParts[static_cast<size_t>(trackIndex(track))]; }
};

/** Appends a part to the track's part list; its notes will carry ch = its index + 1. */
void addPart(Arrangement& song, TrackId track, const char* name, const char* role, float gain);

/**
 * Adds a note to a part and to its track. A note that starts at or after the song end is
 * dropped; one that would cross it is shortened. The part must exist and start be >= 0.
 */
void addNote(Arrangement& song, TrackId track, int part, int start, int dur, int pitch, int vel, float slide);

/** The composer's note order: stable, by start ascending. */
void noteStartOrder(std::vector<NoteEvent>& notes);

/** Gives every track its id, label and colour from the track table. */
void labelTracks(Arrangement& song);
