/*
 * Turns one layer into performance events bar by bar. perform collects the bar's cue, phrase
 * section and chord tones in a BarContext, then hands it to one play function chosen by the
 * layer's role. Chord layers carry their last top note from bar to bar, and counters read the bar
 * anchors supplied by the caller. The play functions draw from one shared generator, so adding,
 * dropping or moving a draw changes what follows for the same seed.
 */
#include "performers/chord-voicing.h"
#include "song/scale-steps.h"
#include "performers/genre-performer.h"
#include "performers/performer-steps.h"

#include "common/rounding.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>

// The hip-hop performer lets the layer roles answer each other: the lead states the chord on
// the beats, chord beds strum near their last voicing, counters answer a fourth above the
// lead, textures hold a low rolled chord and accents strike one mallet note.

namespace
{
constexpr int kStepTicks = 240;
// Sixteen steps of 240 ticks give 3840 ticks a bar. playStatement counts in steps while the other
// play functions multiply kTicksPerBar, so both must describe the same bar length for layers to
// line up.
constexpr int kStepsPerBar = 16;
constexpr int kStatementBase = 60;
constexpr int kStatementVelocity = 84;
constexpr int kKeysVelocity = 70;
constexpr int kCounterVelocity = 60;
constexpr int kTextureVelocity = 42;
constexpr int kMalletVelocity = 72;
constexpr float kVelocitySpread = 0.04f;
constexpr float kLengthSpread = 0.06f;

struct StatementNote
{
    // Scale steps above the bar's degree, not semitones: 0, 2 and 4 give the root, third and
    // fifth.
    int degreeOffset;
    int step;
    int baseLength;
    bool accented;
    int kind;
};

// Kept in playing order, because playStatement shortens the phrase by taking only the first two or
// three rows.
constexpr StatementNote kStatement[] {
    { 0, 0, 720, true, 7 },
    { 2, 4, 480, false, PerformanceKind::Note },
    { 4, 8, 480, false, PerformanceKind::Note },
    { 0, 12, 480, false, PerformanceKind::Note },
};

/** The state of one bar of one layer. */
struct BarContext
{
    int bar;
    int section;
    // The bar's place in its group of four, not a beat inside the bar; it also picks the accent.
    int beat;
    float density;
    float velocityScale;
    int registerSum;
    bool lift;
    int root, third, fifth, seventh;
};

/** A velocity from a beat factor with a small random spread, rounded and clamped. */
int spreadVelocity(float factor, int scale, uint64_t& state)
{
    const float u = rng::unitFloat(state);
    // The spread is applied before scaling: with factor 1.0 and scale 84 the result stays within
    // 82 to 86. No limit is set here; callers clamp to 1..120, and playKeys also uses the
    // unclamped number.
    return rounding::toIntHalfEven((factor + (u - 0.5f) * kVelocitySpread) * static_cast<float>(scale));
}

int scaledVelocityBase(int base, float velocityScale)
{
    return rounding::toIntHalfEven(static_cast<float>(base) * velocityScale);
}

// Raising the root to 36 first keeps the lowered note at 24 or above: root 48 gives 36, root 30
// gives 24.
int lowReinforcement(int root) { return std::min(std::max(root, 36) - 12, 96); }

void playStatement(PerformanceResult& result, int layer, LayerRole role, const ParsedStyle& style,
                   const FamilyArticulation& a, const BarContext& c, uint64_t& state)
{
    int notes = c.section == PhraseSection::Establish ? 3 : 4;
    if (c.beat == 1)
        notes = 2;
    const int degree = style.degrees[static_cast<size_t>(c.bar % 4)];
    const int velocityBase = scaledVelocityBase(kStatementVelocity, c.velocityScale);
    for (int i = 0; i < notes; ++i)
    {
        const StatementNote& note = kStatement[i];
        const int pitch = std::clamp(
            scaleStepPitch(kStatementBase + style.rootNote + c.registerSum, style.scaleIndex, degree + note.degreeOffset), 24,
            96);

        const float factor = a.accent[static_cast<size_t>(c.beat)] + (note.accented ? a.accentBonus : 0.0f);
        const int velocity = std::clamp(spreadVelocity(factor, velocityBase, state), 1, 120);

        // With sustain 1.0 and legato 0.5 the first note keeps its full base length and later ones
        // get 0.875 of it, so 480 becomes 420 ticks before the random spread. The length never
        // falls below a quarter of the base.
        float lengthFactor = a.sustain * (a.legato * 0.7f + 0.65f);
        if (i > 0)
            lengthFactor *= a.legato * 0.25f + 0.75f;
        const float u = rng::unitFloat(state);
        const int length = std::max(
            rounding::toIntHalfEven((lengthFactor + (u - 0.5f) * kLengthSpread) * static_cast<float>(note.baseLength)),
            note.baseLength / 4);

        const int start = (kStepsPerBar * c.bar + note.step) * kStepTicks + humanisingOffset(a, state);
        appendPerformanceEvent(
            result, eventOfPitches(note.kind, role, layer, c.bar, start, length, { pitch }, velocity, "hh-statement"));
    }
}

void playKeys(PerformanceResult& result, int layer, LayerRole role, const FamilyArticulation& a, const LayerWeights& weights,
              const BarContext& c, int& prevTop, uint64_t& state)
{
    // A prevTop of -1 in the first played bar switches off the register fit. Afterwards each chord
    // moves by octaves towards the last one's top, which is also kept across resting bars.
    const ChordVoicing voicing =
        chooseChordVoicing(c.root, c.third, c.fifth, c.seventh, true, prevTop, state, weights[3] * 0.7f, c.density);
    if (!voicing.pitches.empty())
        prevTop = voicing.pitches.back();
    const int j = humanisingOffset(a, state);

    const float factor = a.accent[static_cast<size_t>(c.beat)] + (c.beat != 1 ? a.accentBonus : 0.0f);
    const int raw = spreadVelocity(factor, scaledVelocityBase(kKeysVelocity, c.velocityScale), state);
    const int velocity = std::clamp(raw, 1, 120);
    const int barStart = c.bar * kTicksPerBar;

    PerformanceEvent chord = eventOfPitches(PerformanceKind::Rake, role, layer, c.bar, barStart + (c.beat == 1 ? 960 : 1920) + j, 720,
                                     voicing.pitches, velocity, "hh-keys-ans");
    chord.rake = a.rake;
    chord.rakeUp = true;
    chord.rakeJitter = a.humanizeTicks;
    appendPerformanceEvent(result, std::move(chord));

    if (c.lift || c.section == PhraseSection::Develop)
    {
        // Works from the unclamped velocity and stays within 1..90: raw 80 gives 66, raw 15 gives
        // 1, and anything from 104 up gives 90.
        const int reinforceVelocity = raw < 15 ? 1 : std::min(raw, 104) - 14;
        appendPerformanceEvent(result,
            eventOfPitches(PerformanceKind::Block, role, layer, c.bar, barStart, 960, { lowReinforcement(c.root) }, reinforceVelocity,
                "hh-reinforce"));
    }
    if (c.section == PhraseSection::LayerShift && c.density > 0.4f)
    {
        PerformanceEvent lift = eventOfPitches(
            PerformanceKind::Voicing, role, layer, c.bar, barStart + 2880, 480, voicing.pitches, velocity - 10, "hh-lift");
        lift.rake = 0.22f;
        lift.rakeUp = false;
        lift.rakeJitter = 3;
        appendPerformanceEvent(result, std::move(lift));
    }
}

void playCounter(PerformanceResult& result, int layer, LayerRole role, const FamilyArticulation& a,
                 const std::vector<int>& anchors, const BarContext& c, uint64_t& state)
{
    if (c.section == PhraseSection::Establish)
        return;
    // The anchor is the chord root until a lead layer performed earlier replaces it with a pitch
    // of its own; bars beyond the list use the fifth.
    const int anchor = c.bar < static_cast<int>(anchors.size()) ? anchors[static_cast<size_t>(c.bar)] : c.fifth;
    const int velocity = std::clamp(spreadVelocity(a.accent[static_cast<size_t>(c.beat)], kCounterVelocity, state), 1, 120);
    // Clamping to 19..91 before adding 5 keeps the answer within 24..96; anchor 67 gives 72.
    appendPerformanceEvent(result, eventOfPitches(PerformanceKind::Answer, role, layer, c.bar, c.bar * kTicksPerBar + 2520, 480,
                                           { std::clamp(anchor, 19, 91) + 5 }, velocity, "hh-counter"));
}

void playTexture(PerformanceResult& result, int layer, LayerRole role, const FamilyArticulation& a, const BarContext& c,
                 uint64_t& state)
{
    if (c.section == PhraseSection::Establish)
        return;
    // The low root comes first, because the writer staggers a roll in list order.
    std::vector<int> pitches { lowReinforcement(c.root), std::clamp(c.third, 24, 96), std::clamp(c.fifth, 24, 96) };
    const int velocity = std::clamp(spreadVelocity(a.accent[static_cast<size_t>(c.beat)], kTextureVelocity, state), 1, 120);
    const int start = c.bar * kTicksPerBar + (c.section == PhraseSection::LayerShift ? 0 : 480);
    PerformanceEvent roll
        = eventOfPitches(PerformanceKind::Roll, role, layer, c.bar, start, 2880, std::move(pitches), velocity, "hh-texture");
    roll.rakeJitter = 2;
    appendPerformanceEvent(result, std::move(roll));
}

void playMallet(PerformanceResult& result, int layer, const FamilyArticulation& a, const BarContext& c, uint64_t& state)
{
    const int pitch = std::clamp(c.fifth + c.registerSum + 12, 24, 96);
    const int velocity = accentVelocity(a, c.bar % 4, kMalletVelocity, true, state);
    appendPerformanceEvent(result, makePerformanceEvent(7, Accent, layer, c.bar, c.bar * kTicksPerBar + 2880, 240, pitch,
                                                        velocity, "hh-mallet"));
}
} // namespace

void HipHopPerformer::perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                              const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                              const std::vector<int>& barAnchors, uint64_t& rngState) const
{
    const LayerRole role = layerRoleOfPart(part, layerIndex);
    // Bar counts outside 1..7, such as 0 or 16, play kPhraseBars bars.
    const int bars = style.bars >= 1 && style.bars <= 7 ? style.bars : kPhraseBars;
    int prevTop = -1;

    for (int bar = 0; bar < bars; ++bar)
    {
        BarContext c {};
        c.bar = bar;
        const LayerCue* cue = findLayerCue(phrase, bar, role);
        // An active cue sets the bar's values. An inactive cue, or none for a layer other than the
        // lead, leaves a rest, while a lead without a cue plays on with neutral values.
        if (cue != nullptr && cue->active)
        {
            c.density = cue->density;
            c.velocityScale = cue->velocityScale;
            c.registerSum = part.registerShift + cue->registerShift;
            c.lift = cue->lift;
        }
        else if (cue != nullptr || role != Lead)
        {
            // The zero velocity marks a silence that writePerformanceNotes skips. A resting bar
            // ends here, before any random draw.
            appendPerformanceEvent(
                result, eventOfPitches(PerformanceKind::Gap, role, layerIndex, bar, bar * kTicksPerBar, 960, { 60 }, 0, "hh-rest"));
            continue;
        }
        else
        {
            c.density = 0.5f;
            c.velocityScale = 1.0f;
            c.registerSum = part.registerShift;
            c.lift = false;
        }
        c.section = phrase.barSection[static_cast<size_t>(bar)];
        c.beat = bar % 4;
        chordTones(style, bar, c.registerSum, c.root, c.third, c.fifth, c.seventh);

        const juce::String& text = part.role;
        // The first match wins, and a part whose text is "lead" plays the statement whatever its
        // role. An Accent layer outside Develop and Cadence adds nothing unless its text matches
        // an earlier test.
        if (role == Lead || text == "lead")
            playStatement(result, layerIndex, role, style, articulation, c, rngState);
        else if (role == Bed || role == ChordBed || text == "piano")
            playKeys(result, layerIndex, role, articulation, weights, c, prevTop, rngState);
        else if (role == CounterMelody || text == "counter")
            playCounter(result, layerIndex, role, articulation, barAnchors, c, rngState);
        else if (role == Texture || text == "pad" || text == "strings")
            playTexture(result, layerIndex, role, articulation, c, rngState);
        else if (role == Accent && (c.section == PhraseSection::Develop || c.section == PhraseSection::Cadence))
            playMallet(result, layerIndex, articulation, c, rngState);
    }
}
