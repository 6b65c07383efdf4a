#pragma once

#include "performers/performance-events.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

struct Arrangement;
struct CompositionRecords;
struct ParsedStyle;
struct PatternPart;
struct TrackPattern;

// The performance engine plays a composed song's melodic layers through the genre performer:
// it clears their notes, lays the eight-bar phrase plan over the song, lets the performer
// describe every layer as events and writes the events as notes on the parts and the MELODY
// track. The genre route and the sound catalogue live above this library, so the caller
// hands them in.

struct PerformanceEngineServices
{
    /** Whether the style goes through the engine at all; no engine when unset. */
    std::function<bool(const ParsedStyle&)> engineEnabled;
    /** Routes the style's genre and writes the one route trace line of the run. */
    std::function<void(const ParsedStyle&)> routeAndTrace;
    /** The voice kind of a preset id in the sound catalogue. */
    std::function<int(const juce::String& presetId)> voiceKind;
};

/** Performs the song's melodic parts; returns every event in the order performed, or nothing
    when the gate is closed (the song is then left exactly as it came). The layer plan follows
    the studio's switches and records into its family history. */
PerformanceResult runPerformanceEngine(Arrangement& song, const ParsedStyle& style, uint64_t& rngState,
                                       const PerformanceEngineServices& services, CompositionRecords& records);

/** Appends one note to the part and the same note to the track, clamped to playable values. */
void addLayerNote(PatternPart& part, TrackPattern& track, int start, int duration, int pitch, int velocity);

/** Writes the events as notes on the song's melodic parts and the given track; strums draw
    from the song's generator. */
void writePerformanceNotes(std::vector<PatternPart>& parts, TrackPattern& track, const PerformanceResult& result,
                           uint64_t& rngState);

/** One reference pitch per bar (at least eight): the bar chord's root an octave above the chord tones. */
std::vector<int> buildBarAnchors(const ParsedStyle& style);
