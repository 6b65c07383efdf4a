#pragma once

#include "fx/fx-meter-snapshots.h"
#include "mixui/polled-display.h"

/** A compressor's gain reduction, input and output levels and reduction history. */
class GainReductionMeter : public PolledDisplay<CompMeterSnapshot>
{
public:
    GainReductionMeter();
    void paint(juce::Graphics& g) override;
};
