#pragma once

#include "song/user-taste.h"
#include "style/reference-resolution.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The small rules of composing a song in the processor: which genre a typed text asks for,
// the tempo the new song gets, the reference it is said to match and the lines the status
// bar shows. Pure functions (the seed's clock aside).

inline constexpr int kLowestSongBpm = 60;
inline constexpr int kHighestSongBpm = 200;

/** The genre to compose: the hip-hop spellings give "Trap"; "Auto (reference)" gives the
    genre of the style tag the reference names ("pop" when it names none); an empty text
    gives that tag's genre when there is one. Any other text comes back unchanged. */
juce::String normaliseGenreName(const juce::String& genre, const juce::String& reference);

/** "title - artist", the title alone without an artist, the resolver's display text
    without a title. */
juce::String referenceLabel(const ResolvedReference& reference);

/** What decides a new song's tempo. */
struct TempoInputs
{
    int composedBpm = 140;
    bool composedHasMatchedReference = false;
    int requestedBpm = 0; // outside 60..200: no request
    bool keepComposedTempo = false;
    float bpmParameter = 140.0f; // the "bpm" parameter's current value
    UserTaste taste;
    juce::String referenceLabel;
};

/** A request of 60..200 wins; else the composed tempo when it is to be kept or the song
    matched a reference, else the "bpm" parameter. Without a request, a learned taste, a kept
    composed tempo and a reference label under three characters pull it 35 % toward the
    taste's tempo. Always 60..200. */
int chooseSongTempo(const TempoInputs& inputs);

/** The song's matched reference after composing: with a request of 60 or more the trimmed
    label fills an empty one; otherwise a resolved title fills it with referenceLabel. */
juce::String chooseMatchedReference(const juce::String& composed, int requestedBpm, const juce::String& label,
                                    const ResolvedReference& reference);

/** The seed of a generation: the requested one, or, for 0, one mixed from the tick counter,
    the variation before this generation and the wall clock (milliseconds). */
uint32_t mixGenerationSeed(uint32_t ticks, int variationBefore, int64_t wallClockMs);
uint32_t generationSeed(uint32_t requested, int variationBefore);

/** The summary, and for a verified reference with a title "  |  ref: <label> (<source>)". */
juce::String generationStatusLine(const juce::String& summary, const ResolvedReference& reference);
