/*
 * Writes one layer's events bar by bar from a DrillBar that perform fills with the cue, section
 * and chord tones. The seed fixes one three-note cell for the whole layer, and role or text
 * selects one player. All starts lie on the straight grid, apart from humanising in the cell, as
 * no swing is applied. The players share the result list and the random state, so the number and
 * order of their draws affect later bars.
 */
#include "performers/chord-voicing.h"
#include "performers/genre-performer.h"
#include "performers/performer-steps.h"

#include "common/rounding.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>

// The UK drill performer leaves sparse dark space: the lead plays a three-note cell that
// starts an octave down and rests in thin odd bars, beds play an off-beat shell or an octave
// pair, counters answer in the last beat, pads hold a low dyad, and every wait is a marked rest.

namespace
{
constexpr int kStepTicks = 240;
constexpr int kStepsPerBar = 16;
constexpr int kChordOffset = -7;
constexpr float kLeadDensity = 0.28f;
constexpr float kRestDensity = 0.5f;
constexpr float kGhostDensity = 0.22f;
constexpr float kBedDensity = 0.22f;
constexpr float kOctavePairChance = 0.45f;
constexpr int kCellVelocity = 72;
constexpr int kAccentedKind = 7;

// These values index DrillBar::tones. The first four are filled by chordTones, while BelowRoot is
// derived from Root afterwards.
enum CellTone : int
{
    Root,
    Third,
    Fifth,
    Seventh,
    BelowRoot
};

struct CellPattern
{
    std::array<int, 3> steps;
    std::array<CellTone, 3> tones;
};

// The seed picks an entry by remainder, so a seed of 7 selects index 1. Steps run from 0 to 15
// within the bar, and each cell's first entry receives the octave drop and accent in playCell.
constexpr std::array<CellPattern, 3> kCells { {
    { { 0, 6, 12 }, { Fifth, Root, Root } },
    { { 0, 4, 10 }, { Root, Root, BelowRoot } },
    { { 2, 8, 14 }, { Seventh, Third, Root } },
} };

// Carries one bar's values from perform to a player. Of the players, just playCell applies
// velocityScale; the others work from fixed velocities.
struct DrillBar
{
    int bar;
    int section;
    int beat;
    float density;
    float velocityScale;
    int registerSum;
    std::array<int, 5> tones;
};

// Plays the cell's notes with a long, accented first note and shorter, softer ones after it. A
// Develop bar can add a ghost note near its end.
void playCell(PerformanceResult& result, int layer, int role, const CellPattern& cell, const FamilyArticulation& a,
              const DrillBar& c, uint64_t& state)
{
    // Odd bars need a density of at least 0.5 to sound. Otherwise half a bar of rest is recorded
    // and no draw is made.
    if (c.bar % 2 != 0 && c.density < kRestDensity)
    {
        appendPerformanceEvent(result, gapEvent(role, layer, c.bar, 1920, "drill-rest"));
        return;
    }
    // A Cadence leaves off the third note, so the phrase closes with more room.
    const int notes = c.section == PhraseSection::Cadence ? 2 : 3;
    const int cellScale = rounding::toIntHalfEven(static_cast<float>(kCellVelocity) * c.velocityScale);
    for (int i = 0; i < notes; ++i)
    {
        const size_t n = static_cast<size_t>(i);
        const bool first = i == 0;
        int pitch = std::clamp(c.tones[static_cast<size_t>(cell.tones[n])], 24, 96);
        // The octave drop follows the clamp, so the floor is needed again: 50 becomes 38, but 30
        // becomes 24 rather than 18.
        if (first)
            pitch = std::max(pitch - 12, 24);
        // Layer-shift bars lift the last note by an octave. Capping at 84 first keeps the sum
        // within 96.
        if (c.section == PhraseSection::LayerShift && i == notes - 1)
            pitch = std::min(pitch, 84) + 12;

        // At a cue scale of 1 the first note asks for 82 and the others for 64, before
        // accentVelocity shapes them.
        const int velocity = accentVelocity(a, c.beat, first ? cellScale + 10 : cellScale - 8, first, state);
        const int length = articulatedLength(a, first ? 960 : 240, !first, state);
        int start = (cell.steps[n] + kStepsPerBar * c.bar) * kStepTicks + humanisingOffset(a, state);
        // Develop delays the middle note by one step, so the first cell's 0, 6, 12 is played as 0,
        // 7, 12.
        if (c.section == PhraseSection::Develop && i == 1)
            start += kStepTicks;
        appendPerformanceEvent(result, makePerformanceEvent(first ? kAccentedKind : PerformanceKind::Note, role, layer,
                                                            c.bar, start, length, pitch, velocity, "drill-cell"));
    }
    // The ghost falls on step 14, tick 3360, for a single step. Its velocity comes from 34 and the
    // cue scale, held within 1 to 48, and it uses no random draw. The third is lowered by an
    // octave but not below 24.
    if (c.section == PhraseSection::Develop && c.density > kGhostDensity)
    {
        const int velocity = std::clamp(rounding::toIntHalfEven(34.0f * c.velocityScale), 1, 48);
        appendPerformanceEvent(result, makePerformanceEvent(PerformanceKind::Ghost, role, layer, c.bar,
                                                            c.bar * kTicksPerBar + 3360, 240,
                                                            std::min(std::max(c.tones[Third], 36) - 12, 96), velocity,
                                                            "drill-ghost"));
    }
}

// Holds root and fifth an octave down from tick 720. The dyad ends at 3120, or at 2400 in a
// Cadence. Establish bars and the second bar of each four are marked as waits instead.
void playAtmosphere(PerformanceResult& result, int layer, int role, const FamilyArticulation& a, const DrillBar& c,
                    uint64_t& state)
{
    if (c.bar % 4 == 1 || c.section == PhraseSection::Establish)
    {
        appendPerformanceEvent(result, gapEvent(role, layer, c.bar, 960, "atm-wait"));
        return;
    }
    // Raising to 36 before the drop keeps each note at 24 or above, so a root of 41 gives 29 and
    // one of 33 gives 24.
    std::vector<int> pitches { std::min(std::max(c.tones[Root], 36) - 12, 96),
                               std::min(std::max(c.tones[Fifth], 36) - 12, 96) };
    const int velocity = accentVelocity(a, c.beat, 36, false, state);
    PerformanceEvent dyad = eventOfPitches(PerformanceKind::Roll, role, layer, c.bar, c.bar * kTicksPerBar + 720,
                                           c.section == PhraseSection::Cadence ? 1680 : 2400, std::move(pitches), velocity,
                                           "drill-atm");
    dyad.rakeJitter = 1;
    appendPerformanceEvent(result, std::move(dyad));
}

// Plays even bars of sufficient density in one of two shapes: a broken octave, possible in
// Develop, or a shell of root and third.
void playBed(PerformanceResult& result, int layer, int role, const FamilyArticulation& a, const DrillBar& c,
             uint64_t& state)
{
    if (c.bar % 2 != 0 || c.density < kBedDensity)
    {
        appendPerformanceEvent(result, gapEvent(role, layer, c.bar, 960, "bed-space"));
        return;
    }
    const int barStart = c.bar * kTicksPerBar;
    // The section is tested first, so the random draw is spent in Develop bars alone. Swapping the
    // two tests would shift the later draws of other sections.
    if (c.section == PhraseSection::Develop && rng::unitFloat(state) < kOctavePairChance)
    {
        const int low = accentVelocity(a, c.beat, 52, true, state);
        // The low root sounds at the bar start and the upper one four steps later. Each asks for
        // 480 ticks, leaving an equal gap between them. A root of 45 gives 33, then 45.
        appendPerformanceEvent(result, makePerformanceEvent(PerformanceKind::Note, role, layer, c.bar, barStart, 480,
                                                            std::min(std::max(c.tones[Root], 36) - 12, 96), low,
                                                            "drill-oct-lo"));
        const int high = accentVelocity(a, c.beat, 48, false, state);
        appendPerformanceEvent(result, makePerformanceEvent(PerformanceKind::Note, role, layer, c.bar, barStart + 960, 480,
                                                            std::clamp(c.tones[Root], 24, 96), high, "drill-oct-hi"));
        // Ends the bar here so that the shell doesn't sound on top of the octave pair.
        return;
    }
    std::vector<int> pitches { std::clamp(c.tones[Root], 24, 96), std::clamp(c.tones[Third], 24, 96) };
    const int velocity = accentVelocity(a, c.beat, 54, true, state);
    // The shell normally waits until step 6, tick 1440, off the beat. In a Cadence it moves to the
    // bar start, so the phrase lands firmly.
    PerformanceEvent shell = eventOfPitches(PerformanceKind::Voicing, role, layer, c.bar,
                                            barStart + (c.section == PhraseSection::Cadence ? 0 : 1440), 720,
                                            std::move(pitches), velocity, "drill-shell");
    shell.rake = 0.12f;
    shell.rakeJitter = 2;
    appendPerformanceEvent(result, std::move(shell));
}

// Replies on step 12, tick 2880, for two steps. The first bar of each four and Establish bars
// record a wait instead, and no draw is made for them.
void playAnswer(PerformanceResult& result, int layer, int role, const FamilyArticulation& a, const DrillBar& c,
                uint64_t& state)
{
    if (c.bar % 4 == 0 || c.section == PhraseSection::Establish)
    {
        appendPerformanceEvent(result, gapEvent(role, layer, c.bar, 960, "ans-wait"));
        return;
    }
    const int velocity = accentVelocity(a, c.beat, 52, false, state);
    appendPerformanceEvent(result, makePerformanceEvent(PerformanceKind::Answer, role, layer, c.bar,
                                                        c.bar * kTicksPerBar + 2880, 480,
                                                        std::clamp(c.tones[Fifth] + c.registerSum + 12, 24, 96), velocity,
                                                        "drill-ans"));
}
} // namespace

juce::String UKDrillPerformer::id() const { return "performer.ukdrill.sparse-dark"; }

void UKDrillPerformer::perform(PerformanceResult& result, int layerIndex, const PatternPart& part,
                               const ParsedStyle& style, const FamilyArticulation& articulation, const PhrasePlan& phrase,
                               const LayerWeights&, const std::vector<int>&, uint64_t& rngState) const
{
    const LayerRole role = layerRoleOfPart(part, layerIndex);
    const int bars = performedBars(style);
    const CellPattern& cell = kCells[style.seed % kCells.size()];
    const juce::String& text = part.role;

    for (int bar = 0; bar < bars; ++bar)
    {
        const BarCue cue = barCueFor(phrase, bar, role, kLeadDensity);
        // Bars silenced by the cue end here with a rest of half a bar, before any chord tones are
        // worked out or random numbers drawn.
        if (!cue.plays)
        {
            appendPerformanceEvent(result, gapEvent(role, layerIndex, bar, 1920, "drill-space"));
            continue;
        }
        DrillBar c {};
        c.bar = bar;
        c.section = phraseSectionOf(phrase, bar);
        c.beat = bar % 4;
        c.density = cue.density;
        c.velocityScale = cue.velocityScale;
        c.registerSum = part.registerShift + cue.registerShift;
        chordTones(style, bar, c.registerSum + kChordOffset, c.tones[Root], c.tones[Third], c.tones[Fifth],
                   c.tones[Seventh]);
        // Must follow chordTones, as it depends on the root just written. With a root of 41 the
        // second cell ends on 40, a semitone below.
        c.tones[BelowRoot] = c.tones[Root] - 1;

        // The first match wins: a ChordBed called "piano" plays the cell rather than the bed, and
        // a Bed called "pad" plays the atmosphere. Accent parts share the counter's answers. A
        // part matching no test adds nothing in bars that play.
        if (role == Lead || text == "lead" || text == "bells" || text == "piano")
            playCell(result, layerIndex, role, cell, articulation, c, rngState);
        else if (role == Texture || text == "pad" || text == "strings")
            playAtmosphere(result, layerIndex, role, articulation, c, rngState);
        else if (role == Bed || role == ChordBed)
            playBed(result, layerIndex, role, articulation, c, rngState);
        else if (role == CounterMelody || role == Accent || text == "counter")
            playAnswer(result, layerIndex, role, articulation, c, rngState);
    }
}
