/*
 * Replaces a song's melody with one of two generated ones, both built in two-bar blocks of 32
 * sixteenth steps. Each writer empties the Melody track and the melodic parts, adds its notes to
 * part 0 and, if more parts exist, chords to part 1 or to all the others. Afterwards it sorts the
 * track by start and copies the melodic parts into the song's part list, so the copy must come
 * last. The hook is read from a table by seed, while the style-tag melody draws from a local
 * generator.
 */
#include "composer/style-tag-melodies.h"

#include "common/rounding.h"
#include "song/scale-steps.h"
#include "composer/melodic-notes.h"
#include "composer/track-builder.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int kBlockSteps = 32;
constexpr int kStepsPerBar = 16;
constexpr int kHookPitchOffset = 60;
constexpr int kHookHighest = 79;
constexpr int kHookChordOffset = 48;
constexpr int kHookChordHighest = 64;
constexpr int kHookChordSteps = 22;
constexpr int kHookChordVelocity = 52;
constexpr uint32_t kStyleTagSeedKey = 0x53A9D281u;
constexpr int kMelodyLowest = 60;
constexpr int kMelodyHighest = 81;
constexpr int kLargestMelodicJump = 10;
constexpr int kChordLowest = 48;
constexpr int kChordHighest = 67;
// The furthest, in semitones, that a chord voice should move from the same voice of the previous
// chord.
constexpr int kVoiceLeadingReach = 6;

// Both melodies start from silent parts and finish sorted, with the MELODY entry of the
// track parts mirroring the melodic parts.
TrackPattern* clearMelody(Arrangement& song)
{
    TrackPattern& track = findTrack(song, TrackId::Melody);
    track.notes.clear();
    for (auto& part : song.melodicParts)
        part.notes.clear();
    // The old notes are gone even when there is no part to write to; null tells the caller to stop
    // there.
    return song.melodicParts.empty() ? nullptr : &track;
}

// Drops by whole octaves, so the note name is kept: 83 with a ceiling of 79 becomes 71.
int lowerBelow(int pitch, int highest)
{
    while (pitch > highest)
        pitch -= 12;
    return pitch;
}
} // namespace

const TrapHookRow& trapHookRowFor(uint32_t motifSeed)
{
    return trapHookRows[motifSeed % trapHookRows.size()];
}

void writeTrapHook(Arrangement& song, const ParsedStyle& style)
{
    TrackPattern* track = clearMelody(song);
    if (track == nullptr)
        return;
    const TrapHookRow& row = trapHookRowFor(style.seed);
    const int S = song.ppq / 4;

    // k counts two-bar blocks, and an odd bar count still gets a block for its last bar: 5 bars
    // run k from 0 to 2.
    for (int k = 0; 2 * k < song.bars; ++k)
        for (size_t i = 0; i < row.steps.size(); ++i)
        {
            const int degree = (i == 5 && k % 4 == 3) ? 0 : row.degrees[i];
            const int pitch = lowerBelow(scaleStepPitch(song.rootNote, style.scaleIndex, degree) + kHookPitchOffset,
                                         kHookHighest);
            const int onset = (kBlockSteps * k + row.steps[i]) * S;
            const int next = i + 1 < row.steps.size() ? row.steps[i + 1] : kBlockSteps;
            // Leaves one step free before the next note, within 1 to 4 steps. In the first row,
            // steps 0 and 3 give a length of 2, while the last note at 24 would get 7 and is held
            // to 4.
            const int lengthSteps = std::max(std::min(next - row.steps[i] - 1, 4), 1);
            // The opening note is the loudest; the others run 80, 84, 76, 80, 84.
            const int velocity = i == 0 ? 91 : 76 + 4 * static_cast<int>(i % 3);
            addMelodicNoteBounded(song, *track, 0, onset, lengthSteps * S, pitch, velocity);
        }

    if (song.melodicParts.size() >= 2)
        for (int k = 0; 2 * k < song.bars; ++k)
        {
            const int onset = kBlockSteps * k * S;
            // Blocks start on bars 0 and 2 of the four-bar chord cycle, hence these two entries.
            const int chordDegree = song.degrees[k % 2 == 0 ? 0 : 2];
            // Four scale steps above the chord's root is its fifth in a seven-note scale.
            for (int degree : { chordDegree, chordDegree + 4 })
                addMelodicNoteBounded(song, *track, 1, onset, kHookChordSteps * S,
                               lowerBelow(scaleStepPitch(song.rootNote, style.scaleIndex, degree) + kHookChordOffset,
                                          kHookChordHighest),
                               kHookChordVelocity);
        }

    // The chords were added after the whole hook, so the track is not in time order yet.
    noteStartOrder(track->notes);
    song.parts(TrackId::Melody) = song.melodicParts;
}

void writeStyleTagMelody(Arrangement& song, const ParsedStyle& style)
{
    TrackPattern* track = clearMelody(song);
    if (track == nullptr)
        return;

    // The same seed repeats the same melody. The draws share one state, so adding, removing or
    // reordering one changes everything drawn after it.
    uint64_t state = static_cast<uint64_t>(style.seed) ^ kStyleTagSeedKey;
    const TwoBarLine& rhythm = styleTagRhythms[static_cast<size_t>(rng::topBits2(state))];
    TwoBarLine contour {};
    const int lift = 2 * rng::below(state, 3);
    contour[0] = std::min(lift + rng::below(state, 5), 9) - 2;
    // The contour wanders from its previous degree and is held within -2 to 7: from 7, a draw of 4
    // would reach 9 and stays at 7.
    for (size_t i = 1; i < contour.size(); ++i)
        contour[i] = std::clamp(contour[i - 1] + rng::below(state, 5) - 2, -2, 7);
    const bool street = style.styleTag == "street";
    // The random contour is drawn for street too and then discarded; skipping it would change
    // which row is picked here.
    if (street)
        contour = streetContours[static_cast<size_t>(rng::topBits2(state))];

    const bool thin = street || style.styleTag == "night" || style.styleTag == "silk";
    const int octave = street ? 4 : 5;
    const int S = song.ppq / 4;
    // Silence left before the next note: at 480 ticks per quarter, 30 ticks for street and 40
    // otherwise.
    const int gap = street ? song.ppq / 16 : song.ppq / 12;
    // A swing of 0.2 with 120-tick steps delays by 10.8, rounded to 11 ticks.
    const int swingTicks = rounding::toIntHalfEven(style.swing * static_cast<float>(S) * 0.45f);
    const auto chordDegreeOf = [&song](int bar) { return song.degrees[static_cast<size_t>(bar % 4)]; };

    // Gives the jump test a reference for the first note.
    int previous = song.rootNote + 60;
    for (int k = 0; 2 * k < song.bars; ++k)
        for (int i = 0; i < 8; ++i)
        {
            // Thin styles lose the third and seventh notes. The length below still uses the
            // dropped note's step, so a rest remains instead of a longer note.
            if (i % 4 == 2 && thin)
                continue;
            const int step = rhythm[static_cast<size_t>(i)];
            const int absoluteStep = kBlockSteps * k + step;
            const int bar = absoluteStep / kStepsPerBar;
            // Steps rise within a rhythm, so once one is past the song end the rest of the block
            // is too.
            if (bar >= song.bars)
                break;
            const int cd = chordDegreeOf(bar);
            int degree = contour[static_cast<size_t>(i)];
            // Every fourth block closes on the chord's third and root. The second block of each
            // four varies its latter half by one degree up or down.
            if (k % 4 == 3 && i > 5)
                degree = i == 6 ? cd + 2 : cd;
            else if (k % 4 == 1 && i > 3)
                degree += i % 2 == 0 ? 1 : -1;
            int pitch = scaleStepPitch(song.rootNote + 12 * octave, style.scaleIndex, degree);
            // The range 60 to 81 spans more than an octave, so lowering a pitch afterwards can't
            // push it below the floor again.
            while (pitch < kMelodyLowest)
                pitch += 12;
            pitch = lowerBelow(pitch, kMelodyHighest);
            // Structural notes and those on a beat are moved to the chord; the others may be
            // passing tones.
            if (i == 0 || i == 4 || i == 7 || step % 4 == 0)
                pitch = nearestChordTone(song.rootNote, style.scaleIndex, pitch, cd);
            // Tested after the move to the chord, since that can widen a leap. From 62 to 74 is 12
            // semitones, so the note becomes the chord tone nearest 62.
            if (std::abs(pitch - previous) >= kLargestMelodicJump)
                pitch = nearestChordTone(song.rootNote, style.scaleIndex, previous, cd);
            // Just the odd sixteenths are delayed; the even ones stay on the grid.
            const int onset = absoluteStep * S + (step % 2 != 0 ? swingTicks : 0);
            const int next = i + 1 < 8 ? rhythm[static_cast<size_t>(i + 1)] : kBlockSteps;
            const int length = std::max(S, (next - step) * S - gap);
            const int velocity = (i == 0 ? 92 : 84) + rng::below(state, 9);
            addMelodicNoteBounded(song, *track, 0, onset, length, pitch, velocity);
            previous = pitch;
        }

    if (song.melodicParts.size() >= 2 && song.bars >= 1)
    {
        // Set once for all chord parts, so a part's first chord is led from the last chord of the
        // part before it.
        std::array<int, 3> previousChord { 48, 55, 60 };
        // A chord lasts one bar, or two for street, less one step: 1800 or 3720 ticks at 480 per
        // quarter.
        const int chordLength = (street ? 8 * song.ppq : 4 * song.ppq) - S;
        for (size_t j = 1; j < song.melodicParts.size(); ++j)
            for (int b = 0; b < song.bars; ++b)
            {
                // Street chords span two bars, so a chord on an odd bar would overlap the one
                // before.
                if (street && b % 2 != 0)
                    continue;
                const int cd = chordDegreeOf(b);
                std::array<int, 3> chord {};
                for (size_t t = 0; t < chord.size(); ++t)
                {
                    int p = scaleStepPitch(song.rootNote + 48, style.scaleIndex, cd + 2 * static_cast<int>(t));
                    // The reach of 6 either way covers an octave, so these two loops can't undo
                    // each other. The fixed range below has the last word: with a previous voice
                    // of 48, 57 drops to 45 and is raised to 57 again.
                    while (p > previousChord[t] + kVoiceLeadingReach)
                        p -= 12;
                    while (p < previousChord[t] - kVoiceLeadingReach)
                        p += 12;
                    while (p < kChordLowest)
                        p += 12;
                    p = lowerBelow(p, kChordHighest);
                    chord[t] = p;
                }
                // Octave moves can cross the voices; sorting lets the next chord compare lowest
                // with lowest.
                std::sort(chord.begin(), chord.end());
                previousChord = chord;
                // A light strum: each voice starts 8 ticks after the one below and is shortened by
                // as much, so all three end together.
                for (int t = 0; t < 3; ++t)
                    addMelodicNoteBounded(song, *track, static_cast<int>(j), b * 4 * song.ppq + 8 * t,
                                          chordLength - 8 * t, chord[static_cast<size_t>(t)], 64 + rng::below(state, 7));
            }
    }

    // Chords were added part by part after the melody, so the track needs sorting, and the parts
    // must be sorted before they are copied.
    noteStartOrder(track->notes);
    for (auto& part : song.melodicParts)
        noteStartOrder(part.notes);
    song.parts(TrackId::Melody) = song.melodicParts;
}
