#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

struct ChartClimate;
struct CompositionRecords;
struct ParsedStyle;

/** The style the GENRE, EMOTION and SONG / ARTIST texts ask for, varied by the take seed and
    shaped by the genre's chart climate when that is valid. Take seeds 0 and 1 both mean the
    first take. The same inputs always give the same style; its sounds follow the studio's
    switches and family history (records). */
ParsedStyle parseStyle(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                       uint32_t takeSeed, const ChartClimate& climate, CompositionRecords& records);

/** Rewrites the style's one-line summary from its other fields. */
void buildStyleSummary(ParsedStyle& style);
