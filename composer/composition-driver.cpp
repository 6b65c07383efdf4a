/*
 * Settles a song request into one ParsedStyle and hands it to the arrangement builder.
 * composeStyle works in layers: the request is parsed, a plan is blended in, dark-pocket limits
 * are enforced, learned chart values are applied, and then the seed is mixed and the presets,
 * summary and traces are made. Later layers overwrite earlier ones, so their order decides which
 * source wins. The studio's composition records are shared by these steps and keep the last take's
 * id and seed for use after the call.
 */
#include "composer/composition-driver.h"

#include "common/integer-division.h"
#include "common/paths.h"
#include "common/trace-sink.h"
#include "genres/genre-profile-files.h"
#include "genres/genre-router.h"
#include "genres/genre-vocabulary.h"
#include "genres/layer-plan.h"
#include "genres/take-request.h"
#include "online/offline-planner.h"
#include "composer/arrangement-builder.h"
#include "composer/composition-trace.h"
#include "composer/strategy-profile.h"
#include "composer/studio-context.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"
#include "sounds/eight08-calibration.h"
#include "sounds/song-sound-plan.h"
#include "style/style-parser.h"

#include <algorithm>
#include <array>

namespace
{
// Genre texts that mean the trap-rooted hip-hop song the studio was first built around.
constexpr std::array<const char*, 4> kHipHopAliases { "Hip Hop/Trap/Rap", "Hip-Hop", "Hip Hop", "hiphop" };
// Replaces the requested genre before parsing, so the planner, the profile lookup and the trace
// see this word too.
constexpr const char* kHipHopAliasTarget = "Trap";

// Families whose key is part of the genre's sound, so a learned reference key never overrides it.
constexpr std::array<const char*, 3> kKeyKeepingFamilies { "country", "folk", "americana" };

constexpr std::array<int32_t, 4> kDarkPocketRhythms { 2, 3, 6, 7 };
constexpr int32_t kDarkPocketContour = 3;
constexpr const char* kDarkPocketFamily = "hiphop";

constexpr float kStyleShareOfPlan = 0.55f;
constexpr float kPlanShare = 0.45f;
constexpr float kStyleShareOfLeap = 0.4f;
constexpr float kPlanShareOfLeap = 0.6f;
constexpr float kHookRepeatDropChance = 0.35f;
constexpr float kScaleHintChance = 0.35f;
constexpr float kPlanFamilyChance = 0.4f;

constexpr float kMinimumLearnedTempoConfidence = 0.15f;
constexpr float kMinimumLearnedKeyConfidence = 0.2f;
constexpr float kLowestLearnedBpm = 60.0f;
constexpr float kHighestLearnedBpm = 200.0f;
constexpr float kLowestLearnedDensity = 0.2f;
constexpr float kHighestLearnedDensity = 0.8f;

constexpr int kMajorModeIndex = 0;
constexpr int kNaturalMinorModeIndex = 1;
constexpr const char* kPlanSummarySeparator = " | ";
constexpr const char* kNoReferenceSource = "none";
constexpr const char* kLeadRole = "lead";

// Compares the whole trimmed text without regard to case, so a longer phrase that merely contains
// an alias goes to the parser unchanged.
bool isHipHopAlias(const juce::String& genre)
{
    const auto trimmed = genre.trim();
    return std::any_of(kHipHopAliases.begin(), kHipHopAliases.end(),
                       [&](const char* alias) { return trimmed.equalsIgnoreCase(alias); });
}

bool keepsItsOwnKey(const juce::String& family)
{
    return std::any_of(kKeyKeepingFamilies.begin(), kKeyKeepingFamilies.end(),
                       [&](const char* kept) { return family == kept; });
}

float blend(float styleValue, float planValue, float styleShare, float planShare)
{
    return styleShare * styleValue + planShare * planValue;
}

// Runs from blendPlan and again from settleDarkPocket, so the limits also hold when no valid plan
// was blended.
void clampToDarkPocket(ParsedStyle& style)
{
    style.family = kDarkPocketFamily;
    style.energy = std::clamp(style.energy, 0.28f, 0.55f);
    style.density = std::clamp(style.density, 0.30f, 0.52f);
    style.darkness = std::clamp(style.darkness, 0.68f, 0.92f);
    style.leap = std::clamp(style.leap, 0.18f, 0.36f);
    style.hookRepeat = true;
}

// Mixes the plan into the parsed style. Each chance decision reads a value keyed by the parsed
// seed plus its own offset, not a running generator, so skipping one decision doesn't alter the
// others.
void blendPlan(ParsedStyle& style, const AiPlan& plan, bool genreGiven)
{
    const uint32_t parsedSeed = style.seed;
    style.swing = blend(style.swing, plan.swing, kStyleShareOfPlan, kPlanShare);
    style.density = blend(style.density, plan.density, kStyleShareOfPlan, kPlanShare);
    style.darkness = blend(style.darkness, plan.darkness, kStyleShareOfPlan, kPlanShare);
    style.energy = blend(style.energy, plan.energy, kStyleShareOfPlan, kPlanShare);
    style.leap = blend(style.leap, plan.leap, kStyleShareOfLeap, kPlanShareOfLeap);

    // A plan can switch the hook repeat on outright, but its wish to leave it off takes effect in
    // about 35 percent of seeds; otherwise the parsed value stays.
    if (plan.hookRepeat || style.darkPocket)
        style.hookRepeat = true;
    else if (rng::keyedUnit(parsedSeed + rng::kHookRepeatKeyOffset) < kHookRepeatDropChance)
        style.hookRepeat = false;

    if (plan.scaleHint >= 0 && rng::keyedUnit(parsedSeed + rng::kScaleHintKeyOffset) < kScaleHintChance
        && !style.darkPocket && style.styleTag.isEmpty())
        style.scaleIndex = plan.scaleHint;

    // Name and minor flag are derived again even when the hint was not taken, so both agree with
    // scaleIndex from here on.
    const auto& mode = modeInfo(style.scaleIndex);
    style.scaleName = mode.name;
    style.isMinor = modeIsMinor(style.scaleIndex);

    // A plan's family counts only when neither a genre nor a style tag was given, and then for
    // about 40 percent of seeds.
    if (plan.family.isNotEmpty() && !genreGiven && !style.darkPocket
        && rng::keyedUnit(parsedSeed + rng::kPlanFamilyKeyOffset) < kPlanFamilyChance)
        style.family = plan.family;

    if (style.darkPocket)
    {
        clampToDarkPocket(style);
        style.isMinor = true;
    }

    if (plan.summary.isNotEmpty())
        style.chartSummary = style.chartSummary.isNotEmpty()
                                 ? plan.summary + kPlanSummarySeparator + style.chartSummary
                                 : plan.summary;
    style.aiAssisted = true;
}

void settleDarkPocket(ParsedStyle& style)
{
    style.darkPocket = true;
    clampToDarkPocket(style);
    // Rhythms 2, 3 and those from 6 up are kept. Others are replaced by variant, and the positive
    // modulo keeps a negative variant inside the table: -1 becomes 3 and picks rhythm 7.
    if (style.rhythm < 2 || style.rhythm == 4 || style.rhythm == 5)
    {
        const int index = positiveModulo(style.styleVariant, 4);
        style.rhythm = kDarkPocketRhythms[static_cast<size_t>(index)];
    }
    if (style.contour < 0 || style.contour >= 5)
        style.contour = kDarkPocketContour;
}

// Applies values learned from reference audio, and does nothing if no audio was counted. Tempo and
// key each need enough confidence, while density is averaged without such a test: 0.4 with a
// learned 0.6 gives 0.5.
void applyLearnedHints(ParsedStyle& style, const ChartClimate& climate, const juce::String& emotion)
{
    if (climate.audioCount < 1)
        return;
    if (climate.tempoConfidence >= kMinimumLearnedTempoConfidence && climate.bpm >= kLowestLearnedBpm
        && climate.bpm <= kHighestLearnedBpm)
        style.bpm = climate.bpm;
    style.density = std::clamp(0.5f * style.density + 0.5f * climate.density, kLowestLearnedDensity,
                               kHighestLearnedDensity);
    // An emotion or a style tag keeps the parsed key, as do the key-keeping families. Root, mode,
    // name and minor flag change together so that they describe one key.
    if (climate.key >= 0 && climate.key <= 11 && climate.keyConfidence >= kMinimumLearnedKeyConfidence
        && emotion.trim().isEmpty() && style.styleTag.isEmpty() && !keepsItsOwnKey(style.family))
    {
        style.rootNote = climate.key;
        style.isMinor = climate.minor;
        style.scaleIndex = climate.minor ? kNaturalMinorModeIndex : kMajorModeIndex;
        style.scaleName = modeInfo(style.scaleIndex).name;
    }
}

// Fills the take's identity, preferring what the stored request holds and falling back to the
// arguments. The request is a reference into the records, so lastTakeId and lastSeed remain there
// for later calls.
void fillTakeFields(CompositionTrace& trace, const ParsedStyle& style, const juce::String& genre,
                    const juce::String& reference, CompositionRecords& records)
{
    auto& request = records.takeRequest;
    // A request seed of 0 counts as unset; style.seed has already been mixed by this point.
    const uint32_t takeSeed = request.seed != 0 ? request.seed : style.seed;
    const auto takeGenre = request.genre.isNotEmpty() ? request.genre : genre;
    const auto takeReference = request.reference.isNotEmpty() ? request.reference : reference;
    trace.takeId = makeTakeId(takeGenre, request.emotion, takeReference, takeSeed, records.listening.listenSlotB, true);
    request.lastTakeId = trace.takeId;
    request.lastSeed = style.seed;

    trace.refRaw = request.refRaw.isNotEmpty() ? request.refRaw : takeReference;
    trace.refSong = request.refSong;
    trace.refArtist = request.refArtist;
    trace.refSrc = request.refSrc.isNotEmpty() ? request.refSrc : juce::String(kNoReferenceSource);
    trace.artistOnly = request.artistOnly;
}

void fillLayerFields(CompositionTrace& trace, const ParsedStyle& style, const GenreProfile& genreProfile,
                     CompositionRecords& records)
{
    const auto layerPlan = buildLayerPlan(genreProfile, style, records);
    trace.roles = layerPlan.roleNames;
    trace.fams = layerPlan.layerFamilies;
    trace.perf = layerPlan.articulationNames;
    trace.motifHint = layerPlan.motifKind;

    for (const auto& part : style.melodicParts)
    {
        if (part.label.isNotEmpty())
            trace.voic.add(part.label);
        // Stops at the first lead part that has an instId; a lead with an empty one doesn't block
        // a later lead.
        if (trace.instId.isEmpty() && part.role == kLeadRole)
        {
            trace.instId = part.instId;
            trace.instFamily = part.family;
        }
    }
}

void fillEight08Fields(CompositionTrace& trace, const ParsedStyle& style, Eight08CalibrationStore& store)
{
    if (!style.uses808)
        return;
    // Loading comes before the lookup, which reads the calibration from the same store.
    ensureEight08CalibrationLoaded(store);
    const auto calibration = lookupEight08Profile(store, style.eight08PatchId);
    trace.eight08 = style.eight08PatchName;
    trace.eight08Root = calibration.rootNote;
    trace.eight08Src = calibration.source;
}

void writeCompositionTrace(const ParsedStyle& style, const juce::String& genre, const juce::String& reference,
                           const juce::String& profileId, StudioContext& studio)
{
    auto& records = studio.composition;
    const auto strategy = buildStrategyProfile(style, genre, records.listening, studio.trends);
    const auto genreProfile = loadGenreProfile(profileId);
    auto trace = makeCompositionTrace(strategy, genreProfile);
    // Replaces the strategy set by makeCompositionTrace with the one in the route record, so
    // composeStyle has to route the genre before it calls this.
    trace.strategy = records.lastGenreRoute.composition;
    trace.styleFamily = style.family;
    trace.newEngine = false;
    fillTakeFields(trace, style, genre, reference, records);
    fillLayerFields(trace, style, genreProfile, records);
    fillEight08Fields(trace, style, studio.eight08Calibration);
    appendCompositionTrace(trace);
}
} // namespace

// Needs a studio whose composition records may be changed: parsing, preset planning, routing and
// tracing all receive them.
ParsedStyle composeStyle(const juce::String& requestGenre, const juce::String& emotion, const juce::String& reference,
                         int seed, const ChartClimate& climate, const AiPlan& plan, const UserTaste& taste,
                         StudioContext& studio)
{
    auto& records = studio.composition;
    const juce::String genre = isHipHopAlias(requestGenre) ? juce::String(kHipHopAliasTarget) : requestGenre;
    // The conversion keeps negative seeds usable: -1 becomes 4294967295.
    const auto requestSeed = static_cast<uint32_t>(seed);
    auto style = parseStyle(genre, emotion, reference, requestSeed, climate, records);
    const auto parsedFamily = style.family;
    const bool parsedDarkPocket = style.darkPocket;

    // Copied because taste may be applied to it. The offline planner receives the taste as an
    // argument, so only a plan handed in is adjusted below, and only if it isn't marked as
    // adjusted already.
    AiPlan localPlan = plan.valid ? plan : planOffline(genre, emotion, reference, climate, requestSeed, taste);
    if (plan.valid && taste.samples >= 1 && !localPlan.tasteApplied)
        applyUserTaste(localPlan, taste);

    // A genre the user typed (or a style tag) names the family; the plan only suggests one.
    const bool genreGiven = genre.trim().isNotEmpty() || style.styleTag.isNotEmpty();
    if (localPlan.valid)
        blendPlan(style, localPlan, genreGiven);
    if (genreGiven)
        style.family = parsedFamily;
    // Comes after the family is restored, so a dark-pocket style ends up as hiphop even when the
    // genre named another family.
    if (parsedDarkPocket)
        settleDarkPocket(style);

    applyLearnedHints(style, climate, emotion);

    // Must follow blendPlan, whose keyed decisions read the seed the parser set; mixing earlier
    // would change them.
    style.seed = rng::mixDriverSeed(requestSeed, style.seed);

    const auto& profileText = genre.isNotEmpty() ? genre : reference;
    // An id the parser has already set wins over the one derived from the genre or, without a
    // genre, the reference.
    if (style.profileId.isEmpty())
        style.profileId = genreProfileId(profileText);

    // Called once this function has made its last change to family, key, tempo, seed and profile
    // id, so the presets and then the summary work from the final values.
    planSongPresets(style, records);
    buildStyleSummary(style);

    traceGenreRoute(routeGenre(style.profileId, style.family, style.darkPocket, records.lastGenreRoute),
                    records.lastGenreRoute);

    if (records.listening.newEngineEnabled)
        writeCompositionTrace(style, genre, reference, genreProfileId(profileText), studio);

    return style;
}

Arrangement composeArrangement(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                               int seed, const ChartClimate& climate, const AiPlan& plan, const UserTaste& taste,
                               StudioContext& studio)
{
    // The composition's trace lines reach their files together once the song is made, and its
    // many log and genre folder lookups find the documents folder once.
    const paths::FolderSnapshot folders;
    // Declared after the folder snapshot and therefore destroyed before it, so the folder is still
    // held while the batch ends. Both live until buildArrangement has returned, which covers
    // composing the style as well as building the song.
    const trace::LineBatch traceLines;
    return buildArrangement(composeStyle(genre, emotion, reference, seed, climate, plan, taste, studio), studio);
}
