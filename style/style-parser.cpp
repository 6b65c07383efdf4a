#include "style/style-parser.h"

#include "genres/genre-vocabulary.h"
#include "song/arrangement.h"
#include "song/chart-climate.h"
#include "song/key-names.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"
#include "sounds/song-sound-plan.h"
#include "style/family-defaults.h"
#include "style/family-ranges.h"
#include "style/mood-rules.h"
#include "style/progressions.h"
#include "style/reference-songs.h"
#include "style/style-tags.h"
#include "style/style-vocabulary.h"

#include <algorithm>
#include <array>

namespace
{
constexpr std::array<const char*, 4> kHipHopLabels { "Hip Hop/Trap/Rap", "Hip-Hop", "Hip Hop", "hiphop" };

// References whose darker trap sound gets the shadow variant of the slow pedal.
constexpr const char* kTrapShadowReferences = "shadow|phantom|ghost|midnight|haunted";

constexpr const char* kDarkPocketSuffix = "  |  dark street pocket";
constexpr const char* kSummarySeparator = "  |  ";


constexpr uint32_t kHashOffset = 0x811C9DC5u;
constexpr uint32_t kHashPrime = 0x01000193u;
constexpr uint32_t kGoldenRatio = 0x9E3779B9u;
constexpr uint32_t kMixA = 0x85EBCA6Bu;
constexpr uint32_t kMixB = 0xC2B2AE35u;
constexpr uint32_t kProgressionKey = 0x51ED2701u;
constexpr uint32_t kScaleChangeProgressionKey = 0xCAFEBABEu;
constexpr uint32_t kStreamAMultiplier = 0x27D4EB2Du;
constexpr uint32_t kStreamAKey = 0xA511E9B3u;
constexpr uint32_t kStreamBAddend = 0xEDDD9185u;

constexpr std::array<int, 8> kKeyShifts { 2, 3, 5, 7, -2, -3, -5, -7 };

struct ScaleChange
{
    int scaleIndex;
    bool isMinor;
};
constexpr std::array<ScaleChange, 6> kScaleChanges { {
    { 1, true }, { 2, true }, { 3, true }, { 0, false }, { 6, false }, { 5, true },
} };

struct Jitter
{
    float ParsedStyle::*field;
    float spread, low, high;
};
constexpr std::array<Jitter, 6> kJitters { {
    { &ParsedStyle::bpm, 10.0f, 60.0f, 200.0f },
    { &ParsedStyle::swing, 0.12f, 0.0f, 0.48f },
    { &ParsedStyle::density, 0.22f, 0.28f, 0.9f },
    { &ParsedStyle::energy, 0.2f, 0.22f, 0.92f },
    { &ParsedStyle::darkness, 0.18f, 0.15f, 0.9f },
    { &ParsedStyle::complexity, 0.18f, 0.15f, 0.9f },
} };

constexpr std::array<int, 5> kHatGrids { 8, 16, 16, 16, 32 };
constexpr std::array<const char*, 4> kRideFamilies { "jazz", "rock", "funk", "gospel" };
constexpr std::array<int, 4> kPocketClimateRhythms { 2, 3, 6, 7 };
constexpr std::array<const char*, 4> kDrillProfiles { "drill", "ukdrill", "nydrill", "chicagodrill" };

constexpr float kPocketTempoLow = 70.0f;
constexpr float kPocketTempoHigh = 100.0f;

template <typename Table, typename Value>
bool tableContains(const Table& table, const Value& value)
{
    return std::find(table.begin(), table.end(), value) != table.end();
}

bool isHipHopLabel(const juce::String& genre)
{
    const auto trimmed = genre.trim();
    return std::any_of(kHipHopLabels.begin(), kHipHopLabels.end(),
                       [&](const char* label) { return trimmed.equalsIgnoreCase(label); });
}

void setScale(ParsedStyle& style, int scaleIndex)
{
    style.scaleIndex = scaleIndex;
    style.scaleName = modeInfo(scaleIndex).name;
}

uint32_t hashText(uint32_t h, const juce::String& text)
{
    for (auto cursor = text.getCharPointer(); !cursor.isEmpty();)
        h = (h ^ (static_cast<uint32_t>(cursor.getAndAdvance()) & 0xFFu)) * kHashPrime;
    return (h ^ (static_cast<uint32_t>(text.length()) * kGoldenRatio)) * kHashPrime;
}

uint32_t styleSeedOf(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                     uint32_t takeSeed, const ChartClimate& climate)
{
    uint32_t h = hashText(hashText(hashText(kHashOffset, genre), emotion), reference);
    const uint32_t w = static_cast<uint32_t>(climate.fingerprint) ^ takeSeed;
    h = (h ^ (w * kMixA)) * kHashPrime;
    const uint32_t r = (w << 13) | (w >> 19);
    uint32_t v = (h ^ r) * kMixB;
    v ^= v >> 16;
    return v == 0 ? 1u : v;
}

float drawJitter(uint64_t& stream, float value, const Jitter& jitter)
{
    return juce::jlimit(jitter.low, jitter.high, value + (rng::unitFloat(stream) - 0.5f) * jitter.spread);
}

void applyClimate(ParsedStyle& style, const ChartClimate& climate, bool textsEmpty, bool referenceFound,
                  const juce::String& emotion, const juce::String& reference)
{
    style.chartSummary = climate.line;
    if (style.darkPocket)
    {
        if (tableContains(kPocketClimateRhythms, climate.rhythm))
            style.rhythm = climate.rhythm;
        if (climate.contour >= 0 && climate.contour <= 4)
            style.contour = climate.contour;
        style.leap = juce::jlimit(0.18f, 0.36f, 0.55f * style.leap + 0.45f * climate.leap);
        style.hookRepeat = true;
    }
    else
    {
        style.rhythm = climate.rhythm;
        style.contour = climate.contour;
        style.leap = climate.leap;
        style.hookRepeat = climate.hookRepeat;
    }
    style.darkness = 0.62f * style.darkness + 0.38f * climate.darkness;
    style.energy = 0.62f * style.energy + 0.38f * climate.energy;

    if (!textsEmpty)
        return;
    if (!style.darkPocket)
        style.family = climate.family;
    applyFamilyDefaults(style);
    applyMoodGroups(style, emotion);
    if (isDarkHipHop(style.family, emotion, reference))
        applyDarkPocket(style);
    style.darkness = (style.darkness + climate.darkness) * 0.5f;
    style.energy = (style.energy + climate.energy) * 0.5f;
    if (climate.scaleHint >= 0 && !referenceFound && !style.darkPocket)
    {
        style.isMinor = climate.isMinor;
        setScale(style, climate.scaleHint);
    }
}

void drawKeyAndScale(ParsedStyle& style, uint64_t& streamA, uint32_t takeSeed, uint32_t mix)
{
    if (takeSeed > 1 || rng::unitFloat(streamA) < 0.58f)
    {
        if (rng::unitFloat(streamA) < 0.62f)
        {
            const int shift = kKeyShifts[static_cast<size_t>(rng::below(streamA, 8))];
            style.rootNote = (style.rootNote + shift + 12) % 12;
        }
        else
        {
            style.rootNote = rng::below(streamA, 12);
        }
    }

    if (rng::unitFloat(streamA) < 0.22f)
    {
        const auto& change = kScaleChanges[static_cast<size_t>(rng::below(streamA, 6))];
        style.isMinor = change.isMinor;
        setScale(style, change.scaleIndex);
        pickProgression(style, mix ^ kScaleChangeProgressionKey);
    }

    for (const auto& jitter : kJitters)
        style.*jitter.field = drawJitter(streamA, style.*jitter.field, jitter);
}

void drawGroove(ParsedStyle& style, uint64_t& streamB, int& bassChoice, int& grooveDraw)
{
    style.styleVariant = rng::below(streamB, 6);
    style.bassPattern = rng::below(streamB, 8);
    bassChoice = style.bassPattern & 3;
    style.drumPattern = rng::below(streamB, 12);
    grooveDraw = rng::below(streamB, 6);
    style.hatPattern = grooveDraw;
    style.seedVariant = rng::below(streamB, 5);
    const float hatDraw = rng::unitFloat(streamB);
    style.hatGhostRate = juce::jlimit(0.0f, 0.55f, style.hatGhostRate + (rng::unitFloat(streamB) - 0.4f) * 0.28f);
    style.hatOpenRate = juce::jlimit(0.02f, 0.92f, style.hatOpenRate + (rng::unitFloat(streamB) - 0.5f) * 0.28f);
    style.hatLevel = juce::jlimit(0.28f, 0.62f, style.hatLevel + (hatDraw - 0.55f) * 0.18f);
    if (rng::unitFloat(streamB) < 0.35f)
        style.hatTicks = !style.hatTicks;
    if (rng::unitFloat(streamB) < 0.3f)
        style.hatRolls = !style.hatRolls;
    if (rng::unitFloat(streamB) < 0.22f && tableContains(kRideFamilies, style.family))
        style.hatRide = true;
    if (rng::unitFloat(streamB) < 0.25f)
        style.hatGrid = kHatGrids[static_cast<size_t>(rng::below(streamB, 5))];
}

void drawMotif(ParsedStyle& style, uint64_t& streamA, uint32_t takeSeed)
{
    if (takeSeed > 1 || style.rhythm < 0)
        style.rhythm = rng::topBits3(streamA);
    if (takeSeed > 1 || style.contour < 0)
        style.contour = rng::below(streamA, 7);
    style.leap = juce::jlimit(0.18f, 0.62f, rng::unitFloat(streamA) * 0.4f + 0.22f);
    if (rng::unitFloat(streamA) < 0.35f)
        style.hookRepeat = ((rng::lcgStep(streamA) >> 46) & 1u) != 0;
}

juce::String profileIdFor(const ParsedStyle& style, const juce::String& genre, const juce::String& emotion,
                          const juce::String& reference)
{
    const auto text = genre.isNotEmpty() ? genre : reference.isNotEmpty() ? reference : style.family;
    const auto profileId = genreProfileId(text);
    if (profileId == "drill" && emotion.isNotEmpty())
    {
        const auto withEmotion = genreProfileId(emotion + " " + text);
        if (tableContains(kDrillProfiles, withEmotion))
            return withEmotion;
    }
    return profileId;
}

} // namespace

ParsedStyle parseStyle(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                       uint32_t takeSeed, const ChartClimate& climate, CompositionRecords& records)
{
    // Take 0 is the first take as well, so it must seed exactly like take 1.
    if (takeSeed == 0)
        takeSeed = 1;
    if (isHipHopLabel(genre))
        return parseStyle("Trap", emotion, reference, takeSeed, climate, records);

    ParsedStyle style;
    style.family = normaliseGenreFamily(genre.isEmpty() ? reference : genre);
    applyFamilyDefaults(style);

    const ReferenceSong* song = findReferenceSong(reference);
    if (song != nullptr)
    {
        style.family = song->genre;
        applyFamilyDefaults(style);
        style.bpm = song->bpm;
        style.swing = song->swing;
        style.isMinor = song->isMinor;
        setScale(style, song->scaleIndex);
        if (song->rootNote >= 0)
            style.rootNote = song->rootNote;
        style.matchedReference = juce::String(song->aliases).upToFirstOccurrenceOf("|", false, false);
    }

    applyMoodGroups(style, emotion);
    if (song != nullptr)
        style.bpm = song->bpm; // the reference's tempo wins over the mood's

    const bool darkFromTexts = isDarkHipHop(style.family, emotion, reference);
    if (song != nullptr && !darkFromTexts)
    {
        if (isDarkHipHop(style.family, song->mood, reference))
            applyDarkPocket(style);
    }
    else if (darkFromTexts)
    {
        applyDarkPocket(style);
    }

    const bool genreEmpty = genre.trim().isEmpty();
    if (climate.valid)
        applyClimate(style, climate, genreEmpty && reference.trim().isEmpty(), song != nullptr, emotion, reference);

    const uint32_t styleSeed = styleSeedOf(genre, emotion, reference, takeSeed, climate);
    style.seed = styleSeed;
    if (song == nullptr)
    {
        uint64_t rootStream = rng::stateFromSeed(styleSeed);
        style.rootNote = rng::below(rootStream, 12);
    }

    const uint32_t s = takeSeed > 1 ? takeSeed : 1u;
    const uint32_t mix = styleSeed ^ s;
    pickProgression(style, mix ^ kProgressionKey);

    StyleDrawStreams streams;
    streams.a = rng::stateFromSeed((s * kStreamAMultiplier) ^ kStreamAKey ^ styleSeed);
    drawKeyAndScale(style, streams.a, takeSeed, mix);

    streams.b = rng::stateFromSeed((s * kMixB + kStreamBAddend) ^ (styleSeed * kMixA));
    int bassChoice = 0;
    int grooveDraw = 0;
    drawGroove(style, streams.b, bassChoice, grooveDraw);
    drawMotif(style, streams.a, takeSeed);

    applyFamilyRanges(style, streams, bassChoice, grooveDraw, takeSeed);
    if (style.darkPocket)
        applyDarkPocket(style);

    float tempo = song != nullptr ? song->bpm : style.bpm;
    if (style.darkPocket)
        tempo = juce::jlimit(kPocketTempoLow, kPocketTempoHigh, tempo);
    style.bpm = juce::jlimit(60.0f, 200.0f, tempo);
    style.swing = juce::jlimit(0.0f, 0.5f, style.swing);
    const uint32_t variedSeed = (static_cast<uint32_t>(style.seedVariant + 1) * kMixA) ^ styleSeed;
    style.seed = variedSeed == 0 ? 1u : variedSeed;
    style.bars = 8;

    style.profileId = profileIdFor(style, genre, emotion, reference);

    if (const StyleTag* tag = matchReferenceStyleTag(reference))
    {
        const auto genreFamily = normaliseGenreFamily(genre);
        if (!genreEmpty && genreFamily == "country")
        {
            // A country song keeps its genre; a reference that pulled it elsewhere is dropped.
            if (style.family != genreFamily)
                return parseStyle(genre, emotion, {}, takeSeed, climate, records);
        }
        else
        {
            if (!genreEmpty)
                style.family = genreFamily;
            applyStyleTag(style, *tag, genreEmpty);
            if (style.styleTag.isNotEmpty())
                style.profileId = genreProfileId(style.family);
        }
    }

    if (style.family == "trap" && style.styleTag.isEmpty())
    {
        style.styleTag = containsAnyWord(reference.toLowerCase(), kTrapShadowReferences) ? "trap-shadow" : "trap-air";
        style.degrees = { 0, 0, 5, 5 };
        style.progressionName = "i - VI (slow pedal)";
        style.isMinor = true;
        setScale(style, 1);
        style.swing = 0.025f;
        style.density = 0.38f;
    }

    style.scaleName = modeInfo(style.scaleIndex).name;
    style.isMinor = modeIsMinor(style.scaleIndex);
    planSongPresets(style, records);
    buildStyleSummary(style);
    return style;
}

void buildStyleSummary(ParsedStyle& style)
{
    juce::StringArray parts;
    parts.add(style.family.toUpperCase());
    parts.add(keyName(style.rootNote, style.isMinor));
    parts.add(style.scaleName);
    parts.add(style.progressionName);
    parts.add(juce::String(static_cast<int>(style.bpm)) + " BPM");
    parts.add(style.kitName);
    if (style.uses808)
        parts.add(style.eight08PatchName);
    parts.add(style.melodyPatchName);

    auto summary = parts.joinIntoString(kSummarySeparator);
    if (style.matchedReference.isNotEmpty())
        summary << kSummarySeparator << "ref: " << style.matchedReference;
    if (style.darkPocket)
        summary << kDarkPocketSuffix;
    if (style.chartSummary.isNotEmpty())
        summary << kSummarySeparator << style.chartSummary;
    style.styleSummary = summary;
}
