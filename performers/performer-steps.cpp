/*
 * Turns the phrase plan and a family's articulation into the values a performer needs for each bar
 * and note. Cue lookups fold the plan's answer and the lead's fallback into one BarCue, and the
 * event helpers build on makePerformanceEvent. Timing and length helpers advance the caller's
 * generator, so the order in which they are called shapes the result.
 */
#include "performers/performer-steps.h"

#include "common/rounding.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>

namespace
{
constexpr float kLengthSpread = 0.06f;
}

int performedBars(const ParsedStyle& style)
{
    if (style.bars <= 0)
        return kPhraseBars;
    return std::min<int>(style.bars, kPhraseBars);
}

BarCue barCueFor(const PhrasePlan& phrase, int bar, int role, float leadDensity)
{
    BarCue cue;
    if (const LayerCue* found = findLayerCue(phrase, bar, role))
    {
        if (found->active)
        {
            cue.plays = true;
            cue.density = found->density;
            cue.velocityScale = found->velocityScale;
            cue.registerShift = found->registerShift;
        }
        // An inactive cue ends here with plays still false, so a lead that the plan silences does
        // not fall through to leadDensity below.
        return cue;
    }
    if (role == Lead)
    {
        cue.plays = true;
        cue.density = leadDensity;
    }
    return cue;
}

int phraseSectionOf(const PhrasePlan& phrase, int bar)
{
    return phrase.barSection[static_cast<size_t>(std::clamp(bar, 0, kPhraseBars - 1))];
}

PerformanceEvent eventOfPitches(int kind, int role, int layer, int bar, int start, int length, std::vector<int> pitches,
                                int velocity, const juce::String& label)
{
    PerformanceEvent event = makePerformanceEvent(kind, role, layer, bar, start, length, 0, velocity, label);
    event.pitches = std::move(pitches);
    return event;
}

PerformanceEvent gapEvent(int role, int layer, int bar, int length, const juce::String& label)
{
    return makePerformanceEvent(PerformanceKind::Gap, role, layer, bar, bar * kTicksPerBar, length, 60, 0, label);
}

int humanisingOffset(const FamilyArticulation& articulation, uint64_t& rngState)
{
    // With humanize 0.5 and 10 ticks d is 10; with 0.1 and 2 ticks the product 0.4 rounds to 0 and
    // the generator is left alone.
    const int d = rounding::toIntHalfEven(2.0f * articulation.humanize * static_cast<float>(articulation.humanizeTicks));
    return d >= 1 ? rng::symmetric(rngState, d) : 0;
}

int articulatedLength(const FamilyArticulation& articulation, int baseLength, bool shortened, uint64_t& rngState)
{
    // Sustain 1 and legato 0.5 give a factor of 1.0, and shortening multiplies it by 0.875. At
    // legato 1 shortening changes nothing.
    float f = articulation.sustain * (articulation.legato * 0.7f + 0.65f);
    if (shortened)
        f *= articulation.legato * 0.25f + 0.75f;
    // Drawn whether shortened or not, so that flag never shifts later random values. The spread is
    // 0.03 either way: a base of 480 at factor 1.0 lands between about 466 and 494.
    const float u = rng::unitFloat(rngState);
    return std::max(rounding::toIntHalfEven((f + (u - 0.5f) * kLengthSpread) * static_cast<float>(baseLength)),
                    baseLength / 4);
}
