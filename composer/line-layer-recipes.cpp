/*
 * Writes one bar of a melodic layer per call, turning the plan's contour and the bar's degree and
 * rhythm into notes handed to addMelodicNote with the writer's parts, track and part index.
 * Pitches are worked out as scale degrees first and become semitones through degreePitch, while
 * onsets pass through onsetOf so that one swing setting governs the layers. Only the lead draws
 * from writer.rngState, so the order of its bars and draws decides which notes a given state
 * produces. The counter, arpeggio and bells make no draws.
 */
#include "composer/line-layer-recipes.h"

#include "common/rounding.h"
#include "song/scale-steps.h"
#include "composer/family-words.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int kStepsPerBar = 16;
constexpr int kPickupStep = 14;
constexpr int kPickupVelocity = 64;
constexpr float kPickupChance = 0.55f;
constexpr float kGhostChance = 0.4f;
constexpr int kGhostDirectionBit = 46;
constexpr int kGhostFloorVelocity = 68;
constexpr int kGhostVelocityDrop = 28;
constexpr int kLeadLowest = 55;
constexpr int kLeadHighest = 88;
constexpr int kPocketLowest = 52;
constexpr int kPocketHighest = 76;
constexpr int kCadenceSteps = 4;
constexpr int kLeadLengthTrim = 6;

bool boomBapLike(const ParsedStyle& style) { return isOneOf(style.family, { "boombap", "lofi" }); }

int degreePitch(int base, const MelodicSongPlan& plan, int degree)
{
    return scaleStepPitch(base, plan.scaleIndex, degree);
}

int onsetOf(const MelodicWriter& writer, int absoluteStep)
{
    return swungStepOnset(absoluteStep, writer.step(), writer.swing);
}

// Which notes of the motif a lead plays in each bar of the phrase.
bool leadNotePlays(const ParsedStyle& style, int q, int k)
{
    if (q == 1 && k == 3 && style.density < 0.7f)
        return false;
    if (style.darkPocket)
    {
        // Rows are phrase positions and columns are motif notes, so row 1 keeps just notes 0 and
        // 2. Both indices go in unchecked: q must be 0 to 3 and k 0 to 4.
        static constexpr std::array<std::array<bool, 5>, 4> kPocketNotes { {
            { true, true, true, true, true },
            { true, false, true, false, false },
            { true, false, true, false, true },
            { true, false, false, false, true },
        } };
        if (!kPocketNotes[static_cast<size_t>(q)][static_cast<size_t>(k)])
            return false;
    }
    if (boomBapLike(style))
    {
        if (q == 1 && k != 0 && k != 2)
            return false;
        if (q == 3 && k == 1)
            return false;
    }
    if (style.family == "hiphop" && !style.darkPocket && q == 1 && k == 3)
        return false;
    return true;
}

// The shift counts scale degrees, not semitones. Under hookRepeat an even bar returns 0 before its
// phrase position is looked at.
int leadShift(const ParsedStyle& style, const MelodicBar& bar)
{
    if (style.hookRepeat && bar.index % 2 == 0)
        return 0;
    switch (bar.phrasePosition)
    {
        case 2: return style.darkPocket ? 1 : (style.energy > 0.5f ? 2 : 1);
        case 1: return style.darkPocket ? 0 : 1;
        default: return 0;
    }
}

int leadRegister(const ParsedStyle& style, int pitch)
{
    if (style.darkPocket)
    {
        // The pocket spans 24 semitones, more than an octave, so folding down cannot drop a pitch
        // below its floor: 77 becomes 65.
        while (pitch > kPocketHighest)
            pitch -= 12;
        while (pitch < kPocketLowest)
            pitch += 12;
    }
    // The test below uses the pitch from before the clamp, and each correction moves by one octave
    // at most. Pocket pitches pass through here too, so 53 comes out as 65; outside the pocket 90
    // becomes 78, and 40 rises only to 52.
    const int unclamped = pitch;
    pitch = std::clamp(pitch, 0, 127);
    if (unclamped < kLeadLowest)
        pitch += 12;
    if (pitch > kLeadHighest)
        pitch -= 12;
    return pitch;
}
} // namespace

void playLeadBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan, const MelodicLayer&,
                 const MelodicBar& bar)
{
    const bool pocketLike = boomBapLike(style);
    const bool hh = pocketLike || style.family == "hiphop";
    const bool dp = style.darkPocket;
    const int q = bar.phrasePosition;
    const int g = bar.degree;
    const int S = writer.step();
    const int base = plan.rootNote + 12 * plan.baseOctave;
    const auto& C = plan.contour;
    const int s = leadShift(style, bar);
    const bool repeatsHook = style.hookRepeat && bar.index % 2 == 0;
    const bool lifts = !pocketLike && !dp;

    if (style.aiAssisted && (q == 0 || q == 2) && style.density > 0.5f)
    {
        // The number is drawn before the style is tested, so pocket styles use up a draw without
        // playing a pickup. Moving the draw behind the test would change the later notes of those
        // styles.
        const float u = rng::unitFloat(writer.rngState);
        if (u < kPickupChance && !pocketLike && !dp)
            addMelodicNote(writer.parts, writer.track, writer.partIndex,
                           onsetOf(writer, kStepsPerBar * bar.index + kPickupStep), S, degreePitch(base, plan, g + C[0] - 1),
                           kPickupVelocity);
    }

    // These limits are in scale degrees. With a maxJump of 3 and a stepBack of 2, a move from
    // degree 4 to degree 9 is cut to degree 6.
    const int maxJump = dp ? 2 : 3;
    const int stepBack = dp ? 1 : 2;
    const float velocityBase = hh ? 78.0f : 90.0f;
    const float velocitySlope = hh ? 14.0f : 22.0f;
    const float rawVelocity = dp ? 72.0f + 12.0f * style.energy : velocityBase + velocitySlope * style.energy;
    int velocityAdd = 0;
    if (q == 2)
        velocityAdd += hh ? 2 : 6;
    if (style.aiAssisted && !hh)
        velocityAdd += 4;
    // At energy 0.5 in phrase position 2, an assisted style outside the hh group gets 90 + 11 + 6
    // + 4 = 111, and its first motif note adds 8 more.
    const int barVelocity = rounding::toIntHalfEven(rawVelocity) + velocityAdd;

    int previous = g + s + C[0];
    bool first = true;
    for (int k = 0; k < 5; ++k)
    {
        if (!leadNotePlays(style, q, k))
            continue;
        const MotifNote& note = bar.rhythm[static_cast<size_t>(k)];
        const bool cadence = q == 3 && k == 4;
        int pitch = 0;
        if (repeatsHook)
        {
            previous = g + C[static_cast<size_t>(k)];
            pitch = degreePitch(base, plan, previous);
        }
        else
        {
            int D = g + s + C[static_cast<size_t>(k)];
            if (dp && k == 0)
                D = g;
            else if (dp && k == 4 && q == 0)
                D = g + 2;
            else if (cadence)
                D = g;
            // The first note played is exempt, since previous then holds only a starting value and
            // no sounded degree. A cadence note is not exempt, so it may stop short of the bar's
            // degree.
            if (!first && std::abs(D - previous) > maxJump)
                D = D > previous ? previous + stepBack : previous - stepBack;
            previous = D;
            pitch = degreePitch(base, plan, D);
            // The octave is added after previous has been stored, so the jump limit for the next
            // note ignores the lift. leadRegister may still fold the lifted pitch back down.
            if (lifts && q == 2 && k == 3 && style.leap >= 0.45f)
                pitch += 12;
            if (lifts && q == 2 && k == 1 && style.aiAssisted && style.leap > 0.55f)
                pitch += 12;
        }
        pitch = leadRegister(style, pitch);

        const int velocity = barVelocity + (k == 0 ? (hh ? 4 : 8) : 0);
        // The cadence holds four full steps; other notes end 6 ticks early to leave a gap. With S
        // at 24, a two-step note lasts 42 ticks.
        int length = cadence ? kCadenceSteps * S : note.length * S - kLeadLengthTrim;
        if (k == 0 && (hh || dp))
            length = std::max(length, (dp ? 4 : 3) * S);
        if (dp && k == 4)
            length = std::max(length, 3 * S);
        addMelodicNote(writer.parts, writer.track, writer.partIndex, onsetOf(writer, kStepsPerBar * bar.index + note.step),
                       length, pitch, velocity);
        first = false;

        if (style.aiAssisted && (k == 0 || k == 2) && style.density > 0.65f && q != 1 && !hh && !dp)
        {
            const float u = rng::unitFloat(writer.rngState);
            if (u < kGhostChance)
            {
                // Direction takes a second draw, made only when the ghost note plays, so the
                // number of draws varies from bar to bar. The ghost moves by semitones (+2 or -1),
                // and the floor of 68 less 28 keeps its velocity at 40 or more.
                const bool up = ((rng::lcgStep(writer.rngState) >> kGhostDirectionBit) & 1ULL) != 0;
                addMelodicNote(writer.parts, writer.track, writer.partIndex,
                               onsetOf(writer, kStepsPerBar * bar.index + note.step + note.length), S / 2,
                               std::clamp(pitch + (up ? 2 : -1), 0, 127),
                               std::max(velocity, kGhostFloorVelocity) - kGhostVelocityDrop);
            }
        }
    }
}

void playCounterBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan, const MelodicLayer&,
                    const MelodicBar& bar)
{
    constexpr int kCounterVelocity = 62;
    const int S = writer.step();
    const int degree = bar.phrasePosition == 2 ? bar.degree + 1 : bar.degree;
    const int base = plan.rootNote + 12 * (plan.baseOctave - 1);
    const int delaySteps = style.family == "rnb" ? 3 : 2;
    const int lastNote = bar.phrasePosition == 0 ? 3 : 4;
    for (int k = 1; k <= lastNote; ++k)
    {
        const MotifNote& note = bar.rhythm[static_cast<size_t>(k)];
        // The contour is read backwards against the rhythm: notes 1, 2, 3 and 4 take contour
        // entries 3, 2, 1 and 0. Phrase position 0 stops at note 3, so entry 0 goes unused there.
        const int offset = plan.contour[static_cast<size_t>(3 - (k - 1))];
        addMelodicNote(writer.parts, writer.track, writer.partIndex,
                       onsetOf(writer, kStepsPerBar * bar.index + note.step + delaySteps),
                       std::max(S, note.length * S - 10), degreePitch(base, plan, degree + offset), kCounterVelocity);
    }
}

void playArpBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan, const MelodicLayer&,
                const MelodicBar& bar)
{
    const int S = writer.step();
    const int octave = style.energy > 0.6f ? 5 : 4;
    const bool eighthsOnly = style.density < 0.5f;
    for (int k = 0; k < 8; ++k)
    {
        // Each k covers two steps, so dropping the odd ones leaves four notes, on steps 0, 4, 8
        // and 12.
        if (eighthsOnly && k % 2 == 1)
            continue;
        // Doubling the chord index stacks thirds within the scale: index 3 lands six degrees above
        // the bar's degree.
        const int pitch = degreePitch(plan.rootNote + 12 * octave, plan, bar.degree + 2 * arpChordSteps[static_cast<size_t>(k)]);
        addMelodicNote(writer.parts, writer.track, writer.partIndex, onsetOf(writer, kStepsPerBar * bar.index + 2 * k),
                       S - 4, pitch, k % 2 == 0 ? 62 : 54);
    }
}

void playBellsBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan, const MelodicLayer&,
                  const MelodicBar& bar)
{
    const int S = writer.step();
    const int base = plan.rootNote + 72;
    const int barStep = kStepsPerBar * bar.index;
    switch (bar.phrasePosition)
    {
        case 1:
        case 3:
        {
            // Phrase position 1 rings four degrees above the bar's degree and position 3 on the
            // degree itself, both at step 12. Position 0 stays silent.
            const int degree = bar.phrasePosition == 1 ? bar.degree + 4 : bar.degree;
            addMelodicNote(writer.parts, writer.track, writer.partIndex, onsetOf(writer, barStep + 12), 3 * S,
                           degreePitch(base, plan, degree), 60);
            break;
        }
        case 2:
            if (style.energy > 0.55f)
                addMelodicNote(writer.parts, writer.track, writer.partIndex, onsetOf(writer, barStep + 6), 2 * S,
                               degreePitch(base, plan, bar.degree + 2), 52);
            break;
        default:
            break;
    }
}
