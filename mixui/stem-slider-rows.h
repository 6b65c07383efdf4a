#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One slider row of the stem panel's module pages: caption, range and step, an optional
    value that sits in the middle of the track, the value's suffix and the tooltip. */
struct StemSliderRowSpec
{
    const char* caption;
    double minimum;
    double maximum;
    double step;
    double midPoint = 0.0; // 0: a linear track
    const char* suffix = "";
    const char* tooltip = "";
};

/** Applies a row's range, skew and suffix to its slider. */
inline void applyRowSpec(juce::Slider& slider, const StemSliderRowSpec& spec)
{
    slider.setRange(spec.minimum, spec.maximum, spec.step);
    if (spec.midPoint > 0.0)
        slider.setSkewFactorFromMidPoint(spec.midPoint);
    slider.setTextValueSuffix(spec.suffix);
}
