/*
 * Reworks an arrangement in place, in a fixed order: four trap-only drum passes, then the low end
 * and kick, then extra melodic parts. The drum and bass passes edit a track's note list and then
 * deal it out to the track's parts by channel, so the list is the source and the parts follow it.
 * The melodic pass works the other way, adding parts and then calling rebuildMelodyTrack. Bars are
 * taken as four beats of ppq ticks throughout.
 */
#include "sounds/melodic-fill-pass.h"

#include "common/gm-drum-notes.h"
#include "common/rounding.h"
#include "sounds/melody-track.h"
#include "sounds/preset-catalogue.h"
#include "sounds/scale-tables.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

namespace
{

constexpr int kMaxMelodicParts = 4;
constexpr float kAnswerGain = 0.16f;
constexpr int kAnswerVelocity = 58;
constexpr int kAnswerFallbackVelocity = 48;

struct AnswerCandidates
{
    std::array<const char*, 4> families;
    std::array<const char*, 5> presets;
};

constexpr std::array<AnswerCandidates, 2> kAnswerLists { {
    { { "country", "rock", "jazz", "funk" }, { "gtr-nylon", "pno-grand", "gtr-muted", "str-cello", "str-pizz" } },
    { { "rnb", "lofi", "boombap", "gospel" }, { "ep-velvet", "gtr-nylon", "str-pizz", "pad-warm-bloom", "pno-grand" } },
} };
constexpr std::array<const char*, 5> kDefaultAnswers { "pluck-dark-mute", "keys-dark-uk", "str-pizz", "pad-air", "bell-glass" };

// Matches the family word exactly; a family in neither list gets the default presets.
const std::array<const char*, 5>& answerCandidates(const juce::String& family)
{
    for (const AnswerCandidates& list : kAnswerLists)
        if (std::any_of(list.families.begin(), list.families.end(), [&](const char* name) { return family == name; }))
            return list.presets;
    return kDefaultAnswers;
}

// Channels count from 1 and are clamped, so with two parts channel 0 goes to the first and channel
// 5 to the second, and no note is lost. Notes keep their order, so the list must be sorted before
// it is dealt. With no parts the track's own list is left as it is.
void dealToParts(std::vector<NoteEvent>& trackNotes, std::vector<PatternPart>& parts)
{
    for (PatternPart& part : parts)
        part.notes.clear();
    if (parts.empty())
        return;
    const int count = static_cast<int>(parts.size());
    for (const NoteEvent& note : trackNotes)
        parts[static_cast<size_t>(std::clamp(note.ch, 1, count) - 1)].notes.push_back(note);
}

int barOf(const NoteEvent& note, int barTicks)
{
    return note.start / barTicks;
}

// Keeps at most three 808 notes in a bar, four in every fourth bar, choosing by priority and
// refusing notes too close to one already kept. Kicks then survive only where an 808 note remains.
// Notes past the last bar are dropped.
void thin808(Arrangement& song, int barTicks)
{
    TrackPattern* kick = findTrackById(song, TrackId::Kick);
    TrackPattern* low = findTrackById(song, TrackId::Eight08s);
    if (kick == nullptr || !song.uses808 || low == nullptr || low->notes.empty())
        return;
    const int ppq = song.ppq;
    const int halfBeat = std::max(ppq / 2, 1);
    // The bar's first tick also lies on the half-beat grid, so a note there with velocity 90
    // scores 90 + 160 + 30 = 280. It beats an off-grid note of velocity 120, and one of velocity
    // 100 on a half beat scores 130.
    const auto priority = [&](const NoteEvent& n) {
        return n.vel + (n.start % barTicks == 0 ? 160 : 0) + (n.start % halfBeat == 0 ? 30 : 0);
    };
    std::vector<NoteEvent> kept;
    for (int bar = 0; bar < song.bars; ++bar)
    {
        std::vector<NoteEvent> inBar;
        for (const NoteEvent& note : low->notes)
            if (barOf(note, barTicks) == bar)
                inBar.push_back(note);
        std::stable_sort(inBar.begin(), inBar.end(), [&](const NoteEvent& a, const NoteEvent& b) { return priority(a) > priority(b); });
        const size_t limit = bar % 4 == 3 ? 4 : 3;
        const size_t barBegin = kept.size();
        for (const NoteEvent& note : inBar)
        {
            if (kept.size() - barBegin >= limit)
                break;
            // Only this bar's notes are compared, so two notes on either side of a bar line may be
            // closer than half a beat. At 480 ppq, notes 240 ticks apart are both kept.
            const bool crowded = std::any_of(kept.begin() + static_cast<std::ptrdiff_t>(barBegin), kept.end(),
                [&](const NoteEvent& k) { return std::abs(k.start - note.start) < ppq / 2; });
            if (!crowded)
                kept.push_back(note);
        }
    }
    // Copied, not moved, because the kick filter below still reads kept. Within a bar the notes
    // stand in priority order until rebuildTrackParts sorts them.
    low->notes = kept;
    std::vector<NoteEvent> kicks;
    for (const NoteEvent& note : kick->notes)
        if (std::any_of(kept.begin(), kept.end(), [&](const NoteEvent& k) { return k.start == note.start; }))
            kicks.push_back(note);
    kick->notes = std::move(kicks);
    rebuildTrackParts(song, TrackId::Eight08s);
    rebuildTrackParts(song, TrackId::Kick);
}

// Replaces the whole snare track with one hit a bar on the third beat. The loudest existing hit,
// the first of equals, is the template, so pitch, channel and the other fields carry over.
void snareBackbeat(Arrangement& song, int barTicks)
{
    TrackPattern* snare = findTrackById(song, TrackId::Snare);
    if (snare == nullptr || snare->notes.empty())
        return;
    // Taken by value because the list it comes from is cleared next.
    const NoteEvent loudest = *std::max_element(snare->notes.begin(), snare->notes.end(),
        [](const NoteEvent& a, const NoteEvent& b) { return a.vel < b.vel; });
    snare->notes.clear();
    for (int bar = 0; bar < song.bars; ++bar)
    {
        NoteEvent note = loudest;
        note.start = bar * barTicks + 2 * song.ppq;
        note.dur = song.ppq / 4;
        note.vel = bar % 2 == 0 ? 106 : 102;
        snare->notes.push_back(note);
    }
    rebuildTrackParts(song, TrackId::Snare);
}

// Rewrites the hats as eight even hits a bar, using the first closed and first open hit as
// templates. Every pitch other than kOpenHat counts as closed, and a track without such a hit is
// left alone.
void hatGrid(Arrangement& song, int barTicks)
{
    TrackPattern* hats = findTrackById(song, TrackId::Hats);
    if (hats == nullptr)
        return;
    const auto closedIt = std::find_if(hats->notes.begin(), hats->notes.end(), [](const NoteEvent& n) { return n.pitch != gmdrum::kOpenHat; });
    if (closedIt == hats->notes.end())
        return;
    const NoteEvent closed = *closedIt;
    const auto openIt = std::find_if(hats->notes.begin(), hats->notes.end(), [](const NoteEvent& n) { return n.pitch == gmdrum::kOpenHat; });
    const bool hasOpen = openIt != hats->notes.end();
    // Both templates are copies, since clearing the list invalidates the iterators. Without an
    // open hit this one is just a placeholder that the loop does not use.
    const NoteEvent open = hasOpen ? *openIt : closed;
    const int ppq = song.ppq;
    hats->notes.clear();
    for (int bar = 0; bar < song.bars; ++bar)
    {
        for (int j = 0; j < 8; ++j)
        {
            // The open hit takes the last half beat of every second bar.
            NoteEvent note = (j == 7 && bar % 2 == 1 && hasOpen) ? open : closed;
            note.start = bar * barTicks + (j * ppq) / 2;
            note.dur = ppq / 12;
            note.vel = j % 2 == 0 ? 66 : 48;
            if (note.pitch == gmdrum::kOpenHat)
            {
                note.vel = 55;
                note.dur = ppq / 4;
            }
            hats->notes.push_back(note);
        }
        // Without an open hat, every fourth bar ends in a triplet instead. At 480 ppq the last
        // grid hit is at tick 1680 of the bar, and these two follow at 1760 and 1840.
        if (bar % 4 == 3 && !hasOpen)
            for (const auto& [offset, vel] : { std::pair { ppq / 6, 43 }, std::pair { ppq / 3, 46 } })
            {
                NoteEvent note = closed;
                note.start = bar * barTicks + (7 * ppq) / 2 + offset;
                note.dur = ppq / 16;
                note.vel = vel;
                hats->notes.push_back(note);
            }
    }
    rebuildTrackParts(song, TrackId::Hats);
}

// Keeps one percussion note a bar, the first in list order that is not on the third beat, where
// snareBackbeat puts the snare. A bar with no such note becomes silent.
void sparsePercussion(Arrangement& song, int barTicks)
{
    TrackPattern* perc = findTrackById(song, TrackId::Perc);
    if (perc == nullptr)
        return;
    std::vector<NoteEvent> kept;
    for (int bar = 0; bar < song.bars; ++bar)
        for (const NoteEvent& note : perc->notes)
            if (barOf(note, barTicks) == bar && note.start % barTicks != 2 * song.ppq)
            {
                NoteEvent quiet = note;
                quiet.vel = std::min(quiet.vel, 60);
                kept.push_back(quiet);
                break;
            }
    perc->notes = std::move(kept);
    rebuildTrackParts(song, TrackId::Perc);
}

// Makes the low end one note at a time, then moves each kick onto a low note. It runs for any song
// with an 808, and for jersey on its bass track.
void tidyLowEndAndKick(Arrangement& song)
{
    const TrackId lowId = song.uses808 ? TrackId::Eight08s : TrackId::Bass;
    TrackPattern* low = findTrackById(song, lowId);
    TrackPattern* kick = findTrackById(song, TrackId::Kick);
    if (!(song.uses808 || song.family == "jersey") || low == nullptr || kick == nullptr || low->notes.empty())
        return;
    std::vector<NoteEvent> notes = low->notes;
    noteStartOrder(notes);
    // unique only removes neighbours, so the sort must come first. As that sort is stable, the
    // note listed first wins among those sharing a start.
    notes.erase(std::unique(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) { return a.start == b.start; }), notes.end());

    const int ppq = song.ppq;
    // The ticks of 25 ms: the low end breathes before the next note.
    const int gap = std::max(rounding::toIntHalfEven(ppq * 0.025 * song.bpm / 60.0), ppq / 24);
    const int songEnd = 4 * ppq * song.bars;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        // At 480 ppq and 140 bpm the gap is 28 ticks, so a long note at 0 followed by one at 240
        // is cut to 212. The last note is measured against the song's end.
        const int next = i + 1 < notes.size() ? notes[i + 1].start : songEnd;
        const int dur = std::min(notes[i].dur, next - gap - notes[i].start);
        // Notes closer together than the gap would get a zero or negative length; they become one
        // tick long instead.
        notes[i].dur = dur < 2 ? 1 : dur;
    }
    low->notes = notes;

    std::vector<NoteEvent> kicks;
    std::set<int> taken;
    for (const NoteEvent& hit : kick->notes)
    {
        // The early return above ensures there is at least one low note. The strict comparison
        // below sends a kick midway between two notes to the earlier one.
        const NoteEvent* nearest = &notes.front();
        for (const NoteEvent& candidate : notes)
            if (std::abs(candidate.start - hit.start) < std::abs(nearest->start - hit.start))
                nearest = &candidate;
        // Each low note takes one kick. If hits at 0 and 100 are both nearest to the note at 0,
        // the first in the list stays and the second is dropped.
        if (!taken.insert(nearest->start).second)
            continue;
        NoteEvent moved = hit;
        moved.start = nearest->start;
        kicks.push_back(moved);
    }
    noteStartOrder(kicks);
    kick->notes = std::move(kicks);
    dealToParts(kick->notes, song.parts(TrackId::Kick));
    dealToParts(low->notes, song.parts(lowId));
}

// Adds quiet parts from the family's preset list until there are kMaxMelodicParts or the list runs
// out. A song with no melodic part is left alone, since there is no lead to answer.
void addAnswerParts(Arrangement& song)
{
    if (song.melodicParts.empty())
        return;
    // A copy, because adding parts below can reallocate the vector that holds the lead.
    const std::vector<NoteEvent> lead = song.melodicParts.front().notes;
    std::set<juce::String> used;
    for (const PatternPart& part : song.melodicParts)
        used.insert(part.instId);
    const ScaleIntervals scale = scaleIntervals(songScaleIndex(song));
    const int ppq = song.ppq;
    const int barTicks = 4 * ppq;

    for (const char* candidate : answerCandidates(song.family))
    {
        if (song.melodicParts.size() >= static_cast<size_t>(kMaxMelodicParts))
            break;
        // The set also holds the instruments the song already uses, so no added part repeats one.
        if (!used.insert(candidate).second)
            continue;
        const int n = static_cast<int>(song.melodicParts.size());
        // Odd part counts give an accent, even ones a response. Starting from one part, the
        // additions are accent, response, accent.
        const bool accent = n % 2 == 1;
        PatternPart part;
        part.instId = candidate;
        part.name = findPresetRecord(candidate)->displayName;
        part.role = accent ? "accent" : "response";
        part.gain = kAnswerGain;
        part.colour = kDefaultPartColour;

        NoteEvent note;
        note.dur = ppq / 2;
        note.ch = n + 1;
        note.slide = -1.0f;
        note.patchId = candidate;
        note.gain = kAnswerGain;
        for (int bar = 0; bar < song.bars; ++bar)
        {
            const int windowStart = bar * barTicks + (accent ? 0 : 3 * ppq);
            const int windowEnd = windowStart + ppq / 2;
            // A response is skipped in any bar where the lead sounds during its half-beat window.
            // Accents play on every bar's first beat regardless.
            if (!accent && std::any_of(lead.begin(), lead.end(), [&](const NoteEvent& l) { return l.start < windowEnd && l.start + l.dur > windowStart; }))
                continue;
            // The four bars of degrees repeat through the song, and a response sits four scale
            // steps above its bar's degree.
            const int k = song.degrees[static_cast<size_t>(bar % 4)] + (accent ? 0 : 4);
            const int octaveBase = accent ? 4 : 5;
            const int c = scale.degreeCount;
            // Wraps into 0 to c - 1 for negative degrees too. With seven degrees, k = -1 gives
            // degree 6 and octave -1, while k = 8 gives degree 1 and octave 1.
            const int degree = ((k % c) + c) % c;
            const int octave = (k - degree) / c;
            note.start = windowStart;
            note.vel = kAnswerVelocity;
            note.pitch = song.rootNote + scale.offsets[static_cast<size_t>(degree)] + 12 * (octave + octaveBase);
            part.notes.push_back(note);
        }
        // A response that found no free window gets one softer note on the song's last beat, even
        // though the lead sounds there, so the part is not empty.
        if (part.notes.empty())
        {
            note.start = (4 * song.bars - 1) * ppq;
            note.pitch = song.rootNote + 72;
            note.vel = kAnswerFallbackVelocity;
            part.notes.push_back(note);
        }
        song.melodicParts.push_back(std::move(part));
    }
    rebuildMelodyTrack(song);
}

} // namespace

TrackPattern* findTrackById(Arrangement& song, TrackId id)
{
    for (TrackPattern& track : song.tracks)
        if (track.id == id)
            return &track;
    return nullptr;
}

void rebuildTrackParts(Arrangement& song, TrackId track)
{
    TrackPattern* pattern = findTrackById(song, track);
    if (pattern == nullptr)
        return;
    noteStartOrder(pattern->notes);
    dealToParts(pattern->notes, song.parts(track));
}

void fillMelodicParts(Arrangement& song)
{
    // The tick count of a beat is a divisor in the passes below, so it must be at least 1.
    if (song.fullSong || song.ppq < 1)
        return;
    const int barTicks = 4 * song.ppq;
    if (song.family == "trap")
    {
        thin808(song, barTicks);
        snareBackbeat(song, barTicks);
        hatGrid(song, barTicks);
        sparsePercussion(song, barTicks);
    }
    // Runs after thin808 so that it trims and aligns only the 808 notes that survived.
    tidyLowEndAndKick(song);
    addAnswerParts(song);
}
