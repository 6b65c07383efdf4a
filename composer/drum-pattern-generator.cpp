/*
 * Writes the kick, snare, hat and percussion tracks of a song from its parsed style.
 * generateDrumPattern draws a variant, lets a writer chosen by family place kicks and snares, then
 * adds hats and percussion. Notes are stored twice, in a part and in the builder's whole-track
 * pattern, before the builders are committed to the song. The committed track notes are then
 * humanised, and the part notes are pulled back onto them. One random state runs through all of
 * this, so adding, removing or reordering a draw changes the notes that follow.
 */
#include "composer/drum-pattern-generator.h"

#include "common/gm-drum-notes.h"
#include "common/rounding.h"
#include "composer/family-words.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// Full swing delays an odd step by 46 % of a step. The share is below one half, so with swing up
// to 1 a delayed hit stays nearer its own step than the next.
constexpr double kSwingStepShare = 0.46;
constexpr int kStepsPerBar = 16;
// The variant indexes kDefaultKicks directly, so this number must not exceed the rows of that
// table.
constexpr int kVariantCount = 12;
constexpr int kMaxDrumVariant = 11;

constexpr float kKickSwing = 0.28f;
constexpr int kKickLengthSteps = 3;
constexpr int kSnareLengthSteps = 2;
constexpr float kClapLayerGain = 0.72f;
constexpr float kRimGain = 0.62f;

constexpr float kClosedHatFactor = 0.48f;
constexpr float kOpenHatFactor = 0.4f;
constexpr float kRollFactor = 0.44f;
constexpr float kTickFactor = 0.32f;
constexpr float kRideFactor = 0.3f;

// Hats are softer than the other drums so they never reach the accents.
constexpr int kHatVelocityCeiling = 100;
constexpr int kHumanisedVelocityCeiling = 118;
// A part note and its humanised track copy stay this close in time.
constexpr int kResyncWindowTicks = 47;

// One-bar rows use steps 0 to 15 and two-bar rows 0 to 31. Both tables have four rows because
// callers pick with variant % 4.
constexpr std::array<StepList, 4> kOneBarSnares { { { 4, 12 }, { 4, 11 }, { 4, 12, 14 }, { 3, 12 } } };
constexpr std::array<StepList, 4> kTwoBarSnares { { { 8, 24 }, { 8, 25 }, { 8, 22 }, { 8, 24, 30 } } };

// The row does not say how many bars it spans; the family's writer passes that. Steps of 16 and
// above need a two-bar pattern, or they are never reached.
struct KickRow
{
    StepList steps;
    int velocity;
};

// Here the length is part of the row. A two-bar row whose steps all lie below 16, such as 0, 7,
// 10, 14, sounds in the first bar of each pair and leaves the second without kicks.
struct DefaultKick
{
    StepList steps;
    int patternBars;
};

constexpr std::array<DefaultKick, 12> kDefaultKicks { {
    { { 0, 7, 10 }, 1 },
    { { 0, 6, 9, 14 }, 1 },
    { { 0, 7, 10, 14 }, 2 },
    { { 0, 3, 8, 11, 14 }, 2 },
    { { 0, 6, 8, 13 }, 2 },
    { { 0, 4, 8, 12 }, 1 },
    { { 0, 8, 10 }, 1 },
    { { 0, 6, 8, 14 }, 1 },
    { { 0, 3, 6, 8, 11, 14 }, 1 },
    { { 0, 9, 10 }, 1 },
    { { 0, 8 }, 1 },
    { { 0, 6, 10, 16, 22, 27 }, 2 },
} };

constexpr std::array<KickRow, 4> kTrapKicks { { { { 0, 10, 14, 16, 23, 28 }, 100 },
                                                { { 0, 7, 14, 16, 22, 30 }, 100 },
                                                { { 0, 6, 11, 16, 26, 29 }, 98 },
                                                { { 0, 10, 15, 18, 23, 28 }, 100 } } };
constexpr std::array<KickRow, 4> kPhonkKicks { { { { 0, 10, 14 }, 100 }, { { 0, 8, 14 }, 100 }, { { 0, 7, 14 }, 98 }, { { 0, 6, 11 }, 100 } } };
constexpr std::array<KickRow, 4> kDrillKicks { { { { 0, 10, 16, 22 }, 104 },
                                                 { { 0, 7, 16, 26 }, 102 },
                                                 { { 0, 10, 16, 23 }, 104 },
                                                 { { 0, 6, 16, 22, 28 }, 100 } } };
// The row order matters: writeBoombap gives rows 1 and 6 a different snare, so moving a row
// changes its pairing.
constexpr std::array<KickRow, 8> kBoombapKicks { { { { 0, 7, 10 }, 100 },
                                                   { { 0, 6, 10 }, 100 },
                                                   { { 0, 9, 10 }, 98 },
                                                   { { 0, 6, 8, 14 }, 100 },
                                                   { { 0, 10 }, 102 },
                                                   { { 0, 3, 8, 10 }, 98 },
                                                   { { 0, 7, 10, 14 }, 100 },
                                                   { { 0, 6, 9, 14 }, 99 } } };
constexpr std::array<KickRow, 8> kHipHopKicks { { { { 0, 8, 10 }, 102 },
                                                  { { 0, 6, 10, 14 }, 100 },
                                                  { { 0, 7, 12 }, 102 },
                                                  { { 0, 4, 10 }, 100 },
                                                  { { 0, 8, 11, 14 }, 101 },
                                                  { { 0, 6, 8, 12 }, 100 },
                                                  { { 0, 10, 14 }, 102 },
                                                  { { 0, 5, 10, 13 }, 99 } } };
constexpr std::array<KickRow, 6> kLofiKicks { { { { 0, 7, 10 }, 92 },
                                                { { 0, 10 }, 94 },
                                                { { 0, 6, 10 }, 90 },
                                                { { 0, 8, 10 }, 92 },
                                                { { 0, 6, 14 }, 90 },
                                                { { 0, 9, 10 }, 91 } } };
constexpr std::array<KickRow, 3> kHouseKicks { { { { 0, 4, 8, 12 }, 106 }, { { 0, 4, 8, 10, 12 }, 104 }, { { 0, 4, 7, 8, 12 }, 104 } } };
constexpr std::array<KickRow, 2> kDnbKicks { { { { 0, 10, 16, 26 }, 104 }, { { 0, 9, 16, 25 }, 104 } } };
constexpr std::array<KickRow, 8> kRnbKicks { { { { 0, 10, 16, 24 }, 90 },
                                               { { 0, 8, 16, 26 }, 88 },
                                               { { 0, 10, 18, 26 }, 90 },
                                               { { 0, 7, 16, 22 }, 88 },
                                               { { 0, 10, 16, 20, 26 }, 92 },
                                               { { 0, 6, 16, 24 }, 86 },
                                               { { 0, 10, 22 }, 88 },
                                               { { 0, 8, 16, 22, 28 }, 90 } } };
constexpr std::array<KickRow, 6> kPopKicks { { { { 0, 8, 10 }, 104 },
                                               { { 0, 6, 8 }, 102 },
                                               { { 0, 8 }, 104 },
                                               { { 0, 4, 8, 12 }, 100 },
                                               { { 0, 7, 8, 14 }, 102 },
                                               { { 0, 8, 11 }, 102 } } };
constexpr std::array<KickRow, 5> kCountryKicks { { { { 0, 8 }, 100 },
                                                   { { 0, 6, 8 }, 98 },
                                                   { { 0, 8, 10 }, 100 },
                                                   { { 0, 4, 8, 12 }, 96 },
                                                   { { 0, 8, 14 }, 98 } } };
constexpr std::array<KickRow, 4> kAfrobeatsKicks { { { { 0, 6, 8, 14 }, 102 },
                                                     { { 0, 5, 8, 13 }, 100 },
                                                     { { 0, 3, 8, 11, 14 }, 100 },
                                                     { { 0, 6, 10, 14 }, 102 } } };
constexpr std::array<KickRow, 4> kAmapianoKicks { { { { 0, 6, 8, 14 }, 98 }, { { 0, 8, 14 }, 96 }, { { 0, 5, 8, 12 }, 98 }, { { 0, 6, 10 }, 96 } } };
constexpr std::array<KickRow, 4> kLatinKicks { { { { 0, 6, 8, 14 }, 104 },
                                                 { { 0, 5, 8, 13 }, 102 },
                                                 { { 0, 6, 8, 12, 14 }, 104 },
                                                 { { 0, 3, 8, 11, 14 }, 102 } } };
// These rows are not alternatives. Together they form one bar, split up so that each hit can have
// its own velocity.
constexpr std::array<KickRow, 5> kJerseyKicks { { { { 0 }, 108 }, { { 4 }, 98 }, { { 8 }, 104 }, { { 11 }, 94 }, { { 14 }, 101 } } };
constexpr std::array<KickRow, 6> kFunkKicks { { { { 0, 9, 10 }, 98 },
                                                { { 0, 7, 10, 15 }, 98 },
                                                { { 0, 3, 10 }, 96 },
                                                { { 0, 9, 10, 14 }, 98 },
                                                { { 0, 6, 9, 10 }, 96 },
                                                { { 0, 7, 11, 15 }, 98 } } };
constexpr std::array<KickRow, 5> kRockKicks { { { { 0, 8 }, 108 }, { { 0, 6, 8 }, 106 }, { { 0, 8, 10 }, 106 }, { { 0, 8, 12 }, 104 }, { { 0, 4, 8 }, 106 } } };

/** Hat velocity bases by position and the jitter drawn around them. */
struct HatVelocityRow
{
    // A row serves one or two families; nullptr fills the unused place and rowNames skips it.
    const char* families[2];
    // Steps 0, 4, 8 and 12 of a bar use the quarter value, steps 2, 6, 10 and 14 the eighth value,
    // and odd steps the sixteenth value.
    int quarter;
    int eighth;
    int sixteenth;
    // Both jitter ends are included: -4 and 4 make nine possible offsets.
    int jitterLow;
    int jitterHigh;
};

constexpr std::array<HatVelocityRow, 9> kHatVelocities { {
    { { "boombap", nullptr }, 52, 40, 24, -4, 4 },
    { { "hiphop", nullptr }, 56, 46, 34, -3, 3 },
    { { "rnb", "gospel" }, 50, 38, 26, -4, 3 },
    { { "lofi", nullptr }, 48, 36, 22, -4, 4 },
    { { "pop", nullptr }, 58, 48, 32, -2, 2 },
    { { "country", nullptr }, 54, 42, 28, -3, 2 },
    { { "rock", nullptr }, 62, 50, 34, -2, 2 },
    { { "afrobeats", "amapiano" }, 54, 46, 36, -3, 3 },
    { { "reggaeton", "dancehall" }, 58, 44, 28, 0, 0 },
} };
// Used for families that no other row names, such as trap, house and jazz.
constexpr HatVelocityRow kOtherHatVelocities { { nullptr, nullptr }, 56, 44, 30, -2, 2 };
// The 0 for sixteenths is a placeholder that is not played: hatBaseVelocity recognises this row by
// its address and draws 38 or 22 instead.
constexpr HatVelocityRow kFunkHatVelocities { { "funk", nullptr }, 60, 44, 0, -4, 4 };


// Working state shared by the family writers, the hat writer and the percussion writer. It holds
// references to the song, the style and the random state, so all three must outlive it.
struct DrumWriter
{
    Arrangement& song;
    const ParsedStyle& style;
    uint64_t& state;
    int step;
    int variant;
    // For these families the main snare is itself a clap, which changes its pitch, its patch and
    // where clap layers go.
    bool danceFamily;
    TrackBuilder kicks;
    TrackBuilder snares;
    int snarePitch;
    juce::String snarePatch;
    // An index of -1 means the layer has no part yet. An index is kept because it stays valid when
    // the parts vector grows, which a pointer would not.
    int clapPartIndex = -1;
    int rimPartIndex = -1;

    // A step is a sixteenth note: 480 ticks per quarter give 120. The snare pitch and patch read
    // danceFamily, so that member must stay declared before them. The variant starts at 0 and is
    // set by generateDrumPattern before any writer runs.
    DrumWriter(Arrangement& songToFill, const ParsedStyle& styleToUse, uint64_t& randomState)
        : song(songToFill), style(styleToUse), state(randomState), step(songToFill.ppq / 4), variant(0),
          danceFamily(isOneOf(styleToUse.family, { "house", "edm", "pop", "ukg", "jersey" })),
          kicks(songToFill, TrackId::Kick), snares(songToFill, TrackId::Snare),
          snarePitch(danceFamily ? gmdrum::kClap : gmdrum::kSnare), snarePatch(danceFamily ? "clap" : "snare")
    {
    }

    // The limit to 0 to 11 also keeps the value from being negative, which the % operations on it
    // rely on.
    int clampedDrumVariant() const { return std::clamp(static_cast<int>(style.drumPattern), 0, kMaxDrumVariant); }

    // Valid once generateDrumPattern has added the main parts; they must be the first parts of
    // their builders, as index 0 is fixed here.
    PatternPart& kickPart() { return kicks.parts[0]; }
    PatternPart& snarePart() { return snares.parts[0]; }

    PatternPart& clapPart()
    {
        // In a dance family the clap layer joins the main part and so takes its gain of 1.0 rather
        // than the 0.72 of a separate clap part.
        if (danceFamily)
            return snarePart();
        if (clapPartIndex < 0)
        {
            // The part is made on first use, so a family without a clap layer gets no empty clap
            // part. Later calls find it again by its index.
            addBuilderPart(snares, "clap", kClapLayerGain);
            clapPartIndex = static_cast<int>(snares.parts.size()) - 1;
        }
        return snares.parts[static_cast<size_t>(clapPartIndex)];
    }

    PatternPart& rimPart()
    {
        if (rimPartIndex < 0)
        {
            addBuilderPart(snares, "rim", kRimGain);
            rimPartIndex = static_cast<int>(snares.parts.size()) - 1;
        }
        return snares.parts[static_cast<size_t>(rimPartIndex)];
    }

    // Kicks take 28 % of the style's swing and so stay closer to the beat than the snare. With
    // swing 0.5 and a 120-tick step, an odd kick is 8 ticks late and an odd snare 28.
    void kickHits(const StepList& steps, int patternBars, int velocity)
    {
        addStepHits(kicks, kickPart(), steps, velocity, kKickLengthSteps, song.bars, song.ppq, gmdrum::kKick,
                    style.swing * kKickSwing, "kick", patternBars);
    }

    // A snare written {a}, {b} is placed one step at a time; the notes are the same as one list.
    void snareHits(const StepList& steps, int patternBars, int velocity)
    {
        for (int index = 0; index < steps.count; ++index)
            addStepHits(snares, snarePart(), StepList { steps.values[index] }, velocity, kSnareLengthSteps, song.bars,
                        song.ppq, snarePitch, style.swing, snarePatch, patternBars);
    }

    // Layer hits last one step, half of a main snare hit. The swing factor scales the style's
    // swing and affects odd steps alone; 0 keeps the layer straight.
    void clapLayer(const StepList& steps, int patternBars, int velocity, float swingFactor)
    {
        auto& part = clapPart();
        addStepHits(snares, part, steps, velocity, 1, song.bars, song.ppq, gmdrum::kClap, style.swing * swingFactor,
                    "clap", patternBars);
    }

    void rimLayer(const StepList& steps, int patternBars, int velocity, float swingFactor)
    {
        auto& part = rimPart();
        addStepHits(snares, part, steps, velocity, 1, song.bars, song.ppq, gmdrum::kSideStick, style.swing * swingFactor, "rim",
                    patternBars);
    }

    // Ghost notes share the main snare's part, pitch and patch and differ by low velocity and
    // short length. Their pattern is one bar long, so they repeat in every bar.
    void ghostSnares(const StepList& steps, int velocity, float swingFactor)
    {
        addStepHits(snares, snarePart(), steps, velocity, 1, song.bars, song.ppq, snarePitch,
                    style.swing * swingFactor, snarePatch, 1);
    }

    // The selector is not checked against the table. Callers pass variant % the number of rows, so
    // a changed row count needs the same change in that caller's modulus.
    template <size_t count>
    void kickRow(const std::array<KickRow, count>& rows, int selector, int patternBars)
    {
        const auto& row = rows[static_cast<size_t>(selector)];
        kickHits(row.steps, patternBars, row.velocity);
    }

    void defaultGrid(bool twoBar)
    {
        const auto& kick = kDefaultKicks[static_cast<size_t>(variant)];
        // With twoBar, one-bar rows are stretched to two bars and two-bar rows stay as they are.
        // The velocity runs from 100 to 102: drum pattern 7 gives 7 % 3 = 1 and so 101.
        kickHits(kick.steps, twoBar ? std::max(kick.patternBars, 2) : kick.patternBars, 100 + clampedDrumVariant() % 3);
        const auto& snare = (twoBar ? kTwoBarSnares : kOneBarSnares)[static_cast<size_t>(variant % 4)];
        snareHits(snare, twoBar ? 2 : 1, 96);
    }
};

using FamilyWriter = void (*)(DrumWriter&);

struct FamilyGrid
{
    const char* families[2];
    FamilyWriter write;
};

// The snare on steps 8 and 24 falls on the third beat of each bar, a half-time feel. Above energy
// 0.55 a quiet clap answers two steps before each bar ends.
void writeTrap(DrumWriter& d)
{
    d.kickRow(kTrapKicks, d.variant % 4, 2);
    d.snareHits({ 8, 24 }, 2, 98);
    if (d.style.energy > 0.55f)
        d.clapLayer({ 14, 30 }, 2, 38, 1.0f);
}

void writePhonk(DrumWriter& d)
{
    d.kickRow(kPhonkKicks, d.variant % 4, 2);
    d.snareHits(kTwoBarSnares[static_cast<size_t>(d.variant % 4)], 2, 98);
    if (d.style.energy > 0.55f)
        d.clapLayer({ 14, 30 }, 2, 38, 1.0f);
}

void writeDrill(DrumWriter& d)
{
    d.kickRow(kDrillKicks, d.variant % 4, 2);
    // The parity that picks the snare also decides the kick row: odd variants use rows 1 and 3.
    // Step 25 in the even case is an odd step, so it also receives the swing delay.
    if (d.variant % 2 == 1)
        d.snareHits({ 8, 24, 30 }, 2, 98);
    else
        d.snareHits({ 8, 25 }, 2, 100);
    d.rimLayer({ 14, 26 }, 2, 32, 1.0f);
}

void writeBoombap(DrumWriter& d)
{
    const int selector = d.variant % 8;
    d.kickRow(kBoombapKicks, selector, 1);
    // Rows 1 and 6 move the second snare from step 12 to 11, where swing also delays it, and play
    // slightly softer.
    if (selector == 1 || selector == 6)
        d.snareHits({ 4, 11 }, 1, 96);
    else
        d.snareHits({ 4, 12 }, 1, 98);
    d.rimLayer({ 15 }, 1, 32, 1.0f);
    // The factor 1.1 makes odd ghost steps a little later than the main snare. With swing 0.5 and
    // a 120-tick step they are delayed by 30 ticks instead of 28.
    d.ghostSnares({ 3, 11 }, 22, 1.1f);
}

void writeHipHop(DrumWriter& d)
{
    d.kickRow(kHipHopKicks, d.variant % 8, 1);
    d.snareHits({ 4, 12 }, 1, 100);
    // One quiet colour is added per song, never both: a rim near the end of each bar for odd
    // variants, or a clap in the middle of each bar for even ones.
    if (d.variant % 2 == 1)
        d.rimLayer({ 14 }, 1, 28, 0.5f);
    else
        d.clapLayer({ 8, 24 }, 2, 36, 0.4f);
}

// Shared by the lofi and jazz writers, so a change here is heard in both.
void writeLofiLayers(DrumWriter& d)
{
    d.rimLayer({ 15 }, 1, 28, 1.0f);
    d.ghostSnares({ 3, 11 }, 18, 1.1f);
}

void writeLofi(DrumWriter& d)
{
    d.kickRow(kLofiKicks, d.variant % 6, 1);
    d.snareHits({ 4, 12 }, 1, 88);
    writeLofiLayers(d);
}

void writeJazz(DrumWriter& d)
{
    // Jazz has no kick table of its own; it draws on all twelve default rows and adds the lofi
    // layers.
    d.defaultGrid(false);
    writeLofiLayers(d);
}

void writeHouse(DrumWriter& d)
{
    d.kickRow(kHouseKicks, d.variant % 3, 1);
    // Both families of this writer are dance families, so these snare hits come out as claps.
    d.snareHits(kOneBarSnares[static_cast<size_t>(d.variant % 4)], 1, 92);
}

void writeDnb(DrumWriter& d)
{
    d.kickRow(kDnbKicks, d.variant % 2, 2);
    d.snareHits(kTwoBarSnares[static_cast<size_t>(d.variant % 4)], 2, 102);
    d.rimLayer({ 4, 12, 20, 28 }, 2, 40, 1.0f);
}

void writeRnb(DrumWriter& d)
{
    d.kickRow(kRnbKicks, d.variant % 8, 2);
    d.snareHits(kTwoBarSnares[static_cast<size_t>(d.variant % 4)], 2, 84);
    d.clapLayer({ 14, 30 }, 2, 22, 0.85f);
    // Gospel shares the whole rnb pattern and differs here by one extra rim layer.
    if (d.style.family == "gospel")
        d.rimLayer({ 6, 22 }, 2, 24, 1.0f);
}

void writePop(DrumWriter& d)
{
    d.kickRow(kPopKicks, d.variant % 6, 1);
    d.snareHits({ 4, 12 }, 1, 100);
    d.clapLayer({ 4, 12 }, 1, 42, 0.3f);
}

void writeCountry(DrumWriter& d)
{
    d.kickRow(kCountryKicks, d.variant % 5, 1);
    d.snareHits({ 4, 12 }, 1, 96);
    d.rimLayer({ 6, 14 }, 1, 34, 0.5f);
}

void writeAfrobeats(DrumWriter& d)
{
    d.kickRow(kAfrobeatsKicks, d.variant % 4, 1);
    d.snareHits(kOneBarSnares[static_cast<size_t>(d.variant % 4)], 1, 90);
    d.rimLayer({ 7, 11, 15 }, 1, 48, 1.0f);
}

void writeAmapiano(DrumWriter& d)
{
    d.kickRow(kAmapianoKicks, d.variant % 4, 1);
    d.snareHits({ 4, 12 }, 1, 84);
    d.rimLayer({ 7, 15 }, 1, 36, 0.6f);
}

void writeLatin(DrumWriter& d)
{
    const int selector = d.variant % 4;
    d.kickRow(kLatinKicks, selector, 1);
    // Kick rows 0 and 2 are the ones with a hit on step 6, and they get the snare that also hits
    // step 6. The other two rows get step 7 instead.
    if (selector == 0 || selector == 2)
        d.snareHits({ 3, 6, 11, 14 }, 1, 96);
    else
        d.snareHits({ 3, 7, 11, 14 }, 1, 94);
    d.clapLayer({ 6, 14 }, 1, 40, 0.0f);
}

void writeJersey(DrumWriter& d)
{
    // Plays all five rows in turn, with no selector, to build the single kick bar with its varied
    // accents.
    for (const auto& hit : kJerseyKicks)
        d.kickHits(hit.steps, 1, hit.velocity);
    d.snareHits(kOneBarSnares[static_cast<size_t>(d.variant % 4)], 1, 94);
    d.clapLayer({ 7, 15 }, 1, 64, 0.0f);
}

void writeUkGarage(DrumWriter& d)
{
    // Asking for two bars selects the two-bar snares and gives one-bar kick rows a two-bar cycle.
    // The clap below then marks step 4 of each bar.
    d.defaultGrid(true);
    d.clapLayer({ 4, 20 }, 2, 44, 1.0f);
}

void writeFunk(DrumWriter& d)
{
    d.kickRow(kFunkKicks, d.variant % 6, 1);
    d.snareHits({ 4, 12 }, 1, 94);
    d.ghostSnares({ 2, 6, 10, 14 }, 28, 1.0f);
    d.rimLayer({ 7, 13, 15 }, 1, 34, 1.0f);
}

void writeRock(DrumWriter& d)
{
    d.kickRow(kRockKicks, d.variant % 5, 1);
    d.snareHits({ 4, 12 }, 1, 108);
    // Energetic songs get extra, softer kicks. addStepHits is called directly because they are
    // shorter than kickHits allows, two steps instead of three, and are not swung.
    if (d.style.energy > 0.65f)
        addStepHits(d.kicks, d.kickPart(), { 6, 14 }, 78, 2, d.song.bars, d.song.ppq, gmdrum::kKick, 0.0f, "kick", 1);
}

// Links a family to its writer. A family that is missing here is not an error: writeKicksAndSnares
// gives it the default grid.
constexpr std::array<FamilyGrid, 19> kFamilyGrids { {
    { { "trap", nullptr }, writeTrap },
    { { "phonk", nullptr }, writePhonk },
    { { "drill", nullptr }, writeDrill },
    { { "boombap", nullptr }, writeBoombap },
    { { "hiphop", nullptr }, writeHipHop },
    { { "lofi", nullptr }, writeLofi },
    { { "jazz", nullptr }, writeJazz },
    { { "house", "edm" }, writeHouse },
    { { "dnb", nullptr }, writeDnb },
    { { "rnb", "gospel" }, writeRnb },
    { { "pop", nullptr }, writePop },
    { { "country", nullptr }, writeCountry },
    { { "afrobeats", nullptr }, writeAfrobeats },
    { { "amapiano", nullptr }, writeAmapiano },
    { { "reggaeton", "dancehall" }, writeLatin },
    { { "jersey", nullptr }, writeJersey },
    { { "ukg", nullptr }, writeUkGarage },
    { { "funk", nullptr }, writeFunk },
    { { "rock", nullptr }, writeRock },
} };

// A template because two unrelated row types have a families array: the kick and snare grids and
// the hat velocities.
template <typename Row>
bool rowNames(const Row& row, const juce::String& family)
{
    for (const auto* name : row.families)
        if (name != nullptr && family == name)
            return true;
    return false;
}

void writeKicksAndSnares(DrumWriter& d)
{
    for (const auto& grid : kFamilyGrids)
        if (rowNames(grid, d.style.family))
        {
            grid.write(d);
            return;
        }
    d.defaultGrid(false);
}

// Returns a reference to a table entry, not a copy, because hatBaseVelocity compares the row's
// address with the funk row.
const HatVelocityRow& hatVelocityRow(const juce::String& family)
{
    if (family == "funk")
        return kFunkHatVelocities;
    for (const auto& row : kHatVelocities)
        if (rowNames(row, family))
            return row;
    return kOtherHatVelocities;
}

// Builds the hat track for one song. write() is meant to run once per object, since the parts,
// chosen positions and notes pile up in members and are committed at its end. The member order
// counts too: velocityRow and the family flags are initialised from family.
class HatWriter
{
public:
    HatWriter(DrumWriter& drums)
        : d(drums),
          hats(drums.song, TrackId::Hats),
          family(drums.style.family),
          velocityRow(hatVelocityRow(family)),
          houseLike(isOneOf(family, { "house", "edm" })),
          softened(isOneOf(family, { "rnb", "lofi" })),
          pop(family == "pop"),
          unjittered(isOneOf(family, { "reggaeton", "dancehall" }))
    {
    }

    void write()
    {
        const auto& style = d.style;
        const int bars = d.song.bars;
        const int totalSteps = kStepsPerBar * std::max(bars, 0);

        // The part must exist before any closed hat is written, because addHatNote puts its notes
        // into the newest part.
        addHatPart("closed", kClosedHatFactor);
        // Decides whether odd steps can sound at all. A hat grid of 8 or less, or hat pattern 1,
        // leaves plain eighth notes.
        const bool sixteenths = style.hatGrid > 8 && style.hatPattern != 1;
        // A grid above 31 with enough density adds a second hat inside a step. Notes are then
        // shortened to fit: at 480 ticks per quarter they last 58 ticks instead of 110.
        const bool doubled = style.density > 0.58f && style.hatGrid > 31;
        closedLength = doubled ? d.song.ppq / 8 - 2 : d.song.ppq / 4 - 10;

        const float openRate = style.hatOpenRate;
        const bool opens = openRate > 0.04f;
        // Open and roll positions are settled before the closed hats, because addClosedHat leaves
        // those steps free for them.
        if (opens && bars >= 1)
            chooseOpenPositions(openRate);
        // A roll starts two steps before the bar ends. Below energy 0.5 every second bar is left
        // out: four bars then give positions 14 and 46.
        if (style.hatRolls)
            for (int bar = 0; bar < bars; ++bar)
                if (!(bar % 2 == 1 && style.energy < 0.5f))
                    addUnique(rollPositions, bar * kStepsPerBar + 14);

        for (int i = 0; i < totalSteps; ++i)
            writeClosedStep(i, sixteenths, doubled);

        if (opens)
            writeOpenHats();
        if (style.hatRolls)
            writeRolls();
        if (style.hatTicks && style.density > 0.5f)
            writeTicks(totalSteps);
        if (style.hatRide && isOneOf(family, { "jazz", "rock", "funk", "gospel" }))
            writeRide(totalSteps);

        // A last shift of -5 to 5 over the notes of all hat parts, then the ceiling. It touches
        // the part copies; the copies in hats.pattern keep the velocity addHatNote gave them.
        for (auto& part : hats.parts)
            for (auto& note : part.notes)
                note.vel = std::clamp(note.vel + rng::below(d.state, 11) - 5, 1, kHatVelocityCeiling);
        commitTrackBuilder(hats, d.song);
    }

private:
    DrumWriter& d;
    TrackBuilder hats;
    juce::String family;
    // What the family decides for every step, and the patch names every note shares, worked
    // out once per pattern.
    const HatVelocityRow& velocityRow;
    const bool houseLike;
    const bool softened;
    const bool pop;
    const bool unjittered;
    const juce::String closedPatch { "hat_closed" };
    const juce::String openPatch { "hat_open" };
    const juce::String rollPatch { "hat_roll" };
    const juce::String tickPatch { "hat_tick" };
    const juce::String ridePatch { "hat_ride" };
    int closedLength = 0;
    std::vector<int> openPositions;
    std::vector<int> rollPositions;

    static void addUnique(std::vector<int>& list, int position)
    {
        if (std::find(list.begin(), list.end(), position) == list.end())
            list.push_back(position);
    }

    static bool listed(const std::vector<int>& list, int position)
    {
        return std::find(list.begin(), list.end(), position) != list.end();
    }

    // Channels count from 1 in the order the parts are added, the same numbering addStepHits uses.
    // The count equals the newest part's channel, so notes must not be added to an earlier part
    // later on.
    int hatChannel() const { return static_cast<int>(hats.parts.size()); }

    void addHatPart(const char* role, float factor) { addBuilderPart(hats, role, factor * d.style.hatLevel); }

    int oddStepSwing(int i) const { return i % 2 == 1 ? swingDelayTicks(d.style.swing, d.step) : 0; }

    void addHatNote(int stepIndex, int extraTicks, int length, int pitch, int velocity, const juce::String& patch)
    {
        // Open hats stay on the grid even on odd steps. Other hats on odd steps get the swing
        // delay.
        const int swing = patch == openPatch ? 0 : oddStepSwing(stepIndex);
        NoteEvent note;
        // A hat at step 0 can have a negative jitter, so the start is held at 0.
        note.start = std::max(0, stepIndex * d.step + swing + extraTicks);
        note.dur = std::max(1, length);
        note.pitch = pitch;
        note.vel = std::clamp(velocity, 1, 127);
        note.ch = hatChannel();
        note.slide = -1.0f;
        note.patchId = patch;
        note.gain = hats.parts.back().gain;
        hats.parts.back().notes.push_back(note);
        hats.pattern.notes.push_back(note);
    }

    void chooseOpenPositions(float openRate)
    {
        static constexpr StepList kHouseOpens { 2, 6, 10, 14 };
        static constexpr StepList kRockOpens { 2, 8, 10 };
        static constexpr StepList kGarageOpens { 2, 6, 11 };
        static constexpr StepList kOffbeatOpens { 3, 7, 11, 15 };
        static constexpr StepList kFrequentOpens { 6, 14 };
        static constexpr StepList kLastOffbeatOpen { 14 };
        // The first match wins: the family comes before the hat pattern, and the pattern before
        // the open rate. House therefore keeps its offbeat opens whatever the other two say.
        const StepList& candidates = houseLike                            ? kHouseOpens
                                   : family == "rock"                     ? kRockOpens
                                   : family == "ukg"                      ? kGarageOpens
                                   : d.style.hatPattern == 2              ? kOffbeatOpens
                                   : openRate > 0.3f                      ? kFrequentOpens
                                                                          : kLastOffbeatOpen;
        for (int bar = 0; bar < d.song.bars; ++bar)
            for (int index = 0; index < candidates.count; ++index)
            {
                // The draw is made even when a rate of 0.7 or more accepts every candidate, so the
                // number of draws does not depend on the rate. At 0.35 a candidate is kept about
                // 35 % of the time.
                const float u = rng::unitFloat(d.state);
                if (u <= openRate || openRate >= 0.7f)
                    addUnique(openPositions, bar * kStepsPerBar + candidates.values[index]);
            }
    }

    // The position picks a base from the family's row and a jitter is added. Boombap on step 2
    // starts from 40 and ends between 36 and 44.
    int hatBaseVelocity(int i)
    {
        const auto& row = velocityRow;
        const bool quarter = i % 4 == 0;
        const bool eighth = i % 4 == 2;
        int base = quarter ? row.quarter : eighth ? row.eighth : row.sixteenth;
        if (&row == &kFunkHatVelocities && !quarter && !eighth)
            base = rng::unitFloat(d.state) < 0.45f ? 38 : 22;
        // Leaves before the jitter draw, so these families use no random number here.
        if (unjittered)
            return base;
        return base + row.jitterLow + rng::below(d.state, row.jitterHigh - row.jitterLow + 1);
    }

    void addClosedHat(int i, int offset, int velocity)
    {
        // Checked before the jitter is drawn, so a step given to an open hat or a roll costs no
        // draw.
        if (listed(openPositions, i) || listed(rollPositions, i))
            return;
        // Moves the hat by -18 to 18 ticks on top of the swing, so neighbouring hats are not
        // evenly spaced.
        const int jitter = rng::below(d.state, 37) - 18;
        addHatNote(i, jitter + offset, std::max(closedLength, 12), gmdrum::kClosedHat, velocity, closedPatch);
    }

    void writeClosedStep(int i, bool sixteenths, bool doubled)
    {
        const auto& style = d.style;
        const bool odd = i % 2 == 1;
        if (odd && !sixteenths)
            return;
        // The base is worked out before the two density and energy checks below, so a step they
        // drop has still used its random draws. Moving this line down would change the rest of the
        // drums.
        const int base = hatBaseVelocity(i);
        if (odd && !(style.density >= 0.48f && style.hatGrid > 8))
            return;
        // In calm songs the first sixteenth after each quarter is left out, while the one just
        // before the next quarter may stay.
        if (i % 4 == 1 && style.energy < 0.38f)
            return;

        // House and edm use fixed velocities, louder on odd steps. For the rest, density scales
        // the base between 48 % and 76 % when it lies in 0 to 1: density 0.5 and base 56 give 0.62
        // * 56 = 34.72, so 35.
        int w = 0;
        if (houseLike)
            w = odd ? 52 : 24;
        else
            w = rounding::toIntHalfEven((static_cast<double>(style.density) * 0.28 + 0.48) * base);
        // The floor is applied before the cut, so the result cannot fall too low: 35 becomes 25,
        // while 20 becomes 18. Pop is cut less and ends at 22 or more.
        if (softened)
            w = std::max(w, 28) - 10;
        else if (pop)
            w = std::max(w, 26) - 4;

        if (odd)
        {
            // An odd step becomes a quiet ghost, is left out, or plays normally. With a ghost rate
            // of 0.2, about 20 % become ghosts; of the others 0.18 + 0.07 = 25 % are dropped, so
            // about 60 % play normally.
            const float ghostRate = style.hatGhostRate;
            if (ghostRate > 0.02f && rng::unitFloat(d.state) < ghostRate)
            {
                addClosedHat(i, 0, std::max(w, 30) - 18);
                return;
            }
            if (rng::unitFloat(d.state) < 0.18f + 0.35f * ghostRate)
                return;
        }
        addClosedHat(i, 0, w);
        // The second hat lies half a step later and draws its own jitter. Its velocity is 14
        // lower, with a floor of 16.
        if (doubled)
            addClosedHat(i, d.step / 2, std::max(w, 30) - 14);
    }

    void writeOpenHats()
    {
        addHatPart("open", kOpenHatFactor);
        // House opens ring for almost two steps and others for almost one; the 6 ticks taken off
        // leave a small gap before the following grid point.
        const int length = houseLike ? 2 * d.step - 6 : d.step - 6;
        for (int position : openPositions)
        {
            const int velocity = 48 + rng::below(d.state, 12);
            addHatNote(position, 0, length, gmdrum::kOpenHat, velocity, openPatch);
        }
    }

    void writeRolls()
    {
        addHatPart("roll", kRollFactor);
        // Hits are half a step apart, and the minimum of 8 keeps the length, spacing - 3, positive
        // at very low resolutions.
        const int spacing = std::max(d.song.ppq / 8, 8);
        const int count = isOneOf(family, { "jersey", "drill" }) ? 3 : 2;
        for (int position : rollPositions)
            for (int k = 0; k < count; ++k)
            {
                // Each hit of a roll is softer than the last: the bases are 54, 46 and 38, plus 0
                // to 4.
                const int velocity = 54 - 8 * k + rng::below(d.state, 5);
                addHatNote(position, k * spacing, spacing - 3, gmdrum::kClosedHat, velocity, rollPatch);
            }
    }

    void writeTicks(int totalSteps)
    {
        addHatPart("tick", kTickFactor);
        // A ghost rate of 0.2 gives 0.03 + 0.22 = 0.25, so about a quarter of the free odd steps
        // get a tick. Amapiano and afrobeats reach 0.43.
        const float chance = d.style.hatGhostRate * 0.15f + (isOneOf(family, { "amapiano", "afrobeats" }) ? 0.4f : 0.22f);
        for (int i = 1; i < totalSteps; i += 2)
        {
            if (listed(openPositions, i) || listed(rollPositions, i))
                continue;
            if (rng::unitFloat(d.state) > chance)
                continue;
            const int velocity = 26 + rng::below(d.state, 10);
            addHatNote(i, 0, d.step / 2, gmdrum::kPedalHat, velocity, tickPatch);
        }
    }

    void writeRide(int totalSteps)
    {
        addHatPart("ride", kRideFactor);
        // Plays steady eighth notes with the quarters slightly louder, and draws nothing from the
        // random state.
        for (int i = 0; i < totalSteps; i += 2)
            addHatNote(i, 0, 2 * d.step - 6, gmdrum::kRide, i % 4 == 0 ? 44 : 38, ridePatch);
    }
};

// Adds the family's percussion parts, one bar long and repeated. A family with no branch here
// leaves the builder without parts.
void writePercussion(DrumWriter& d, TrackBuilder& perc)
{
    const auto& style = d.style;
    const auto& family = style.family;
    const int bars = d.song.bars;
    const int ppq = d.song.ppq;
    const float swing = style.swing;
    // The new part is filled straight away, before another part is added, so the reference cannot
    // be left dangling by a growing vector. The role also serves as the patch name.
    auto hits = [&](const char* role, float gain, const StepList& steps, int velocity, int length, int pitch,
                    float swingFactor) {
        auto& part = addBuilderPart(perc, role, gain);
        addStepHits(perc, part, steps, velocity, length, bars, ppq, pitch, swing * swingFactor, role, 1);
    };

    if (family == "phonk")
        hits("cowbell", 0.9f, { 2, 6, 10, 14 }, 96, 1, 56, 1.0f);
    else if (isOneOf(family, { "afrobeats", "amapiano" }))
    {
        hits("shaker", 0.62f, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }, 48, 1, 70, 0.4f);
        hits("clave", 0.78f, { 3, 11 }, 88, 2, 75, 1.0f);
    }
    else if (isOneOf(family, { "reggaeton", "dancehall" }))
        hits("clave", 0.8f, { 3, 6, 11, 14 }, 80, 1, 75, 1.0f);
    else if (family == "funk")
    {
        hits("shaker", 0.58f, { 2, 6, 10, 14 }, 58, 1, 70, 1.0f);
        // One random bit works as a coin toss for the extra part. This is the only draw in the
        // percussion writer, so only funk advances the state here.
        if ((rng::bits32(d.state) & (1u << 30)) != 0)
            hits("rim", 0.7f, { 7, 15 }, 72, 1, 63, 1.0f);
    }
    else if (family == "rnb" && style.energy > 0.55f)
        hits("shaker", 0.5f, { 2, 6, 10, 14 }, 52, 1, 70, 1.0f);
}

// Takes two draws per note, velocity first and then time, in list order. Start times are held at 0
// or later; nothing limits them at the end of the song.
void humanise(std::vector<NoteEvent>& notes, uint64_t& state, int velocitySpread, int timeSpread)
{
    for (auto& note : notes)
    {
        note.vel = std::clamp(note.vel + rng::symmetric(state, velocitySpread), 1, kHumanisedVelocityCeiling);
        note.start = std::max(0, note.start + rng::symmetric(state, timeSpread));
    }
}

// The track's notes of one channel and patch, ordered by start; each keeps its place in
// the track's list.
struct ResyncPartners
{
    // byStart is sorted by time, so listIndex remembers where the note stood in the track's own
    // list.
    struct Partner
    {
        int start = 0;
        size_t listIndex = 0;
    };
    int channel = 0;
    juce::String patch;
    std::vector<Partner> byStart;
};

// A plain search through the groups, one for each pair of channel and patch; it returns end() when
// the pair has not been seen.
std::vector<ResyncPartners>::iterator findPartners(std::vector<ResyncPartners>& groups, const NoteEvent& note)
{
    return std::find_if(groups.begin(), groups.end(), [&note](const ResyncPartners& group) {
        return group.channel == note.ch && group.patch == note.patchId;
    });
}

// Each part note takes the place and velocity of the first track note of its channel and
// patch that lies within the window. The track's notes are grouped and ordered by start
// first, so a part note looks only at the few partners inside its window.
void resynchroniseParts(Arrangement& song, TrackId track)
{
    // The track's notes are only read here, so the stored indices stay valid while the part notes
    // are being changed.
    const auto& trackNotes = findTrack(song, track).notes;
    std::vector<ResyncPartners> groups;
    for (size_t index = 0; index < trackNotes.size(); ++index)
    {
        const auto& partner = trackNotes[index];
        auto group = findPartners(groups, partner);
        if (group == groups.end())
            group = groups.insert(groups.end(), ResyncPartners { partner.ch, partner.patchId, {} });
        group->byStart.push_back({ partner.start, index });
    }
    // The binary search below needs this order.
    for (auto& group : groups)
        std::stable_sort(group.byStart.begin(), group.byStart.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });

    for (auto& part : song.parts(track))
        for (auto& note : part.notes)
        {
            const auto group = findPartners(groups, note);
            // A part note whose channel and patch do not occur in the track keeps its own time and
            // velocity.
            if (group == groups.end())
                continue;
            const auto& partners = group->byStart;
            // Jumps to the first partner inside the window, whose two ends both count: a note at
            // 480 looks from 433 to 527. The largest time spread generateDrumPattern asks for is
            // 14, well inside that reach.
            auto candidate = std::lower_bound(partners.begin(), partners.end(), note.start - kResyncWindowTicks,
                                              [](const auto& partner, int start) { return partner.start < start; });
            // The list size stands for "none found". Among the partners in the window the lowest
            // list index wins, not the nearest in time: 500 at index 4 is taken before 481 at
            // index 9.
            size_t first = trackNotes.size();
            for (; candidate != partners.end() && candidate->start <= note.start + kResyncWindowTicks; ++candidate)
                first = std::min(first, candidate->listIndex);
            if (first == trackNotes.size())
                continue;
            // Only start and velocity are copied; length, pitch and gain stay. A partner is not
            // used up, so two part notes can take the same one.
            note.start = trackNotes[first].start;
            note.vel = trackNotes[first].vel;
        }
}
} // namespace

// Looks at the first count entries alone, so unused places in the array cannot match.
bool StepList::contains(int step) const
{
    for (int index = 0; index < count; ++index)
        if (values[index] == step)
            return true;
    return false;
}

// With swing 0.5 and a 120-tick step the delay is 27.6, rounded to 28 ticks. Callers apply it to
// odd steps.
int swingDelayTicks(double swing, int stepTicks)
{
    return rounding::toIntHalfAwayFromZero(swing * kSwingStepShare * stepTicks);
}

// Repeats a step pattern over the whole song. The part must be an element of builder.parts and not
// a copy, because its channel is found from its address. Length, pitch and velocity are the same
// for all hits of one call.
void addStepHits(TrackBuilder& builder, PatternPart& part, const StepList& steps, int velocity, int lengthSteps,
                 int bars, int ppq, int pitch, float swing, const juce::String& patch, int patternBars)
{
    if (bars < 1 || steps.count == 0)
        return;
    const int step = ppq / 4;
    const int patternSteps = kStepsPerBar * patternBars;
    // The distance from the first part gives the index, and adding 1 gives the channel: the main
    // part is on channel 1 and the first layer on channel 2.
    const int channel = static_cast<int>(&part - builder.parts.data()) + 1;
    NoteEvent note;
    note.dur = std::max(1, lengthSteps * step);
    note.pitch = std::clamp(pitch, 0, 127);
    note.vel = std::clamp(velocity, 1, 127);
    note.ch = channel;
    note.slide = -1.0f;
    note.patchId = patch;
    note.gain = part.gain;
    const int delay = swingDelayTicks(swing, step);
    for (int i = 0; i < kStepsPerBar * bars; ++i)
    {
        // The length test comes first and prevents a modulo by zero. In a four-bar song the
        // two-bar steps 8 and 24 hit steps 8, 24, 40 and 56.
        if (patternSteps <= 0 || !steps.contains(i % patternSteps))
            continue;
        // Bars have 16 steps, so a step is odd in the song exactly when it is odd in its pattern,
        // and swing falls on the same hits in each repeat.
        note.start = std::max(0, i * step + (i % 2 == 1 ? delay : 0));
        part.notes.push_back(note);
        builder.pattern.notes.push_back(note);
    }
}

void generateDrumPattern(Arrangement& song, const ParsedStyle& style, uint64_t& randomState)
{
    DrumWriter drums(song, style, randomState);
    // Mixes the style's pattern number with a draw, so one style can give different grids: pattern
    // 5 and a draw of 4 make 19 % 12 = 7. It is set before the writers run, since they choose
    // their rows by it.
    drums.variant = (drums.clampedDrumVariant() * 3 + rng::below(randomState, kVariantCount)) % kVariantCount;
    // The main parts go in first because the writers reach them as parts[0].
    addBuilderPart(drums.kicks, "kick", 1.0f);
    addBuilderPart(drums.snares, drums.danceFamily ? "clap" : "snare", 1.0f);
    // Parts are added by reference while layers are written, so no reallocation may move them.
    drums.snares.parts.reserve(8);

    writeKicksAndSnares(drums);
    // The hats are committed inside write(). The other three builders are committed below, after
    // their last note has been added.
    HatWriter(drums).write();

    TrackBuilder perc(song, TrackId::Perc);
    writePercussion(drums, perc);

    commitTrackBuilder(perc, song);
    commitTrackBuilder(drums.kicks, song);
    commitTrackBuilder(drums.snares, song);

    struct Spread
    {
        TrackId track;
        int velocity;
    };
    // Kicks vary least and hats and percussion most in velocity. The same list drives both loops
    // below, so a track added here is both humanised and resynchronised.
    constexpr std::array<Spread, 4> kSpreads { { { TrackId::Kick, 3 }, { TrackId::Snare, 4 }, { TrackId::Hats, 5 }, { TrackId::Perc, 5 } } };
    for (const auto& spread : kSpreads)
    {
        // Kicks move by the smallest time spread, 6 ticks, which keeps the beat firm; hats get 14,
        // and snare and percussion 10.
        const int timeSpread = spread.track == TrackId::Kick ? 6 : spread.track == TrackId::Hats ? 14 : 10;
        humanise(findTrack(song, spread.track).notes, randomState, spread.velocity, timeSpread);
    }
    // Runs after humanising, since it copies the shifted times and velocities from the tracks into
    // the parts. Run earlier, the parts would keep the old values and drift from their track.
    for (const auto& spread : kSpreads)
        resynchroniseParts(song, spread.track);
}
