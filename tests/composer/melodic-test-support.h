#pragma once

#include "composer/melodic-motif.h"
#include "composer/melodic-notes.h"
#include "song/parsed-style.h"

#include <algorithm>
#include <vector>

// A bench for one melodic recipe: parts of gain 1 (so velocities read as written), the
// MELODY track and a generator state, and the song plan of a style with a fixed motif.
namespace melodictest
{
inline PatternPart partFor(const char* role, float gain = 1.0f)
{
    PatternPart part;
    part.role = role;
    part.instId = "keys";
    part.gain = gain;
    return part;
}

struct Bench
{
    std::vector<PatternPart> parts;
    TrackPattern track;
    uint64_t state = 12345;

    explicit Bench(const char* role = "lead") { parts.push_back(partFor(role)); track.id = TrackId::Melody; }

    MelodicWriter writer(float swing = 0.0f) { return MelodicWriter { parts, track, 0, state, kTicksPerQuarter, swing }; }

    const std::vector<NoteEvent>& notes() const { return parts.front().notes; }
};

inline MelodicSongPlan planFor(const ParsedStyle& style, int rhythmIndex, int contourIndex)
{
    MelodicSongPlan plan;
    plan.rhythmIndex = rhythmIndex;
    plan.motif = motifRhythmTable[static_cast<size_t>(rhythmIndex)];
    plan.answer = answerRhythm(style, rhythmIndex);
    plan.contour = motifContourTable[static_cast<size_t>(contourIndex)];
    plan.baseOctave = motifBaseOctave(style);
    plan.rootNote = 0;
    plan.scaleIndex = style.scaleIndex;
    return plan;
}

/** A style in C natural minor without swing, so onsets sit on the grid. */
inline ParsedStyle plainStyle(const char* family)
{
    ParsedStyle style;
    style.family = family;
    style.swing = 0.0f;
    style.scaleIndex = 1;
    return style;
}

inline std::vector<NoteEvent> notesInBar(const std::vector<NoteEvent>& notes, int bar)
{
    std::vector<NoteEvent> inBar;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(inBar),
                 [bar](const NoteEvent& n) { return n.start / kTicksPerBar == bar; });
    return inBar;
}

/** The notes that start between two steps of a bar, for strums whose first string may lean
    a few ticks into the bar before. */
inline std::vector<NoteEvent> notesBetweenSteps(const std::vector<NoteEvent>& notes, int bar, int fromStep, int toStep)
{
    const int from = (16 * bar + fromStep) * kTicksPerSixteenth;
    const int to = (16 * bar + toStep) * kTicksPerSixteenth;
    std::vector<NoteEvent> inside;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(inside),
                 [from, to](const NoteEvent& n) { return n.start >= from && n.start < to; });
    return inside;
}

using BarRecipe = void (*)(MelodicWriter&, const ParsedStyle&, const MelodicSongPlan&, const MelodicLayer&,
                           const MelodicBar&);

/** Plays the recipe over the bars with a layer of density 0.55 in the plain register. */
inline void playBars(Bench& bench, BarRecipe recipe, const ParsedStyle& style, const MelodicSongPlan& plan, int bars,
                     float swing = 0.0f)
{
    MelodicLayer layer = layerForDensity(0.55f, 0.55f);
    layer.registerBase = plan.rootNote + 48;
    auto writer = bench.writer(swing);
    for (int b = 0; b < bars; ++b)
        recipe(writer, style, plan, layer, melodicBarOf(style, plan, layer.registerBase, b));
}
} // namespace melodictest
