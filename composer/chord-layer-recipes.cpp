/*
 * Turns one bar of a song's harmony into notes for a pad, strings, piano, guitar or comping layer
 * and adds them through the MelodicWriter the caller passes in. Steps, chord tones, velocities and
 * lengths follow from such inputs as the style, the plan and the bar's phrase position; guitar
 * strums and strummed comping end in writeStrings. Chance decisions draw from writer.rngState, so
 * the number and order of draws are part of the result, and one draw more changes what later code
 * gets. Comping also carries plan.compingTop from bar to bar, so its bars have to be played in
 * song order.
 */
#include "composer/chord-layer-recipes.h"

#include "common/rounding.h"
#include "performers/chord-voicing.h"
#include "song/scale-steps.h"
#include "composer/family-words.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kStepsPerBar = 16;
constexpr int kStringVelocityCap = 120;
constexpr int kVelocityJitter = 11;
constexpr int kLengthJitter = 10;

// Tests the family only; callers that treat a dark-pocket style the same way have to check
// style.darkPocket as well, as playPianoBar does.
bool boomBapLike(const ParsedStyle& style) { return isOneOf(style.family, { "boombap", "lofi" }); }

int roundFloat(float value) { return rounding::toIntHalfEven(value); }

int barStart(const MelodicWriter& writer, int bar) { return kStepsPerBar * bar * writer.step(); }

void add(MelodicWriter& writer, int start, int length, int pitch, int velocity)
{
    addMelodicNote(writer.parts, writer.track, writer.partIndex, start, length, pitch, velocity);
}

// Unlike the ready pitches in bar.tones, this counts scale degrees from the root raised by 48: a
// rootNote of 9 gives a base of 57.
int plainDegreePitch(const MelodicSongPlan& plan, int degree)
{
    return scaleStepPitch(plan.rootNote + 48, plan.scaleIndex, degree);
}

// A strummed chord, string after string: each later string starts a little later, loses a
// little velocity and ends with the chord.
struct StrumSpacing
{
    // Ticks between neighbouring strings: with 5, the second, third and fourth strings start 5, 8
    // and 13 ticks after the first, before the random part is added.
    int gap;
    // Size of the random part from the third string on; the second string uses a fixed range of 3.
    int offsetRange;
    int velocityStep;
};

// Plays the pitches in the order given, so the caller decides between a down and an up stroke. The
// first string takes two draws and the others three, as the first has no offset; an empty list
// draws nothing and writes nothing.
void writeStrings(MelodicWriter& writer, const std::vector<int>& pitches, int start, int length,
                  const StrumSpacing& spacing, int hitVelocity)
{
    auto& state = writer.rngState;
    for (size_t i = 0; i < pitches.size(); ++i)
    {
        const int index = static_cast<int>(i);
        int offset = 0;
        if (index == 1)
            offset = spacing.gap + rng::below(state, 3);
        else if (index >= 2)
            offset = index * spacing.gap - 2 + rng::below(state, spacing.offsetRange);
        // The draw less 5 moves the velocity by at most 5 either way: with a hit of 80 and a step
        // of 5, the third string lies between 65 and 75.
        const int velocity = std::clamp(hitVelocity - index * spacing.velocityStep
                                            + rng::below(state, kVelocityJitter) - 5,
                                        1, kStringVelocityCap);
        // Taking the offset off the length lets later strings end near the first. A third of the
        // length is the floor: for length 48 and offset 40 the string still lasts 16 ticks.
        const int duration = std::max(length - offset - rng::below(state, kLengthJitter), length / 3);
        add(writer, std::max(start + offset, 0), duration, pitches[i], velocity);
    }
}

// The articulated length of the comping: the nominal length scaled by the sustain, with a
// small drawn looseness, never below a quarter of it.
int articulatedLength(uint64_t& state, float lengthFactor, int nominal)
{
    // The draw shifts the length by up to 3 percent of the nominal either way. With a factor of
    // 0.8, a nominal length of 96 and a draw of 0.5 the result is 76.8, rounded to 77, against a
    // floor of 24.
    const float u = rng::unitFloat(state);
    return std::max(roundFloat((lengthFactor + (u - 0.5f) * 0.06f) * static_cast<float>(nominal)), nominal / 4);
}

// Treats a negative amount as zero but calls the generator either way, while timingJitter leaves
// the generator untouched for amounts below 1.
int symmetricDraw(uint64_t& state, int amount) { return rng::symmetric(state, std::max(amount, 0)); }

// Values that playChordCompingBar settles once per bar for whichever figure it picks. The voicing
// is held by reference, so this must not outlive the local voicing it was built from.
struct CompingBar
{
    const ChordVoicing& voicing;
    int velocity;
    // Kept apart from velocity because compSustained caps at 110 after taking off 5 per voice:
    // from 130 the fourth voice comes to 115 and plays at 110, while from the capped 120 it would
    // play at 105.
    int uncappedVelocity;
    float lengthFactor;
    float weakFactor;
    int jitterAmount;
    bool strong;
};

int timingJitter(MelodicWriter& writer, const CompingBar& comp)
{
    return comp.jitterAmount >= 1 ? rng::symmetric(writer.rngState, comp.jitterAmount) : 0;
}

// Spreads the voicing over the bar one pitch at a time, each 4 velocity units softer than the one
// before. Boombap is also held to four notes per motif bar, so a motifBars of 0.5 allows two
// notes.
void compBroken(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan, const MelodicLayer& layer,
                const MelodicBar& bar, const CompingBar& comp)
{
    static constexpr std::array<int, 6> kBrokenSteps { 0, 3, 6, 8, 10, 12 };
    const int S = writer.step();
    const bool boomBap = style.family == "boombap";
    const double swingShare = (style.family == "rnb" ? 1.1 : 0.7) * static_cast<double>(style.swing);
    const int pitchCount = static_cast<int>(comp.voicing.pitches.size());
    const int boomBapLimit = std::max(1, roundFloat(plan.defaults.motifBars * 4.0f));
    for (int i = 0; i < layer.brokenCount && i < pitchCount && (!boomBap || i < boomBapLimit); ++i)
    {
        const int absoluteStep = kStepsPerBar * bar.index + kBrokenSteps[static_cast<size_t>(i % 6)];
        const int onset = swungStepOnset(absoluteStep, S, swingShare) + timingJitter(writer, comp);
        const float factor = i == 0 ? comp.lengthFactor : comp.lengthFactor * comp.weakFactor;
        const int length = articulatedLength(writer.rngState, factor, (boomBap ? 2 : 3) * S);
        add(writer, onset, length, comp.voicing.pitches[static_cast<size_t>(i)], std::clamp(comp.velocity - 4 * i, 1, 120));
    }
}

// Plays the chord as one block: length and then jitter are drawn once and shared by the voices.
// Rake stretches the nominal length from 10 steps at 0 to 16 at 1 with the fraction cut off, so
// 0.4 gives 12.
void compSustained(MelodicWriter& writer, const MelodicSongPlan& plan, const MelodicLayer& layer, const MelodicBar& bar,
                   const CompingBar& comp)
{
    const int S = writer.step();
    const auto& articulation = layer.articulation;
    const int nominal = S * static_cast<int>(10.0f + 6.0f * articulation.rake);
    const float factor = comp.strong ? comp.lengthFactor : comp.lengthFactor * comp.weakFactor;
    const int length = articulatedLength(writer.rngState, factor, nominal);
    const int jitter = timingJitter(writer, comp);
    // A high second weight delays the entry at phrase position 0 by two steps; the length stays
    // the same, so the chord also ends two steps later.
    const bool late = plan.defaults.weights[1] > 0.4f && bar.phrasePosition == 0;
    const int start = std::max(barStart(writer, bar.index) + jitter + (late ? 2 * S : 0), 0);
    const int count = std::min(layer.sustainCount, static_cast<int>(comp.voicing.pitches.size()));
    for (int i = 0; i < count; ++i)
        add(writer, start, length, comp.voicing.pitches[static_cast<size_t>(i)],
            std::min(std::max(comp.uncappedVelocity - 5 * i, 1), 110));
}

std::vector<int> firstPitches(const ChordVoicing& voicing, int count)
{
    const auto end = voicing.pitches.begin() + std::clamp(count, 0, static_cast<int>(voicing.pitches.size()));
    return std::vector<int>(voicing.pitches.begin(), end);
}

// Strums the same pitches up to three times a bar. playChordCompingBar comes here only for the
// guitar role or the rnb family, so the 10-step pad length serves rnb pads.
void compRepeatedHits(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                      const MelodicLayer& layer, const MelodicBar& bar, const CompingBar& comp)
{
    static constexpr std::array<int, 3> kHitSteps { 0, 8, 12 };
    const int S = writer.step();
    const auto& articulation = layer.articulation;
    const int hits = style.family == "trap" ? 1 : style.family == "boombap" ? 2 : (bar.phrasePosition == 2 ? 3 : 2);
    const int nominal = writer.part().role == "pad" ? 10 * S : (style.family == "boombap" ? 3 * S : 4 * S);
    // Rake widens the strum: 1 gives w 5, hence a gap of 5, an offset range of 7 and 5 velocity
    // units per string. At 0.25 w is 1 and the minimums give 2, 5 and 3.
    const int w = roundFloat(5.0f * std::max(articulation.rake, 0.25f));
    const int spread = std::max(w, 3);
    const StrumSpacing spacing { std::max(w, 2), spread + 2, spread };
    // A stabCount of zero still yields one pitch; the caller has already returned on an empty
    // voicing.
    const auto pitches = firstPitches(comp.voicing, std::max(1, std::min(layer.stabCount, static_cast<int>(comp.voicing.pitches.size()))));
    for (int i = 0; i < hits; ++i)
    {
        // The hit on step 0 is exempt, so the bar keeps its downbeat. A skipped hit uses up just
        // this one draw, and the next hit is still tried.
        if (i > 0 && rng::unitFloat(writer.rngState) < plan.defaults.weights[1] * 0.6f)
            continue;
        const int jitter = timingJitter(writer, comp);
        const float factor = i == 0 ? comp.lengthFactor : comp.lengthFactor * comp.weakFactor;
        const int length = articulatedLength(writer.rngState, factor, nominal);
        const int looseness = symmetricDraw(writer.rngState, articulation.humanizeTicks);
        const int onset = (kStepsPerBar * bar.index + kHitSteps[static_cast<size_t>(i)]) * S + jitter + looseness;
        writeStrings(writer, pitches, onset, length, spacing, comp.velocity - 6 * i);
    }
}

void compSingleStrum(MelodicWriter& writer, const MelodicLayer& layer, const MelodicBar& bar, const CompingBar& comp)
{
    const int S = writer.step();
    const auto& articulation = layer.articulation;
    const float factor = comp.strong ? comp.lengthFactor : comp.lengthFactor * comp.weakFactor;
    const int length = articulatedLength(writer.rngState, factor, 6 * S);
    const int looseness = symmetricDraw(writer.rngState, articulation.humanizeTicks);
    const int start = (kStepsPerBar * bar.index + (bar.phrasePosition == 1 ? 8 : 0)) * S + looseness;
    // Rake counts up to 0.75 here, which limits w to 4. A rake of 0.5 gives 2.5, rounded to the
    // even 2, so the gap is 2 and the minimum of 3 sets the velocity step.
    const int w = roundFloat(5.0f * std::min(articulation.rake, 0.75f));
    const int spread = std::max(w, 3);
    writeStrings(writer, firstPitches(comp.voicing, 3), start, length, StrumSpacing { std::max(w, 2), spread + 2, spread },
                 comp.velocity);
}
} // namespace

// Returns a reference into guitarStrumSteps. Outside country the low rhythm indexes alternate by
// bar: index 0 uses row 4 in even bars and row 1 in odd ones, index 1 the reverse, and index 2
// rows 2 and 4; from index 3 up it is row 3 in both. Country stays on row 0 below index 4 and then
// takes row 3.
const GuitarHits& guitarHitsFor(const ParsedStyle& style, int rhythmIndex, int bar)
{
    const bool country = style.family == "country";
    const int r = rhythmIndex;
    if (!country && bar % 2 == 1 && r < 3)
        return guitarStrumSteps[r < 1 ? 1 : 4];
    if (country && r < 4)
        return guitarStrumSteps[0];
    if (r == 1)
        return guitarStrumSteps[1];
    if (r == 2)
        return guitarStrumSteps[2];
    return guitarStrumSteps[r > 2 ? 3 : 4];
}

void playPadBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan&, const MelodicLayer&,
                const MelodicBar& bar)
{
    const bool pocketLike = boomBapLike(style);
    const bool hipHop = style.family == "hiphop";
    const bool quiet = pocketLike || style.darkPocket || hipHop;
    const int start = barStart(writer, bar.index);
    // One step short of the bar, which leaves a gap before the next bar's chord.
    const int length = 15 * writer.step();
    const auto& T = bar.tones;
    add(writer, start, length, std::max(T[0] - 12, 0), quiet ? 44 : 58);
    if (!pocketLike)
        add(writer, start, length, T[1], (style.darkPocket || hipHop) ? 38 : 52);
    add(writer, start, length, T[2], quiet ? 36 : 48);
    // The draw is made only for a dark style that is neither hip-hop nor boombap-like; a brighter
    // one gets the fourth tone without touching the generator, so changing the order of these
    // tests shifts later draws.
    if (!hipHop && !pocketLike && (style.darkness < 0.55f || rng::unitFloat(writer.rngState) < 0.45f))
        add(writer, start, length, T[3], 42);
}

// Moves a line through the phrase without random draws. Position 0 enters two steps late, so its
// 14 steps end exactly on the bar line; position 2 lifts T[2] by an octave and adds a softer T[1].
void playStringsBar(MelodicWriter& writer, const ParsedStyle&, const MelodicSongPlan&, const MelodicLayer&,
                    const MelodicBar& bar)
{
    const int S = writer.step();
    const int q = bar.phrasePosition;
    const auto& T = bar.tones;
    const int pitch = q == 2 ? T[2] + 12 : (q == 1 ? T[1] : T[2]);
    add(writer, barStart(writer, bar.index) + (q == 0 ? 2 * S : 0), 14 * S, pitch, 56);
    if (q == 2)
        add(writer, barStart(writer, bar.index), 15 * S, T[1], 44);
}

// Tries the styles in a fixed order: sparse boombap and dark-pocket chords, hip-hop, the
// rhythm-index figures, and last a running eighth-note pattern. A dark-pocket style can also carry
// the family hiphop, so its test has to come before the hip-hop one.
void playPianoBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan, const MelodicLayer&,
                  const MelodicBar& bar)
{
    const int S = writer.step();
    const int q = bar.phrasePosition;
    const int b = bar.index;
    const auto& T = bar.tones;
    const StrumChord triad { T[0], T[1], T[2] };
    const bool dp = style.darkPocket;

    if (boomBapLike(style) || dp)
    {
        if (q == 1)
            return;
        strumBoomBapChord(writer, b, dp, 0, triad, 2, dp ? 68 : 72, dp ? 6 : 5);
        if (q == 0 || q == 2)
            strumBoomBapChord(writer, b, dp, 8, triad, (q == 2 && !dp) ? 3 : 2, dp ? 52 : 58, dp ? 5 : 4);
        if (q == 2 && !dp && rng::unitFloat(writer.rngState) < 0.45f)
            strumBoomBapChord(writer, b, dp, 12, triad, 2, 50, 3);
        return;
    }
    if (style.family == "hiphop")
    {
        strumHipHopChord(writer, b, 0, triad, 2, 76, 3);
        if (q != 1)
            strumHipHopChord(writer, b, 8, triad, 2, 62, 2);
        if (q == 2)
            strumHipHopChord(writer, b, 12, triad, 3, 54, 2);
        return;
    }
    const int r = plan.rhythmIndex;
    if (r >= 1 && !isOneOf(style.family, { "house", "edm" }))
    {
        // Indexes 1, 5 and 9 follow the contour, 2, 6 and 10 play the stabs, and 3, 4, 7 and 8
        // take block chords. Index 0, house and edm pass this block by and use the running pattern
        // at the end.
        switch (r % 4)
        {
            case 2:
            {
                struct Stab { int step; int length; int tone; int velocity; };
                static constexpr std::array<Stab, 4> kStabs { { { 2, 3, 0, 82 }, { 6, 2, 2, 70 }, { 10, 4, 1, 74 }, { 14, 2, 3, 66 } } };
                for (size_t i = 0; i < kStabs.size(); ++i)
                {
                    // The stab on step 14 sounds only in phrase position 2; it is the last entry,
                    // so leaving the loop drops nothing else.
                    if (i == 3 && q != 2)
                        break;
                    const Stab& stab = kStabs[i];
                    add(writer, (kStepsPerBar * b + stab.step) * S, stab.length * S, T[static_cast<size_t>(stab.tone)],
                        stab.velocity);
                }
                return;
            }
            case 1:
            {
                static constexpr std::array<int, 4> kFigureSteps { 0, 3, 8, 12 };
                static constexpr std::array<int, 4> kFigureVelocities { 80, 76, 72, 68 };
                for (size_t j = 0; j < kFigureSteps.size(); ++j)
                {
                    // Folds a contour value onto the root, third or fifth above the bar's degree:
                    // -4 becomes 4, leaves remainder 1 and so lies two scale steps up.
                    const int tone = 2 * (std::abs(plan.contour[j]) % 3);
                    add(writer, swungStepOnset(kStepsPerBar * b + kFigureSteps[j], S, style.swing), 3 * S,
                        plainDegreePitch(plan, bar.degree + tone), kFigureVelocities[j]);
                }
                return;
            }
            default:
            {
                strumPianoChord(writer, b, 0, triad, 3, 86, 4);
                strumPianoChord(writer, b, 8, triad, 2, 70, 3);
                if (r > 4 || q == 2)
                {
                    const StrumChord upper { T[2], T[3], std::min(std::max(T[0], -12) + 12, 127) };
                    strumPianoChord(writer, b, 12, upper, style.darkness >= 0.55f ? 2 : 3, 66, 3);
                }
                return;
            }
        }
    }
    for (int k = 0; k < 8; ++k)
    {
        // The eight notes read contour entries 0 to 4 and then 0 to 2 again, so the contour needs
        // at least five entries.
        const int offset = plan.contour[static_cast<size_t>(k < 5 ? k : k - 5)];
        // Adding 3 keeps the remainder from going negative for contour values down to -3: at k 0
        // with -2 it is 1, two scale steps above the bar's degree.
        const int m = (k + offset + 3) % 3;
        add(writer, swungStepOnset(kStepsPerBar * b + 2 * k, S, style.swing), 2 * S - 8,
            plainDegreePitch(plan, bar.degree + 2 * m), k % 2 == 0 ? 78 : 62);
    }
}

void playGuitarBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan, const MelodicLayer&,
                   const MelodicBar& bar)
{
    auto& state = writer.rngState;
    const int S = writer.step();
    const int q = bar.phrasePosition;
    const int b = bar.index;
    const int r = plan.rhythmIndex;
    const bool country = style.family == "country";
    const float feel = country ? 1.35f : (isOneOf(style.family, { "rock", "pop", "rnb", "funk", "gospel" }) ? 1.05f : 0.85f);
    const GuitarHits& hits = guitarHitsFor(style, r, b);

    const auto& T = bar.tones;
    std::vector<int> voices { std::clamp(country ? T[0] - 12 : T[0], 0, 127), std::clamp(T[1], 0, 127),
                              std::clamp(T[2], 0, 127) };
    int fourth = std::clamp(std::max(T[0], -12) + 12, 0, 127);
    bool hasFourth = true;
    // Outside country, at rhythm indexes up to 3, the octave root is kept for phrase position 2.
    // Other bars have three voices, or T[3] as a fourth in a dense style if the draw allows it.
    if (!country && r <= 3 && q != 2)
    {
        hasFourth = false;
        if (style.density > 0.65f && rng::unitFloat(state) < 0.45f)
        {
            hasFourth = true;
            fourth = std::clamp(T[3], 0, 127);
        }
    }
    if (hasFourth)
        voices.push_back(fourth);
    std::vector<int> upStroke = voices;
    // An up stroke meets the highest pitch first, while the down stroke keeps the order in which
    // the voices were added.
    std::stable_sort(upStroke.begin(), upStroke.end(), [](int a, int c) { return a > c; });

    const int hitLength = r > 4 ? S : (country ? 3 : 2) * S;
    const double swingShare = (country ? 1.15 : 1.0) * static_cast<double>(style.swing);
    // The feels 1.35, 1.05 and 0.85 give 7, 5 and 4, so country has the widest strum.
    const int w = roundFloat(5.0f * feel);
    const int gap = std::max(w, 2);
    const int spread = std::max(w, 3) + 2;
    const int baseVelocity = roundFloat(18.0f * style.energy + 68.0f);
    const int count = style.density < 0.45f ? hits.count - 1 : hits.count;

    for (int j = 0; j < count; ++j)
    {
        const bool down = j % 2 == 0;
        const int step = hits.steps[static_cast<size_t>(j)];
        // With energy 0.5 the base is 77: outside country and phrase position 2, the first down
        // stroke gets 83 and the up stroke after it 77 - 4 - 3 = 70. No limit is needed here
        // because writeStrings clamps each string.
        int h = baseVelocity + (down ? 6 : -4) - 3 * j;
        if (country && (j == 0 || j == 2))
            h += 5;
        if (q == 2)
            h += 4;
        const int jitter = country ? rng::below(state, 17) - 8 : rng::below(state, 13) - 6;
        const int t0 = swungStepOnset(kStepsPerBar * b + step, S, swingShare) + jitter;
        const int velocityStep = std::max(roundFloat(feel * (down ? 5.0f : 4.5f)), 3);
        writeStrings(writer, down ? voices : upStroke, t0, hitLength, StrumSpacing { gap, spread, velocityStep }, h);

        // Adds a passing note between two strums; the test on hits.count makes sure there is a
        // next step to take the middle from.
        if (!country && j < hits.count - 1 && style.density > 0.55f && rng::unitFloat(state) < 0.28f)
        {
            // For j 0, 1 and 2 this lies 2, 4 and 0 scale steps above the bar's degree; the
            // subtraction brings the third note back to the root instead of up to 6.
            const int degree = bar.degree + 2 + 2 * j - 6 * ((j + 1) / 3);
            const int middle = kStepsPerBar * b + (step + hits.steps[static_cast<size_t>(j + 1)]) / 2;
            const int start = std::max(swungStepOnset(middle, S, style.swing) + rng::below(state, 11) - 5, 0);
            add(writer, start, S, plainDegreePitch(plan, degree), std::clamp(h + rng::below(state, 9) - 22, 40, 78));
        }
    }
}

void playChordCompingBar(MelodicWriter& writer, const ParsedStyle& style, MelodicSongPlan& plan,
                         const MelodicLayer& layer, const MelodicBar& bar)
{
    auto& state = writer.rngState;
    const auto& articulation = layer.articulation;
    const auto& weights = plan.defaults.weights;
    const int q = bar.phrasePosition;
    const juce::String& roleWord = writer.part().role;

    const float restFactor = style.family == "trap" ? 1.15f : (style.family == "drill" ? 1.25f : 0.85f);
    // The draw stands first in the condition, so it is made in every bar, whatever the position or
    // role. A resting bar returns before a voicing is chosen and so keeps plan.compingTop from an
    // earlier bar.
    if (rng::unitFloat(state) < restFactor * weights[1] && layer.layerRole != ChordBed && q == 1)
        return;

    const auto& T = bar.tones;
    const bool extensions = articulation.allowExtensions || style.family == "rnb";
    const ChordVoicing voicing = chooseChordVoicing(T[0], T[1], T[2], T[3], extensions, plan.compingTop, state,
                                                    weights[3] * layer.complexityFactor, layer.density);
    writer.part().label = voicing.kindName;
    // An empty voicing leaves the old top in place, so the next bar still has a pitch to lead
    // from.
    if (!voicing.pitches.empty())
        plan.compingTop = voicing.pitches.back();

    const bool strong = q == 0 || q == 2;
    const float base = isOneOf(roleWord, { "pad", "strings" }) ? 52.0f : 72.0f;
    const float u = rng::unitFloat(state);
    // With base 72, accent 1.0, a bonus of 0.1 on a strong bar and a draw of 0.5 this is 79.2,
    // rounded to 79; the draw itself moves the factor by at most 0.02.
    const int v = std::max(roundFloat(base * (articulation.accent[static_cast<size_t>(q)]
                                              + (strong ? articulation.accentBonus : 0.0f) + (u - 0.5f) * 0.04f)),
                           1);
    const CompingBar comp { voicing,
                            std::min(v, kStringVelocityCap),
                            v,
                            articulation.sustain * (0.7f * articulation.legato + 0.65f),
                            0.25f * articulation.legato + 0.75f,
                            roundFloat(2.0f * articulation.humanize * static_cast<float>(articulation.humanizeTicks)),
                            strong };
    if (voicing.pitches.empty())
        return;

    // A Broken voicing decides this without a draw; otherwise a chopAffinity above 0.01 is the
    // chance that a chord of another kind is broken up.
    if (voicing.kind == ChordVoicingKind::Broken
        || (articulation.chopAffinity > 0.01f && rng::unitFloat(state) < articulation.chopAffinity))
    {
        compBroken(writer, style, plan, layer, bar, comp);
        return;
    }
    if (roleWord == "guitar" || style.family == "rnb")
    {
        // For the guitar role the layer role decides, since roleWord can't be piano as well; an
        // rnb piano needs only enough rake.
        const bool hits = articulation.rake > 0.2f
                       && (roleWord == "piano" || layer.layerRole == Accent || layer.layerRole == ChordBed);
        if (hits)
            compRepeatedHits(writer, style, plan, layer, bar, comp);
        else
            compSustained(writer, plan, layer, bar, comp);
        return;
    }
    compSingleStrum(writer, layer, bar, comp);
}
