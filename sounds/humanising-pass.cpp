/*
 * Rebuilds the lead of a trap or hip-hop loop from a short motif, then gives the melodic parts a
 * played feel. The lead's notes are sorted, cut down to a motif, mapped to indices into a pool of
 * scale pitches and written out again in two-bar blocks. Each non-empty part then has velocity,
 * start and length changed note by note, before same-pitch overlaps are trimmed. The lead must be
 * rewritten first, because its new notes are humanised like the others. The draws are seeded from
 * the song seed and part index, so they repeat from run to run.
 */
#include "sounds/humanising-pass.h"

#include "common/integer-division.h"
#include "common/rounding.h"
#include "song/seeded-random.h"
#include "sounds/melody-track.h"
#include "sounds/preset-catalogue.h"
#include "sounds/scale-tables.h"
#include "sounds/studio-instruments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr int kMotifLowest = 57;
constexpr int kMotifHighest = 84;
constexpr int kMinPoolSize = 5;
constexpr int kMinMotifNotes = 5;
constexpr int kMaxMotifNotes = 9;
constexpr int kNoCandidate = 999;

// Fallback motif onsets in half beats, by seed modulo 3.
constexpr std::array<std::array<int, 8>, 3> kRhythmRows { {
    { 0, 2, 3, 6, 8, 10, 11, 13 },
    { 0, 3, 4, 6, 8, 9, 12, 13 },
    { 0, 1, 4, 5, 8, 10, 12, 13 },
} };

constexpr int kElectricPianoVoice = 5;
constexpr int kGuitarVoice = 10;
constexpr int kAcousticPianoVoice = 12;

void stableSortByStart(std::vector<NoteEvent>& notes)
{
    noteStartOrder(notes);
}

std::vector<int> scalePool(const Arrangement& song, const ScaleIntervals& scale, int lo, int hi)
{
    // The pool ascends in pitch, so one index step is one scale step and a larger index is a
    // higher note. If lo is above hi it stays empty, which the caller's size check catches.
    std::vector<int> pool;
    for (int pitch = lo; pitch <= hi; ++pitch)
    {
        // Pitches below the root must wrap into the octave: with a root of 60, pitch 57 is -3
        // semitones away and has to match scale offset 9.
        const int offset = positiveModulo(pitch - song.rootNote, 12);
        for (int degree = 0; degree < scale.degreeCount; ++degree)
            if (scale.offsets[static_cast<size_t>(degree)] == offset)
            {
                pool.push_back(pitch);
                break;
            }
    }
    return pool;
}

std::vector<NoteEvent> takeMotif(const std::vector<NoteEvent>& sorted, const Arrangement& song)
{
    const int ppq = song.ppq;
    std::vector<NoteEvent> motif;
    for (const NoteEvent& note : sorted)
    {
        // Stopping at the first note past two bars is only right because the input is sorted by
        // start.
        if (note.start >= 8 * ppq || static_cast<int>(motif.size()) >= kMaxMotifNotes)
            break;
        // Onsets closer than half a beat are dropped, so a chord contributes only the first of its
        // notes.
        if (motif.empty() || note.start >= motif.back().start + ppq / 2)
            motif.push_back(note);
    }
    if (static_cast<int>(motif.size()) >= kMinMotifNotes)
        return motif;

    // Too few usable onsets: a fixed rhythm takes over. The unsigned cast keeps the row index
    // valid for a negative seed.
    const auto& row = kRhythmRows[static_cast<uint32_t>(song.seed) % kRhythmRows.size()];
    motif.clear();
    for (size_t u = 0; u < row.size(); ++u)
    {
        // Pitches and velocities are reused in turn when there are fewer notes than onsets. The
        // input must not be empty, which the caller has checked.
        NoteEvent note = sorted[u % sorted.size()];
        note.start = (ppq * row[u]) / 2;
        motif.push_back(note);
    }
    return motif;
}

std::vector<int> poolIndices(const std::vector<NoteEvent>& motif, const std::vector<int>& pool)
{
    const int last = static_cast<int>(pool.size()) - 1;
    std::vector<int> indices;
    for (size_t j = 0; j < motif.size(); ++j)
    {
        int index = 0;
        // The strict comparison keeps the lower pool pitch when two are equally near.
        for (int i = 1; i <= last; ++i)
            if (std::abs(pool[static_cast<size_t>(i)] - motif[j].pitch) < std::abs(pool[static_cast<size_t>(index)] - motif[j].pitch))
                index = i;
        // Leaps are limited to two scale steps from the note before. After index 3, a nearest
        // index of 8 becomes 5.
        if (j >= 1)
            index = std::clamp(index, std::max(indices[j - 1] - 2, 0), std::min(indices[j - 1] + 2, last));
        // Three equal steps in a row sound stuck: nudge the third, alternating direction.
        if (j >= 2 && index == indices[j - 1] && index == indices[j - 2])
            index = std::clamp((j & 2) == 0 ? index + 1 : index - 1, 0, last);
        indices.push_back(index);
    }
    return indices;
}

void rewriteLeadMotif(Arrangement& song)
{
    // The resolution is tested here because later bar arithmetic divides by it.
    if (!(song.family == "trap" || song.family == "hiphop") || song.melodicParts.empty() || song.ppq < 1)
        return;
    PatternPart& lead = song.melodicParts.front();
    if (lead.notes.empty())
        return;
    std::vector<NoteEvent> sorted = lead.notes;
    stableSortByStart(sorted);

    const ScaleIntervals scale = scaleIntervals(songScaleIndex(song));
    const NoteRange range = studioNoteRange(lead.instId);
    const int lo = std::max(range.lowest, kMotifLowest);
    const int hi = std::min(range.highest, kMotifHighest);
    const std::vector<int> pool = scalePool(song, scale, lo, hi);
    // Nothing has been changed yet, so a lead whose range holds too few scale pitches keeps its
    // original notes.
    if (static_cast<int>(pool.size()) < kMinPoolSize)
        return;

    const std::vector<NoteEvent> motif = takeMotif(sorted, song);
    const std::vector<int> indices = poolIndices(motif, pool);
    const int ppq = song.ppq;
    const int songEnd = 4 * ppq * song.bars;
    const int m = static_cast<int>(motif.size());

    lead.notes.clear();
    for (int b = 0; b < song.bars; b += 2)
    {
        // Blocks alternate between call and answer: bars 0-1 call, bars 2-3 answer. An answer
        // takes its last two notes one scale step lower.
        const bool answerBlock = (b / 2) % 2 == 1;
        for (int j = 0; j < m; ++j)
        {
            const NoteEvent& source = motif[static_cast<size_t>(j)];
            int index = indices[static_cast<size_t>(j)];
            if (answerBlock && j >= m - 2)
                index = std::max(index - 1, 0);
            int pitch = pool[static_cast<size_t>(index)];
            const bool first = j == 0;
            const bool last = j == m - 1;
            if (first || last)
            {
                // The chord is that of the bar the note falls in, on a four-bar cycle. A note in
                // the motif's second bar, in the block at bar 2, uses degree 1 + 2 = 3.
                const int degree = song.degrees[static_cast<size_t>(positiveModulo(source.start / (4 * ppq) + b, 4))];
                pitch = nearestChordTone(song, scale, degree, pitch, { 36, lo, hi, kNoCandidate });
            }
            const int start = source.start + b * 4 * ppq;
            // With an odd bar count the last block is cut in half, and its second bar would lie
            // past the song's end.
            if (start >= songEnd)
                continue;
            const int next = last ? source.start + 8 * ppq : motif[static_cast<size_t>(j + 1)].start;
            const double factor = last ? 1.35 : (j % 3 == 0 ? 0.85 : 0.6);
            // The shortest of three limits wins: a small gap before the next onset, the rhythmic
            // length, and the song's end. At 480 ticks per beat, a second note followed half a
            // beat later gets min(240 - 60, 288) = 180.
            const int dur = std::max(1, std::min({ next - source.start - ppq / 8, rounding::toIntHalfEven(factor * ppq), songEnd - start }));
            int vel = source.vel + (first ? 5 : 0) - (last ? 7 : 0) - (answerBlock ? 3 : 0);

            NoteEvent note;
            note.start = start;
            note.dur = dur;
            note.pitch = pitch;
            note.vel = std::clamp(vel, 58, 104);
            note.ch = 1;
            note.slide = source.slide;
            note.patchId = lead.instId;
            note.gain = lead.gain;
            lead.notes.push_back(note);
        }
    }
    placeResponseNotes(song);
}

struct PartClasses
{
    bool guitar = false;
    bool keyboard = false;
    bool winds = false;
};

PartClasses classify(const juce::String& instId)
{
    const InstSpec* record = findPresetRecord(instId);
    PartClasses classes;
    // A part can be both guitar and keyboard; the strum code tests guitar first.
    classes.guitar = record->voiceKind == kGuitarVoice || categoryContains(record->category, "guitar");
    classes.keyboard = record->voiceKind == kElectricPianoVoice || record->voiceKind == kAcousticPianoVoice
        || categoryContains(record->category, "piano") || categoryContains(record->category, "keys");
    classes.winds = juce::String(record->category) == "winds";
    return classes;
}

double unitDraw(uint64_t& state)
{
    // Advances the shared state, so adding, removing or reordering draws changes every later value
    // in the part.
    return rng::bits32(state) / 4294967296.0;
}

bool stabFamily(const juce::String& family)
{
    static constexpr std::array<const char*, 4> kStabFamilies { "funk", "reggaeton", "afrobeats", "dancehall" };
    return std::any_of(kStabFamilies.begin(), kStabFamilies.end(), [&](const char* name) { return family == name; });
}

void humanisePart(Arrangement& song, PatternPart& part, int partIndex)
{
    std::vector<NoteEvent>& notes = part.notes;
    std::stable_sort(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) {
        return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
    });
    // Each part has its own stream, so editing one part does not disturb the draws of another.
    uint64_t state = rng::stateFromSeed(static_cast<uint32_t>(song.seed) ^ static_cast<uint32_t>(partIndex * 977 + 26643));
    const PartClasses classes = classify(part.instId);
    const bool strummed = classes.guitar || classes.keyboard;
    const int ppq = std::max(1, song.ppq);
    const int songEnd = song.endTick();
    const bool stabs = classes.guitar && stabFamily(song.family);

    // Strumming moves the starts while the loop runs, so chords are recognised by these untouched
    // copies.
    std::vector<int> originalStarts;
    for (const NoteEvent& note : notes)
        originalStarts.push_back(note.start);

    int chordIndex = 0;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        NoteEvent& note = notes[i];
        const int start = originalStarts[i];
        chordIndex = (i == 0 || start != originalStarts[i - 1]) ? 0 : chordIndex + 1;
        int tail = 0;
        // Counts this note and the chord notes still to come. For the middle note of a triad,
        // chordIndex is 1 and tail is 2, giving a size of 3.
        for (size_t k = i; k < notes.size() && originalStarts[k] == start; ++k)
            ++tail;
        const int chordSize = chordIndex + tail;

        const int bar = start / (4 * ppq);
        // The swell repeats every four bars. Velocity 80 in bar 1 becomes about 83, then 86 on a
        // beat; the draw of 0 to 8 and the final -4 give 82 to 90.
        const float swell = (1.0f + 0.045f * std::sin(1.3f * static_cast<float>(bar % 4))) * static_cast<float>(note.vel);
        int v = rounding::toIntHalfEven(static_cast<double>(swell)) + (start % ppq == 0 ? 3 : -3);
        v += static_cast<int>((9ULL * rng::bits32(state)) >> 32);
        // Both branches meet at 32, so the result stays within 32 to 115.
        note.vel = v < 36 ? 32 : std::min(v, 119) - 4;

        double stabBeats = 0.45;
        if (strummed)
        {
            int strum = 0;
            if (classes.guitar)
            {
                const int half = start / std::max(ppq / 2, 1);
                // Up-strokes on the off-eighths run from the top note down.
                strum = std::min(half % 2 == 0 ? chordIndex : tail - 1, 5);
                if (half % 2 != 0)
                {
                    note.vel = std::max(rounding::toIntHalfEven(0.92 * note.vel), 32);
                    stabBeats = 0.3;
                }
            }
            else
                strum = std::min(chordIndex, 3);
            const double offsetMs = 6.0 * strum + (7.0 * unitDraw(state) - 3.5);
            // Milliseconds become ticks: 12 ms at 120 bpm and 480 ticks per beat is 11.52, rounded
            // to 12.
            const int shift = rounding::toIntHalfEven(offsetMs * song.bpm * ppq / 60000.0);
            note.start = std::clamp(note.start + shift, 0, std::max(songEnd - 1, 0));
        }

        double factor = 1.0;
        if (classes.winds)
            factor = 0.86;
        else if (strummed)
            factor = 0.9 + 0.12 * unitDraw(state);
        const int dur = rounding::toIntHalfEven(factor * note.dur);
        // The limit uses the strummed start, so a delayed note still ends by the song's end,
        // though never shorter than one tick.
        note.dur = dur < 1 ? 1 : std::max(1, std::min(dur, songEnd - note.start));

        if (stabs && chordSize >= 3)
            note.dur = std::min(note.dur, std::max(rounding::toIntHalfEven(stabBeats * ppq), 1));
    }

    // Strumming may have changed the order, and the trim below needs the next same-pitch note to
    // come later in the list.
    stableSortByStart(notes);
    for (size_t i = 0; i < notes.size(); ++i)
        for (size_t k = i + 1; k < notes.size(); ++k)
            if (notes[k].pitch == notes[i].pitch)
            {
                // Leaves one tick free before the pitch is struck again: starts at 0 and 240 allow
                // at most 239. Two notes on the same tick leave the first with length 1.
                notes[i].dur = std::max(1, std::min(notes[i].dur, notes[k].start - notes[i].start - 1));
                break;
            }
}

} // namespace

void humaniseMelodicParts(Arrangement& song)
{
    if (song.fullSong)
        return;
    rewriteLeadMotif(song);
    for (size_t k = 0; k < song.melodicParts.size(); ++k)
        if (!song.melodicParts[k].notes.empty())
            humanisePart(song, song.melodicParts[k], static_cast<int>(k));
    rebuildMelodyTrack(song);
}
