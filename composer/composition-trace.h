#pragma once

#include "genres/genre-profile.h"
#include "composer/strategy-profile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// One line per composed song that says how it was made: take id, genre and profile, seed,
// tempo, key, densities, the melodic layer plan, 808, lead instrument and song reference.
// It goes to composition-trace.log and to the take's own log file, whose path the listen
// strip shows.

/** One cross-fade budget entry of the melodic layers. */
struct TraceBudgetEntry
{
    juce::String name;
    juce::String detail;
    juce::String group;
    float weight = 0.0f;
    int count = 0;
};

/** One step of the lead motif; a length of 0 marks a rest. */
struct TraceMotifStep
{
    int degree = 0;
    int length = 0;
    juce::String label;
};

struct CompositionTrace
{
    juce::String genre { "generic" };
    uint32_t seed = 1;
    float bpm = 120.0f;
    juce::String key;
    juce::String prog;
    juce::String profile;
    juce::String strategy;
    juce::String motif;
    juce::String motifVariant;
    juce::String gesture;
    juce::String pitchStrat;
    juce::String motifId;
    juce::String rhythmFp;
    juce::String anchors;
    float sil = 0.0f;
    juce::StringArray xf;
    std::vector<TraceBudgetEntry> xfBudget;
    juce::String phrase;
    juce::StringArray phraseFn;
    float density = 0.5f;
    float humanize = 0.0f;
    juce::String humDetail;
    int noteCount = 0;
    int restCount = 0;
    float q = 0.0f;
    std::vector<TraceMotifStep> steps;
    juce::String styleFamily;
    bool newEngine = false;
    juce::String takeId;
    juce::String eight08;
    int eight08Root = 36;
    int eight08Req = 36;
    juce::String eight08Src { "unset" };
    juce::String instFamily;
    juce::String instId;
    float instPen = 0.0f;
    juce::String trendName { "none" };
    juce::String trendVersion { "0" };
    float trendWeight = 0.0f;
    juce::StringArray roles;
    juce::StringArray fams;
    juce::StringArray perf;
    juce::StringArray voic;
    juce::String motifHint;
    juce::String refRaw;
    juce::String refSong;
    juce::String refArtist;
    juce::String refSrc { "none" };
    bool artistOnly = false;
};

/** A trace of the strategy (genre, seed, tempo, key, progression, density) under the genre
    profile (id, humanize), with the motif fields marked "unset" until a writer fills them. */
CompositionTrace makeCompositionTrace(const StrategyProfile& strategy, const GenreProfile& genreProfile);

/** The line: every key always present and in a fixed order, except "humDetail" and "motifHint",
    which appear only when set. */
juce::String formatCompositionTrace(const CompositionTrace& trace);

/** Appends the line to composition-trace.log and, when the trace has a take id, to that take's
    own log file. A line that cannot be written is lost; composing goes on. */
void appendCompositionTrace(const CompositionTrace& trace);
