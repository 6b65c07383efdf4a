/*
 * Turns MIDI files into drum rhythms and places them in a song. The import filters the files below
 * a folder by path, then reads them one at a time from a key-dependent start until one passes the
 * density limit. Reading reduces all tracks of a file to one sorted list of hits, without pitch,
 * and derives the bar count from the last hit. Tiling converts those beats to song ticks, and each
 * note added later is stored both in its part and in the track.
 */
#include "composer/midi-groove-import.h"

#include "common/rounding.h"
#include "composer/track-builder.h"
#include "sounds/midi-file-reading.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// Files in drum-groove collections are full loops for another purpose, never single-instrument rhythms.
constexpr const char* kExcludedPathWord = "groove";
// This limit equals kMaxGrooveBars times kBeatsPerGrooveBar (8 * 4), so the three values have to
// change together.
constexpr double kGrooveBeatLimit = 32.0;
constexpr int kBeatsPerGrooveBar = 4;
constexpr int kMaxGrooveBars = 8;
// Hits closer than one 960th of a beat count as one.
constexpr double kHitResolution = 960.0;

struct HintLimit
{
    const char* hint;
    int hitsPerBar;
};
// An instrument absent from this table falls back to kOtherHitsPerBar.
constexpr HintLimit kHintLimits[] = { { "hats", 32 }, { "snare", 8 } };
constexpr int kOtherHitsPerBar = 6;

int hitsPerBarLimit(const juce::String& hint)
{
    for (const auto& limit : kHintLimits)
        if (hint == limit.hint)
            return limit.hitsPerBar;
    return kOtherHitsPerBar;
}

juce::String pathWordFor(const juce::String& hint)
{
    // The singular also matches paths that contain "hats" or "hihat".
    return hint == "hats" ? juce::String("hat") : hint;
}

bool isAcceptable(const MidiGroove& groove, int hitsPerBar)
{
    // The limit grows with the length: a two-bar groove may hold 64 hits for hats, 16 for snare
    // and 12 for anything else. The product is taken in 64 bits so that it can't overflow.
    return !groove.hits.empty() && groove.bars > 0
        && static_cast<juce::int64>(groove.hits.size()) <= static_cast<juce::int64>(hitsPerBar) * groove.bars;
}
} // namespace

MidiGroove readMidiGroove(const juce::File& file)
{
    juce::MidiFile midi;
    if (!readTickMidiFile(file, midi, kMaxGrooveFileBytes))
        return {};
    const int ticksPerQuarter = midi.getTimeFormat();

    MidiGroove groove;
    // Shared by all tracks, so notes struck together, even on different pitches or tracks, become
    // one hit with the velocity of the first one read.
    std::set<long long> takenPositions;
    for (int trackIndex = 0; trackIndex < midi.getNumTracks(); ++trackIndex)
    {
        const auto* sequence = midi.getTrack(trackIndex);
        if (sequence == nullptr)
            continue;
        for (const auto* event : *sequence)
        {
            const auto& message = event->message;
            if (isOtherThanFourFour(message))
                return {};
            // A note-on with velocity zero is a note-off in MIDI and is not counted as a hit.
            if (!message.isNoteOn(false))
                continue;
            // At 480 ticks per quarter, a time stamp of 720 gives beat 1.5. A zero divisor yields
            // infinity or NaN, which the next test refuses.
            const double beat = message.getTimeStamp() / ticksPerQuarter;
            if (!std::isfinite(beat) || beat >= kGrooveBeatLimit)
                return {};
            const auto position = static_cast<long long>(rounding::halfEven(beat * kHitResolution));
            if (!takenPositions.insert(position).second)
                continue;
            groove.hits.push_back({ beat, static_cast<int32_t>(message.getVelocity()) });
            if (static_cast<int>(groove.hits.size()) > kMaxGrooveHits)
                return {};
        }
    }
    if (groove.hits.empty())
        return {};

    // Tracks are read one after another, so the hits are out of time order until here, and the bar
    // count below relies on the last one being the latest.
    std::stable_sort(groove.hits.begin(), groove.hits.end(),
                     [](const GrooveHit& a, const GrooveHit& b) { return a.beat < b.beat; });
    const double lastBeat = groove.hits.back().beat;
    // A last hit at beat 9.5 lies in bar index 2, giving 3 bars. Silent bars after the last hit
    // are not counted.
    groove.bars = std::min(static_cast<int>(std::floor(lastBeat / kBeatsPerGrooveBar)), kMaxGrooveBars - 1) + 1;
    groove.path = file.getFullPathName();
    return groove;
}

MidiGroove importMidiGroove(const juce::File& folder, const char* hint, uint32_t key)
{
    if (!folder.isDirectory())
        return {};
    // A null hint becomes empty text, which matches every path and gets the limit for other
    // instruments.
    const juce::String hintText(hint == nullptr ? "" : hint);
    const auto pathWord = pathWordFor(hintText);

    juce::Array<juce::File> kept;
    for (const auto& file : midiFilesBelow(folder))
    {
        const auto relative = file.getRelativePathFrom(folder).toLowerCase();
        // The relative path includes subfolder names, so a file can match through its folder. The
        // path is lower-cased but the hint is not, so hints must be lower case.
        if ((pathWord.isEmpty() || relative.contains(pathWord)) && !relative.contains(kExcludedPathWord))
            kept.add(file);
    }
    if (kept.isEmpty())
        return {};

    const auto count = static_cast<uint32_t>(kept.size());
    const int limit = hitsPerBarLimit(hintText);
    for (uint32_t attempt = 0; attempt < count; ++attempt)
    {
        // Reducing the key first keeps the sum from wrapping round. Key 7 with 3 files tries
        // indexes 1, 2 and 0, so each file is read at most once.
        auto groove = readMidiGroove(kept[static_cast<int>((key % count + attempt) % count)]);
        if (isAcceptable(groove, limit))
            return groove;
    }
    return {};
}

std::vector<GrooveTick> grooveToHits(const Arrangement& song, const MidiGroove& groove)
{
    std::vector<GrooveTick> ticks;
    // With zero bars the loop below would never advance.
    if (groove.bars < 1)
        return ticks;
    const int end = song.endTick();
    for (int repetition = 0; repetition < song.bars; repetition += groove.bars)
        for (const auto& hit : groove.hits)
        {
            // With 480 ticks per quarter and a two-bar groove, the hit at beat 1.5 lands on tick
            // 720 and, in the next repetition, on (1.5 + 8) * 480 = 4560.
            const int tick = rounding::toIntHalfEven((hit.beat + kBeatsPerGrooveBar * repetition) * song.ppq);
            if (tick < end)
                ticks.push_back({ tick, hit.velocity });
        }
    return ticks;
}

void addGrooveNote(Arrangement& song, TrackId track, int start, int dur, int pitch, int vel, int part)
{
    const int end = song.endTick();
    auto& parts = song.parts(track);
    if (start < 0 || start >= end || parts.empty() || part < 0 || part >= static_cast<int>(parts.size()))
        return;
    auto& owner = parts[static_cast<size_t>(part)];
    NoteEvent note;
    note.start = start;
    // A note is cut at the song end, and a zero or negative length becomes one tick.
    note.dur = dur <= 0 ? 1 : std::min(dur, end - start);
    note.pitch = pitch;
    note.vel = vel;
    // Channels count from 1 while part indexes count from 0.
    note.ch = part + 1;
    note.slide = -1.0f;
    note.patchId = owner.instId;
    note.gain = owner.gain;
    owner.notes.push_back(note);
    // The track holds its own copy, so a later change to one of the two notes must be repeated in
    // the other.
    findTrack(song, track).notes.push_back(note);
}
