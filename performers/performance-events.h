#pragma once

#include "genres/instrument-families.h"

#include <juce_core/juce_core.h>

#include <vector>

struct PatternPart;

// What a genre performer says a melodic layer plays: chords, strums, single answers and marked
// rests, in ticks from the song start. The performance engine is the only reader; it turns the
// events into notes.

/** How an event sounds; any number not listed sounds like Note. */
namespace PerformanceKind
{
enum Value : int
{
    Note = 0,
    Voicing = 1,
    VoicingSingle = 2,
    Rake = 3,
    Block = 4,
    Grace = 5,
    Ghost = 6,
    Roll = 8,
    Gap = 11,
    Answer = 12
};
} // namespace PerformanceKind

/** Above this rake an event with two or more pitches is strummed, whatever its kind. */
inline constexpr float kStrumRakeThreshold = 0.15f;

struct PerformanceEvent
{
    int kind = PerformanceKind::Note;
    /** The LayerRole of the layer that made the event. */
    int role = Lead;
    /** Index of the event's part among the song's melodic parts. */
    int layer = 0;
    int bar = 0;
    /** Ticks from the song start; never negative. */
    int start = 0;
    int length = 0;
    /** In playing order. */
    std::vector<int> pitches;
    /** 0 or less is not played. */
    int velocity = 80;
    float rake = 0.0f;
    bool rakeUp = true;
    /** Largest shift of a strum's start either way, in ticks. */
    int rakeJitter = 0;
    juce::String label;
};

struct PerformanceResult
{
    std::vector<PerformanceEvent> events;
};

/** Moves the event to the end of the result; the moved-from event is left empty. */
void appendPerformanceEvent(PerformanceResult& result, PerformanceEvent&& event);

/** One event of one pitch; a negative start becomes 0, pitch and velocity are kept as given. */
PerformanceEvent makePerformanceEvent(int kind, int role, int layer, int bar, int start, int length, int pitch, int velocity,
                                      const juce::String& label);

/** A counter-melody answer of an eighth note. */
PerformanceEvent makeChopEvent(int layer, int bar, int start, int pitch, int velocity, const juce::String& label);

/** The role of a role text: trimmed, lower-cased, without "_" and "-"; anything unknown is Lead. */
LayerRole classifyLayerRole(const juce::String& text);

/** A part's layer role: its layerRole text when set, else its role word and index. */
LayerRole layerRoleOfPart(const PatternPart& part, int layerIndex);
