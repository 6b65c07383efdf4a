#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// What is in fashion for a genre, as small nudges of the composer's strategy axes. The
// source is exchangeable; the one we ship answers from a built-in rule set, offline.

struct TrendSignal
{
    bool applied = false;
    juce::String provider { "none" };
    juce::String version { "0" };
    juce::String genre;
    float energyDelta = 0.0f;
    float darknessDelta = 0.0f;
    float densityDelta = 0.0f;
    float complexityDelta = 0.0f;
    float bpmDelta = 0.0f;
    float leapDelta = 0.0f;
    bool prefersMinor = true;
    juce::StringArray preferredModes;
    juce::String note;
};

struct TrendBias
{
    float density = 0.55f;
    float energy = 0.6f;
    float darkness = 0.5f;
    float complexity = 0.4f;
    float bpm = 120.0f;
    float leap = 0.35f;
    TrendSignal signal;
    float genreWeight = 0.0f;
    float trendWeight = 0.0f;
};

class TrendProvider
{
public:
    virtual ~TrendProvider() = default;
    virtual juce::String name() const = 0;
    virtual juce::String version() const = 0;
    virtual bool isOnline() const = 0;
    virtual TrendSignal biasesFor(const juce::String& genre, const juce::String& mood) const = 0;
};

class ManualDatasetTrendProvider final : public TrendProvider
{
public:
    juce::String name() const override { return "manual_dataset"; }
    juce::String version() const override { return "1.0"; }
    bool isOnline() const override { return false; }
    TrendSignal biasesFor(const juce::String& genre, const juce::String& mood) const override;
};

/** A studio's trend source and weights, kept for the studio's life. The strategy builder
    sets the weights before each buildTrendBias. */
struct TrendSettings
{
    std::unique_ptr<TrendProvider> provider = std::make_unique<ManualDatasetTrendProvider>();
    float genreWeight = 0.85f;
    float trendWeight = 0.15f;
};

/** Blends the provider's signal for the genre and mood into the base values with the weights
    of `settings` (the genre weight kept within 0.55..1, the trend weight within what is left). */
void buildTrendBias(TrendBias& out, const TrendSettings& settings, const juce::String& genre,
                    const juce::String& mood, float density, float energy, float darkness,
                    float complexity, float bpm, float leap);
