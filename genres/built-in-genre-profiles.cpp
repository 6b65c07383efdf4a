/*
 * Holds the built-in genre profiles as one compile-time table and turns a requested row into a
 * GenreProfile. Each genre's variable-length lists are separate constant arrays, and its table row
 * refers to them through spans beside its fixed-size numbers. A lookup resolves the genre text to
 * an id, scans the table for that id and copies the matching row into a new profile; an id without
 * a row gets the generic profile. The table is constant, so lookups share no mutable state.
 */
#include "genres/genre-profile.h"

#include "genres/genre-vocabulary.h"

#include <span>

namespace
{
// The degrees are stored as numbers and copied as they stand; nothing here parses them from the
// name. A progression has exactly four chords, because the array size is fixed.
struct ProgressionRow
{
    const char* name;
    std::array<int, 4> degrees;
};

// Weights are relative shares and need not add up to 1: the hip-hop pool, for instance, sums to
// 9.3. Adding a category therefore lowers the share of the others without any of them being
// edited.
struct PoolRow
{
    const char* category;
    float weight;
};

// Five floats in a row are filled by position, so two swapped numbers still compile. Multipliers
// come first and last, with the two offsets between them.
struct EmotionRow
{
    const char* id;
    float densityMul, energyMul, darknessAdd, restBiasAdd, leapMul;
};

// The column order differs from EmotionRow: the rest bias offset comes second, and there is no
// energy or darkness column. Numbers cannot be pasted from one kind of row into the other.
struct ArtistRow
{
    const char* id;
    float densityMul, restBiasAdd, repetitionAdd, leapMul;
    const char* melodyRoleHint;
};

// Mirrors the drum part of GenreProfile with plain character pointers for text. toProfile copies
// it field by field, so a column added here also has to be added there.
struct DrumRow
{
    const char* pocket;
    float hatOpenRate;
    bool hatRolls, hatTicks;
    int hatGrid;
    float swing;
};

// One table row, built by positional initialisation: the field order here must match the column
// order of kBuiltInProfiles. Moving a float past another float would shift values without a
// compile error. Text is kept as const char* and lists as spans because juce::String and
// juce::StringArray cannot be part of a constexpr table.
struct BuiltInProfile
{
    const char* id;
    // In each row the default lies between minimum and maximum, such as 138, 150 and 142 for
    // ukdrill. Nothing in this code checks it, so keep that order when editing tempos.
    float bpmMin, bpmMax, bpmDefault;
    // There are always four slots, so a genre with fewer distinct lengths repeats some, as in 4,
    // 4, 8, 8. The repeats are passed on unchanged; toProfile does not merge them.
    std::array<int, 4> phraseLengths;
    // Used directly in the constexpr table and copied whole, so MelodyTraits has to remain a type
    // that can be built at compile time. The same holds for ArrangementTraits and LayerDefaults; a
    // juce::String member in one of them would stop the table from compiling.
    MelodyTraits melody;
    DrumRow drums;
    const char* bassRole;
    ArrangementTraits arrangement;
    LayerDefaults layerDefaults;
    // Spans own nothing. They point at the arrays below, which live at namespace scope and so last
    // for the whole run; a span over a temporary list would dangle. An empty pair of braces in a
    // row means no entries.
    std::span<const char* const> aliases;
    std::span<const char* const> modes;
    std::span<const ProgressionRow> progressions;
    std::span<const char* const> instrumentHints;
    std::span<const PoolRow> instrumentPool;
    std::span<const EmotionRow> emotionOverlays;
    std::span<const ArtistRow> artistOverlays;
};

// Gives a row the default values of LayerDefaults. The generic, hiphop, boombap, rnb, country and
// house rows use it; trap, ukdrill and drill carry explicit numbers.
constexpr LayerDefaults kPlanOwnLayers {};
// The three explicit sets differ only in their four leading values; the 1.0, true and 3 after them
// are the same in each.
constexpr LayerDefaults kTrapLayers { { 0.22f, 0.45f, 0.5f, 0.28f }, 1.0f, true, 3 };
constexpr LayerDefaults kUkDrillLayers { { 0.18f, 0.7f, 0.6f, 0.24f }, 1.0f, true, 3 };
constexpr LayerDefaults kDrillLayers { { 0.22f, 0.62f, 0.55f, 0.28f }, 1.0f, true, 3 };

// generic
constexpr const char* kGenericAliases[] { "generic", "unknown" };
constexpr const char* kGenericModes[] { "Natural Minor", "Major" };
constexpr ProgressionRow kGenericProgressions[] { { "i-VI-III-VII", { 0, 5, 3, 6 } }, { "I-V-vi-IV", { 0, 4, 5, 3 } } };
// Generic has hints but no weighted pool and no overlays, so a profile built from it, including
// the fallback, has those lists empty.
constexpr const char* kGenericHints[] { "pad", "piano", "lead" };

// hiphop
constexpr const char* kHipHopAliases[] { "hiphop", "hip hop", "hip-hop", "rap", "modern hip-hop", "griseldadark" };
// Order is kept all the way into the profile, so reordering a mode list changes what a reader sees
// first.
constexpr const char* kHipHopModes[] { "Dorian", "Natural Minor", "Pentatonic Minor" };
constexpr ProgressionRow kHipHopProgressions[] { { "i-VI-III-VII", { 0, 5, 3, 6 } },
                                                 { "i-VI-i-VII", { 0, 5, 0, 6 } },
                                                 { "i-III-VI-VII", { 0, 3, 5, 6 } },
                                                 { "VI-i-VII-III", { 5, 0, 6, 3 } } };
constexpr const char* kHipHopHints[] { "pad", "piano", "pluck", "lead" };
constexpr PoolRow kHipHopPool[] { { "keys", 1.4f },   { "ep", 1.2f },    { "piano", 1.1f },   { "pluck", 1.3f },
                                  { "pad", 1.0f },    { "lead", 0.9f },  { "strings", 0.7f }, { "bell", 0.4f },
                                  { "guitar", 0.35f }, { "texture", 0.5f }, { "ambient", 0.45f } };
constexpr EmotionRow kHipHopEmotions[] { { "dark", 0.72f, 0.7f, 0.25f, 0.12f, 0.75f },
                                         { "melancholy", 0.68f, 0.65f, 0.2f, 0.15f, 0.7f } };
// The id is a named constant instead of a literal, so this row follows any change to that
// constant. It is the only artist overlay in the table; the other genres pass an empty span.
constexpr ArtistRow kHipHopArtists[] { { kDarkHipHopArtist, 0.7f, 0.18f, 0.15f, 0.65f, "sparse_motif" } };

// trap
constexpr const char* kTrapAliases[] { "trap", "808", "rage" };
constexpr const char* kTrapModes[] { "Natural Minor", "Phrygian", "Pentatonic Minor" };
constexpr ProgressionRow kTrapProgressions[] { { "i-VI-III-VII", { 0, 5, 3, 6 } },
                                               { "i-VII-VI-VII", { 0, 6, 5, 6 } },
                                               { "i-bII-i-VII", { 0, 1, 0, 6 } } };
// Hints and pool categories use different words: "bells" here but "bell" in the pool below. A hint
// therefore cannot be used directly as a pool category.
constexpr const char* kTrapHints[] { "bells", "pluck", "pad" };
constexpr PoolRow kTrapPool[] { { "bell", 1.45f },   { "pluck", 1.35f }, { "pad", 1.15f },    { "texture", 0.85f },
                                { "mallet", 0.55f }, { "keys", 0.45f },  { "lead", 0.4f },    { "strings", 0.35f },
                                { "ambient", 0.4f }, { "ep", 0.15f },    { "piano", 0.08f },  { "sample", 0.2f } };
// The "dark" row has a leap multiplier of 1.0 and a rest offset of 0.0, the values that change
// nothing when multiplied or added. Use the same values for a column an overlay should leave
// alone.
constexpr EmotionRow kTrapEmotions[] { { "dark", 0.9f, 0.95f, 0.2f, 0.0f, 1.0f },
                                       { "aggressive", 1.1f, 1.15f, 0.15f, -0.05f, 1.15f } };

// boombap
constexpr const char* kBoomBapAliases[] { "boombap", "boom bap", "boom-bap", "90s rap", "old school rap" };
constexpr const char* kBoomBapModes[] { "Dorian", "Natural Minor", "Pentatonic Minor" };
constexpr ProgressionRow kBoomBapProgressions[] { { "i-VI-III-VII", { 0, 5, 3, 6 } },
                                                  { "i-III-IV-i", { 0, 3, 4, 0 } },
                                                  { "i-VII-i-VI", { 0, 6, 0, 5 } } };
constexpr const char* kBoomBapHints[] { "piano", "rhodes", "strings", "pad" };
constexpr PoolRow kBoomBapPool[] { { "ep", 1.8f },      { "piano", 1.5f }, { "keys", 1.2f },    { "pad", 1.0f },
                                   { "strings", 0.9f }, { "sample", 0.7f }, { "ambient", 0.5f }, { "guitar", 0.3f } };
constexpr EmotionRow kBoomBapEmotions[] { { "nostalgic", 0.9f, 0.85f, 0.05f, 0.05f, 0.9f } };

// ukdrill
constexpr const char* kUkDrillAliases[] { "ukdrill", "uk drill", "uk drill rap", "british drill", "london drill" };
constexpr const char* kUkDrillModes[] { "Phrygian", "Natural Minor", "Harmonic Minor" };
constexpr ProgressionRow kUkDrillProgressions[] { { "i-bII-i-VII", { 0, 1, 0, 6 } },
                                                  { "i-VII-VI-VII", { 0, 6, 5, 6 } },
                                                  { "i-VI-bII-i", { 0, 5, 1, 0 } },
                                                  { "i-VII-i-bII", { 0, 6, 0, 1 } } };
constexpr const char* kUkDrillHints[] { "bells", "keys", "pluck", "pad", "texture" };
constexpr PoolRow kUkDrillPool[] { { "keys", 1.5f },    { "bell", 1.35f },   { "texture", 1.2f }, { "pluck", 1.1f },
                                   { "pad", 0.95f },    { "ambient", 0.9f }, { "mallet", 0.85f }, { "strings", 0.55f },
                                   { "guitar", 0.35f }, { "lead", 0.3f },    { "piano", 0.25f },  { "ep", 0.2f } };
constexpr EmotionRow kUkDrillEmotions[] { { "dark", 0.8f, 0.75f, 0.32f, 0.12f, 0.8f },
                                          { "aggressive", 1.0f, 1.08f, 0.25f, 0.02f, 1.05f },
                                          { "melodic", 0.88f, 0.82f, 0.18f, 0.1f, 0.85f } };

// drill
constexpr const char* kDrillAliases[] { "drill", "drill rap" };
constexpr const char* kDrillModes[] { "Phrygian", "Natural Minor", "Harmonic Minor" };
constexpr ProgressionRow kDrillProgressions[] { { "i-VII-VI-VII", { 0, 6, 5, 6 } },
                                                { "i-bII-i-VII", { 0, 1, 0, 6 } },
                                                { "i-VI-i-VII", { 0, 5, 0, 6 } },
                                                { "i-VII-i-VI", { 0, 6, 0, 5 } } };
constexpr const char* kDrillHints[] { "bells", "pluck", "keys", "pad" };
constexpr PoolRow kDrillPool[] { { "bell", 1.5f },     { "pluck", 1.4f },    { "keys", 1.2f },    { "lead", 0.9f },
                                 { "pad", 0.85f },     { "texture", 1.0f },  { "ambient", 0.75f }, { "mallet", 0.55f },
                                 { "strings", 0.45f }, { "ep", 0.35f },      { "piano", 0.2f } };
constexpr EmotionRow kDrillEmotions[] { { "dark", 0.85f, 0.8f, 0.28f, 0.1f, 0.85f },
                                        { "aggressive", 1.05f, 1.1f, 0.22f, 0.0f, 1.1f },
                                        { "melodic", 0.9f, 0.85f, 0.15f, 0.08f, 0.9f } };

// rnb
constexpr const char* kRnbAliases[] { "rnb", "r&b", "r and b", "soul", "quiet storm" };
constexpr const char* kRnbModes[] { "Dorian", "Natural Minor", "Major" };
constexpr ProgressionRow kRnbProgressions[] { { "i-III-IV-i", { 0, 3, 4, 0 } },
                                              { "i-VI-III-iv", { 0, 5, 3, 4 } },
                                              { "i-III-i-IV", { 0, 3, 0, 4 } } };
constexpr const char* kRnbHints[] { "rhodes", "pad", "guitar", "strings" };
constexpr PoolRow kRnbPool[] { { "ep", 1.7f },     { "piano", 1.4f },   { "keys", 1.2f }, { "pad", 1.1f },     { "guitar", 0.9f },
                               { "strings", 0.8f }, { "bell", 0.4f },   { "organ", 0.5f }, { "ambient", 0.45f } };
// Offsets may be negative, as the -0.05 for darkness here. They are stored as written, with no
// clamping in this code, so a range limit on the result is up to the code that applies them.
constexpr EmotionRow kRnbEmotions[] { { "romantic", 0.85f, 0.75f, -0.05f, 0.08f, 0.85f },
                                      { "sensual", 0.8f, 0.7f, 0.0f, 0.1f, 0.8f } };

// country
constexpr const char* kCountryAliases[] { "country", "folk", "americana", "bluegrass" };
constexpr const char* kCountryModes[] { "Major", "Mixolydian", "Dorian" };
constexpr ProgressionRow kCountryProgressions[] { { "I-V-vi-IV", { 0, 4, 5, 3 } },
                                                  { "I-IV-V-I", { 0, 3, 4, 0 } },
                                                  { "I-V-IV-V", { 0, 4, 3, 4 } } };
constexpr const char* kCountryHints[] { "guitar", "piano", "strings" };
// Guitar holds 2.4 of a total weight of 3.6, two thirds of the pool.
constexpr PoolRow kCountryPool[] { { "guitar", 2.4f }, { "piano", 0.6f }, { "strings", 0.4f }, { "pad", 0.2f } };

// house
constexpr const char* kHouseAliases[] { "house", "techno", "deep house", "deep" };
constexpr const char* kHouseModes[] { "Mixolydian", "Major", "Natural Minor" };
constexpr ProgressionRow kHouseProgressions[] { { "i-VI-III-VII", { 0, 5, 3, 6 } },
                                                { "I-V-vi-IV", { 0, 4, 5, 3 } },
                                                { "i-VII-VI-VII", { 0, 6, 5, 6 } } };
constexpr const char* kHouseHints[] { "pad", "pluck", "arp", "lead" };
constexpr PoolRow kHousePool[] { { "lead", 1.4f }, { "pad", 1.3f },  { "pluck", 1.1f },   { "keys", 0.9f },
                                 { "piano", 0.8f }, { "bell", 0.5f }, { "texture", 0.7f }, { "organ", 0.4f } };
constexpr EmotionRow kHouseEmotions[] { { "euphoric", 1.05f, 1.1f, -0.15f, -0.05f, 1.05f } };

// Columns: id; tempo min, max, default; phrase lengths;
// melody: density, repetition, variation, syncopation, tension, restBias, rangeSemitones, leapBias, chromatic, humanize, rhythmFirstMotif;
// drums: pocket, hatOpenRate, hatRolls, hatTicks, hatGrid, swing; bass role;
// arrangement: enter, leave, answer, double, octaveShift, simplify, preferAaba, preferQA; layer defaults; lists.
constexpr BuiltInProfile kBuiltInProfiles[] {
    { "generic", 90, 130, 110, { 2, 4, 4, 8 },
      { 0.55f, 0.45f, 0.4f, 0.4f, 0.4f, 0.25f, 12, 0.35f, 0.08f, 0.2f, false },
      { "backbeat", 0.15f, false, false, 16, 0.12f }, "root_follow",
      { 0.15f, 0.12f, 0.4f, 0.1f, 0.12f, 0.18f, 0.35f, 0.4f }, kPlanOwnLayers,
      kGenericAliases, kGenericModes, kGenericProgressions, kGenericHints, {}, {}, {} },
    { "hiphop", 85, 110, 98, { 2, 4, 4, 8 },
      { 0.52f, 0.55f, 0.38f, 0.42f, 0.4f, 0.32f, 10, 0.3f, 0.06f, 0.22f, true },
      { "backbeat", 0.14f, false, true, 16, 0.14f }, "root_follow",
      { 0.22f, 0.18f, 0.45f, 0.08f, 0.1f, 0.22f, 0.3f, 0.5f }, kPlanOwnLayers,
      kHipHopAliases, kHipHopModes, kHipHopProgressions, kHipHopHints, kHipHopPool, kHipHopEmotions, kHipHopArtists },
    { "trap", 130, 160, 140, { 2, 2, 4, 8 },
      { 0.48f, 0.62f, 0.38f, 0.52f, 0.58f, 0.38f, 12, 0.38f, 0.1f, 0.14f, true },
      { "trap_808_pocket", 0.08f, true, true, 16, 0.12f }, "808_trap_phrase",
      { 0.3f, 0.22f, 0.5f, 0.16f, 0.22f, 0.18f, 0.18f, 0.58f }, kTrapLayers,
      kTrapAliases, kTrapModes, kTrapProgressions, kTrapHints, kTrapPool, kTrapEmotions, {} },
    { "boombap", 82, 98, 90, { 4, 4, 8, 8 },
      { 0.42f, 0.5f, 0.35f, 0.35f, 0.35f, 0.4f, 11, 0.28f, 0.1f, 0.3f, false },
      { "boom_bap", 0.08f, false, false, 8, 0.32f }, "walking",
      { 0.18f, 0.25f, 0.5f, 0.1f, 0.12f, 0.28f, 0.35f, 0.5f }, kPlanOwnLayers,
      kBoomBapAliases, kBoomBapModes, kBoomBapProgressions, kBoomBapHints, kBoomBapPool, kBoomBapEmotions, {} },
    { "ukdrill", 138, 150, 142, { 1, 1, 2, 4 },
      { 0.34f, 0.68f, 0.28f, 0.44f, 0.78f, 0.55f, 8, 0.24f, 0.16f, 0.12f, true },
      { "drill_808_system", 0.06f, true, true, 16, 0.08f }, "808_drill_phrase",
      { 0.38f, 0.34f, 0.58f, 0.04f, 0.22f, 0.36f, 0.1f, 0.65f }, kUkDrillLayers,
      kUkDrillAliases, kUkDrillModes, kUkDrillProgressions, kUkDrillHints, kUkDrillPool, kUkDrillEmotions, {} },
    { "drill", 138, 150, 144, { 1, 2, 2, 4 },
      { 0.42f, 0.62f, 0.32f, 0.48f, 0.72f, 0.48f, 9, 0.28f, 0.14f, 0.14f, true },
      { "drill_stutter", 0.06f, true, true, 16, 0.08f }, "808_sustain",
      { 0.32f, 0.28f, 0.52f, 0.06f, 0.18f, 0.3f, 0.15f, 0.6f }, kDrillLayers,
      kDrillAliases, kDrillModes, kDrillProgressions, kDrillHints, kDrillPool, kDrillEmotions, {} },
    { "rnb", 70, 100, 84, { 2, 4, 4, 8 },
      { 0.44f, 0.48f, 0.42f, 0.38f, 0.35f, 0.36f, 12, 0.32f, 0.14f, 0.28f, false },
      { "backbeat", 0.16f, false, true, 8, 0.28f }, "root_follow",
      { 0.2f, 0.16f, 0.52f, 0.12f, 0.12f, 0.2f, 0.3f, 0.55f }, kPlanOwnLayers,
      kRnbAliases, kRnbModes, kRnbProgressions, kRnbHints, kRnbPool, kRnbEmotions, {} },
    { "country", 100, 130, 116, { 2, 4, 4, 8 },
      { 0.4f, 0.55f, 0.32f, 0.22f, 0.25f, 0.3f, 12, 0.28f, 0.04f, 0.25f, false },
      { "backbeat", 0.28f, false, false, 8, 0.1f }, "root_follow",
      { 0.08f, 0.06f, 0.3f, 0.06f, 0.05f, 0.1f, 0.7f, 0.2f }, kPlanOwnLayers,
      kCountryAliases, kCountryModes, kCountryProgressions, kCountryHints, kCountryPool, {}, {} },
    { "house", 118, 130, 124, { 4, 4, 8, 8 },
      { 0.58f, 0.6f, 0.35f, 0.3f, 0.35f, 0.22f, 14, 0.3f, 0.06f, 0.12f, false },
      { "four_on_floor", 0.85f, false, false, 16, 0.0f }, "pulse",
      { 0.1f, 0.08f, 0.25f, 0.15f, 0.12f, 0.18f, 0.15f, 0.15f }, kPlanOwnLayers,
      kHouseAliases, kHouseModes, kHouseProgressions, kHouseHints, kHousePool, kHouseEmotions, {} },
};

// Keeps the order and any duplicates, and gives an empty array for an empty span. The words should
// stay plain ASCII, because juce::String asserts in debug builds on other characters in a const
// char*.
juce::StringArray toStringArray(std::span<const char* const> words)
{
    juce::StringArray array;
    for (const auto* word : words)
        array.add(word);
    return array;
}

// Builds an independent profile by copying every column of the row. A new column reaches callers
// only once it is copied here as well; forgetting it compiles and leaves the profile's default in
// place.
GenreProfile toProfile(const BuiltInProfile& row)
{
    GenreProfile profile;
    profile.id = row.id;
    profile.aliases = toStringArray(row.aliases);
    profile.bpmMin = row.bpmMin;
    profile.bpmMax = row.bpmMax;
    profile.bpmDefault = row.bpmDefault;
    profile.modes = toStringArray(row.modes);
    // The lists of small records are appended one by one because the row types and the profile's
    // types are different. The profile starts out new, so entries from an earlier call cannot pile
    // up.
    for (const auto& progression : row.progressions)
        profile.progressions.push_back({ progression.name, progression.degrees });
    profile.phraseLengths = row.phraseLengths;
    profile.melody = row.melody;
    // Filled by position, so the order has to match the profile's drum type, not just DrumRow.
    profile.drums = { row.drums.pocket, row.drums.hatOpenRate, row.drums.hatRolls,
                      row.drums.hatTicks, row.drums.hatGrid,   row.drums.swing };
    profile.bassRole = row.bassRole;
    profile.instrumentHints = toStringArray(row.instrumentHints);
    for (const auto& entry : row.instrumentPool)
        profile.instrumentPool.push_back({ entry.category, entry.weight });
    profile.arrangement = row.arrangement;
    profile.layerDefaults = row.layerDefaults;
    // Overlays are only carried along here. The profile's own melody and drum numbers stay the
    // base values, whichever emotions or artists the row lists.
    for (const auto& overlay : row.emotionOverlays)
        profile.emotionOverlays.push_back(
            { overlay.id, overlay.densityMul, overlay.energyMul, overlay.darknessAdd, overlay.restBiasAdd, overlay.leapMul });
    for (const auto& overlay : row.artistOverlays)
        profile.artistOverlays.push_back({ overlay.id, overlay.densityMul, overlay.restBiasAdd, overlay.repetitionAdd,
                                           overlay.leapMul, overlay.melodyRoleHint });
    return profile;
}
} // namespace

// Returns by value, so a caller may change its copy without affecting the table or later lookups.
// Each call rebuilds all the lists, which is worth knowing before calling it in a tight loop.
GenreProfile builtInGenreProfile(const juce::String& genre)
{
    // The free text is resolved to an id first, and only ids are compared below; the alias lists
    // in the table are not searched here. A new genre therefore needs both a row and an id from
    // genreProfileId that matches it.
    const auto id = genreProfileId(genre);
    // The first matching row wins, so a second row with the same id would never be reached.
    for (const auto& row : kBuiltInProfiles)
        if (id == row.id)
            return toProfile(row);
    // The fallback is chosen by position, so the generic row has to stay first in the table.
    // Putting another genre ahead of it would silently make that genre the answer for unmatched
    // ids.
    return toProfile(kBuiltInProfiles[0]);
}
