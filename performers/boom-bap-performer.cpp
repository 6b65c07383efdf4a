/*
 * Turns a style and a phrase plan into performance events for one layer of chopped slices.
 * chopGroove is the core: it builds four pitched slices, derives a list of chop operations from
 * them, draws the production values, and then picks one of four players by the layer's role. The
 * players append their events to the shared result and follow the phrase plan's cues on which bars
 * to play. One random state runs through all of this by reference, so a draw that is added,
 * removed or moved changes what comes after it.
 */
#include "performers/boom-bap-performer.h"

#include "performers/chord-voicing.h"
#include "song/scale-steps.h"
#include "performers/genre-performer.h"
#include "performers/performer-steps.h"

#include "common/rounding.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <array>

namespace
{
using namespace ChopKind;

// Sixteen steps of 240 ticks make a bar of 3840. Chops are placed on this step grid but rests and
// chords by kTicksPerBar, so the two have to agree.
constexpr int kStepTicks = 240;
constexpr int kStepsPerBar = 16;
constexpr int kLowestPitch = 30;
constexpr int kHighestPitch = 90;
constexpr int kAccentedKind = 7;
constexpr int kPickupKind = 9;

// opName uses the chop kind as an index, so the order has to follow the values of the ChopKind
// constants.
constexpr std::array<const char*, 12> kKindNames { "retrigger", "repeat", "shorten", "mute", "reorder", "pickup",
                                                   "stutter",   "octave", "pitch",   "restart", "tailcut", "gap" };

// degreeStep counts scale steps above the style's first degree, and octaveBase is the pitch that
// the root note is added to. Lengths are in steps, so src2 lasts 720 ticks at full length.
struct SliceRow
{
    const char* name;
    int lengthSteps;
    int degreeStep;
    int octaveBase;
    int velocity;
};

constexpr std::array<SliceRow, 4> kSlices { {
    { "src0", 2, 0, 48, 82 },
    { "src1", 2, 2, 48, 64 },
    { "src2", 3, 4, 48, 74 },
    { "src3", 2, 0, 60, 58 },
} };

using StepTable = std::array<int, 4>;
// These tables map the four slots of a bar to steps within it: slot 2 falls on step 8 here, but on
// step 7 in a develop bar.
constexpr StepTable kBaseSteps { 0, 3, 8, 11 };
constexpr StepTable kDevelopSteps { 0, 2, 7, 10 };
constexpr StepTable kLayerShiftSteps { 1, 4, 8, 12 };

// Cut and Section differ only in develop bars, where Cut stays on the base steps.
enum class StepFrom
{
    Section,
    Cut,
    Base,
    LayerShift,
    BeforeSection
};

enum class ChopRule
{
    None,
    Shorten,
    Gap,
    Stutter,
    Octave,
    PitchDraw,
    Pickup,
    Mute,
    Restart
};

/** One row of the chop table: the first row of the bar's section whose threshold lies above
    the slot's draw wins; slot 0 of an establish bar always retriggers. */
struct ChopRow
{
    int section;
    // A running upper bound, not a chance of its own. The row's share is the distance from the
    // section's previous bound, such as 0.55 - 0.35 = 0.2 for Gap in an establish bar, so the rows
    // of a section must stay in rising order.
    float below;
    int kind;
    StepFrom step;
    ChopRule rule;
};

// Lies above any draw between 0 and 1, so the last row of a section takes whatever the earlier
// ones leave.
constexpr float kAlways = 2.0f;

constexpr ChopRow kChopTable[] {
    { PhraseSection::Establish, 0.35f, Shorten, StepFrom::Cut, ChopRule::Shorten },
    { PhraseSection::Establish, 0.55f, Gap, StepFrom::Base, ChopRule::Gap },
    { PhraseSection::Establish, kAlways, Repeat, StepFrom::Section, ChopRule::None },
    { PhraseSection::Develop, 0.25f, Retrigger, StepFrom::Section, ChopRule::None },
    { PhraseSection::Develop, 0.4f, Reorder, StepFrom::Section, ChopRule::None },
    { PhraseSection::Develop, 0.55f, Stutter, StepFrom::Section, ChopRule::Stutter },
    { PhraseSection::Develop, 0.68f, Octave, StepFrom::Section, ChopRule::Octave },
    { PhraseSection::Develop, 0.8f, Pitch, StepFrom::Section, ChopRule::PitchDraw },
    { PhraseSection::Develop, 0.9f, Pickup, StepFrom::BeforeSection, ChopRule::Pickup },
    { PhraseSection::Develop, kAlways, Repeat, StepFrom::Section, ChopRule::None },
    { PhraseSection::LayerShift, 0.3f, Mute, StepFrom::LayerShift, ChopRule::Mute },
    { PhraseSection::LayerShift, 0.5f, Reorder, StepFrom::Section, ChopRule::None },
    { PhraseSection::LayerShift, 0.7f, Restart, StepFrom::LayerShift, ChopRule::Restart },
    { PhraseSection::LayerShift, kAlways, TailCut, StepFrom::Cut, ChopRule::Shorten },
    { PhraseSection::Cadence, 0.4f, TailCut, StepFrom::Cut, ChopRule::Shorten },
    { PhraseSection::Cadence, 0.65f, Shorten, StepFrom::Cut, ChopRule::Shorten },
    { PhraseSection::Cadence, 0.8f, Gap, StepFrom::Base, ChopRule::Gap },
    { PhraseSection::Cadence, kAlways, Retrigger, StepFrom::Section, ChopRule::None },
};

constexpr ChopRow kEstablishFirstSlot { PhraseSection::Establish, kAlways, Retrigger, StepFrom::Section, ChopRule::None };

// In a develop bar a draw of 0.6 passes the bounds 0.25, 0.4 and 0.55 and stops at Octave with
// 0.68. The comparison is strict, so exactly 0.35 in an establish bar gives Gap. A section without
// rows gets the table's first row.
const ChopRow& chopRowFor(int section, int slot, float u)
{
    if (section == PhraseSection::Establish && slot == 0)
        return kEstablishFirstSlot;
    const ChopRow* last = &kChopTable[0];
    for (const ChopRow& row : kChopTable)
    {
        if (row.section != section)
            continue;
        last = &row;
        if (u < row.below)
            return row;
    }
    return *last;
}

int stepFrom(StepFrom from, int section, int slot)
{
    const size_t k = static_cast<size_t>(slot);
    const StepTable& sectionTable = section == PhraseSection::Develop      ? kDevelopSteps
                                    : section == PhraseSection::LayerShift ? kLayerShiftSteps
                                                                           : kBaseSteps;
    const StepTable& cutTable = section == PhraseSection::LayerShift ? kLayerShiftSteps : kBaseSteps;
    switch (from)
    {
    case StepFrom::Cut: return cutTable[k];
    case StepFrom::Base: return kBaseSteps[k];
    case StepFrom::LayerShift: return kLayerShiftSteps[k];
    // The max keeps slot 0 of a develop bar at step 0 instead of -1; slot 2 moves from step 7 to
    // 6.
    case StepFrom::BeforeSection: return std::max(sectionTable[k], 1) - 1;
    case StepFrom::Section: break;
    }
    return sectionTable[k];
}

juce::String opName(int kind, const ChopSlice& slice)
{
    return juce::String(kKindNames[static_cast<size_t>(kind)]) + ":" + slice.name;
}

// Sets both marks, since buildChopOps tests muted alone while playChops takes either one as
// silence. The op stays in the list and is played as a gap event.
void silence(ChopOp& op)
{
    op.slice.muted = true;
    op.velocityPercent = 0;
}

// Finds the row for u, places the op and then applies the row's rule to a copy of the slice, so
// the source slice is unchanged for later ops. The random state moves on only for PitchDraw.
ChopOp makeOp(const ChopSlice& source, int sourceIndex, int section, int slot, float u, uint64_t& state)
{
    const ChopRow& row = chopRowFor(section, slot, u);
    ChopOp op;
    op.slice = source;
    op.kind = row.kind;
    op.step = stepFrom(row.step, section, slot);
    switch (row.rule)
    {
    case ChopRule::Shorten:
        op.lengthPercent = 45;
        // Takes off one step but leaves at least one: 3 becomes 2, and 2 becomes 1. At 45 percent,
        // 2 steps give playChops a base length of 216 ticks.
        op.slice.lengthSteps = std::max(op.slice.lengthSteps, 2) - 1;
        break;
    case ChopRule::Gap:
        // Only the third slot falls silent; the others still sound, on their base step.
        if (slot == 2)
            silence(op);
        break;
    case ChopRule::Stutter:
        op.velocityPercent = 70;
        op.lengthPercent = 35;
        break;
    case ChopRule::Octave:
        if (sourceIndex != 0)
            op.transpose = -12;
        break;
    case ChopRule::PitchDraw: op.transpose = ((rng::lcgStep(state) >> 46) & 1ULL) != 0 ? 2 : -2; break;
    case ChopRule::Pickup: op.velocityPercent = 75; break;
    case ChopRule::Mute: silence(op); break;
    case ChopRule::Restart:
        // Slot 0 moves from step 1 to the start of the bar, and any other slot that draws this
        // rule goes silent.
        if (slot == 0)
            op.step = 0;
        else
            silence(op);
        break;
    case ChopRule::None: break;
    }
    op.name = opName(op.kind, op.slice);
    return op;
}

int clampPitch(int pitch) { return std::clamp(pitch, kLowestPitch, kHighestPitch); }

// Callers pass the bar number modulo 4 as beat, so the table accent changes from bar to bar and
// not within one. The draw moves the factor by at most 0.02 either way: an accent of 1.0 without
// bonus, a scale of 100 and a draw of 0.75 give 101. The result is at least 1 even for a scale of
// 0.
int accentedVelocity(const FamilyArticulation& a, int beat, bool accented, int scale, uint64_t& state)
{
    const float u = rng::unitFloat(state);
    const float factor = a.accent[static_cast<size_t>(beat)] + (accented ? a.accentBonus : 0.0f);
    return std::clamp(rounding::toIntHalfEven((factor + (u - 0.5f) * 0.04f) * static_cast<float>(scale)), 1, 120);
}

struct Production
{
    float dark;
    float wobble;
};

// Two of the six draws are used, but all six advance the random state, so dropping the others
// would change every later draw. dark ends up between 0.28 and 0.53, wobble between 0.04 and 0.12.
Production drawProduction(uint64_t& state)
{
    std::array<float, 6> u {};
    for (float& value : u)
        value = rng::unitFloat(state);
    return { 0.28f + 0.25f * u[0], 0.04f + 0.08f * u[4] };
}

void playChops(PerformanceResult& result, int layer, LayerRole role, const ParsedStyle& style,
               const FamilyArticulation& a, const PhrasePlan& phrase, const std::vector<ChopSlice>& slices,
               const std::vector<ChopOp>& ops, const Production& production, int bars, uint64_t& state)
{
    const ChopGroove groove = chopGrooveOf(style.drumPattern);
    const int count = static_cast<int>(ops.size());
    const int per = std::max(1, count / std::max(1, bars));
    // The larger of the two swings wins. With a style swing of 0.2 (0.18 after scaling) and a
    // groove swing of 0.33, odd steps come 30 ticks late.
    const int swingTicks = rounding::toIntHalfEven(std::max(style.swing * 0.9f, groove.swing) * 240.0f * 0.38f);

    for (int b = 0; b < bars; ++b)
    {
        const BarCue cue = barCueFor(phrase, b, role, 0.0f);
        if (!cue.plays)
        {
            // A resting bar leaves one silent marker event. It also skips the cadence chord and
            // makes no random draw.
            appendPerformanceEvent(result, makePerformanceEvent(PerformanceKind::Gap, role, layer, b, kTicksPerBar * b,
                                                                960, 60, 0, "bb-rest"));
            continue;
        }
        const int section = phraseSectionOf(phrase, b);
        const int beat = b % 4;
        for (int i = b * per; i < std::min(b * per + per, count); ++i)
        {
            const ChopOp& op = ops[static_cast<size_t>(i)];
            // Counts steps from the start of the piece. A bar has an even number of steps, so p is
            // odd exactly when op.step is, and the swing falls on the same steps in each bar.
            const int p = op.step + kStepsPerBar * b;
            const int sw = p % 2 != 0 ? swingTicks : 0;
            if (op.slice.muted || op.velocityPercent <= 0)
            {
                appendPerformanceEvent(result, makePerformanceEvent(PerformanceKind::Gap, role, layer, b,
                                                                    kStepTicks * p + sw, 240, 60, 0, "bb-mute"));
                continue;
            }
            int pitch = clampPitch(op.slice.pitch + cue.registerShift + op.transpose);
            // A wobble of 0.1 or less skips the draw altogether. Above that, one draw decides
            // whether the pitch is nudged and a second one picks up or down, so the number of
            // draws varies from note to note.
            if (production.wobble > 0.1f && rng::unitFloat(state) < production.wobble)
                pitch = clampPitch(pitch + (((rng::lcgStep(state) >> 46) & 1ULL) != 0 ? 1 : -1));

            const int s1 = rounding::toIntHalfEven(
                cue.velocityScale
                * (static_cast<float>(op.velocityPercent) / 100.0f * static_cast<float>(op.slice.velocity)));
            // A darker production plays softer, by about 4 to 8 percent. A velocity of 82 at 70
            // percent gives 57, and a dark value of 0.4 lowers that to 54.
            const int s2 = rounding::toIntHalfEven(static_cast<float>(s1) * (1.0f - 0.15f * production.dark));
            const int velocity = accentedVelocity(a, beat, op.step == 0, s2, state);

            const int baseLength = rounding::toIntHalfEven(static_cast<float>(op.lengthPercent) / 100.0f
                                                           * static_cast<float>(std::max(1, op.slice.lengthSteps))
                                                           * 240.0f);
            const int length = articulatedLength(a, baseLength, op.step != 0, state);
            // The lower bound keeps an early hit from starting before tick 0 when the offset is
            // negative.
            const int start = std::max(0, groove.pushTicks + kStepTicks * p + sw + humanisingOffset(a, state));

            // The order of the tests matters. Late steps of a cadence bar are accented whatever
            // their strength, and a pickup at 75 percent would count as accented if its own test
            // came later. A stutter ghost at 45 percent stays a Ghost.
            int kind = PerformanceKind::Ghost;
            if (op.step >= 12 && section == PhraseSection::Cadence)
                kind = kAccentedKind;
            else if (op.kind == Pickup)
                kind = kPickupKind;
            else if (op.velocityPercent >= 55)
                kind = kAccentedKind;
            appendPerformanceEvent(result, makePerformanceEvent(kind, role, layer, b, start, length, pitch, velocity,
                                                                "bb-" + op.name));
        }
        if (section == PhraseSection::Cadence)
        {
            std::vector<int> pitches;
            for (size_t k = 0; k < std::min<size_t>(slices.size(), 3); ++k)
                pitches.push_back(clampPitch(slices[k].pitch + cue.registerShift));
            // 2880 ticks is step 12, the last quarter of the bar. The chord is built with velocity
            // 0 and gets its real velocity below, before it is appended.
            const int start = std::max(0, kTicksPerBar * b + groove.pushTicks + 2880);
            PerformanceEvent chord = eventOfPitches(PerformanceKind::Voicing, role, layer, b, start, 480,
                                                    std::move(pitches), 0, "bb-cadence");
            chord.rake = 0.25f;
            chord.velocity = accentedVelocity(a, beat, true, 70, state);
            appendPerformanceEvent(result, std::move(chord));
        }
    }
}

// Plays up to three slices per bar, as one chord or as separate notes. Cues are looked up and
// events written as ChordBed, also when chopGroove comes here for a layer with the role Bed.
void playBedStabs(PerformanceResult& result, int layer, const ParsedStyle& style, const FamilyArticulation& a,
                  const PhrasePlan& phrase, const std::vector<ChopSlice>& slices, int bars, uint64_t& state)
{
    const size_t m = std::min<size_t>(slices.size(), 3);
    const int brokenSwing = rounding::toIntHalfEven(std::max(style.swing * 0.85f, 0.28f) * 240.0f * 0.38f);
    for (int b = 0; b < bars; ++b)
    {
        const LayerCue* cue = findLayerCue(phrase, b, ChordBed);
        if (cue == nullptr || !cue->active)
            continue;
        const int beat = b % 4;
        // A single chord needs all three conditions; a busier cue, a higher chop affinity or a
        // layer-shift bar gives the broken form below. In the second bar of each four the chord
        // starts 1920 ticks later.
        if (a.chopAffinity <= 0.2f && phraseSectionOf(phrase, b) != PhraseSection::LayerShift && cue->density <= 0.5f)
        {
            std::vector<int> pitches;
            for (size_t k = 0; k < m; ++k)
                pitches.push_back(clampPitch(slices[k].pitch));
            PerformanceEvent chord = eventOfPitches(PerformanceKind::Rake, ChordBed, layer, b,
                                                    kTicksPerBar * b + (beat == 1 ? 1920 : 0), 960, std::move(pitches),
                                                    0, "bb-bed");
            chord.rake = a.rake;
            chord.velocity = accentedVelocity(
                a, beat, true, rounding::toIntHalfEven(cue->velocityScale * 64.0f), state);
            appendPerformanceEvent(result, std::move(chord));
            continue;
        }
        for (size_t k = 0; k < m; ++k)
        {
            // A thin cue drops the third note. The notes lie 720 ticks, or three steps, apart, and
            // only the middle one is swung.
            if (k == 2 && cue->density < 0.35f)
                continue;
            const ChopSlice& slice = slices[k];
            const int sw = k % 2 != 0 ? brokenSwing : 0;
            const int scale = rounding::toIntHalfEven(cue->velocityScale * static_cast<float>(slice.velocity) * 0.75f);
            const int velocity = accentedVelocity(a, beat, k == 0, scale, state);
            appendPerformanceEvent(result, makePerformanceEvent(PerformanceKind::VoicingSingle, ChordBed, layer, b,
                                                                kTicksPerBar * b + 720 * static_cast<int>(k) + sw,
                                                                std::max(1, slice.lengthSteps) * 240,
                                                                clampPitch(slice.pitch), velocity, "bb-broken"));
        }
    }
}

// Adds one short answer per active bar outside the establish section, at 2640 ticks, which is step
// 11, plus the groove's swing. It uses the second slice when there is one; the list must not be
// empty.
void playAnswers(PerformanceResult& result, int layer, const PatternPart& part, const ParsedStyle& style,
                 const FamilyArticulation& a, const PhrasePlan& phrase, const std::vector<ChopSlice>& slices, int bars,
                 uint64_t& state)
{
    const ChopGroove groove = chopGrooveOf(style.drumPattern);
    const int push = rounding::toIntHalfEven(groove.swing * 240.0f * 0.38f);
    const ChopSlice& slice = slices.size() > 1 ? slices[1] : slices.front();
    for (int b = 0; b < bars; ++b)
    {
        const LayerCue* cue = findLayerCue(phrase, b, CounterMelody);
        if (cue == nullptr || !cue->active || phraseSectionOf(phrase, b) == PhraseSection::Establish)
            continue;
        const int velocity = accentVelocity(a, b % 4, 52, false, state);
        appendPerformanceEvent(result, makeChopEvent(layer, b, push + kTicksPerBar * b + 2640,
                                                     clampPitch(slice.pitch + part.registerShift + 12), velocity,
                                                     "bb-ans"));
    }
}
} // namespace

// Patterns repeat after eight, and negative ones count as 0. Pattern 9 becomes 1, which gives a
// swing of 0.33 and a push of 4 ticks.
ChopGroove chopGrooveOf(int drumPattern)
{
    const int g = drumPattern < 0 ? 0 : drumPattern % 8;
    return { 0.3f + 0.03f * static_cast<float>(g % 3), g % 3 + 3 };
}

std::vector<ChopSlice> buildChopSlices(const ParsedStyle& style, int registerShift, uint64_t& rngState)
{
    const int degree = style.degrees[0];
    std::vector<ChopSlice> slices;
    for (const SliceRow& row : kSlices)
    {
        ChopSlice slice;
        slice.name = row.name;
        slice.lengthSteps = row.lengthSteps;
        slice.pitch = clampPitch(
            scaleStepPitch(row.octaveBase + style.rootNote, style.scaleIndex, degree + row.degreeStep) + registerShift);
        slice.velocity = row.velocity;
        // The value is dropped, but the state moves on one step per slice. Without this call all
        // the later draws would come out differently.
        rng::lcgStep(rngState);
        slices.push_back(slice);
    }
    return slices;
}

// Fills four slots per bar, each with a slice and a rule chosen by a draw, and adds extra hits
// after some of them. Needs at least one slice. The list is not sorted by step, since a second
// retrigger on step 8 comes before slot 1.
std::vector<ChopOp> buildChopOps(const std::vector<ChopSlice>& slices, const PhrasePlan& phrase, int bars,
                                 uint64_t& rngState)
{
    std::vector<ChopOp> ops;
    for (int b = 0; b < bars; ++b)
    {
        const int section = phraseSectionOf(phrase, b);
        // Says which slice sounds in which slot; the steps belong to the slots and do not move.
        // Only develop and layer-shift bars make a draw here, to swap the two inner or the two
        // outer slices.
        std::array<int, 4> order { 0, 1, 2, 3 };
        if (section == PhraseSection::Develop && rng::unitFloat(rngState) < 0.55f)
            order = { 0, 2, 1, 3 };
        else if (section == PhraseSection::LayerShift && rng::unitFloat(rngState) < 0.45f)
            order = { 3, 1, 2, 0 };

        for (int k = 0; k < 4; ++k)
        {
            const int source = std::min(order[static_cast<size_t>(k)], static_cast<int>(slices.size()) - 1);
            // Drawn for each slot, even the first one of an establish bar, where chopRowFor does
            // not use it.
            const float u = rng::unitFloat(rngState);
            ChopOp op = makeOp(slices[static_cast<size_t>(source)], source, section, k, u, rngState);
            ops.push_back(op);
            if (op.kind == Stutter && !op.slice.muted)
            {
                ChopOp ghost = op;
                // One step after the stutter itself, held to step 15 at most so that the ghost
                // stays inside the bar.
                ghost.step = std::min(op.step, 14) + 1;
                ghost.velocityPercent = 45;
                ghost.lengthPercent = 30;
                ghost.name = "stutter-ghost";
                ops.push_back(ghost);
            }
            if (section == PhraseSection::Develop && k == 0 && op.kind == Retrigger)
            {
                ChopOp second = op;
                second.step = 8;
                second.transpose = 0;
                second.velocityPercent = 85;
                second.name = "retrigger-2";
                ops.push_back(second);
            }
        }
    }
    return ops;
}

// Holds a root and the note four scale steps above it, an octave higher, for 2880 ticks in each
// active bar. The loop starts at 1, so the first bar gets none.
void performDustBed(PerformanceResult& result, int layerIndex, const ParsedStyle& style,
                    const FamilyArticulation& articulation, const PhrasePlan& phrase, uint64_t& rngState)
{
    const int degree = style.degrees[0];
    const int rootPitch = clampPitch(scaleStepPitch(36 + style.rootNote, style.scaleIndex, degree));
    const int fifthPitch = clampPitch(scaleStepPitch(48 + style.rootNote, style.scaleIndex, degree + 4));
    const int bars = performedBars(style);
    for (int b = 1; b < bars; ++b)
    {
        const LayerCue* cue = findLayerCue(phrase, b, Texture);
        if (cue == nullptr || !cue->active)
            continue;
        const int velocity = accentedVelocity(articulation, b % 4, false, 38, rngState);
        appendPerformanceEvent(result, eventOfPitches(PerformanceKind::Roll, Texture, layerIndex, b, kTicksPerBar * b,
                                                      2880, { rootPitch, fifthPitch }, velocity, "bb-dust"));
    }
}

// Slices, ops and production are drawn before the role is looked at, so the players start from the
// same point in the random stream whether or not they use all three.
void chopGroove(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                const FamilyArticulation& articulation, const PhrasePlan& phrase, uint64_t& rngState)
{
    const LayerRole role = layerRoleOfPart(part, layerIndex);
    const int bars = performedBars(style);
    const std::vector<ChopSlice> slices = buildChopSlices(style, part.registerShift, rngState);
    const std::vector<ChopOp> ops = buildChopOps(slices, phrase, bars, rngState);
    const Production production = drawProduction(rngState);
    const juce::String& text = part.role;

    // The first match wins, and the part's text can override the role: a Bed layer with the text
    // "piano" plays chops, but one with the text "pad" still plays stabs. Roles that match nothing
    // fall back to chops.
    if (role == Lead || role == Accent || text == "lead" || text == "piano" || text == "sample")
        playChops(result, layerIndex, role, style, articulation, phrase, slices, ops, production, bars, rngState);
    else if (role == Bed || role == ChordBed)
        playBedStabs(result, layerIndex, style, articulation, phrase, slices, bars, rngState);
    else if (role == Texture || text == "pad" || text == "strings")
        performDustBed(result, layerIndex, style, articulation, phrase, rngState);
    else if (role == CounterMelody)
        playAnswers(result, layerIndex, part, style, articulation, phrase, slices, bars, rngState);
    else
        playChops(result, layerIndex, role, style, articulation, phrase, slices, ops, production, bars, rngState);
}

juce::String BoomBapPerformer::id() const { return "performer.boombap.chop-groove"; }

// Keeps no state of its own; the result and the random state belong to the caller. The layer
// weights and the list of integers are part of the signature but have no influence here.
void BoomBapPerformer::perform(PerformanceResult& result, int layerIndex, const PatternPart& part,
                               const ParsedStyle& style, const FamilyArticulation& articulation,
                               const PhrasePlan& phrase, const LayerWeights&, const std::vector<int>&,
                               uint64_t& rngState) const
{
    chopGroove(result, layerIndex, part, style, articulation, phrase, rngState);
}
