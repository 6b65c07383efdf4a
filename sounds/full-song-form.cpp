/*
 * Turns a short loop into a song of about three minutes by repeating its notes and thinning them
 * out section by section. The tempo fixes the length in bars, and the seed and family fix the
 * order and lengths of the sections, so the same song fields give the same form again. Each note
 * list is then copied loop after loop through one shared frame, where the rules of the section
 * under a note drop it, soften it or change its gain. FX one-shots come last, because they are
 * placed at the section boundaries and replace whatever the expansion left in their track.
 */
#include "sounds/full-song-form.h"

#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "sounds/seed-hash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{

constexpr int kUnitBars = 4;
constexpr int kSongSeconds = 180;
// An FX one-shot longer than an hour is a damaged catalogue entry.
constexpr double kLongestFxSampleSeconds = 3600.0;
constexpr int kMinSongBars = 32;
constexpr int kBarQuantum = 8;
constexpr int kLegacyStretchBars = 36;
constexpr int kLegacyCutBars = 32;
constexpr double kQuietVelocity = 0.72;
constexpr float kVerseLeadGain = 0.85f;
constexpr float kVerseOtherGain = 0.78f;
constexpr float kFinalHookGain = 1.05f;
constexpr float kOutroGainFloor = 0.08f;

using Order = std::vector<int>;

// Each row lists section kinds in playing order. The hash picks a row by its index, so adding,
// removing or moving rows changes the form of songs that already exist.
const std::array<Order, 6> kSetA { { { 0, 2, 1, 4, 3, 6, 7 }, { 2, 1, 4, 3, 6, 7 }, { 0, 1, 2, 3, 4, 7 },
    { 0, 1, 2, 5, 3, 6, 7 }, { 0, 2, 1, 5, 3, 6, 7 }, { 1, 2, 3, 5, 6, 7 } } };
const std::array<Order, 3> kSetB { { { 0, 1, 2, 5, 3, 6, 7 }, { 0, 2, 5, 1, 4, 6, 7 }, { 0, 1, 2, 3, 5, 6, 7 } } };
const std::array<Order, 4> kSetC { { { 0, 1, 2, 3, 4, 5, 6, 7 }, { 0, 2, 1, 4, 3, 6, 7 }, { 0, 1, 2, 3, 6, 7 },
    { 1, 2, 3, 4, 5, 6, 7 } } };

constexpr std::array<const char*, 6> kSetAFamilies { "trap", "hiphop", "drill", "boombap", "phonk", "jersey" };
constexpr std::array<const char*, 5> kSetBFamilies { "edm", "house", "dnb", "ukg", "amapiano" };

// Kinds that grow by a unit in a pre-form song longer than 36 bars, one per extra unit.
constexpr std::array<int, 7> kLegacyGrowth { 1, 3, 2, 4, 6, 1, 3 };

template <size_t N>
bool familyIn(const juce::String& family, const std::array<const char*, N>& families)
{
    return std::any_of(families.begin(), families.end(), [&](const char* name) { return family == name; });
}

Order chooseOrder(const juce::String& family, uint32_t h)
{
    if (familyIn(family, kSetAFamilies))
        return kSetA[h % kSetA.size()];
    if (familyIn(family, kSetBFamilies))
        return kSetB[h % kSetB.size()];
    return kSetC[h % kSetC.size()];
}

// Quiet kinds lose most of their tracks during expansion and do not grow when a song is longer
// than its sections.
bool isQuietKind(int kind)
{
    return kind == 0 || kind == 5 || kind == 7;
}

std::vector<SongSection> legacySongForm(int bars)
{
    std::array<int, 8> lengths {};
    if (bars < kLegacyStretchBars)
        lengths.fill(kUnitBars);
    else
    {
        std::array<int, 8> units {};
        units.fill(1);
        // Eight units are already given out, so this adds bars / 4 - 8 more. With 44 bars n runs
        // from 0 to 2, and kinds 1, 3 and 2 become 8 bars long.
        for (int n = 0; n <= bars / kUnitBars - 9; ++n)
            ++units[static_cast<size_t>(kLegacyGrowth[static_cast<size_t>(n % 7)])];
        for (size_t kind = 0; kind < units.size(); ++kind)
            lengths[kind] = units[kind] * kUnitBars;
    }
    std::vector<SongSection> sections;
    int start = 0;
    for (int kind = 0; kind < 8; ++kind)
    {
        int end = start + lengths[static_cast<size_t>(kind)];
        // A short song stops where its bars end: 18 bars give four full sections and one of 2
        // bars, and the later kinds come out empty and are left out.
        if (bars < kLegacyCutBars)
            end = std::min(end, bars);
        // The last kind takes the bars that do not fill a unit: with 38 bars it runs from 32 to
        // 38.
        if (kind == 7)
            end = bars;
        if (end > start)
            sections.push_back({ kind, start, end });
        start = end;
    }
    return sections;
}

} // namespace

std::vector<SongSection> buildSongForm(const Arrangement& song)
{
    // Songs from before the versioned form depend on their bar count alone; neither seed nor
    // family may change them.
    if (song.songFormVersion < 1)
        return legacySongForm(song.bars);

    const uint32_t h = scrambleSeed(song.seed);
    const Order order = chooseOrder(song.family, h);
    std::vector<int> units(order.size(), 1);

    // Positions in the order, not kinds. A position listed twice gets two turns in each round of
    // the handout below.
    std::vector<size_t> growable;
    for (size_t position = 0; position < order.size(); ++position)
    {
        const int kind = order[position];
        if (isQuietKind(kind))
            continue;
        growable.push_back(position);
        // Verses grow twice as fast as hooks.
        if (kind == 1 || kind == 3)
            growable.push_back(position);
    }
    const int sectionCount = static_cast<int>(order.size());
    const int unitCount = song.bars / kUnitBars;
    if (!growable.empty() && sectionCount < unitCount)
    {
        const uint32_t size = static_cast<uint32_t>(growable.size());
        // Extra units go round the list from a start the hash picks. For the order 0, 1, 2, 3, 4,
        // 7 the list is 1, 1, 2, 3, 3, 4; from slot 5, two extra units go to position 4 and then
        // position 1. Reducing h first keeps the sum from wrapping.
        for (int l = sectionCount; l < unitCount; ++l)
            ++units[growable[(h % size + static_cast<uint32_t>(l - sectionCount)) % size]];
    }

    std::vector<SongSection> sections;
    int start = 0;
    for (size_t position = 0; position < order.size(); ++position)
    {
        const int end = std::min(start + kUnitBars * units[position], song.bars);
        sections.push_back({ order[position], start, end });
        if (end >= song.bars)
            break;
        start = end;
    }
    // Bars beyond the last whole unit go to the last section, so the sections cover the song
    // without a gap.
    if (!sections.empty())
        sections.back().endBar = song.bars;
    return sections;
}

int fullSongBars(int bpm)
{
    // A bar has four beats, so 120 bpm gives 90 bars in 180 seconds; 90 / 8 = 11.25 rounds to 11
    // groups, or 88 bars. A tie goes to the even group: 112 bpm gives 10.5 and so 80 bars.
    const int eights = rounding::toIntHalfEven(static_cast<double>(bpm) * kSongSeconds / 240.0 / kBarQuantum);
    return std::max(kMinSongBars, kBarQuantum * eights);
}

int fxOneShotTicks(double seconds, int pitch, int bpm, int ppq)
{
    // Pitch 60 plays at the recorded speed and each octave up halves the length: 2 seconds at 120
    // bpm and 480 ticks per beat last 1920 ticks at pitch 60 and 960 at pitch 72.
    const double rate = std::pow(2.0, (pitch - 60) / 12.0);
    return std::max(1, rounding::toIntHalfEven(seconds / rate * bpm / 60.0 * ppq));
}

juce::File fxCatalogueFile()
{
    return paths::studioDocumentsFolder().getChildFile("FX Samples").getChildFile("catalog.json");
}

namespace
{

struct ExpansionFrame
{
    int songBars = 0;
    int loopBars = 0;
    int barTicks = 0;
    int songTicks = 0;
    int ppq = 0;
    // Borrowed, not owned: the list must outlive each expansion that uses this frame.
    const std::vector<SongSection>* sections = nullptr;
};

// Applies the section's rules to the loop note placed at tick t and appends the result to
// expanded; a dropped note is never copied.
void appendShapedNote(std::vector<NoteEvent>& expanded, const NoteEvent& loopNote, int t, TrackId track,
                      const ExpansionFrame& frame)
{
    const int bar = t / frame.barTicks;
    SongSection section { 0, 0, 1 };
    if (!frame.sections->empty())
    {
        // Sections lie in time order without gaps, so the first one that ends after the bar holds
        // it. The last one stands in for a bar past every end.
        section = frame.sections->back();
        for (const SongSection& candidate : *frame.sections)
            if (candidate.endBar > bar)
            {
                section = candidate;
                break;
            }
    }
    const int kind = section.kind;
    // Counted from the section's start, so the four-bar pattern begins afresh in each section.
    const int barInGroup = (bar - section.startBar) % 4;
    const int part = loopNote.ch;
    const bool melody = track == TrackId::Melody;
    float sectionGain = 1.0f;

    if (isQuietKind(kind))
    {
        if (track != TrackId::Hats && !melody)
            return;
        // Hats survive only in kind 0, and there only in every other bar, starting with the song's
        // first.
        if (track == TrackId::Hats && !(kind == 0 && bar % 2 == 0))
            return;
        const int sectionBars = section.endBar - section.startBar;
        // Part 2 enters after two bars, higher parts after half the section, and every part rests
        // in its last beat: from tick 7200 on for 4 bars at 480 ticks per beat. These tests count
        // from the song's start, which fits because kind 0 stands first in each order that has it.
        if (melody && kind == 0
            && ((bar < 2 && part == 2) || (part > 2 && bar < sectionBars / 2) || t >= frame.ppq * (sectionBars * 4 - 1)))
            return;
    }
    if (kind == 1 || kind == 3)
    {
        if (track == TrackId::Perc)
            return;
        if (melody)
        {
            // In the last bar of each group the lead keeps only its fourth beat, which leaves room
            // for the higher parts that the next test admits in just that bar.
            if (part == 1 && barInGroup == 3 && t % frame.barTicks < 3 * frame.ppq)
                return;
            if (part > 2 && barInGroup != 3)
                return;
            sectionGain = part == 1 ? kVerseLeadGain : kVerseOtherGain;
        }
    }
    // Part 2 plays throughout, part 1 only in the first two bars of each group of four.
    if (kind == 5 && melody && (part > 2 || (part == 1 && barInGroup > 1)))
        return;
    if (kind == 6 && melody)
        sectionGain = kFinalHookGain;

    NoteEvent& note = expanded.emplace_back(loopNote);
    note.gain *= sectionGain;
    note.start = t;
    // expandNotes passes only ticks before the song's end, so the remaining length is at least one
    // tick.
    note.dur = std::min(note.dur, frame.songTicks - t);
    // The lead of the opening section keeps its full velocity. Elsewhere in quiet sections 100
    // becomes 72, and the lower limit keeps a soft note from reaching 0.
    if (isQuietKind(kind) && !(melody && part == 1 && kind == 0))
        note.vel = std::max(1, rounding::toIntHalfEven(note.vel * kQuietVelocity));
    if (kind == 7)
    {
        // The gain falls by bar, not by note: a 4-bar ending plays at 1, 0.75, 0.5 and 0.25. The
        // floor only comes into play when the ending is longer than 12 bars.
        const float fade = static_cast<float>(frame.songBars - bar) / static_cast<float>(std::max(frame.songBars - section.startBar, 1));
        note.gain *= std::clamp(fade, kOutroGainFloor, 1.0f);
    }
}

std::vector<NoteEvent> expandNotes(const std::vector<NoteEvent>& loopNotes, TrackId track, const ExpansionFrame& frame)
{
    std::vector<NoteEvent> expanded;
    // A loop of zero bars would never advance the copy loop below, so it steps by one bar.
    const int step = frame.loopBars < 2 ? 1 : frame.loopBars;
    // Room for every copy at once: growing the list copy by copy moves each note many times.
    expanded.reserve(loopNotes.size() * (size_t) std::max(0, (frame.songBars + step - 1) / step));
    for (int copyBar = 0; copyBar < frame.songBars; copyBar += step)
        for (const NoteEvent& loopNote : loopNotes)
        {
            // The sum is made in 64 bits and checked against the song's length before it is
            // narrowed, so a late copy cannot overflow. The check also cuts the last copy when the
            // loop does not divide the song evenly.
            const int64_t t = static_cast<int64_t>(loopNote.start) + static_cast<int64_t>(copyBar) * frame.barTicks;
            if (t >= frame.songTicks || t < 0)
                continue;
            appendShapedNote(expanded, loopNote, static_cast<int>(t), track, frame);
        }
    return expanded;
}

TrackPattern& trackWithId(Arrangement& song, TrackId id)
{
    for (TrackPattern& track : song.tracks)
        if (track.id == id)
            return track;
    // Without a track of that id, the slot at its usual index is taken over and relabelled.
    TrackPattern& fallback = song.tracks[static_cast<size_t>(trackIndex(id))];
    fallback.id = id;
    return fallback;
}

struct FxRole
{
    const char* role;
    const char* partName;
    float gain;
    // Added to the song's seed before the choice, so the roles do not simply use the same index in
    // their lists.
    uint32_t pickOffset;
    // True places the one-shot so that it ends as the section starts; false starts it there.
    bool endsOnSection;
};

constexpr std::array<FxRole, 2> kFxRoles { {
    { "riser", "RISER", 0.25f, 13u, true },
    { "impact", "IMPACT", 0.2f, 27u, false },
} };

void placeFxOneShots(Arrangement& song, const std::vector<SongSection>& sections)
{
    TrackPattern& fxTrack = trackWithId(song, TrackId::FxSamples);
    fxTrack.name = trackLabel(trackIndex(TrackId::FxSamples));
    fxTrack.colour = trackColour(trackIndex(TrackId::FxSamples));
    // Cleared before the catalogue is looked for, so a missing or unreadable one leaves the track
    // empty rather than full of repeated loop notes.
    fxTrack.notes.clear();
    std::vector<PatternPart>& fxParts = song.parts(TrackId::FxSamples);
    fxParts.clear();

    const juce::File catalogue = fxCatalogueFile();
    if (!catalogue.existsAsFile())
        return;
    const juce::var parsed = guardedjson::readFile(catalogue);
    const juce::Array<juce::var>* samples = parsed.getProperty("samples", juce::var()).getArray();
    if (samples == nullptr)
        return;

    const int songTicks = song.endTick();
    for (const FxRole& role : kFxRoles)
    {
        std::vector<juce::var> candidates;
        for (const juce::var& entry : *samples)
        {
            if (entry.getProperty("role", juce::var()).toString() != role.role)
                continue;
            if (static_cast<bool>(entry.getProperty("minor", false)) && !song.isMinor)
                continue;
            candidates.push_back(entry);
        }
        if (candidates.empty())
            continue;
        // The unsigned cast keeps the index in range for a negative seed. Seed 10 with five
        // candidates picks 23 % 5 = 3 for the riser and 37 % 5 = 2 for the impact.
        const uint32_t pick = (static_cast<uint32_t>(song.seed) + role.pickOffset) % static_cast<uint32_t>(candidates.size());
        const juce::var& entry = candidates[pick];
        const juce::String path = entry.getProperty("path", juce::var()).toString();
        // If the chosen file is gone the role is left out; no other candidate takes its place.
        if (!juce::File::isAbsolutePath(path) || !juce::File(path).existsAsFile())
            continue;

        PatternPart part;
        part.instId = "fxsample:" + path;
        part.name = role.partName;
        part.role = role.role;
        part.gain = role.gain;
        part.colour = trackColour(trackIndex(TrackId::FxSamples));
        const bool tonal = static_cast<bool>(entry.getProperty("tonal", false));
        // Tonal samples move to the song's root by the shorter way: root 3 gives 63 and root 9
        // gives 57, so roots 0 to 11 shift by at most six semitones. Others stay at 60, their
        // recorded speed.
        const int pitch = !tonal ? 60 : (song.rootNote < 7 ? 60 + song.rootNote : 48 + song.rootNote);
        const double seconds = juce::jlimit(0.0, kLongestFxSampleSeconds, jsonvalues::toDouble(entry.getProperty("duration", 1.0), 1.0));
        const int length = fxOneShotTicks(seconds, pitch, song.bpm, song.ppq);
        // Channels count the parts actually added, so the impact gets channel 1 when no riser was
        // placed.
        const int channel = static_cast<int>(fxParts.size()) + 1;
        // Starts at the second section, because the song's first bar is no transition.
        for (size_t index = 1; index < sections.size(); ++index)
        {
            const int64_t sectionStart = static_cast<int64_t>(sections[index].startBar) * song.ppq * kBeatsPerBar;
            const int64_t start = sectionStart - (role.endsOnSection ? length : 0);
            // A riser longer than the time before its section is dropped whole, not trimmed, since
            // a cut would make it miss its ending point.
            if (start < 0 || start >= songTicks)
                continue;
            NoteEvent note;
            note.start = static_cast<int>(start);
            note.dur = std::min(length, songTicks - note.start);
            note.pitch = pitch;
            note.vel = 80;
            note.ch = channel;
            note.slide = -1.0f;
            note.patchId = part.instId;
            note.gain = part.gain;
            part.notes.push_back(note);
            fxTrack.notes.push_back(note);
        }
        fxParts.push_back(std::move(part));
    }
    // Notes were added role by role, so they are not in time order until this call.
    noteStartOrder(fxTrack.notes);
}

} // namespace

// out must not be the same object as loop: its bar count is overwritten before the loop's own is
// read. A loop that is already a full song is only copied.
void expandToFullSong(Arrangement& out, const Arrangement& loop)
{
    out = loop;
    if (loop.fullSong)
        return;
    out.fullSong = true;
    // Version, bars, seed and family must all be in place before buildSongForm reads them; a
    // version below 1 would give the older form.
    out.songFormVersion = 1;
    out.bars = fullSongBars(loop.bpm);
    const std::vector<SongSection> sections = buildSongForm(out);

    ExpansionFrame frame;
    frame.songBars = out.bars;
    frame.loopBars = loop.bars;
    frame.ppq = loop.ppq;
    // At least 1, because appendShapedNote divides by it to find a note's bar.
    frame.barTicks = std::max(1, loop.ppq * kBeatsPerBar);
    frame.songTicks = out.bars * loop.ppq * kBeatsPerBar;
    frame.sections = &sections;

    for (size_t index = 0; index < out.tracks.size(); ++index)
    {
        out.tracks[index].notes = expandNotes(loop.tracks[index].notes, loop.tracks[index].id, frame);
        const TrackId listTrack = static_cast<TrackId>(index);
        // out began as a copy of loop, so both part lists have the same size and one index serves
        // both.
        for (size_t part = 0; part < loop.trackParts[index].size(); ++part)
            out.trackParts[index][part].notes = expandNotes(loop.trackParts[index][part].notes, listTrack, frame);
    }
    for (size_t part = 0; part < loop.melodicParts.size(); ++part)
        out.melodicParts[part].notes = expandNotes(loop.melodicParts[part].notes, TrackId::Melody, frame);

    placeFxOneShots(out, sections);
}
