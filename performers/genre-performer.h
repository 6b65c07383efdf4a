#pragma once

#include "genres/instrument-families.h"
#include "performers/performance-events.h"
#include "performers/phrase-plan.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

struct ParsedStyle;
struct PatternPart;

// A genre performer describes one melodic layer of a song as performance events, the way its
// genre plays it. Performers hold no state: one constant instance of each serves every song.

/** The layer plan's four weights as the performers read them. */
using LayerWeights = std::array<float, 4>;

class GenrePerformer
{
public:
    virtual ~GenrePerformer() = default;

    virtual juce::String id() const = 0;

    /** Appends the layer's events, bar by bar, to the result; every event carries layerIndex.
        Reads nothing of the song beyond its arguments and never fails. */
    virtual void perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                         const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                         const std::vector<int>& barAnchors, uint64_t& rngState) const = 0;
};

/** Voices chords harmony first. */
class RnBPerformer final : public GenrePerformer
{
public:
    juce::String id() const override;
    void perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                 const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                 const std::vector<int>& barAnchors, uint64_t& rngState) const override;
};

/** Leaves sparse dark space. */
class UKDrillPerformer final : public GenrePerformer
{
public:
    juce::String id() const override;
    void perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                 const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                 const std::vector<int>& barAnchors, uint64_t& rngState) const override;
};

/** Keeps room for the hook. */
class TrapPerformer final : public GenrePerformer
{
public:
    juce::String id() const override;
    void perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                 const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                 const std::vector<int>& barAnchors, uint64_t& rngState) const override;
};

/** Lets the layer roles answer each other. */
class HipHopPerformer final : public GenrePerformer
{
public:
    juce::String id() const override;
    void perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                 const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                 const std::vector<int>& barAnchors, uint64_t& rngState) const override;
};

/** Chops a groove. */
class BoomBapPerformer final : public GenrePerformer
{
public:
    juce::String id() const override;
    void perform(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                 const FamilyArticulation& articulation, const PhrasePlan& phrase, const LayerWeights& weights,
                 const std::vector<int>& barAnchors, uint64_t& rngState) const override;
};

/** The performer of a genre-profile id, lower-cased and compared exactly; hip-hop for any
    genre without a performer of its own. */
const GenrePerformer& choosePerformer(const juce::String& profileId);
