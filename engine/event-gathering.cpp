#include "engine/event-gathering.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gathering reaches this far before the block so that a note rounded just ahead of a block
// boundary still starts (at sample 0).
constexpr double kGatherLeadBeats = 0.0001;

constexpr int kKickTrackId = 0;

// The distance from a to b in beats, folded into one loop's span around zero, so that a
// transport that wraps its position at the loop still reads as continuous.
double loopDistance(double from, double to, double loopBeats)
{
    double distance = std::fmod(to - from, loopBeats);
    if (distance > 0.5 * loopBeats)
        distance -= loopBeats;
    else if (distance < -0.5 * loopBeats)
        distance += loopBeats;
    return distance;
}
} // namespace

int partIndexOfChannel(int channel)
{
    return std::clamp(channel - 1, 0, kPartsPerTrack - 1);
}

int voiceKindOfTrack(int trackId)
{
    static constexpr std::array<int, kTracksPerSong> kKindOfTrack { 0, 1, 2, 3, 4, 5, 6, 3 };
    return trackId >= 0 && trackId < kTracksPerSong ? kKindOfTrack[(size_t) trackId] : 0;
}

TrackFlags audibleTracks(const TrackFlags& trackMute, const TrackFlags& trackSolo)
{
    const bool anySolo = std::any_of(trackSolo.begin(), trackSolo.end(), [](bool solo) { return solo; });
    TrackFlags audible {};
    for (size_t t = 0; t < audible.size(); ++t)
        audible[t] = anySolo ? trackSolo[t] : !trackMute[t];
    return audible;
}

namespace
{
// A block's window in ticks of the current loop pass.
struct WindowTicks
{
    double start = 0.0;
    double end = 0.0;
    double loop = 0.0;
    double loopBeats = 0.0;
    double blockStart = 0.0;
    double samplesPerTick = 0.0;
    int numSamples = 0;
};

// Index candidates are taken this many ticks beyond the window on both sides, far more than
// the rounding by which the index's comparisons can differ from the exact test; the exact test
// then decides.
constexpr double kCandidateSlackTicks = 1.0;

// Works out the window in loop ticks, or gives false when the block gathers nothing.
bool windowTicksOf(const Arrangement& song, const GatherWindow& window, const GatherPosition& position,
                   WindowTicks& ticks, double& blockEnd)
{
    const int n = window.numSamples;
    const double loopBeats = song.bars * 4.0;
    if (n < 1 || !(window.beatsPerSample > 0.0) || !(loopBeats > 0.0) || song.ppq < 1)
        return false;

    const double startBeat = window.startBeat;
    blockEnd = startBeat + n * window.beatsPerSample;
    const double loopIndex = std::floor(startBeat / loopBeats);
    double windowStart = startBeat - kGatherLeadBeats;
    if (position.known)
    {
        // Continuing where the last block stopped: start exactly there, so its overlap is
        // neither gathered twice nor skipped.
        const double gap = loopDistance(position.beat, startBeat, loopBeats);
        if (std::abs(gap) <= kGatherLeadBeats)
            windowStart = startBeat - gap;
    }

    // Compared in ticks of the current loop pass, so most notes cost one comparison.
    const double passStartBeat = loopIndex * loopBeats;
    ticks.loop = loopBeats * song.ppq;
    ticks.loopBeats = loopBeats;
    ticks.start = (windowStart - passStartBeat) * song.ppq;
    ticks.end = (blockEnd - passStartBeat) * song.ppq;
    ticks.samplesPerTick = 1.0 / (window.beatsPerSample * song.ppq);
    ticks.blockStart = (startBeat - passStartBeat) * song.ppq;
    ticks.numSamples = n;
    return true;
}

// The tick within the loop at which a note starts, notes outside the loop folded into it.
double loopTickOf(int32_t start, int32_t ppq, const WindowTicks& ticks)
{
    const double tick = start;
    if (tick < 0.0 || tick >= ticks.loop)
        return std::fmod((double) start / ppq, ticks.loopBeats) * ppq;
    return tick;
}

// The note's tick in this pass, a loop later when the window has passed it: false when that
// falls outside the window.
bool startsInWindow(double loopTick, const WindowTicks& ticks, double& tick)
{
    tick = loopTick;
    if (tick < ticks.start)
        tick += ticks.loop;
    return tick >= ticks.start && tick < ticks.end;
}

// The parts of a track whose notes are not played this block.
std::array<bool, kPartsPerTrack> skippedParts(const Arrangement& song, int track, const PartFlags& partMute)
{
    std::array<bool, kPartsPerTrack> skip {};
    for (int p = 0; p < kPartsPerTrack; ++p)
        skip[(size_t) p] = partPlaysRenderedAudio(song, track, p) || partMute[(size_t) track][(size_t) p];
    return skip;
}

void appendEvent(BlockEvents& out, const NoteEvent& note, int trackId, double tick, const WindowTicks& ticks,
                 const std::array<bool, kPartsPerTrack>& skipPart)
{
    if (skipPart[(size_t) partIndexOfChannel(note.ch)])
        return;
    const int offset = std::clamp((int) std::lround((tick - ticks.blockStart) * ticks.samplesPerTick), 0,
                                  ticks.numSamples - 1);
    if (out.count < kMaxBlockEvents)
    {
        out.events[(size_t) out.count] = { &note, trackId, offset, out.count };
        ++out.count;
    }
    if (trackId == kKickTrackId && out.kickCount < kMaxKickOffsets)
        out.kickOffsets[(size_t) out.kickCount++] = offset;
}

void scanTrack(BlockEvents& out, const Arrangement& song, const TrackPattern& track, const WindowTicks& ticks,
               const std::array<bool, kPartsPerTrack>& skipPart)
{
    const int trackId = static_cast<int>(track.id);
    for (const auto& note : track.notes)
    {
        double tick = 0.0;
        if (startsInWindow(loopTickOf(note.start, song.ppq, ticks), ticks, tick))
            appendEvent(out, note, trackId, tick, ticks, skipPart);
    }
}

// Brings a track's order up to date with its notes; false when the track is too long to order.
bool orderTrack(NoteStartIndex& index, int t, const std::vector<NoteEvent>& notes, int32_t ppq, const WindowTicks& ticks)
{
    auto& order = index.tracks[(size_t) t];
    const size_t count = notes.size();
    if (count > (size_t) index.reservedNotes)
    {
        order.built = false;
        return false;
    }
    if (order.built && order.starts.size() == count)
    {
        int32_t difference = 0;
        for (size_t i = 0; i < count; ++i)
            difference |= notes[i].start ^ order.starts[i];
        if (difference == 0)
            return true;
    }
    // Within the reserved capacity: neither resize allocates.
    order.starts.resize(count);
    order.byTick.resize(count);
    bool ascending = true;
    for (size_t i = 0; i < count; ++i)
    {
        order.starts[i] = notes[i].start;
        order.byTick[i] = { loopTickOf(notes[i].start, ppq, ticks), (int) i };
        ascending = ascending && (i == 0 || order.byTick[i - 1].loopTick <= order.byTick[i].loopTick);
    }
    if (!ascending)
        std::sort(order.byTick.begin(), order.byTick.end(),
                  [](const NoteStartIndex::Entry& a, const NoteStartIndex::Entry& b)
                  { return a.loopTick != b.loopTick ? a.loopTick < b.loopTick : a.note < b.note; });
    order.built = true;
    return true;
}

// Gathers one track's notes through its order, in stored order as the scan would; false
// (having gathered nothing) when the track cannot be ordered.
bool gatherTrackThroughIndex(BlockEvents& out, const Arrangement& song, int t, const WindowTicks& ticks,
                             const std::array<bool, kPartsPerTrack>& skipPart, NoteStartIndex& index)
{
    const auto& track = song.tracks[(size_t) t];
    if (!orderTrack(index, t, track.notes, song.ppq, ticks))
        return false;
    const auto& byTick = index.tracks[(size_t) t].byTick;
    const auto firstAtOrAfter = [&byTick](double tick)
    {
        return std::lower_bound(byTick.begin(), byTick.end(), tick,
                                [](const NoteStartIndex::Entry& entry, double value) { return entry.loopTick < value; });
    };
    auto& candidates = index.candidates;
    candidates.clear();
    // This pass's notes inside the window, then those whose next pass falls inside it; the two
    // spans never meet because the window is shorter than the loop. The candidates are distinct
    // notes of the track, so they fit the reserve and push_back never allocates.
    for (const double shift : { 0.0, ticks.loop })
    {
        const auto last = firstAtOrAfter(ticks.end - shift + kCandidateSlackTicks);
        for (auto entry = firstAtOrAfter(ticks.start - shift - kCandidateSlackTicks); entry < last; ++entry)
        {
            double tick = 0.0;
            if (startsInWindow(entry->loopTick, ticks, tick))
                candidates.push_back(entry->note);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    const int trackId = static_cast<int>(track.id);
    for (const int i : candidates)
    {
        const auto& note = track.notes[(size_t) i];
        double tick = 0.0;
        startsInWindow(loopTickOf(note.start, song.ppq, ticks), ticks, tick);
        appendEvent(out, note, trackId, tick, ticks, skipPart);
    }
    return true;
}

void gather(BlockEvents& out, const Arrangement& song, const TrackFlags& audible, const PartFlags& partMute,
            const GatherWindow& window, GatherPosition& position, NoteStartIndex* index)
{
    out.count = 0;
    out.kickCount = 0;
    WindowTicks ticks;
    double blockEnd = 0.0;
    if (!windowTicksOf(song, window, position, ticks, blockEnd))
        return;
    if (index != nullptr && (index->ppq != song.ppq || index->bars != song.bars))
    {
        for (auto& order : index->tracks)
            order.built = false;
        index->ppq = song.ppq;
        index->bars = song.bars;
    }
    // A window nearly as long as the loop could meet a note in both passes: scan instead.
    const bool windowFitsLoop = ticks.end - ticks.start < ticks.loop - 2.0 * kCandidateSlackTicks;

    for (int t = 0; t < kTracksPerSong; ++t)
    {
        if (!audible[(size_t) t])
            continue;
        const auto skipPart = skippedParts(song, t, partMute);
        if (index == nullptr || !windowFitsLoop || !gatherTrackThroughIndex(out, song, t, ticks, skipPart, *index))
            scanTrack(out, song, song.tracks[(size_t) t], ticks, skipPart);
    }
    position.known = true;
    position.beat = blockEnd;
}
} // namespace

void NoteStartIndex::reserve(int notesPerTrack)
{
    const auto count = (size_t) std::max(0, notesPerTrack);
    for (auto& order : tracks)
    {
        order.starts.reserve(count);
        order.byTick.reserve(count);
    }
    candidates.reserve(count);
    reservedNotes = (int) count;
}

void gatherBlockEvents(BlockEvents& out, const Arrangement& song, const TrackFlags& audible,
                       const PartFlags& partMute, const GatherWindow& window, GatherPosition& position)
{
    gather(out, song, audible, partMute, window, position, nullptr);
}

void gatherBlockEvents(BlockEvents& out, const Arrangement& song, const TrackFlags& audible,
                       const PartFlags& partMute, const GatherWindow& window, GatherPosition& position,
                       NoteStartIndex& index)
{
    gather(out, song, audible, partMute, window, position, &index);
}

void sortBlockEvents(BlockEvents& events)
{
    std::sort(events.events.begin(), events.events.begin() + events.count,
              [](const EngineEvent& a, const EngineEvent& b)
              { return a.offset != b.offset ? a.offset < b.offset : a.order < b.order; });
}
