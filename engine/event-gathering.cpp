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

bool partPlaysRenderedAudio(const Arrangement& song, int track, int part)
{
    if (track < 0 || track >= kTracksPerSong || part < 0)
        return false;
    const auto& parts = song.trackParts[(size_t) track];
    return part < (int) parts.size() && parts[(size_t) part].instrument != nullptr;
}

TrackFlags audibleTracks(const TrackFlags& trackMute, const TrackFlags& trackSolo)
{
    const bool anySolo = std::any_of(trackSolo.begin(), trackSolo.end(), [](bool solo) { return solo; });
    TrackFlags audible {};
    for (size_t t = 0; t < audible.size(); ++t)
        audible[t] = anySolo ? trackSolo[t] : !trackMute[t];
    return audible;
}

void gatherBlockEvents(BlockEvents& out, const Arrangement& song, const TrackFlags& audible,
                       const PartFlags& partMute, const GatherWindow& window, GatherPosition& position)
{
    out.count = 0;
    out.kickCount = 0;
    const int n = window.numSamples;
    const double loopBeats = song.bars * 4.0;
    if (n < 1 || !(window.beatsPerSample > 0.0) || !(loopBeats > 0.0) || song.ppq < 1)
        return;

    const double startBeat = window.startBeat;
    const double blockEnd = startBeat + n * window.beatsPerSample;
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
    const double loopTicks = loopBeats * song.ppq;
    const double passStartBeat = loopIndex * loopBeats;
    const double windowStartTick = (windowStart - passStartBeat) * song.ppq;
    const double windowEndTick = (blockEnd - passStartBeat) * song.ppq;
    const double samplesPerTick = 1.0 / (window.beatsPerSample * song.ppq);
    const double blockStartTick = (startBeat - passStartBeat) * song.ppq;

    for (int t = 0; t < kTracksPerSong; ++t)
    {
        if (!audible[(size_t) t])
            continue;
        std::array<bool, kPartsPerTrack> skipPart {};
        for (int p = 0; p < kPartsPerTrack; ++p)
            skipPart[(size_t) p] = partPlaysRenderedAudio(song, t, p) || partMute[(size_t) t][(size_t) p];
        const auto& track = song.tracks[(size_t) t];
        const int trackId = static_cast<int>(track.id);
        for (const auto& note : track.notes)
        {
            double tick = note.start;
            if (tick < 0.0 || tick >= loopTicks)
                tick = std::fmod((double) note.start / song.ppq, loopBeats) * song.ppq;
            if (tick < windowStartTick)
                tick += loopTicks;
            if (tick < windowStartTick || tick >= windowEndTick)
                continue;
            if (skipPart[(size_t) partIndexOfChannel(note.ch)])
                continue;
            const int offset = std::clamp((int) std::lround((tick - blockStartTick) * samplesPerTick), 0, n - 1);
            if (out.count < kMaxBlockEvents)
            {
                out.events[(size_t) out.count] = { &note, trackId, offset, out.count };
                ++out.count;
            }
            if (trackId == kKickTrackId && out.kickCount < kMaxKickOffsets)
                out.kickOffsets[(size_t) out.kickCount++] = offset;
        }
    }
    position.known = true;
    position.beat = blockEnd;
}

void sortBlockEvents(BlockEvents& events)
{
    std::sort(events.events.begin(), events.events.begin() + events.count,
              [](const EngineEvent& a, const EngineEvent& b)
              { return a.offset != b.offset ? a.offset < b.offset : a.order < b.order; });
}
