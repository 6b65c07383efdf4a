/*
 * Builds melodic notes and stores each one twice, in its part and in the MELODY track. The strum
 * functions pick a shape and share one routine, which loosens timing, velocity and length with
 * random draws and writes through addMelodicNote. That path does not check the song end, so
 * dropMelodicNotesPastTheSongEnd has to run afterwards, whereas addMelodicNoteBounded checks it
 * for each note. Chord tones for a line are found by searching a fixed pitch range.
 */
#include "composer/melodic-notes.h"

#include "common/rounding.h"
#include "composer/drum-pattern-generator.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int kStepsPerBar = 16;
constexpr int kStrumVelocityCap = 120;
constexpr int kMelodyLowest = 60;
constexpr int kMelodyHighest = 81;
// Larger than the distance from any MIDI target to a pitch in 60..81, so the first candidate in
// range is accepted.
constexpr int kNoToneDistance = 999;
constexpr double kHipHopStrumSwingShare = 0.45;

// How far each strum spreads its notes: the first note's window around the grid, then each
// later note's offset from the first and the velocity it loses.
struct StrumShape
{
    // Shift and range together form the window: -4 with a range of 9 puts the first piano note 4
    // ticks early to 4 ticks late.
    int firstShift;
    int firstRange;
    int secondShift;
    int thirdShift;
    bool laterVelocitiesAtLeastOne;
    double swingShare;
};

constexpr StrumShape kBoomBapDarkStrum { -2, 5, 2, 2, true, 1.0 };
constexpr StrumShape kBoomBapStrum { -3, 7, 2, 2, true, 1.0 };
constexpr StrumShape kHipHopStrum { -2, 5, 2, 2, true, kHipHopStrumSwingShare };
constexpr StrumShape kPianoStrum { -4, 9, 3, 4, false, 1.0 };

// Added to the shape's shifts. A piano strum places its second note 3 to 5 ticks after the first
// and its third 4 to 8, so the last two may swap order.
constexpr int kSecondOffsetRange = 3;
constexpr int kThirdOffsetRange = 5;
constexpr int kVelocityJitter = 11;
constexpr int kLengthJitter = 10;
constexpr std::array<int, 3> kVelocityDrops { 5, 8, 11 };

// Each note takes three draws in the order timing, velocity, length, so a two-note strum uses six.
// Changing the note count or that order alters everything generated later from the same state.
void strum(MelodicWriter& writer, const StrumShape& shape, int bar, int stepInBar, const StrumChord& chord,
           int noteCount, int velocity, int lengthSteps)
{
    auto& state = writer.rngState;
    const int S = writer.step();
    const int absoluteStep = kStepsPerBar * bar + stepInBar;
    const int onset = swungStepOnset(absoluteStep, S, shape.swingShare * writer.swing);
    const int D = lengthSteps * S;
    const int shortest = D / 3;
    // StrumChord and kVelocityDrops hold three entries, so a larger count would read past them;
    // zero or less writes nothing.
    const int count = std::clamp(noteCount, 0, 3);

    int first = 0;
    for (int i = 0; i < count; ++i)
    {
        int start = 0;
        int offset = 0;
        // The unclamped onset is kept in first, so later offsets are measured from it even when it
        // is negative. At the song start, -4 is written as 0, and a second note 3 ticks later, at
        // -1, becomes 0 too.
        if (i == 0)
            start = first = onset + shape.firstShift + rng::below(state, shape.firstRange);
        else
        {
            offset = (i == 1 ? shape.secondShift + rng::below(state, kSecondOffsetRange)
                             : shape.thirdShift + rng::below(state, kThirdOffsetRange));
            start = first + offset;
        }
        int v = velocity + rng::below(state, kVelocityJitter) - kVelocityDrops[static_cast<size_t>(i)];
        // Later piano notes may fall below 1 here; melodicPartNote raises them after the gain is
        // applied.
        if (i == 0 || shape.laterVelocitiesAtLeastOne)
            v = std::max(v, 1);
        // Taking off the offset lets the notes end close together despite their staggered starts.
        // With D = 240, an offset of 4 and a draw of 9, the length is 227; the floor of a third
        // matters only for very short notes.
        const int length = std::max(D - offset - rng::below(state, kLengthJitter), shortest);
        addMelodicNote(writer.parts, writer.track, writer.partIndex, std::max(start, 0), length,
                       chord[static_cast<size_t>(i)], std::min(v, kStrumVelocityCap));
    }
}
} // namespace

int swungStepOnset(int absoluteStep, int stepTicks, double swingShare)
{
    const int onset = absoluteStep * stepTicks;
    return absoluteStep % 2 != 0 ? onset + swingDelayTicks(swingShare, stepTicks) : onset;
}

NoteEvent melodicPartNote(const PatternPart& part, int partIndex, int start, int duration, int pitch, int velocity)
{
    NoteEvent note;
    note.start = start;
    note.dur = std::max(duration, 1);
    note.pitch = std::clamp(pitch, 0, 127);
    note.vel = std::clamp(velocity, 1, 127);
    // Channels count from 1, so part 0 plays on channel 1.
    note.ch = partIndex + 1;
    note.slide = -1.0f;
    note.patchId = part.instId;
    note.gain = part.gain;
    return note;
}

void addMelodicNote(std::vector<PatternPart>& parts, TrackPattern& track, int partIndex, int start, int duration,
                    int pitch, int velocity)
{
    PatternPart& part = parts[static_cast<size_t>(partIndex)];
    const float scaled = part.gain * static_cast<float>(velocity);
    // Halves round to the even number: gain 0.5 turns velocity 75 into 38, and 77 into 38 as well.
    NoteEvent note = melodicPartNote(part, partIndex, std::max(start, 0), duration, pitch, rounding::toIntHalfEven(scaled));
    track.notes.push_back(note);
    part.notes.push_back(std::move(note));
}

void addMelodicNoteBounded(Arrangement& song, TrackPattern& track, int partIndex, int start, int duration, int pitch,
                           int velocity)
{
    const int songEnd = song.endTick();
    if (start < 0 || start >= songEnd)
        return;
    PatternPart& part = song.melodicParts[static_cast<size_t>(partIndex)];
    // With the song end at 7680, a note of 200 ticks at 7600 is cut to 80.
    NoteEvent note = melodicPartNote(part, partIndex, start, std::min(duration, songEnd - start), pitch, velocity);
    part.notes.push_back(note);
    track.notes.push_back(std::move(note));
}

void dropMelodicNotesPastTheSongEnd(Arrangement& song, TrackPattern& track)
{
    const int songEnd = song.endTick();
    // Tests the start only, so a note that begins inside the song and rings past its end keeps its
    // length.
    auto dropPastTheEnd = [songEnd](std::vector<NoteEvent>& notes)
    { std::erase_if(notes, [songEnd](const NoteEvent& note) { return note.start >= songEnd; }); };
    dropPastTheEnd(track.notes);
    for (auto& part : song.melodicParts)
        dropPastTheEnd(part.notes);
    // This list holds its own copies of the parts, so trimming song.melodicParts alone would leave
    // late notes here.
    for (auto& part : song.parts(TrackId::Melody))
        dropPastTheEnd(part.notes);
}

int nearestChordTone(int rootNote, int scaleIndex, int target, int chordDegree)
{
    const ModeInfo& mode = modeInfo(scaleIndex);
    const int n = mode.count;
    int bestDistance = kNoToneDistance;
    int result = kMelodyLowest;
    for (int octave = 2; octave <= 6; ++octave)
        for (int t : { chordDegree, chordDegree + 2, chordDegree + 4 })
        {
            // Wraps the degree into the scale, negative ones included, and keeps the octaves it
            // crossed. In a seven-note mode, -1 becomes index 6 one octave down, and 8 becomes
            // index 1 one octave up.
            const int index = ((t % n) + n) % n;
            const int octaves = (t - index) / n;
            const int candidate = rootNote + mode.steps[static_cast<size_t>(index)] + 12 * (octave + octaves);
            if (candidate < kMelodyLowest || candidate > kMelodyHighest)
                continue;
            const int distance = std::abs(candidate - target);
            // The strict comparison keeps the candidate found first when two are equally near.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                result = candidate;
            }
        }
    return result;
}

void strumBoomBapChord(MelodicWriter& writer, int bar, bool darkPocket, int stepInBar, const StrumChord& chord,
                       int noteCount, int velocity, int lengthSteps)
{
    // The dark pocket narrows the first note's window from 3 ticks either way to 2; the later
    // offsets stay the same.
    strum(writer, darkPocket ? kBoomBapDarkStrum : kBoomBapStrum, bar, stepInBar, chord, noteCount, velocity,
          lengthSteps);
}

void strumHipHopChord(MelodicWriter& writer, int bar, int stepInBar, const StrumChord& chord, int noteCount,
                      int velocity, int lengthSteps)
{
    // This shape applies only 0.45 of the song's swing, so a swing of 0.6 acts as 0.27.
    strum(writer, kHipHopStrum, bar, stepInBar, chord, noteCount, velocity, lengthSteps);
}

void strumPianoChord(MelodicWriter& writer, int bar, int stepInBar, const StrumChord& chord, int noteCount,
                     int velocity, int lengthSteps)
{
    strum(writer, kPianoStrum, bar, stepInBar, chord, noteCount, velocity, lengthSteps);
}
