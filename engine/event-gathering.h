#pragma once

#include "song/arrangement.h"

#include <array>
#include <cstdint>
#include <vector>

/** One note start gathered for the current block. */
struct EngineEvent
{
    const NoteEvent* note = nullptr; // points into the song being rendered; valid for one block
    int track = 0;                   // the track's id
    int offset = 0;                  // sample within the block
    int order = 0;                   // gathering position, the tie-break of the sort
};

inline constexpr int kMaxBlockEvents = 2048;
inline constexpr int kMaxKickOffsets = 64;
inline constexpr int kTracksPerSong = kTrackCount;
inline constexpr int kPartsPerTrack = 8;

using TrackFlags = std::array<bool, kTracksPerSong>;
using PartFlags = std::array<std::array<bool, kPartsPerTrack>, kTracksPerSong>;

/** Everything one block's gathering produces; fixed storage, reused every block. */
struct BlockEvents
{
    std::array<EngineEvent, kMaxBlockEvents> events {};
    int count = 0;
    std::array<int, kMaxKickOffsets> kickOffsets {};
    int kickCount = 0;
};

/** Where gathering stopped, so that consecutive blocks never gather one note twice. Cleared
    whenever playback jumps. */
struct GatherPosition
{
    bool known = false;
    double beat = 0.0; // song position (not wrapped) up to which notes were gathered
};

/** Every track's notes ordered by their tick within the loop, so that a block looks only at
    the notes near its window instead of at the whole song. The engine sees a song it cannot
    watch for edits (the live one is even a fresh copy every block), so before a track's order
    is trusted its note starts are compared with the ones it was built from; any difference
    rebuilds it. Storage is reserved once: a track longer than the reserve is scanned whole. */
struct NoteStartIndex
{
    struct Entry
    {
        double loopTick = 0.0; // the note's tick within the loop, as the full scan computes it
        int note = 0;          // its place in the track's stored order
    };

    struct TrackOrder
    {
        bool built = false;
        std::vector<int32_t> starts; // the note starts the order was built from, stored order
        std::vector<Entry> byTick;   // ascending loop tick, ties in stored order
    };

    std::array<TrackOrder, kTracksPerSong> tracks;
    int32_t ppq = 0;
    int32_t bars = 0;
    std::vector<int> candidates; // one block's notes of one track near the window
    int reservedNotes = 0;       // the most notes a track may hold and still be ordered

    /** Reserves room for notesPerTrack notes on every track. Throws std::bad_alloc. */
    void reserve(int notesPerTrack);
};

/** The block's span of song time in beats. */
struct GatherWindow
{
    double startBeat = 0.0;
    double beatsPerSample = 0.0;
    int numSamples = 0;
};

/** The part a note plays on: its 1-based channel as a 0-based index within 0..7. */
int partIndexOfChannel(int channel);

/** The voice kind of a track id: the FX SAMPLES track plays as percussion. */
int voiceKindOfTrack(int trackId);

/** Whether the part at this index of the track plays rendered audio instead of its notes.
    Asked for every bus of every block, so kept inline. */
inline bool partPlaysRenderedAudio(const Arrangement& song, int track, int part)
{
    if (track < 0 || track >= kTracksPerSong || part < 0)
        return false;
    const auto& parts = song.trackParts[(size_t) track];
    return part < (int) parts.size() && parts[(size_t) part].instrument != nullptr;
}

/** A track is heard when it is soloed, or, with no solo at all, when it is not muted. */
TrackFlags audibleTracks(const TrackFlags& trackMute, const TrackFlags& trackSolo);

/** Gathers the note starts of the audible tracks that fall inside the window, in track and
    stored order, wrapping song positions at the loop. Notes already gathered by the previous
    block (the small overlap that catches notes just before the block) are not gathered again. */
void gatherBlockEvents(BlockEvents& out, const Arrangement& song, const TrackFlags& audible,
                       const PartFlags& partMute, const GatherWindow& window, GatherPosition& position);

/** The same gathering, with the same result, looking only at the notes near the window
    through the index (which it brings up to date with the song first). */
void gatherBlockEvents(BlockEvents& out, const Arrangement& song, const TrackFlags& audible,
                       const PartFlags& partMute, const GatherWindow& window, GatherPosition& position,
                       NoteStartIndex& index);

/** Orders the gathered events by sample, ties in gathering order. Allocation-free. */
void sortBlockEvents(BlockEvents& events);
