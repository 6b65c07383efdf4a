/*
 * Formats an already computed 808 collision report as text and sends it to the trace outputs.
 * Nothing here detects overlaps, and the header counts are printed as given, not recounted from
 * the event list.
 */
#include "composer/eight08-collision-trace.h"

#include "common/trace-sink.h"
#include "genres/take-logs.h"

namespace
{
constexpr int kCurveDecimals = 2;
}

juce::String collisionHeaderLine(const Eight08CollisionReport& report)
{
    return "[808CollisionTrace] genre=" + report.genre + " family=" + report.family + " seed=" + juce::String(report.seed)
         + " owner=" + report.owner + " events=" + juce::String(report.events)
         + " unintendedOverlap=" + juce::String(report.unintendedOverlap) + " glides=" + juce::String(report.glides)
         + " | " + report.summary;
}

juce::String collisionEventLine(const CollisionEvent& event)
{
    auto line = "  ev#" + juce::String(event.index) + " start=" + juce::String(event.start) + " end="
              + juce::String(event.end) + " pitch=" + juce::String(event.pitch) + " voice=" + juce::String(event.voice)
              + " role=" + event.role + " prevEnd=" + juce::String(event.prevEnd) + " overlap=" + juce::String(event.overlap);
    if (event.unintended)
        line << " FLAG=unintended";
    line << " ";
    // The glide fields are read only when hasGlide is set, so unset values such as a source of -1
    // don't reach the line.
    if (event.hasGlide)
        line << "glide src=" << event.glideSource << " tgt=" << event.glideTarget << " start=" << event.glideStart
             << " dur=" << event.glideLength << " curve=" << juce::String(event.glideCurve, kCurveDecimals);
    else
        line << "glide=none";
    return line;
}

void trace808Collisions(const Eight08CollisionReport& report)
{
    const auto header = collisionHeaderLine(report);
    trace::printEvent(header);
    // Plain events are skipped: with 12 events, one flagged and another gliding, two lines follow
    // the header.
    for (const auto& event : report.eventList)
        if (event.unintended || event.hasGlide)
            trace::printEvent(collisionEventLine(event));
    // Only the header goes to the composition trace; event lines stay in the printed output.
    appendCompositionTraceLine(header);
}
