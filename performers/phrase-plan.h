#pragma once

#include <array>
#include <vector>

struct LayerPlan;
struct ParsedStyle;

// The song's eight-bar phrase form: establish, develop, layer-shift and cadence, two bars
// each, and what every planned layer does in every bar. Built once per performance from the
// layer plan and the style with a generator of its own, so the song's generator is untouched.

inline constexpr int kPhraseBars = 8;

namespace PhraseSection
{
enum Value : int
{
    Establish = 0,
    Develop = 1,
    LayerShift = 2,
    Cadence = 3
};
} // namespace PhraseSection

/** What one planned layer does in one bar. */
struct LayerCue
{
    int role = 0;
    bool active = true;
    float density = 0.0f;
    float velocityScale = 1.0f;
    int registerShift = 0;
    /** A bed layer lifted in a develop bar of an R&B or hip-hop phrase. */
    bool lift = false;
};

struct PhrasePlan
{
    std::array<int, kPhraseBars> barSection {};
    /** One cue per planned layer, in plan order, for each bar. */
    std::array<std::vector<LayerCue>, kPhraseBars> barCues;
};

PhrasePlan buildPhrasePlan(const LayerPlan& plan, const ParsedStyle& style);

/** The first cue of the bar (taken as min(bar, 7)) whose role matches; null when none. */
const LayerCue* findLayerCue(const PhrasePlan& phrase, int bar, int role);
