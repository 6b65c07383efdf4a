/*
 * Answers scale questions for a song and does two jobs on note lists: picking the group of notes
 * that reads most like a melody, and shifting response notes into the gaps of the lead. The scale
 * helpers read the shared mode table and feed the chord tone search. The melody picker thins a
 * group to one note per onset before scoring it. Response placement changes the song in place and
 * measures in ticks, so it needs a positive ppq.
 */
#include "sounds/scale-tables.h"

#include "common/integer-division.h"
#include "common/rounding.h"

#include <algorithm>
#include <cstdlib>
#include <set>

juce::String scaleNameAt(int scaleIndex)
{
    return modeInfo(scaleIndex).name;
}

ScaleIntervals scaleIntervals(int scaleIndex)
{
    const ModeInfo& mode = modeInfo(scaleIndex);
    return { mode.steps, mode.count };
}

int songScaleIndex(const Arrangement& song)
{
    for (int index = 0; index < kScaleCount; ++index)
        if (song.scaleName == juce::String(modeInfo(index).name))
            return index;
    return song.isMinor ? 1 : 0;
}

int nearestChordTone(const Arrangement& song, const ScaleIntervals& scale, int degree, int pitch, const ChordToneSearch& search)
{
    int best = pitch;
    int bestDistance = search.limit;
    for (int q : { degree, degree + 2, degree + 4 })
    {
        // The floored division and positive modulo let a degree lie outside the scale: with seven
        // degrees, 9 becomes degree 2 one octave up, and -1 becomes degree 6 one octave down.
        const int base = scale.offsets[static_cast<size_t>(positiveModulo(q, scale.degreeCount))] + song.rootNote
            + 12 * floorDivide(q, scale.degreeCount);
        for (int octave = search.lowestOctave; octave <= 84; octave += 12)
        {
            const int candidate = base + octave;
            if (candidate < search.lowest || candidate > search.highest)
                continue;
            const int distance = std::abs(candidate - pitch);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = candidate;
            }
        }
    }
    return best;
}

namespace
{

constexpr int kMinLineNotes = 5;
constexpr int kMaxLineNotes = 96;
constexpr int kLeapSemitones = 7;
constexpr int kChordPitchClasses = 2;

struct LineCandidate
{
    std::vector<NoteEvent> line;
    int chords = 0;
};

// Groups notes that start almost together and keeps the highest of each group; the earliest wins
// between equal pitches. The notes come by value because they are sorted here.
LineCandidate reduceToLine(std::vector<NoteEvent> notes, int chordWindow)
{
    std::stable_sort(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
    LineCandidate result;
    size_t first = 0;
    while (first < notes.size())
    {
        size_t end = first + 1;
        // The window is measured from the group's first note, not from the previous one, so a slow
        // run cannot chain into one long group.
        while (end < notes.size() && notes[end].start - notes[first].start <= chordWindow)
            ++end;
        size_t top = first;
        std::set<int> pitchClasses;
        for (size_t i = first; i < end; ++i)
        {
            if (notes[i].pitch > notes[top].pitch)
                top = i;
            pitchClasses.insert(((notes[i].pitch % 12) + 12) % 12);
        }
        result.line.push_back(notes[top]);
        // Pitch classes are counted, so octave doublings do not make a chord: 60, 67, 72 has two
        // classes and passes as a line note, while 60, 64, 67 has three and counts.
        if (static_cast<int>(pitchClasses.size()) > kChordPitchClasses)
            ++result.chords;
        first = end;
    }
    return result;
}

// Needs at least two notes because of the division by n - 1. A line named "Lead" with 17 notes, 4
// leaps and no chords scores 1 - 0.5 + 4 + 0.34 = 4.84.
double lineScore(const juce::String& name, const LineCandidate& candidate)
{
    const int n = static_cast<int>(candidate.line.size());
    int leaps = 0;
    for (int i = 1; i < n; ++i)
        if (std::abs(candidate.line[static_cast<size_t>(i)].pitch - candidate.line[static_cast<size_t>(i - 1)].pitch) > kLeapSemitones)
            ++leaps;
    const juce::String lower = name.toLowerCase();
    double score = (lower.contains("lead") || lower.contains("melody")) ? 1.0 : 0.0;
    score -= 2.0 * leaps / (n - 1);
    score += 4.0 * (1.0 - static_cast<double>(candidate.chords) / n);
    score += 0.02 * std::min(n, 32);
    return score;
}

} // namespace

PhraseLine pickPhraseLine(const std::map<int, NoteGroup>& groups, int ppq)
{
    const int chordWindow = std::max(1, ppq / 64);
    PhraseLine best;
    for (const auto& [key, group] : groups)
    {
        LineCandidate candidate = reduceToLine(group.notes, chordWindow);
        const int n = static_cast<int>(candidate.line.size());
        // The limits apply to the reduced line, not to the raw notes. A line that passes scores
        // above 0, so the first one always beats the starting score of -1.
        if (n < kMinLineNotes || n > kMaxLineNotes || 2 * candidate.chords >= n)
            continue;
        const double score = lineScore(group.name, candidate);
        // The strict comparison lets the group with the lower key win a tie.
        if (score > best.score)
        {
            best.notes = std::move(candidate.line);
            best.name = group.name;
            best.score = score;
        }
    }
    return best;
}

namespace
{

// Both sides are widened by the gap, and exact contact is allowed: with a lead note ending at 480
// and a gap of 15, a span may start at 495.
bool collidesWithLead(const std::vector<NoteEvent>& lead, int spanStart, int spanLength, int gap)
{
    for (const NoteEvent& note : lead)
        if (note.start < spanStart + spanLength + gap && note.start + note.dur > spanStart - gap)
            return true;
    return false;
}

} // namespace

void placeResponseNotes(Arrangement& song)
{
    if (song.melodicParts.size() < 2)
        return;
    const std::vector<NoteEvent> lead = song.melodicParts.front().notes;
    const int ppq = song.ppq;
    int longestLead = 0;
    for (const NoteEvent& note : lead)
        longestLead = std::max(longestLead, note.dur);
    // The first term is the number of ticks in 14 ms.
    const int gap = std::max(ppq / 32, rounding::toIntHalfEven(ppq * 14.0 * song.bpm / 60000.0 + 0.021 * longestLead));
    const int barTicks = 4 * ppq;
    // Beat offsets 3, 2.5, 2, 3.5, 1.5, 1, 0.5, 0, most preferred first.
    const std::array<int, 8> candidateOffsets { 3 * ppq, (10 * ppq) / 4, 2 * ppq, (14 * ppq) / 4, (6 * ppq) / 4, ppq, ppq / 2, 0 };

    for (size_t partIndex = 1; partIndex < song.melodicParts.size(); ++partIndex)
    {
        PatternPart& part = song.melodicParts[partIndex];
        if (part.role != "response")
            continue;
        std::vector<NoteEvent> placed;
        placed.reserve(part.notes.size());
        for (const NoteEvent& note : part.notes)
        {
            const int barStart = (note.start / barTicks) * barTicks;
            // The latest tick at which a note may end, which leaves a gap before the next bar.
            const int lastStart = barStart + barTicks - gap;
            if (note.start + note.dur <= lastStart && !collidesWithLead(lead, note.start, note.dur, gap))
            {
                placed.push_back(note);
                continue;
            }
            // A moved note is cut to half a beat at most. With 480 ppq and a gap of 24 the first
            // try is tick 1464 of the bar; offset 3.5 would end a 240-tick note at 1944, past the
            // limit of 1896.
            const int length = std::min(note.dur, ppq / 2);
            for (int offset : candidateOffsets)
            {
                const int candidate = barStart + gap + offset;
                if (candidate >= barStart && candidate + length <= lastStart && !collidesWithLead(lead, candidate, length, gap))
                {
                    NoteEvent moved = note;
                    moved.start = candidate;
                    moved.dur = length;
                    placed.push_back(moved);
                    break;
                }
            }
        }
        // Notes for which no offset fitted were never added, so they vanish here. Input order is
        // kept, which after moves need not be start order.
        part.notes = std::move(placed);
    }
}
