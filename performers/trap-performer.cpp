/*
 * Builds one layer's events bar by bar, with a single hook chosen from the style's seed and kept
 * for all bars. For each bar that plays, perform gathers section, density, register and chord
 * tones into a TrapBar, then passes it to the one player that suits the part's role or text. The
 * players append to the shared result and advance the shared random state, so their draw order is
 * part of the outcome. Silent bars add a gap event and draw nothing here.
 */
#include "performers/chord-voicing.h"
#include "performers/genre-performer.h"
#include "performers/performer-steps.h"

#include "common/rounding.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"

#include <algorithm>

// The trap performer keeps room for the vocal hook: the lead repeats a short hook on the
// sixteenth grid, held back in develop bars and shifted in layer-shift bars; counters answer
// late in the bar, pads and keys mark the even bars only, and silenced bars are marked rests.

namespace
{
constexpr int kStepTicks = 240;
constexpr int kStepsPerBar = 16;
constexpr int kChordOffset = 3;
constexpr float kLeadDensity = 0.4f;
constexpr float kAirDensity = 0.55f;
constexpr float kKeysDensity = 0.28f;
constexpr int kHookVelocity = 82;
constexpr int kAnswerVelocity = 54;
constexpr int kPadVelocity = 38;
constexpr int kKeysVelocity = 60;
constexpr int kGapLength = 1920;
constexpr int kAccentedKind = 7;

// The values double as indices into TrapBar::tones, so their order must match the slots that
// perform fills through chordTones.
enum ChordTone : int
{
    Root,
    Third,
    Fifth,
    Seventh
};

// Holds a hook of up to five notes. Entries of steps and tones beyond the notes count are padding
// and are not played.
struct HookPattern
{
    int notes;
    std::array<int, 5> steps;
    std::array<ChordTone, 5> tones;
};

// The seed picks one by remainder, so changing the number or order of entries changes which hook
// an existing seed gives.
constexpr std::array<HookPattern, 4> kHooks { {
    { 4, { 0, 4, 8, 14, 0 }, { Root, Fifth, Root, Third, Root } },
    { 4, { 0, 3, 9, 12, 0 }, { Root, Seventh, Root, Fifth, Root } },
    { 3, { 0, 6, 10, 0, 0 }, { Root, Fifth, Root, Root, Root } },
    { 5, { 0, 4, 7, 11, 14 }, { Root, Fifth, Root, Seventh, Root } },
} };

// A snapshot of one bar, filled by perform before a player runs. The cue's velocity scale reaches
// the players through hookScale, which playHook alone reads.
struct TrapBar
{
    int bar;
    int section;
    int beat;
    float density;
    int registerSum;
    int hookScale;
    std::array<int, 4> tones;
};

// Plays the hook's notes at their steps, altering register, loudness or kind by section. For each
// note the velocity, length and timing draws come in that order.
void playHook(PerformanceResult& result, int layer, int role, const HookPattern& hook, int swingTicks,
              const FamilyArticulation& a, const TrapBar& c, uint64_t& state)
{
    // The second bar of each four becomes a marked rest of half a bar when density is below 0.55,
    // before any draw is made.
    if (c.bar % 4 == 1 && c.density < kAirDensity)
    {
        appendPerformanceEvent(result, gapEvent(role, layer, c.bar, kGapLength, "trap-air"));
        return;
    }
    // Develop drops the last note of the hook, so a four-note hook plays three and the three-note
    // one plays two.
    const int notes = c.section == PhraseSection::Develop ? hook.notes - 1 : hook.notes;
    for (int i = 0; i < notes; ++i)
    {
        const size_t n = static_cast<size_t>(i);
        // The opening note is lifted by an octave before the clamp, so a tone of 90 ends at 96
        // rather than 102.
        int pitch = std::clamp(c.tones[static_cast<size_t>(hook.tones[n])] + (i == 0 ? 12 : 0), 24, 96);
        const bool accented = i == 0 || i == 2;
        // Layer-shift bars drop the third note by an octave, with 24 as the floor. A pitch of 60
        // becomes 48 and one of 30 becomes 24.
        if (c.section == PhraseSection::LayerShift && i == 2)
            pitch = std::max(pitch - 12, 24);

        int velocity = accentVelocity(a, c.beat, c.hookScale, accented, state);
        if (c.section == PhraseSection::Cadence && i == 0)
            velocity = std::min(velocity + 10, 120);

        const int length = articulatedLength(a, accented ? 480 : 240, !accented, state);

        const int step = hook.steps[n] + kStepsPerBar * c.bar;
        // Bars add an even 16 steps, so the hook's own step decides the swing. Step 3 in bar 1 is
        // step 19, tick 4560, and is delayed; step 4 stays straight.
        const int swing = step % 2 != 0 ? swingTicks : 0;
        const int start = step * kStepTicks + swing + humanisingOffset(a, state);

        int kind = accented ? kAccentedKind : PerformanceKind::Note;
        // Cadence overrides the accented kind on the first note, which also gained up to 10 in
        // velocity above.
        if (c.section == PhraseSection::Cadence && i == 0)
            kind = PerformanceKind::Block;
        appendPerformanceEvent(result,
                               makePerformanceEvent(kind, role, layer, c.bar, start, length, pitch, velocity, "trap-hook"));
    }
}

// Adds one reply around step 11, tick 2640 of the bar. That step is odd, so the swing is added
// without a test. The first bar of each four and Establish bars return without a gap event.
void playAnswer(PerformanceResult& result, int layer, int role, int swingTicks, const FamilyArticulation& a,
                const TrapBar& c, uint64_t& state)
{
    if (c.bar % 4 == 0 || c.section == PhraseSection::Establish)
        return;
    const int velocity = accentVelocity(a, c.beat, kAnswerVelocity, false, state);
    const int pitch = std::clamp(c.tones[Fifth] + c.registerSum + 12, 24, 96);
    appendPerformanceEvent(result, makePerformanceEvent(PerformanceKind::Answer, role, layer, c.bar,
                                                        c.bar * kTicksPerBar + 2640 + swingTicks, 480, pitch, velocity,
                                                        "trap-ans"));
}

// Holds a low pair through even bars from tick 480 to 2640, which is where playAnswer's note would
// begin before swing. Odd bars add nothing.
void playPad(PerformanceResult& result, int layer, int role, const FamilyArticulation& a, const TrapBar& c,
             uint64_t& state)
{
    if (c.bar % 2 != 0)
        return;
    // The lower limits are applied before the subtraction so that both notes stay at 24 or above:
    // a root of 30 is first raised to 36 and ends at 24, and a fifth of 58 ends at 53.
    std::vector<int> pitches { std::max(c.tones[Root], 36) - 12, std::min(std::max(c.tones[Fifth], 29) - 5, 96) };
    const int velocity = accentVelocity(a, c.beat, kPadVelocity, false, state);
    PerformanceEvent pad = eventOfPitches(PerformanceKind::Roll, role, layer, c.bar, c.bar * kTicksPerBar + 480, 2160,
                                          std::move(pitches), velocity, "trap-pad");
    pad.rakeJitter = 1;
    appendPerformanceEvent(result, std::move(pad));
}

// Marks the start of even bars with root and third, if density reaches 0.28. The start takes
// neither swing nor humanising, so the stab sits exactly on the bar line.
void playKeys(PerformanceResult& result, int layer, int role, const FamilyArticulation& a, const TrapBar& c,
              uint64_t& state)
{
    if (c.bar % 2 != 0 || c.density < kKeysDensity)
        return;
    std::vector<int> pitches { std::clamp(c.tones[Root], 24, 96), std::clamp(c.tones[Third], 24, 96) };
    const int velocity = accentVelocity(a, c.beat, kKeysVelocity, true, state);
    PerformanceEvent keys = eventOfPitches(PerformanceKind::Voicing, role, layer, c.bar, c.bar * kTicksPerBar, 480,
                                           std::move(pitches), velocity, "trap-keys");
    keys.rake = 0.2f;
    keys.rakeJitter = 2;
    appendPerformanceEvent(result, std::move(keys));
}
} // namespace

juce::String TrapPerformer::id() const { return "performer.trap.hook-space"; }

void TrapPerformer::perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                            const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights&,
                            const std::vector<int>&, uint64_t& rngState) const
{
    const LayerRole role = layerRoleOfPart(part, layerIndex);
    const int bars = performedBars(style);
    // A seed of 6 gives index 2, the three-note hook. Choosing before the loop is what makes the
    // hook repeat across the layer.
    const HookPattern& hook = kHooks[style.seed % kHooks.size()];
    // No minimum applies here, so a style without swing stays straight. A swing of 0.5 gives 0.5 *
    // 0.38 * 84 = 15.96, rounded to 16 ticks.
    const int swingTicks = rounding::toIntHalfEven(style.swing * 0.38f * 240.0f * 0.35f);
    const juce::String& text = part.role;

    for (int bar = 0; bar < bars; ++bar)
    {
        const BarCue cue = barCueFor(phrase, bar, role, kLeadDensity);
        // This test precedes the choice of player, so bars silenced by the cue get a gap event
        // whatever the role.
        if (!cue.plays)
        {
            appendPerformanceEvent(result, gapEvent(role, layerIndex, bar, kGapLength, "trap-space"));
            continue;
        }
        TrapBar c {};
        c.bar = bar;
        c.section = phraseSectionOf(phrase, bar);
        c.beat = bar % 4;
        c.density = cue.density;
        c.registerSum = part.registerShift + cue.registerShift;
        c.hookScale = rounding::toIntHalfEven(static_cast<float>(kHookVelocity) * cue.velocityScale);
        // The shift passed in already holds the part and cue registers, so the tones arrive
        // transposed. This must run before the players, since the slots are zero until then.
        chordTones(style, bar, c.registerSum + kChordOffset, c.tones[Root], c.tones[Third], c.tones[Fifth],
                   c.tones[Seventh]);

        // Order decides when role and text disagree: a CounterMelody part called "bells" plays the
        // hook. A part that matches none of the four tests adds no events in bars that play.
        if (role == Lead || text == "lead" || text == "bells")
            playHook(result, layerIndex, role, hook, swingTicks, articulation, c, rngState);
        else if (role == CounterMelody || text == "counter")
            playAnswer(result, layerIndex, role, swingTicks, articulation, c, rngState);
        else if (role == Texture || text == "pad")
            playPad(result, layerIndex, role, articulation, c, rngState);
        else if (role == ChordBed || role == Accent || text == "piano")
            playKeys(result, layerIndex, role, articulation, c, rngState);
    }
}
