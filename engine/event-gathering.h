#pragma once

#include "song/arrangement.h"

#include <array>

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

/** Whether the part at this index of the track plays rendered audio instead of its notes. */
bool partPlaysRenderedAudio(const Arrangement& song, int track, int part);

/** A track is heard when it is soloed, or, with no solo at all, when it is not muted. */
TrackFlags audibleTracks(const TrackFlags& trackMute, const TrackFlags& trackSolo);

/** Gathers the note starts of the audible tracks that fall inside the window, in track and
    stored order, wrapping song positions at the loop. Notes already gathered by the previous
    block (the small overlap that catches notes just before the block) are not gathered again. */
void gatherBlockEvents(BlockEvents& out, const Arrangement& song, const TrackFlags& audible,
                       const PartFlags& partMute, const GatherWindow& window, GatherPosition& position);

/** Orders the gathered events by sample, ties in gathering order. Allocation-free. */
void sortBlockEvents(BlockEvents& events);
