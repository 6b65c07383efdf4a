#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// How the composer describes one genre: tempo range, modes, progressions, phrase lengths,
// melodic, drum and arrangement traits, the bass role, instrument words and weights, the
// layer plan's defaults and mood and reference overlays. A plain value; nine are built in and
// a profile file can replace any of them field by field.

struct GenreProgression
{
    juce::String name;
    // Zero-based scale degree of the chord root in each of the four bars.
    std::array<int, 4> degrees { 0, 5, 3, 6 };
};

// Amounts from 0 to 1, except rangeSemitones.
struct MelodyTraits
{
    float density = 0.55f;
    float repetition = 0.45f;
    float variation = 0.4f;
    float syncopation = 0.4f;
    float tension = 0.4f;
    float restBias = 0.25f;
    float rangeSemitones = 12.0f;
    float leapBias = 0.35f;
    float chromatic = 0.08f;
    float humanize = 0.2f;
    bool rhythmFirstMotif = false;
};

struct DrumTraits
{
    juce::String pocket { "backbeat" };
    float hatOpenRate = 0.15f;
    bool hatRolls = false;
    bool hatTicks = false;
    int hatGrid = 16;
    float swing = 0.15f;
};

// Probabilities from 0 to 1.
struct ArrangementTraits
{
    float enterProb = 0.15f;
    float leaveProb = 0.12f;
    float answerProb = 0.4f;
    float doubleProb = 0.1f;
    float octaveShiftProb = 0.12f;
    float simplifyProb = 0.18f;
    float preferAaba = 0.35f;
    float preferQA = 0.4f;
};

struct InstrumentPoolEntry
{
    juce::String category;
    float weight = 1.0f;
};

// The layer plan's defaults; they come only from the built-in profiles. A maxLayers of 0
// leaves the layer plan to its own per-genre values.
struct LayerDefaults
{
    std::array<float, 4> weights { 0.55f, 0.25f, 0.4f, 0.5f };
    float motifBars = 2.0f;
    bool layerFlag = true;
    int maxLayers = 0;
};

struct EmotionOverlay
{
    juce::String id;
    float densityMul = 1.0f;
    float energyMul = 1.0f;
    float darknessAdd = 0.0f;
    float restBiasAdd = 0.0f;
    float leapMul = 1.0f;
};

struct ArtistOverlay
{
    juce::String id;
    float densityMul = 1.0f;
    float restBiasAdd = 0.0f;
    float repetitionAdd = 0.0f;
    float leapMul = 1.0f;
    juce::String melodyRoleHint;
};

struct GenreProfile
{
    juce::String id { "generic" };
    juce::StringArray aliases;
    float bpmMin = 80.0f;
    float bpmMax = 140.0f;
    float bpmDefault = 110.0f;
    juce::StringArray modes;
    std::vector<GenreProgression> progressions;
    std::array<int, 4> phraseLengths { 2, 4, 4, 8 };
    MelodyTraits melody;
    DrumTraits drums;
    juce::String bassRole { "root_follow" };
    juce::StringArray instrumentHints;
    std::vector<InstrumentPoolEntry> instrumentPool;
    ArrangementTraits arrangement;
    LayerDefaults layerDefaults;
    std::vector<EmotionOverlay> emotionOverlays;
    std::vector<ArtistOverlay> artistOverlays;
};

/** The built-in profile for the genre text's profile id; "generic" for any other id. Pure. */
GenreProfile builtInGenreProfile(const juce::String& genre);
