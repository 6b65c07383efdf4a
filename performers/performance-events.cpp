/*
 * Builds performance events and works out layer roles. Events start in makePerformanceEvent, which
 * makeChopEvent calls with a fixed kind, role and length, and appendPerformanceEvent stores
 * finished ones in call order. Role lookup is separate: layerRoleOfPart matches a part's own role
 * text against a word table and falls back to its role word and index.
 */
#include "performers/performance-events.h"

#include "genres/layer-plan.h"
#include "song/arrangement.h"

#include <algorithm>
#include <array>

namespace
{
constexpr int kChopLength = 480;

struct RoleWords
{
    LayerRole role;
    std::array<const char*, 3> words;
};

// Words must be lower case without "_" or "-", since the lookup strips those before an exact
// comparison: "Chord-Bed" becomes "chordbed" and matches. Null slots are skipped.
constexpr RoleWords kRoleWords[] {
    { Bed, { "bed", nullptr, nullptr } },
    { CounterMelody, { "countermelody", "counter", nullptr } },
    { ChordBed, { "chordbed", "chords", nullptr } },
    { Texture, { "texture", "atm", "ambient" } },
    { Bass, { "bass", nullptr, nullptr } },
    { Accent, { "accent", "stab", nullptr } },
};
} // namespace

void appendPerformanceEvent(PerformanceResult& result, PerformanceEvent&& event)
{
    result.events.push_back(std::move(event));
    // Moving leaves the plain numbers in place, so this reset is what returns the caller's
    // variable to defaults.
    event = PerformanceEvent {};
}

PerformanceEvent makePerformanceEvent(int kind, int role, int layer, int bar, int start, int length, int pitch, int velocity,
                                      const juce::String& label)
{
    PerformanceEvent event;
    event.kind = kind;
    event.role = role;
    event.layer = layer;
    event.bar = bar;
    event.start = std::max(0, start);
    event.length = length;
    event.pitches = { pitch };
    event.velocity = velocity;
    event.label = label;
    return event;
}

PerformanceEvent makeChopEvent(int layer, int bar, int start, int pitch, int velocity, const juce::String& label)
{
    return makePerformanceEvent(PerformanceKind::Answer, CounterMelody, layer, bar, start, kChopLength, pitch, velocity, label);
}

LayerRole classifyLayerRole(const juce::String& text)
{
    const juce::String word = text.trim().toLowerCase().removeCharacters("_").removeCharacters("-");
    for (const auto& row : kRoleWords)
        for (const char* candidate : row.words)
            if (candidate != nullptr && word == candidate)
                return row.role;
    return Lead;
}

LayerRole layerRoleOfPart(const PatternPart& part, int layerIndex)
{
    // Empty text must not reach classifyLayerRole, which would answer Lead and hide the role word.
    if (part.layerRole.isNotEmpty())
        return classifyLayerRole(part.layerRole);
    return classifyLayerName(part.role, layerIndex);
}
