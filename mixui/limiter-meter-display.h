#pragma once

#include "fx/fx-meter-snapshots.h"
#include "mixui/polled-display.h"

/** A limiter's gain reduction, ceiling or over state, four levels and reduction history. */
class LimiterMeterDisplay : public PolledDisplay<LimiterMeterSnapshot>
{
public:
    LimiterMeterDisplay();
    void paint(juce::Graphics& g) override;
};
