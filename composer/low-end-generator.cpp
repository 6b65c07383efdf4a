/*
 * Fills the low end of an arrangement from a parsed style, on either the 808 track or the bass
 * track, and clears the other. LowEndWriter picks the owning track once, then walks the bars and
 * builds main and fill notes in a TrackBuilder, which is committed to the song. On the 808 track
 * the committed notes are then cut down so that notes without a glide do not sound together. A
 * collision report on the result goes to the trace. Patterns share one random state, so the order
 * and number of draws affect the notes that follow.
 */
#include "composer/low-end-generator.h"

#include "common/integer-division.h"
#include "common/rounding.h"
#include "common/trace-sink.h"
#include "genres/genre-router.h"
#include "genres/take-logs.h"
#include "composer/drum-pattern-generator.h"
#include "composer/track-builder.h"
#include "composer/family-words.h"
#include "song/seeded-random.h"
#include "composer/studio-context.h"
#include "sounds/eight08-calibration.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int kStepsPerBar = 16;
constexpr int kMaxBassVariant = 7;
constexpr uint32_t kBit30 = 1u << 30;

constexpr int kLowestFitFloor = 12;
constexpr int kHighestFitFloor = 72;
constexpr int kHighestFitCeiling = 84;

// The escaped bytes are UTF-8, so this text has to be wrapped in CharPointer_UTF8 when it becomes
// a juce::String.
constexpr const char* kOwnerLineTail = " (ONE LF role \xe2\x80\x94 Bass track cleared when 808 owns)";

enum class LowGroup
{
    trap808,
    drill808,
    other808,
    bass
};

struct OwnerRow
{
    LowGroup group;
    const char* role;
    float mainGain;
    float fillGain;
};

// Rows are looked up by the numeric value of LowGroup, so they must stay in the order of the enum.
constexpr std::array<OwnerRow, 4> kOwners { {
    { LowGroup::trap808, "808", 0.88f, 0.55f },
    { LowGroup::drill808, "808", 0.88f, 0.55f },
    { LowGroup::other808, "808", 0.84f, 0.58f },
    { LowGroup::bass, "bass", 1.0f, 0.78f },
} };

struct AmapianoRow
{
    // Counts steps across two bars, 0 to 31: position 21 is step 5 of the odd bar.
    int position;
    int lengthSteps;
    int degreeOffset;
    int velocity;
};

constexpr std::array<AmapianoRow, 7> kLogDrumA { { { 0, 3, 0, 105 }, { 7, 2, 4, 91 }, { 12, 2, 0, 98 }, { 16, 2, 0, 103 },
                                                   { 21, 2, 0, 84 }, { 27, 2, 4, 95 }, { 30, 2, 0, 98 } } };
constexpr std::array<AmapianoRow, 7> kLogDrumB { { { 0, 2, 0, 108 }, { 6, 2, 0, 88 }, { 11, 3, 4, 96 }, { 18, 2, 0, 96 },
                                                   { 23, 2, 0, 82 }, { 26, 2, 4, 92 }, { 30, 2, 0, 101 } } };


LowGroup lowGroupFor(const ParsedStyle& style)
{
    // This test comes first, so a trap or drill family without an 808 still ends up in the bass
    // group.
    if (!style.uses808)
        return LowGroup::bass;
    if (isOneOf(style.family, { "trap", "phonk", "ukdrill" }))
        return LowGroup::trap808;
    if (style.family == "drill")
        return LowGroup::drill808;
    return LowGroup::other808;
}

struct PitchRange
{
    int low;
    int high;

    // Moves a pitch by whole octaves, rounding the count up, so with a low of 24 a pitch of 20
    // becomes 32. If the range is narrower than an octave no octave may fit, and the clamp then
    // gives up the note name: in 30 to 36, 25 goes to 37, back to 25, and ends at 30.
    int fit(int pitch) const
    {
        if (pitch < low)
            pitch += 12 * ((low - pitch + 11) / 12);
        if (pitch > high)
            pitch -= 12 * ((pitch - high + 11) / 12);
        return std::clamp(pitch, low, high);
    }
};

/** The pitches of one bar: root, third, fifth, next bar's root and the root an octave up. */
struct BarPitches
{
    int root;
    int third;
    int fifth;
    int next;
    int octave;
};

// Writes the patterns for the whole song into its builder; the caller commits them afterwards. It
// holds references to the song, style, random state and studio, which must outlive it. Members are
// initialized in declaration order, so group has to stay declared ahead of owner, builder and
// patchId, which are derived from it.
class LowEndWriter
{
public:
    LowEndWriter(Arrangement& songToFill, const ParsedStyle& styleToUse, uint64_t& randomState, StudioContext& studioToUse)
        : song(songToFill), style(styleToUse), state(randomState), studio(studioToUse), group(lowGroupFor(styleToUse)),
          owner(kOwners[static_cast<size_t>(group)]),
          builder(songToFill, group == LowGroup::bass ? TrackId::Bass : TrackId::Eight08s), step(songToFill.ppq / 4),
          mode(modeInfo(styleToUse.scaleIndex)),
          octaveBase(isOneOf(styleToUse.family, { "trap", "drill", "phonk" }) ? 1 : 2),
          bassVariant(std::clamp(static_cast<int>(styleToUse.bassPattern), 0, kMaxBassVariant)),
          patchId(group == LowGroup::bass ? songToFill.bassPatchId : songToFill.eight08PatchId)
    {
        if (is808())
        {
            // Calibration has to be loaded before the profile lookup.
            ensureEight08CalibrationLoaded(studio.eight08Calibration);
            const auto profile = lookupEight08Profile(studio.eight08Calibration, song.eight08PatchId);
            // Taking the minimum and maximum accepts a profile whose bounds are swapped: 60 and 20
            // give a range of 20 to 60. The clamps then hold low within 12 to 72 and high within
            // 12 to 84.
            range.low = std::clamp(std::min(profile.usableLow, profile.usableHigh), kLowestFitFloor, kHighestFitFloor);
            range.high = std::clamp(std::max(profile.usableLow, profile.usableHigh), kLowestFitFloor, kHighestFitCeiling);
        }
        // The main part is added before any fill, because mainNote writes to parts[0].
        addBuilderPart(builder, owner.role, owner.mainGain);
        builder.parts.reserve(2);
    }

    void writeBars()
    {
        for (int bar = 0; bar < song.bars; ++bar)
        {
            b = bar;
            pitches = barPitches(bar);
            // Jersey and amapiano are tested before the group, so they keep their own rhythm
            // whether the 808 or the bass plays it.
            if (style.family == "jersey")
                writeJerseyBar();
            else if (style.family == "amapiano")
                writeAmapianoBar();
            else if (group == LowGroup::trap808)
                writeTrap808Bar();
            else if (group == LowGroup::drill808)
                writeDrill808Bar();
            else if (group == LowGroup::other808)
                writeOther808Bar();
            else
                writeBassBar();
        }
    }

    TrackBuilder& trackBuilder() { return builder; }
    TrackId ownerTrack() const { return builder.track; }

private:
    Arrangement& song;
    const ParsedStyle& style;
    uint64_t& state;
    StudioContext& studio;
    LowGroup group;
    const OwnerRow& owner;
    TrackBuilder builder;
    int step;
    const ModeInfo& mode;
    int octaveBase;
    int bassVariant;
    juce::String patchId;
    PitchRange range { 24, 48 };
    // Stays negative until the first fill note. An index is kept rather than a pointer because
    // adding a part may move the vector's elements.
    int fillPartIndex = -1;
    int engineEnabled = -1; // asked once, only by the patterns that depend on it
    int b = 0;
    BarPitches pitches {};

    static constexpr int kNoGlide = -1;

    bool is808() const { return group != LowGroup::bass; }

    // Floor division keeps the index inside the mode for negative degrees. In a seven-step mode,
    // degree -1 gives octave -1 and index 6, while degree 8 gives octave 1 and index 1.
    int degreePitch(int degree) const
    {
        const int count = mode.count;
        const int octave = floorDivide(degree, count);
        const int index = degree - octave * count;
        return (octaveBase + octave) * 12 + mode.steps[static_cast<size_t>(index)] + song.rootNote;
    }

    BarPitches barPitches(int bar) const
    {
        // The four degrees repeat, and the next root wraps with them: bar 3 leads to degrees[0].
        const int degree = style.degrees[static_cast<size_t>(bar % 4)];
        const int nextDegree = style.degrees[static_cast<size_t>((bar + 1) % 4)];
        const int root = degreePitch(degree);
        return { root, degreePitch(degree + 2), degreePitch(degree + 4), degreePitch(nextDegree), root + 12 };
    }

    bool performanceEngine()
    {
        if (engineEnabled < 0)
        {
            auto& records = studio.composition;
            engineEnabled = performanceEngineEnabled(style, records.listening, records.lastGenreRoute) ? 1 : 0;
        }
        return engineEnabled == 1;
    }

    // Each draw advances the shared state. Conditions such as lastBarOfFour() && draw() skip the
    // draw when the left side is false, so swapping the operands would change the rest of the
    // song.
    float draw() { return rng::unitFloat(state); }
    bool drawBit30() { return (rng::bits32(state) & kBit30) != 0; }

    int swingTicks(double factor) const { return swingDelayTicks(style.swing * factor, step); }
    int barStart() const { return b * kStepsPerBar * step; }
    int at(int stepInBar) const { return barStart() + stepInBar * step; }
    // Swing delays odd steps only; even steps stay on the grid whatever the factor.
    int atSwung(int stepInBar, double factor) const { return at(stepInBar) + (stepInBar % 2 == 1 ? swingTicks(factor) : 0); }
    int steps(int count) const { return count * step; }
    // A bar is four quarter notes, and the result is truncated: 0.8 at 96 ticks per quarter gives
    // 307.
    int barFraction(double fraction) const { return static_cast<int>(fraction * 4 * song.ppq); }

    static int clampedPitch(int pitch) { return std::clamp(pitch, 0, 127); }
    // Gives a note leading towards the next bar's root, measured in semitones from the current
    // root. With a root of 36 and offsets of 2 and 2, a next root of 41 gives 38 and one of 31
    // gives 34; an equal root also goes down.
    int stepAbove(int upAbove, int downBelow) const
    {
        return clampedPitch(pitches.root < pitches.next ? pitches.root + upAbove : pitches.root - downBelow);
    }

    // Only 808 notes are folded into the calibrated range; bass notes are just held to 0 to 127.
    int fittedPitch(int pitch) const { return clampedPitch(is808() ? range.fit(pitch) : pitch); }

    PatternPart& fillPart()
    {
        // The fill part is created on first use, so a song that never plays a fill gets no fill
        // part.
        if (fillPartIndex < 0)
        {
            addBuilderPart(builder, "fill", owner.fillGain);
            fillPartIndex = static_cast<int>(builder.parts.size()) - 1;
        }
        return builder.parts[static_cast<size_t>(fillPartIndex)];
    }

    // The part must be an element of builder.parts, because the channel comes from its address:
    // parts[0] gives channel 1. makeMonophonic later relies on that channel to rank notes and to
    // sort them back into parts. The note is stored twice, in the part and in the builder's
    // pattern.
    void addLowNote(PatternPart& part, int start, int length, int pitch, int velocity, int glide)
    {
        NoteEvent note;
        note.start = std::max(0, start);
        note.dur = std::max(1, length);
        note.pitch = fittedPitch(pitch);
        note.vel = std::clamp(velocity, 1, 127);
        note.ch = static_cast<int>(&part - builder.parts.data()) + 1;
        // A negative slide means no glide. A real target is fitted like the pitch itself, so both
        // ends of the glide stay in range.
        note.slide = glide < 0 ? -1.0f : static_cast<float>(fittedPitch(glide));
        note.patchId = patchId;
        note.gain = part.gain;
        part.notes.push_back(note);
        builder.pattern.notes.push_back(note);
    }

    void mainNote(int start, int length, int pitch, int velocity, int glide = kNoGlide)
    {
        addLowNote(builder.parts[0], start, length, pitch, velocity, glide);
    }

    void fillNote(int start, int length, int pitch, int velocity, int glide = kNoGlide)
    {
        auto& part = fillPart();
        addLowNote(part, start, length, pitch, velocity, glide);
    }

    // The rnb steps of the engine-driven pattern carry a little more swing on odd steps.
    void bassStep(int stepInBar, int lengthSteps, int pitch, int velocity, int glide = kNoGlide)
    {
        mainNote(atSwung(stepInBar, 1.05), steps(lengthSteps), pitch, velocity, glide);
    }

    void writeJerseyBar()
    {
        // An eighth of a step is cut from each note to leave a gap: with 24 ticks per step, three
        // steps last 69 ticks.
        const int shorten = step / 8;
        const int r = pitches.root;
        mainNote(at(0), steps(3) - shorten, r, 102);
        mainNote(at(4), steps(3) - shorten, r, 92);
        mainNote(at(8), steps(2) - shorten, r, 98);
        mainNote(atSwung(11, 0.28), steps(2) - shorten, r, 88);
        mainNote(at(14), steps(2) - shorten, r, 95);
    }

    void writeAmapianoBar()
    {
        // The parity of the seed picks one table for the whole song. Each table spans two bars,
        // and the bar's parity selects which half is played.
        const auto& table = style.seed % 2 == 0 ? kLogDrumA : kLogDrumB;
        const int degree = style.degrees[static_cast<size_t>(b % 4)];
        for (const auto& row : table)
        {
            if (row.position / kStepsPerBar != b % 2)
                continue;
            const int stepInBar = row.position % kStepsPerBar;
            // Testing the two-bar position for oddness equals testing the step in the bar, since a
            // bar has an even 16 steps.
            const int start = at(stepInBar) + (row.position % 2 == 1 ? swingTicks(1.0) : 0);
            mainNote(start, steps(row.lengthSteps) - step / 8, degreePitch(degree + row.degreeOffset), row.velocity);
        }
    }

    // Folds variants 0 to 7 onto six patterns, so 6 and 7 replay patterns 0 and 1. The
    // five-pattern version below sends 5, 6 and 7 to 0, 1 and 2.
    int trapVariant() const { return bassVariant < 6 ? bassVariant : bassVariant - 6; }
    int otherVariant() const { return bassVariant < 5 ? bassVariant : bassVariant - 5; }
    bool oddBar() const { return b % 2 == 1; }
    bool lastBarOfFour() const { return b % 4 == 3; }

    void writeTrap808Bar()
    {
        const auto& [R, T, F, N, O] = pitches;
        const int p = trapVariant();
        switch (p)
        {
            case 0:
                // The glide to the next root can occur only in the fourth bar of each group, which
                // is also the only bar where this pattern draws for it.
                mainNote(at(0), barFraction(0.8), R, 108, lastBarOfFour() && draw() < 0.55f ? N : kNoGlide);
                break;
            case 1:
                mainNote(at(0), steps(8), R, 106);
                if (oddBar())
                    mainNote(at(10), steps(4), F, 88);
                else if (draw() < 0.4f)
                    fillNote(at(12), steps(2), O, 74);
                break;
            case 2:
                mainNote(at(0), steps(3), R, 104);
                mainNote(at(6), steps(3), F, 90);
                mainNote(at(12), steps(2), stepAbove(2, 2), 78, N);
                break;
            case 3:
            {
                mainNote(at(0), steps(6), R, 108);
                int glide = kNoGlide;
                // The draw comes first in the fourth bar. That bar is odd too, so when the draw
                // fails the glide still goes to the octave.
                if (lastBarOfFour() && draw() < 0.55f)
                    glide = N;
                else if (oddBar())
                    glide = O;
                mainNote(at(8), steps(5), O, 82, glide);
                break;
            }
            case 4:
                mainNote(at(0), steps(4), R, 106);
                if (draw() < 0.45f)
                    fillNote(at(5), steps(1), T, 66);
                mainNote(at(8), steps(5), R, 100);
                break;
            default:
                // A short note three semitones low slides up into the root. The length of the root
                // note subtracts its three-step offset, so 0.64 or 0.72 marks where it ends in the
                // bar, not how long it lasts.
                mainNote(at(0), steps(2), R - 3, 86, R);
                mainNote(at(3), barFraction(0.64 + 0.08 * (b % 2)) - steps(3), R, 108, N);
                break;
        }
        if (style.energy > 0.65f && oddBar() && p != 2 && draw() < 0.28f)
        {
            // This uses the unfolded variant, so 0, 3 and 6 place the fill on step 11, which
            // swings, and the others on step 10, which does not.
            const int fillStep = bassVariant % 3 == 0 ? 11 : 10;
            fillNote(atSwung(fillStep, 1.0), steps(1), F, 68);
        }
    }

    // Shares the six-way folding with the trap patterns but makes no random draws, so these bars
    // leave the state untouched.
    void writeDrill808Bar()
    {
        const auto& [R, T, F, N, O] = pitches;
        switch (trapVariant())
        {
            case 0:
                mainNote(at(0), steps(2), R - 5, 84, R);
                mainNote(at(2), barFraction(0.72) - steps(2), R, 110, lastBarOfFour() ? N : kNoGlide);
                break;
            case 1:
                mainNote(at(0), steps(7), R, 108);
                // Outside the fourth bar the fifth glides to its own pitch. The pitch does not
                // move, but the note counts as a glide, which exempts it from the trimming in
                // makeMonophonic.
                if (oddBar())
                    mainNote(at(11), steps(4), F, 90, lastBarOfFour() ? N : F);
                break;
            case 2:
                mainNote(at(0), steps(3), R, 106);
                mainNote(at(8), steps(3), F, 88);
                mainNote(at(13), steps(2), stepAbove(2, 2), 76, N);
                break;
            case 3:
                mainNote(at(0), steps(4), R, 104);
                mainNote(at(8), steps(6), R, 100, N);
                break;
            case 4:
                mainNote(at(0), steps(3), R, 108);
                mainNote(at(9), steps(5), R, 102, lastBarOfFour() ? N : kNoGlide);
                break;
            default:
                mainNote(at(0), steps(2), R - 7, 82, R);
                mainNote(at(3), barFraction(0.58 + 0.1 * (b % 2)) - steps(3), R, 110, N);
                break;
        }
        (void) T;
        (void) O;
    }

    void writeOther808Bar()
    {
        const auto& [R, T, F, N, O] = pitches;
        const int q = otherVariant();
        switch (q)
        {
            case 0:
                mainNote(at(0), steps(2), R, 102);
                mainNote(at(8), steps(2), F, 88);
                mainNote(at(10), steps(2), R, 84);
                break;
            case 1:
                mainNote(at(0), steps(3), R, 100);
                mainNote(at(6), steps(1), R, 78);
                mainNote(at(12), steps(2), oddBar() ? R : F, 86);
                break;
            case 2:
                mainNote(at(0), steps(2), R, 102);
                mainNote(at(4), steps(1), T, 68);
                mainNote(at(8), steps(2), F, 90);
                mainNote(at(14), steps(1), clampedPitch(N), 70);
                break;
            case 3:
                mainNote(at(0), steps(3), R, 100);
                mainNote(at(8), steps(2), R, 86);
                mainNote(at(12), steps(2), stepAbove(2, 1), 74, N);
                break;
            default:
                mainNote(at(0), steps(2), R, 102);
                if (!oddBar())
                    mainNote(atSwung(7, 0.35), steps(1), F, 72);
                mainNote(at(10), steps(2), F, 86);
                if (oddBar())
                    mainNote(at(14), steps(1), clampedPitch(N), 72);
                break;
        }
        (void) O;
        // Pattern 2 already ends on the next root at step 14, so it gets no fill and makes no
        // draw. The fill's glide targets its own pitch, which marks it as a glide for
        // makeMonophonic.
        if (q != 2 && lastBarOfFour() && draw() < 0.4f)
            fillNote(at(14), steps(1), clampedPitch(N), 66, N);
    }

    void writeBoombapBar()
    {
        const auto& [R, T, F, N, O] = pitches;
        // The engine opens a fifth pattern and changes the folding: variant 6 maps to 1 with it
        // and to 2 without it. The default case is therefore reached only with the engine on.
        const int index = performanceEngine() ? otherVariant() : bassVariant % 4;
        bool fillChance = true;
        switch (index)
        {
            case 0:
                mainNote(at(0), steps(3), R, 100);
                mainNote(atSwung(7, 0.55), steps(2), oddBar() ? T : R, 86);
                mainNote(at(10), steps(2), F, 82);
                break;
            case 1:
                mainNote(at(0), steps(4), R, 98);
                mainNote(at(8), steps(3), F, 88);
                if (oddBar())
                    mainNote(at(14), steps(1), clampedPitch(R < N ? N - 2 : N), 72);
                // Clearing the flag also skips the draw below, so patterns 1 and 3 never advance
                // the random state.
                fillChance = false;
                break;
            case 2:
                mainNote(at(0), steps(3), R, 100);
                mainNote(at(6), steps(2), R, 84);
                // The root is chosen only for variant 7 with the engine on, because 2 and 6, the
                // other variants that reach this case, are even.
                mainNote(at(10), steps(2), bassVariant % 2 == 1 ? R : F, 80);
                break;
            case 3:
                mainNote(at(0), steps(3), R, 98);
                mainNote(at(4), steps(1), T, 70);
                mainNote(at(8), steps(3), F, 86);
                if (lastBarOfFour())
                    mainNote(at(14), steps(1), clampedPitch(N), 68);
                fillChance = false;
                break;
            default:
                mainNote(at(0), steps(3), R, 100);
                mainNote(atSwung(7, 0.55), steps(1), R, 78);
                mainNote(at(10), steps(2), F, 84);
                mainNote(at(14), steps(1), clampedPitch(N), 70);
                break;
        }
        (void) O;
        if (fillChance && lastBarOfFour() && draw() < 0.45f)
            fillNote(at(14), steps(1), clampedPitch(N), 64, N);
    }

    void writeHousePulses()
    {
        const auto& [R, T, F, N, O] = pitches;
        // Pulses fall on straight eighths with no swing, and each ends 18 ticks early, so the
        // eighth must be longer than that for a usable length.
        const int half = song.ppq / 2;
        for (int k = 0; k < 8; ++k)
        {
            const int start = barStart() + k * half;
            if (k % 2 == 0)
                mainNote(start, half - 18, R, 104);
            else if (style.energy <= 0.6f)
                mainNote(start, half - 18, R, 72);
            else if (k == 1 || k == 5)
                mainNote(start, half - 18, style.bassPattern < 4 ? O : F, 72);
            else
                mainNote(start, half - 18, O, 72);
        }
        (void) T;
        (void) N;
    }

    void rnbFillTail()
    {
        // Reached from patterns 0 to 2 only. Pattern 3 has no such tail, and the default case
        // writes its own step 15 into the main part.
        if (lastBarOfFour())
            fillNote(atSwung(15, 1.0), steps(1), clampedPitch(pitches.next), 64, pitches.next);
    }

    void writeRnbEngineBar()
    {
        const auto& [R, T, F, N, O] = pitches;
        switch (otherVariant())
        {
            case 0:
                bassStep(0, 5, R, 100);
                bassStep(7, 2, oddBar() ? F : T, 78);
                bassStep(12, 3, F, 86);
                rnbFillTail();
                break;
            case 1:
                bassStep(0, 4, R, 98);
                bassStep(7, 1, stepAbove(2, 1), 70);
                bassStep(8, 3, F, 84);
                if (oddBar())
                    bassStep(14, 1, clampedPitch(N), 66, N);
                rnbFillTail();
                break;
            case 2:
                bassStep(0, 3, R, 100);
                bassStep(8, 2, T, 74);
                bassStep(12, 3, F, 86);
                rnbFillTail();
                break;
            case 3:
                bassStep(0, 4, R, 100);
                bassStep(6, 2, O, 72);
                bassStep(10, 2, F, 82);
                bassStep(14, 1, stepAbove(2, 2), 68, N);
                break;
            default:
                bassStep(0, 3, R, 98);
                bassStep(4, 1, T, 66);
                bassStep(8, 3, F, 84);
                if (lastBarOfFour())
                    bassStep(15, 1, clampedPitch(N), 62, N);
                break;
        }
    }

    void writeBassBar()
    {
        const auto& family = style.family;
        const auto& [R, T, F, N, O] = pitches;
        const bool flag2 = bassVariant % 2 == 1;
        // The order of these tests decides the pattern. A bassPattern of 4 gives house pulses to
        // any family except boombap, while 7 or more gives the funk line only to families that no
        // earlier branch has taken.
        if (family == "boombap")
            writeBoombapBar();
        else if (isOneOf(family, { "house", "edm" }) || style.bassPattern == 4)
            writeHousePulses();
        else if (family == "rnb" && performanceEngine())
            writeRnbEngineBar();
        else if (isOneOf(family, { "rnb", "gospel" }))
        {
            // An rnb style arrives here only when the performance engine is off.
            mainNote(at(0), steps(5), R, 100);
            mainNote(atSwung(7, 1.0), steps(2), oddBar() ? F : T, 78);
            mainNote(at(12), steps(3), F, 86);
            if (lastBarOfFour())
                fillNote(atSwung(15, 1.0), steps(1), clampedPitch(N), 64, N);
        }
        else if (family == "pop")
        {
            mainNote(at(0), steps(4), R, 104);
            mainNote(at(8), steps(3), flag2 ? R : F, 88);
            if (draw() < 0.4f)
                fillNote(at(14), steps(1), clampedPitch(N), 70);
        }
        else if (isOneOf(family, { "afrobeats", "reggaeton", "dancehall" }))
        {
            mainNote(at(0), steps(5), R, 114);
            mainNote(at(6), steps(3), F, 92);
            mainNote(at(12), steps(3), oddBar() && flag2 ? T : R, 100);
        }
        else if (family == "funk" || style.bassPattern >= 7)
        {
            struct FunkHit
            {
                int step;
                bool fifth;
            };
            constexpr FunkHit kFunkHits[] = { { 0, false }, { 3, false }, { 4, false }, { 7, true },
                                              { 8, false }, { 10, false }, { 12, false }, { 15, true } };
            for (const auto& hit : kFunkHits)
                mainNote(atSwung(hit.step, 1.0), steps(1), hit.fifth ? F : R, 96);
        }
        else if (isOneOf(family, { "dnb", "ukg" }))
        {
            mainNote(at(0), steps(6), R, 116);
            mainNote(at(8), steps(4), F, 90);
            mainNote(at(12), steps(3), O, 84);
        }
        else if (isOneOf(family, { "rock", "country", "folk", "americana" }))
        {
            const bool country = family == "country";
            mainNote(at(0), steps(country ? 5 : 4), R, 104);
            mainNote(at(8), steps(3), oddBar() ? R : F, 90);
            if (draw() < (country ? 0.65f : 0.5f))
                fillNote(at(14), steps(1), clampedPitch(N), 76, N);
        }
        else
        {
            mainNote(at(0), steps(6), R, 110);
            // The second draw, which picks the fifth or the octave, happens only if the fill
            // plays, so this bar uses two or three draws.
            if (draw() < 0.8f)
                fillNote(at(8), steps(4), drawBit30() ? F : O, 88);
            // Approaches the next root from one semitone below or two above and slides into it.
            mainNote(at(14), steps(2), clampedPitch(drawBit30() ? N - 1 : N + 2), 80, N);
        }
    }
};

// Works on the committed 808 track, so it has to run after commitTrackBuilder. Overlaps are
// settled on the track's own notes, with a length of 0 marking a note for removal, and the parts
// are then rebuilt from what is left so that both views agree.
void makeMonophonic(Arrangement& song)
{
    auto& track = findTrack(song, TrackId::Eight08s);
    auto& notes = track.notes;
    // Sorting by start means any note before i begins no later than note i, which the overlap test
    // below depends on.
    std::stable_sort(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.ch != b.ch)
            return a.ch < b.ch;
        return a.dur < b.dur;
    });
    for (size_t i = 1; i < notes.size(); ++i)
    {
        if (notes[i].dur < 1)
            continue;
        // Each note is checked against all earlier ones, not just its neighbour, because a long
        // note can reach past several later starts.
        for (size_t j = 0; j < i; ++j)
        {
            auto& later = notes[i];
            auto& earlier = notes[j];
            if (earlier.dur < 1)
                continue;
            // A note that starts exactly where another ends does not overlap it. If either note
            // glides, the overlap is kept.
            if (!(later.start < earlier.start + earlier.dur) || later.slide >= 0.0f || earlier.slide >= 0.0f)
                continue;
            // On an equal start the lower channel wins, so a main note beats a fill; within one
            // channel the louder note stays, and a tie keeps the earlier one. Otherwise the
            // earlier note is cut to end one tick before the later: a note from 0 lasting 307
            // ticks, met by one at 240, shrinks to 239.
            if (later.start == earlier.start)
            {
                const bool earlierSurvives =
                    earlier.ch != later.ch ? earlier.ch < later.ch : earlier.vel >= later.vel;
                (earlierSurvives ? later : earlier).dur = 0;
            }
            else
                earlier.dur = std::max(later.start - earlier.start - 1, 1);
        }
    }
    notes.erase(std::remove_if(notes.begin(), notes.end(), [](const NoteEvent& note) { return note.dur < 1; }), notes.end());

    auto& parts = song.parts(TrackId::Eight08s);
    if (parts.empty())
        return;
    for (auto& part : parts)
        part.notes.clear();
    const int partCount = static_cast<int>(parts.size());
    // Channels count from 1. A channel outside the range goes to the nearest part, so 3 with two
    // parts lands in the second.
    for (const auto& note : notes)
        parts[static_cast<size_t>(std::min(std::max(note.ch, 1), partCount) - 1)].notes.push_back(note);
}
} // namespace

juce::String bassRoleOwnerLine(bool uses808, const juce::String& family, const juce::String& patchId)
{
    return juce::String("[BassRoleOwner] owner=") + (uses808 ? "Eight08" : "Bass") + " family=" + family
         + " patch=" + patchId + juce::String(juce::CharPointer_UTF8(kOwnerLineTail));
}

Eight08CollisionReport buildCollisionReport(const Arrangement& song)
{
    const auto ownerTrack = song.uses808 ? TrackId::Eight08s : TrackId::Bass;
    // This is a copy, so sorting it leaves the song's own note order alone.
    auto notes = findTrack(song, ownerTrack).notes;
    std::stable_sort(notes.begin(), notes.end(), [](const NoteEvent& a, const NoteEvent& b) {
        return a.start != b.start ? a.start < b.start : a.dur < b.dur;
    });
    const auto& parts = song.parts(ownerTrack);
    const juce::String defaultRole = song.uses808 ? "808" : "bass";

    Eight08CollisionReport report;
    report.genre = song.family;
    report.family = song.family;
    report.seed = song.seed;
    report.owner = song.uses808 ? "Eight08" : song.bassPatchId.isNotEmpty() ? "Bass" : "none";
    for (size_t index = 0; index < notes.size(); ++index)
    {
        const auto& note = notes[index];
        CollisionEvent event;
        event.index = static_cast<int>(index);
        event.start = note.start;
        event.end = note.start + note.dur;
        event.pitch = note.pitch;
        event.velocity = note.vel;
        event.ch = note.ch;
        // The voice is the channel counted from zero and held to 0 to 7. If no part with a role
        // matches it, the event takes the default role.
        event.voice = std::clamp(note.ch - 1, 0, 7);
        const bool namedPart = event.voice < static_cast<int>(parts.size())
                            && parts[static_cast<size_t>(event.voice)].role.isNotEmpty();
        event.role = namedPart ? parts[static_cast<size_t>(event.voice)].role : defaultRole;
        event.patchId = note.patchId;
        event.hasGlide = note.slide >= 0.0f;
        // Stays -1 for the first event, which makes its overlap 0.
        event.prevEnd = -1;
        for (const auto& earlier : report.eventList)
        {
            // The latest end includes glides, so overlap can be above 0 for an event that is not
            // marked unintended. With an earlier end at 240 and a start at 230, overlap is 10
            // either way, but only two notes without glides set the flag.
            event.prevEnd = std::max(event.prevEnd, earlier.end);
            if (!event.hasGlide && !earlier.hasGlide && earlier.start < event.end && event.start < earlier.end)
                event.unintended = true;
        }
        event.overlap = std::max(event.prevEnd - event.start, 0);
        if (event.hasGlide)
        {
            event.glideSource = note.pitch;
            event.glideTarget = rounding::toIntHalfAwayFromZero(note.slide);
            event.glideStart = note.start;
            event.glideLength = note.dur;
        }
        event.glideCurve = 1.0f;
        report.unintendedOverlap += event.unintended ? 1 : 0;
        report.glides += event.hasGlide ? 1 : 0;
        report.eventList.push_back(std::move(event));
    }
    report.events = static_cast<int>(report.eventList.size());
    report.summary = report.unintendedOverlap > 0 ? "COLLISION x" + juce::String(report.unintendedOverlap) : juce::String("mono-ok");
    return report;
}

void generateLowEnd(Arrangement& song, const ParsedStyle& style, uint64_t& randomState, StudioContext& studio)
{
    LowEndWriter writer(song, style, randomState, studio);
    writer.writeBars();
    commitTrackBuilder(writer.trackBuilder(), song);

    // The track that does not own the low end loses both its parts and its notes, so content left
    // from an earlier run cannot sound beside the new line.
    const auto otherTrack = writer.ownerTrack() == TrackId::Bass ? TrackId::Eight08s : TrackId::Bass;
    song.parts(otherTrack).clear();
    findTrack(song, otherTrack).notes.clear();

    const auto line = bassRoleOwnerLine(style.uses808, style.family, style.uses808 ? song.eight08PatchId : song.bassPatchId);
    trace::printEvent(line);
    appendCompositionTraceLine(line);

    // A bass line skips this pass, so its overlaps stay and show up in the report.
    if (style.uses808)
        makeMonophonic(song);
    trace808Collisions(buildCollisionReport(song));
}
