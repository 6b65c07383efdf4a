/*
 * Turns one layer of a song into timed performance events, one bar at a time.
 * RnBPerformer::perform hands over to the engine, which plans the chords, voices them, maps the
 * layer's role and text to a single branch, and then runs that branch's bar player for each
 * planned chord. The bar players share a bundle of references and append their events to the same
 * result. They also draw from one random state, so adding, dropping or reordering a draw changes
 * what follows for the same starting state.
 */
#include "performers/genre-performer.h"
#include "performers/performer-steps.h"
#include "performers/rnb-chord-voicing.h"

#include "common/rounding.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>

// The R&B performer plays harmony first: every call plans and voices the phrase's chords, then
// chord layers strike and roll the voicings, the lead sings chord tones with chromatic
// approaches, the counter answers the lead's last note and the texture holds a low wash.

namespace
{
// The grid has 16 steps of 240 ticks, so a bar spans 3840 ticks and a step's tick is (step + 16 *
// bar) * 240.
constexpr int kStepTicks = 240;
constexpr int kStepsPerBar = 16;
constexpr float kMinimumSwing = 0.22f;
constexpr int kChordVelocity = 70;
constexpr int kLeadVelocity = 78;
constexpr int kAnswerVelocity = 56;
constexpr int kWashVelocity = 44;
constexpr int kApproachKind = 9;
constexpr std::array<int, 3> kHitSteps { 0, 7, 12 };
constexpr std::array<int, 4> kLeadSteps { 2, 6, 10, 13 };

/** Swing ticks of a feel factor, never below the genre's minimum swing. */
int swingTicksOf(float swing, float feel)
{
    // A swing of 0 is lifted to 0.22, so with a feel of 1.12 the delay is 0.22 * 1.12 * 96 =
    // 23.65, rounded to 24 ticks.
    return rounding::toIntHalfEven(std::max(swing, kMinimumSwing) * feel * 240.0f * 0.4f);
}

// Bundles what the bar players need for one perform call. The members are references, some to
// locals of the engine, so a bundle must not outlive that call. A const RnbCall still lets the
// players append to result and advance state, because constness doesn't reach through a reference.
struct RnbCall
{
    PerformanceResult& result;
    int layer;
    LayerRole role;
    const PatternPart& part;
    const ParsedStyle& style;
    const FamilyArticulation& a;
    const PhrasePlan& phrase;
    const std::vector<int>& anchors;
    const std::vector<RnbBarChord>& chords;
    const std::vector<RnbVoicing>& voicings;
    uint64_t& state;
};

// Lays down one bar of chords: one to three strikes, with an extra low sustain in some sections.
// One accent velocity is drawn for the bar and shared by the strikes, while timing and length are
// drawn again for each.
void playChordBar(const RnbCall& call, int b, int swingTicks)
{
    const BarCue cue = barCueFor(call.phrase, b, call.role, 1.0f);
    if (!cue.plays)
    {
        appendPerformanceEvent(call.result, gapEvent(call.role, call.layer, b, 960, "rnb-rest"));
        return;
    }
    const RnbVoicing& v = call.voicings[static_cast<size_t>(b)];
    const int section = phraseSectionOf(call.phrase, b);
    const int scale = rounding::toIntHalfEven(static_cast<float>(kChordVelocity) * cue.velocityScale);

    // Density above 0.6 earns a third strike, but Establish and Cadence override this with one and
    // two, so the third is heard in the other sections alone.
    int hits = cue.density > 0.6f ? 3 : 2;
    if (section == PhraseSection::Establish)
        hits = 1;
    else if (section == PhraseSection::Cadence)
        hits = 2;

    int base = scale;
    if (section == PhraseSection::Develop)
        base += 9;
    else if (section == PhraseSection::Cadence)
        base -= 5;
    // The third bar of each group of four gets a lift of 4. At a cue scale of 1, a Develop bar
    // there asks for 70 + 9 + 4 = 83.
    const int velocityScale = b % 4 == 2 ? base + 4 : base;
    // The unclamped value is kept beside the clamped one because the sustain below derives its own
    // velocity from it.
    const int raw = rawAccentVelocity(call.a, b % 4, velocityScale, true, call.state);
    const int hitVelocity = std::clamp(raw, 1, 120);

    for (int h = 0; h < hits; ++h)
    {
        // Works on a copy, since the strikes may alter or move away the pitches while the bar's
        // voicing is read again by later strikes and the sustain.
        std::vector<int> pitches = v.pitches;
        if (section == PhraseSection::Develop && h == 2 && !pitches.empty())
            pitches.back() = std::min(pitches.back() + 2, 96);

        // Adding 16 steps per bar keeps the parity of the step, so of the hits at 0, 7 and 12 just
        // the second is swung. In bar 1 it sits on step 23, tick 5520, plus the swing.
        const int step = kHitSteps[static_cast<size_t>(h)] + kStepsPerBar * b;
        int start = step * kStepTicks;
        if (step % 2 != 0)
            start += swingTicks;
        // Develop anticipates its first strike by half a step. In bar 2 that gives 7680 - 120 =
        // 7560 before humanising, a tick inside the previous bar although the event keeps its own
        // bar number.
        if (section == PhraseSection::Develop && h == 0)
            start -= 120;
        // The closing strike of a Cadence is laid back by 80 ticks. With two hits this is the one
        // on step 7, so the delay comes on top of the swing.
        if (section == PhraseSection::Cadence && h == hits - 1)
            start += 80;
        start += humanisingOffset(call.a, call.state);

        // Layer-shift bars break the second strike into single notes 120 ticks apart, each 6
        // softer than the one before. Voicings with fewer than three notes skip this and are
        // struck as a chord.
        if (section == PhraseSection::LayerShift && h == 1 && pitches.size() >= 3)
        {
            for (size_t k = 0; k < pitches.size(); ++k)
            {
                const int kk = static_cast<int>(k);
                // The floor of 180 exceeds the 120-tick spacing, so neighbouring notes of the roll
                // overlap.
                const int length = std::max(articulatedLength(call.a, 720, k > 0, call.state), 180);
                appendPerformanceEvent(call.result,
                                       makePerformanceEvent(PerformanceKind::VoicingSingle, call.role, call.layer, b,
                                                            start + 120 * kk, length, pitches[k],
                                                            std::clamp(hitVelocity - 6 * kk, 1, 120), "rnb-arp"));
            }
            continue;
        }
        // The first strike asks for half a bar and later ones for 1200 ticks, before articulation
        // adjusts them.
        const int length = articulatedLength(call.a, h == 0 ? 1920 : 1200, h > 0, call.state);
        PerformanceEvent chord = eventOfPitches(PerformanceKind::Rake, call.role, call.layer, b, start, length,
                                                std::move(pitches), std::clamp(hitVelocity - 6 * h, 1, 120),
                                                "rnb-" + v.name);
        chord.rake = std::max(call.a.rake, 0.4f);
        chord.rakeJitter = call.a.humanizeTicks;
        appendPerformanceEvent(call.result, std::move(chord));
    }

    // Sections with few strikes get a soft bed beneath them, from tick 480 to 2880 of the bar,
    // provided the density is above 0.4. Its start and length are fixed and take no random draws.
    if ((section == PhraseSection::Establish || section == PhraseSection::Cadence) && cue.density > 0.4f)
    {
        // Takes at most the first three pitches. The limit by size keeps the end iterator valid
        // for shorter voicings, including an empty one.
        std::vector<int> low(v.pitches.begin(), v.pitches.begin() + std::min<std::ptrdiff_t>(3, std::ssize(v.pitches)));
        // The velocity sits 22 below the bar's accent and stays within 1 to 90: a raw value of 70
        // gives 48, 20 gives 1 and 130 gives 90.
        PerformanceEvent sustain = eventOfPitches(PerformanceKind::Roll, call.role, call.layer, b,
                                                  b * kTicksPerBar + 480, 2400, std::move(low),
                                                  raw < 23 ? 1 : std::min(raw, 112) - 22, "rnb-sustain");
        sustain.rake = 0.15f;
        sustain.rakeJitter = 2;
        appendPerformanceEvent(call.result, std::move(sustain));
    }
}

// Sings up to four chord tones in a bar, keeping the line close by comparing each note with the
// one before it. Cue lookup and events use Lead rather than the call's role, because a part can
// arrive here through its text alone.
void playLeadBar(const RnbCall& call, int b, int swingTicks)
{
    const LayerCue* cue = findLayerCue(call.phrase, b, Lead);
    // A missing cue counts as permission to play with neutral scale and no shift. The answer and
    // wash players treat a missing cue as silence instead.
    if (cue != nullptr && !cue->active)
    {
        appendPerformanceEvent(call.result, gapEvent(Lead, call.layer, b, 1440, "lead-space"));
        return;
    }
    const float velocityScale = cue != nullptr ? cue->velocityScale : 1.0f;
    const int shift = call.part.registerShift + (cue != nullptr ? cue->registerShift : 0);
    const RnbBarChord& c = call.chords[static_cast<size_t>(b)];
    const std::array<int, 4> tones { c.third, c.fifth, c.seventh, c.ninth };
    const int section = phraseSectionOf(call.phrase, b);
    int notes = 4;
    if (section == PhraseSection::Establish)
        notes = 2;
    else if (section == PhraseSection::Cadence)
        notes = 3;

    // Negative means no note has sounded yet in this bar. Pitches are clamped to 28 or more, so
    // the marker can't collide with a real one.
    int prev = -1;
    for (int k = 0; k < notes; ++k)
    {
        // Leaves a hole at the second note in the second bar of each four. The skip comes before
        // any draw and leaves prev alone, so the third note is measured against the first.
        if (b % 4 == 1 && k == 1)
            continue;
        const bool approach = section == PhraseSection::Develop && k == 0;
        int p = std::clamp(tones[static_cast<size_t>(k)] + shift, 28, 96);
        // A Develop bar enters a semitone below the third: with a third of 64 and no shift, 63
        // sounds first and 64 follows.
        if (approach)
            p = std::max(p - 1, 28);
        if (prev >= 0)
        {
            // A leap of more than 5 semitones becomes a whole step in the same direction. After
            // 64, a tone of 71 is sung as 66.
            if (std::abs(p - prev) > 5)
                p = std::clamp(p > prev ? prev + 2 : prev - 2, 28, 96);
            // The third note repeats its predecessor when the draw falls under 0.55. The test on k
            // comes first, so other notes use up no draw here.
            if (k == 2 && rng::unitFloat(call.state) < 0.55f)
                p = prev;
        }
        const int v = accentVelocity(call.a, b % 4, kLeadVelocity, k == 0, call.state);
        const int velocity = rounding::toIntHalfEven(velocityScale * static_cast<float>(v));
        const int length = articulatedLength(call.a, k == 0 ? 720 : 480, k > 0, call.state);
        const int step = kLeadSteps[static_cast<size_t>(k)] + kStepsPerBar * b;
        int start = step * kStepTicks + (step % 2 != 0 ? swingTicks : 0) + humanisingOffset(call.a, call.state);

        if (approach)
        {
            appendPerformanceEvent(call.result, makePerformanceEvent(kApproachKind, Lead, call.layer, b, start, 240, p,
                                                                     velocity, "rnb-approach"));
            // The approach takes the first 240 ticks, so the target note moves back by the same
            // amount and p returns to the true third. It is this target, not the approach, that
            // prev remembers for the next note.
            start += 240;
            p = std::clamp(c.third + shift, 28, 96);
        }
        appendPerformanceEvent(call.result, makePerformanceEvent(PerformanceKind::Note, Lead, call.layer, b, start,
                                                                 length, p, velocity, "rnb-lead"));
        prev = p;
    }
}

// Adds one short reply late in the bar and, in Develop, perhaps a closing fill. It stays silent,
// without a marked rest, in Establish bars or when no active CounterMelody cue exists.
void playAnswerBar(const RnbCall& call, int b, int answerOffset)
{
    const LayerCue* cue = findLayerCue(call.phrase, b, CounterMelody);
    const int section = phraseSectionOf(call.phrase, b);
    if (cue == nullptr || !cue->active || section == PhraseSection::Establish)
        return;
    const RnbBarChord& c = call.chords[static_cast<size_t>(b)];
    // The anchor list may be shorter than the chord list. Bars beyond its end fall back to an
    // octave above the chord root.
    const int anchor = b < static_cast<int>(call.anchors.size()) ? call.anchors[static_cast<size_t>(b)] : c.root + 12;

    const int t = rng::topBits2(call.state);
    const int raw = rawAccentVelocity(call.a, b % 4, kAnswerVelocity, false, call.state);
    const int velocity = rounding::toIntHalfEven(cue->velocityScale * static_cast<float>(std::clamp(raw, 1, 120)));
    // The parity of the draw turns the base offset of 4 into 7 or 2, so an anchor of 60 with no
    // shifts is answered by 67 or 62.
    const int pitch = std::clamp(anchor + call.part.registerShift + 4 + cue->registerShift + (t % 2 != 0 ? 3 : -2), 28, 96);
    appendPerformanceEvent(call.result, makePerformanceEvent(PerformanceKind::Answer, CounterMelody, call.layer, b,
                                                             b * kTicksPerBar + answerOffset, 720, pitch, velocity,
                                                             "rnb-answer"));
    if (section == PhraseSection::Develop && rng::unitFloat(call.state) < 0.4f)
    {
        // The fill is the fifth an octave up on step 14, ending with the bar. Its velocity is the
        // raw accent less 6, held within 1 to 85, and ignores the cue's scale.
        const int fillPitch = std::clamp(c.fifth + call.part.registerShift + 12 + cue->registerShift, 28, 96);
        appendPerformanceEvent(call.result, makePerformanceEvent(PerformanceKind::Note, CounterMelody, call.layer, b,
                                                                 b * kTicksPerBar + 3360, 480, fillPitch,
                                                                 raw < 7 ? 1 : std::min(raw, 91) - 6, "rnb-fill"));
    }
}

// Holds the first two notes of the voicing under the bar, starting three steps late in Establish.
void playWashBar(const RnbCall& call, int b)
{
    const LayerCue* cue = findLayerCue(call.phrase, b, Texture);
    if (cue == nullptr || !cue->active)
        return;
    const RnbVoicing& v = call.voicings[static_cast<size_t>(b)];
    std::vector<int> pitches(v.pitches.begin(), v.pitches.begin() + std::min<std::ptrdiff_t>(2, std::ssize(v.pitches)));
    // Drops the first note by an octave. Raising it to 40 before subtracting keeps the result at
    // 28 or above: 52 becomes 40, while 35 becomes 28.
    if (!pitches.empty())
        pitches.front() = std::min(std::max(pitches.front(), 40) - 12, 96);
    const int length = std::max(articulatedLength(call.a, 3120, false, call.state), 780);
    const int v44 = accentVelocity(call.a, b % 4, kWashVelocity, true, call.state);
    const int velocity = rounding::toIntHalfEven(cue->velocityScale * static_cast<float>(v44));
    const int start = b * kTicksPerBar + (phraseSectionOf(call.phrase, b) == PhraseSection::Establish ? 720 : 0);
    PerformanceEvent wash = eventOfPitches(PerformanceKind::Roll, Texture, call.layer, b, start, length,
                                           std::move(pitches), velocity, "rnb-wash");
    wash.rakeJitter = 2;
    appendPerformanceEvent(call.result, std::move(wash));
}

enum class RnbBranch
{
    Chords,
    Lead,
    Answers,
    Wash
};

// The first match wins, so role and text can compete. A Bed called "lead" plays chords, and a
// Texture called "ep" plays chords if w is above 0.55 but otherwise falls through to the wash.
// Anything unrecognised plays chords.
RnbBranch branchOf(LayerRole role, const juce::String& text, float w)
{
    if (role == Bed || role == ChordBed || text == "piano" || text == "guitar")
        return RnbBranch::Chords;
    if (role == Texture && w > 0.55f && (text == "ep" || text == "keys"))
        return RnbBranch::Chords;
    if (role == Lead || text == "lead")
        return RnbBranch::Lead;
    if (role == CounterMelody || text == "counter")
        return RnbBranch::Answers;
    if (role == Texture || text == "pad" || text == "strings")
        return RnbBranch::Wash;
    return RnbBranch::Chords;
}

/** The harmony-first body of the R&B performer. */
struct RnBHarmonyEngine
{
    static void perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                        const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                        const std::vector<int>& barAnchors, uint64_t& rngState)
    {
        // Planning and voicing run before the branch is chosen and take the random state in this
        // order, whichever branch follows. Skipping them for a lead layer could shift its later
        // draws.
        const std::vector<RnbBarChord> chords = planRnbHarmony(style, rngState);
        const std::vector<RnbVoicing> voicings = voiceRnbChord(chords, rngState, weights[0]);
        const LayerRole role = layerRoleOfPart(part, layerIndex);
        // The values fill the members by position, so this order must follow the declaration of
        // RnbCall.
        const RnbCall call { result, layerIndex, role, part, style, articulation, phrase, barAnchors, chords, voicings,
                             rngState };
        const RnbBranch branch = branchOf(role, part.role, weights[0]);
        const int chordSwing = swingTicksOf(style.swing, 1.12f);
        const int leadSwing = swingTicksOf(style.swing, 1.1f);
        // The answer falls on step 10, tick 2400, plus its own swing. At the minimum swing that is
        // 2424.
        const int answerOffset = rounding::toIntHalfEven(std::max(style.swing, kMinimumSwing) * 1.15f * 240.0f * 0.4f) + 2400;

        // The chord count sets the number of bars, and the same index reads the voicings, so
        // voicings needs an entry for each chord.
        for (int b = 0; b < static_cast<int>(chords.size()); ++b)
        {
            switch (branch)
            {
            case RnbBranch::Chords: playChordBar(call, b, chordSwing); break;
            case RnbBranch::Lead: playLeadBar(call, b, leadSwing); break;
            case RnbBranch::Answers: playAnswerBar(call, b, answerOffset); break;
            case RnbBranch::Wash: playWashBar(call, b); break;
            }
        }
    }
};
} // namespace

juce::String RnBPerformer::id() const { return "performer.rnb.harmony-first"; }

void RnBPerformer::perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                           const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                           const std::vector<int>& barAnchors, uint64_t& rngState) const
{
    RnBHarmonyEngine::perform(result, layerIndex, part, style, articulation, phrase, weights, barAnchors, rngState);
}
